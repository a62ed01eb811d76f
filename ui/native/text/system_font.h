// UI::SystemFont: the system renderer, used when no FreeType renderer can be built or the system renderer is
// asked for. It takes the description's own file when its family is the one asked for, else the installed
// family from the system font list, and draws it with FreeType in its own simple way. Its failures keep the
// system renderer's values: a missing family gives no font (nothing drawn, width 10 for any text), a refused
// size becomes 12 regular. UI thread; FreeType calls hold the FreeType lock.
#pragma once

#include <cstdint>

#include "ui/native/text/font_renderer.h"
#include "ui/native/text/freetype_library.h"

namespace UI {

class FontHost;

class SystemFont : public FontRenderer {
public:
    SystemFont(FontHost& host, const FontDescription& description);
    ~SystemFont() override;

    /// Whether a face was found; a font keeps its system renderer either way.
    [[nodiscard]] bool IsValid() const override { return face != nullptr; }
    [[nodiscard]] const FontDescription& GetDescription() const override { return description; }
    [[nodiscard]] FontMetrics GetMetrics() const override { return metrics; }
    void SetScale(float newScale) override { scale = newScale; }
    /// Width at the current scale; 0 for an empty text, 10 without a face.
    [[nodiscard]] int32_t MeasureDevice(const String& text) override;
    Rect DrawDevice(const Point& point, const String& text, Colour colour, uint8_t alpha, const Rect& clip,
                    const PixelTarget& target, int hAlign, int vAlign, const Rect& alignBox) override;
    [[nodiscard]] bool IsSystemRenderer() const override { return true; }
    [[nodiscard]] bool LastWidthFailed() const override { return lastWidthFailed; }

    /// Sizes this renderer accepts, in pixels.
    static constexpr float kMaxSize = 4096.0f;

private:
    [[nodiscard]] bool LoadPrivateFontFile(FontHost& host);
    [[nodiscard]] bool LoadSystemFontFamily(FontHost& host, bool bold, bool italic);
    [[nodiscard]] bool SetPixelSize(float pixels);
    /// Advance width in 26.6 of the text at the size last set.
    [[nodiscard]] int64_t Advance(const std::u16string& text);

    FontDescription description;
    SharedFace face;
    FT_Size ftSize = nullptr;
    FontMetrics metrics;
    float scale = 1.0f;
    bool lastWidthFailed = false;
};

}  // namespace UI
