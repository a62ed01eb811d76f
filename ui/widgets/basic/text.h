#pragma once

// The single-line text window of the classic widgets: one String in one font and colour, always sized to
// its text, with an optional background and drop shadow, reporting clicks through signals. The other widgets
// show text through it (the multi-line text is a stack of them) and measure and elide with it. Its look lives
// in properties ("Text", "Background Color", "Drop Shadow Enabled", "Drop Shadow Color", "Font",
// "HAlignment"); every text window carries the stylesheet class "CanvasText". UI thread only.
//
// A palette colour name the palette lacks gives colour 0 with alpha 0: the text is then invisible.

#include <cstdint>
#include <memory>
#include <optional>

#include "properties/checked_value.h"
#include "properties/property_serializer.h"
#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace UI {

class Font;
struct DIBits;

enum class HAlignment : int32_t { Left = 0, Center = 1, Right = 2 };

class Text : public Window {
public:
    Text(Frame* frame, Window* parent, String name, String text,
         checked_value<uint32_t> font = checked_value<uint32_t>::Invalid(0),
         std::optional<Point> position = std::nullopt,
         checked_value<uint32_t> color = checked_value<uint32_t>::Invalid(0),
         std::optional<String> paletteColorName = std::nullopt);

    /// The "Text" property (a null String when it is missing).
    [[nodiscard]] String GetText() const;
    void SetText(const String& text);
    /// An equal id (or two invalid ones) does nothing.
    void SetFont(checked_value<uint32_t> font);
    /// A valid colour goes through the property; an invalid one switches the background off directly.
    void SetBackgroundColor(checked_value<uint32_t> colour);
    /// Draws through a bitmap of the text (and shadow) kept until text, font, colour, alpha or scale change.
    void SetPreRendered(bool on);
    [[nodiscard]] bool HasPreRenderedBitmap() const noexcept { return preRenderedBitmap != nullptr; }
    /// The width of any text in this window's font at the host window's display scale.
    [[nodiscard]] int32_t MeasureString(const String& text) const;
    /// The text itself when narrower than maxWidth; else the longest prefix of whole characters with "…"
    /// that fits; empty (not null) when not even "…" fits.
    [[nodiscard]] String ElideToWidth(const String& text, int32_t maxWidth) const;
    /// Fixes the size to the text (width 0 when empty) and the font's line height; keeps the edge the
    /// alignment names when the width changes. Only the height with heightOnly.
    void UpdateSize(bool heightOnly = false);
    [[nodiscard]] Font* GetFontObject() const;
    [[nodiscard]] HAlignment GetAlignment() const noexcept { return alignment; }
    [[nodiscard]] bool IsShadowOn() const noexcept { return dropShadowEnabled && dropShadowColor.IsValid(); }

    void Draw(DrawContext& dc) override;
    void PaletteChanged() override;
    void ScaleChanged() override { UpdateSize(false); }
    void ColorChanged() override { DropBitmap(); }
    void AlphaChanged() override { DropBitmap(); }
    bool MouseDown(const Point&, unsigned) override;
    bool MouseUp(const Point&, unsigned) override;
    bool MouseDoubleClick(const Point&, unsigned) override;
    bool RightMouseDown(const Point& p, unsigned modifiers) override;

    Signal<> mouseDownSignal;
    Signal<> mouseUpSignal;
    Signal<> doubleClickSignal;
    Signal<Point, int> rightClickSignal;
    Signal<> fontChangedSignal;

    // Nothing in the widgets changes these; their rules hold when an owner does.
    Point shadowOffset{0, 0};
    int32_t textOffsetY = 0;
    bool emitMouseUp = false;

    static constexpr const char* kAlignmentTypeName = "TextHAlignment";

private:
    [[nodiscard]] float DisplayScale() const;
    /// Where the text (and its shadow) start in the window.
    [[nodiscard]] Point TextOrigin(int32_t textWidth) const;
    void DropBitmap();
    void RebuildBitmap(float scale);
    void TakePaletteColor();

    std::optional<String> paletteColorName;
    String text;
    checked_value<uint32_t> fontId;
    HAlignment alignment = HAlignment::Left;
    bool dropShadowEnabled = true;
    checked_value<uint32_t> dropShadowColor = checked_value<uint32_t>::Invalid(0);
    checked_value<uint32_t> backgroundColor = checked_value<uint32_t>::Invalid(0);
    bool preRendered = false;
    std::shared_ptr<DIBits> preRenderedBitmap;
};

/// Registers an enumeration of the values 0, 1, 2 named "Left", "Center", "Right" (parsed in any letter
/// case, bound to value reporters) under `typeName`, unless the serializer has that type.
template <class E>
void RegisterThreeNameType(Util::PropertySerializer& serializer, const char* typeName);

template <class E>
void RegisterThreeNameType(Util::PropertySerializer& serializer, const char* typeName) {
    if (serializer.FindType(typeName) != nullptr) return;
    static constexpr const char* kNames[] = {"Left", "Center", "Right"};
    (void)serializer.RegisterType<E>(
        typeName,
        [](const E& value) {
            const auto index = static_cast<uint32_t>(value);
            return index < 3 ? String(kNames[index]) : String();
        },
        [](const String& text) {
            for (uint32_t i = 0; i < 3; ++i)
                if (text.Length() == String(kNames[i]).Length() && text.StartsWith(kNames[i], false))
                    return checked_value<E>(static_cast<E>(i));
            return checked_value<E>::Invalid(E{});
        });
}

}  // namespace UI
