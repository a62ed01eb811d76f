/*
 * Paints a rectangle from the window's properties and answers mouse calls from two switches. The
 * constructor settles colour and geometry first, then adds the radius and blocking properties,
 * which drawing and mouse handling read afresh on each call. A stored palette name lets a palette
 * change repeat the colour lookup that construction used.
 */
#include "ui/widgets/basic/box.h"

#include <utility>

#include "properties/checked_value.h"
#include "ui/native/draw/draw_context.h"
#include "ui/widgets/basic/borders.h"

namespace UI {

namespace {

const char* const kRadius = "Rounded Corner Radius";
const char* const kBlockClicks = "Block Mouse Clicks";
const char* const kBlockWheel = "Block Mouse Wheel";

}  // namespace

bool AssignStyleValue(Util::PropertyHolder& holder, const String& name, std::any value) {
    Util::PropertyHolder::NamedEntry* found = holder.FindProperty(name);
    if (found == nullptr) return false;
    return found->second.AssignStyleSheetValue(std::move(value), std::any());
}

Box::Box(Frame* frame, Window* parent, String name, Style style, std::optional<Colour> colour,
         std::optional<Rect> rect, std::optional<String> paletteColorName)
    : Window(frame, parent, std::move(name)),
      filled(style == Style::Filled),
      paletteColorName(std::move(paletteColorName)) {
    // A box serves another window's look: layout files name it only and live design marks it apart.
    layoutSaveMode = LayoutSaveMode::NoSave;
    // The parameter of the same name hides the member and has already been moved from, so this->
    // is needed to reach the stored name.
    if (this->paletteColorName) {
        TakePaletteColor();
    } else if (colour) {
        (void)AssignStyleValue(*this, "Color", std::any(Colour{*colour}));
        (void)AssignStyleValue(*this, "Alpha", std::any(unsigned{*colour >> 24}));
    }
    if (!IsEnabled()) SetEnabled(true);
    // Rect edges are inclusive, hence the + 1: left 10 and right 19 give a width of 10.
    if (rect) SetGeometry(rect->left, rect->top, rect->right - rect->left + 1, rect->bottom - rect->top + 1);
    else SetSize(100, 100);
    (void)AddProperty<checked_value<uint32_t>>(kRadius, "Checked UInt", checked_value<uint32_t>::Invalid(0));
    GetPropertyChangedSignal(kRadius).Connect(*this, [this] { Invalidate(); });
    (void)AddProperty<bool>(kBlockClicks, "Bool", false);
    (void)AddProperty<bool>(kBlockWheel, "Bool", false);
}

void Box::TakePaletteColor() {
    if (const std::optional<Colour> found = FindPaletteColor(*this, *paletteColorName)) {
        SetColor(*found);
        // The top byte carries the opacity: 0x80FF0000 gives an alpha of 0x80, or 128.
        SetAlpha(static_cast<uint8_t>(*found >> 24));
    }
}

void Box::PaletteChanged() {
    if (paletteColorName) TakePaletteColor();
}

bool Box::BlocksClicks() const { return GetProperty<bool>(kBlockClicks).value_or(false); }

bool Box::MouseWheel(const Point&, int, unsigned) { return GetProperty<bool>(kBlockWheel).value_or(false); }

void Box::Draw(DrawContext& dc) {
    const Rect local = Rect::FromXYWH(0, 0, Width(), Height());
    // The draw call's mode runs opposite to Style's numbering: Style::Filled is 0 but is drawn
    // with mode 1.
    const int mode = filled ? 1 : 0;
    // The colour's own top byte is no alpha here: transparency comes from "Alpha" through the effective alpha.
    const Colour colour = GetColor();
    // The property may be absent or hold the invalid value it starts with; both give square
    // corners.
    const std::optional<checked_value<uint32_t>> radius = GetProperty<checked_value<uint32_t>>(kRadius);
    if (radius && radius->IsValid()) dc.DrawRect(local, radius->Value(), mode, colour, GetEffectiveAlpha());
    else dc.FillRect(local, mode, colour, GetEffectiveAlpha());
    Window::Draw(dc);
}

}  // namespace UI
