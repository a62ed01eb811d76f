// UI::Font: the one text object of the classic GUI. It owns one renderer, chosen when it is built (FreeType,
// FreeType through AGG for renderer kind 2, or the system renderer when neither can be built or
// "ForceSystemFontRenderer" is set), and adds what is renderer-independent: the text transform, display
// scale handling, the width cache and eliding. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/native/draw/text_drawer.h"
#include "ui/native/text/font_description.h"
#include "ui/native/text/font_renderer.h"
#include "vnbase/util/noncopyable.h"
#include "vnbase/util/trackable.h"

namespace UI {

class FontHost;
class FreeTypeFont;

class Font : public TextDrawer, private noncopyable, public Trackable {
public:
    /// Builds the renderer; the FreeType renderer writes the font file it resolved back into description.
    Font(FontHost& host, FontDescription& description);
    /// A font over a given renderer (kept only when valid), for renderers made elsewhere and for tests.
    Font(FontHost& host, const FontDescription& description, std::unique_ptr<FontRenderer> renderer);
    ~Font() override;

    /// Draws at point (logical pixels) into target, scaled by the target's display scale; the logical
    /// rectangle the text occupies, or the empty rectangle when nothing was drawn.
    Rect DrawText(const Point& point, const String& text, Colour colour, uint8_t alpha, const Rect& clip,
                  const PixelTarget& target, int hAlign, int vAlign, const Rect& alignBox);
    Rect DrawTextThroughHandle(const Point& point, const String& text, uint32_t colour, uint8_t alpha,
                               const Rect& clip, const std::shared_ptr<Native::DIBSection>& target, int hAlign,
                               int vAlign, const Rect& alignBox) override;

    /// Width in logical pixels of the text drawn at display scale scale (a whole number, rounded up).
    [[nodiscard]] int32_t MeasureText(const String& text, float scale);
    /// The same, from the host's width cache when it has one and no text transform is set.
    [[nodiscard]] int32_t GetStringWidth(const String& text, float scale);
    /// The text cut with an ellipsis to fit maxWidth (see UI::ElideText), by GetStringWidth at scale 1.
    [[nodiscard]] static String ElideText(Font& font, const String& text, int32_t maxWidth, int mode,
                                          String* ellipsis = nullptr);
    /// The text that is measured and drawn: the host's transform of it, when one is set.
    [[nodiscard]] String PrepareText(const String& text) const;

    [[nodiscard]] int32_t GetAscent() const { return ascent; }
    [[nodiscard]] int32_t GetDescent() const { return descent; }
    [[nodiscard]] int32_t GetLineHeight() const { return lineHeight; }
    [[nodiscard]] const FontDescription& GetDescription() const { return description; }
    /// The renderer; null only when even the system renderer could not be made.
    [[nodiscard]] FontRenderer* GetRenderer() const { return renderer.get(); }
    /// The FreeType renderer (plain or AGG), or null for a system-rendered font.
    [[nodiscard]] FreeTypeFont* GetFreeTypeRenderer() const;

private:
    void Adopt(std::unique_ptr<FontRenderer> candidate);

    FontHost& host;
    FontDescription description;
    int32_t ascent = 1;
    int32_t descent = 1;
    int32_t lineHeight = 1;
    std::unique_ptr<FontRenderer> renderer;
};

}  // namespace UI
