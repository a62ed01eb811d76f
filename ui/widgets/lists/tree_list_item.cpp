/*
 * Paints the rows of a tree list and the lines that join parents to children, and turns presses on
 * a row into signals. A row holds its node weakly and locks it for each press or paint, so a row
 * whose node is gone does nothing. A paint goes from bottom to top: selection, box, filter
 * highlight, name, layout key, property value. The line overlay works from its list of nodes
 * alone, taking each one's height from its index and its indent from its depth.
 */
#include "ui/widgets/lists/tree_list_item.h"

#include <utility>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/lists/tree_list.h"

namespace UI {

namespace {

constexpr Colour kBlack = 0xFF000000u;
constexpr Colour kWhite = 0xFFFFFFFFu;
constexpr int32_t kPitch = TreeList::kRowHeight;
constexpr int32_t kIndent = TreeListItem::kIndent;

// One-pixel axis-aligned lines, both ends included.
void HorizontalLine(DrawContext& dc, int32_t y, int32_t from, int32_t to, Colour colour) {
    // Rect lists left, right, top, bottom, so a horizontal line repeats y and a vertical one
    // repeats x.
    dc.FillRect({from, to, y, y}, 1, colour, 255);
}
void VerticalLine(DrawContext& dc, int32_t x, int32_t from, int32_t to, Colour colour) {
    dc.FillRect({x, x, from, to}, 1, colour, 255);
}

}  // namespace

TreeListItem::TreeListItem(Frame* frame, Window* parent, String name, std::weak_ptr<TreeNode> node)
    : Window(frame, parent, std::move(name)), node(std::move(node)) {}

// At depth 2 and height 18 the centre is (32, 9), giving 28..36 by 5..13. A missing node counts as
// depth 0.
Rect TreeListItem::GetExpanderRect() const {
    const auto n = node.lock();
    const int32_t x = kIndent * (n ? n->depth : 0);
    const int32_t c = Height() / 2;
    return {x - 4, x + 4, c - 4, c + 4};
}

// The locked pointer lives until the return, so the node stays valid while the connected handlers
// run, even if they remove it from the tree.
bool TreeListItem::MouseDown(const Point& p, unsigned) {
    const auto n = node.lock();
    if (!n) return true;  // a row whose node is gone takes no click
    if (Contains(GetExpanderRect(), p) && !n->children.empty()) ExpanderClicked.Emit();
    else Clicked.Emit();
    return true;
}

// Keeps the name as an image between paints. Depth is not compared, because it only decides where
// the finished image is placed.
void TreeListItem::DrawTextImage(DrawContext& dc, Font& font, const TreeNode& n) {
    const Colour colour = GetColor();
    // The scale the image is composited at, so that it maps one to one onto the context's pixels.
    const float scale = dc.GetScale();
    // The font is compared by address, the text by content.
    if (!textImage || cachedFont != &font || cachedText.Utf8() != n.text.Utf8() || cachedColour != colour ||
        cachedScale != scale) {
        textImage = std::make_unique<OffscreenMemoryDrawContext>("Tree List Text");
        textImage->SetSize({Width(), Height()}, scale);
        textImage->Clear();
        textImage->DrawText(font, {0, 0}, n.text, colour | 0xFF000000u, 255);
        cachedFont = &font;
        cachedText = n.text;
        cachedColour = colour;
        cachedScale = scale;
        ++textRenders;
    }
    dc.DrawDrawContext(*textImage, Rect::FromXYWH(0, 0, Width(), Height()), {kIndent * n.depth + 10, 2}, true,
                       255);
}

void TreeListItem::Draw(DrawContext& dc) {
    const auto n = node.lock();
    if (!n) return;  // never draw a row whose node is gone
    const int32_t w = Width();
    const int32_t d = n->depth;
    if (n->selected) dc.FillRect(GetLocalRect(), 1, kSelectedFill, kSelectedAlpha);

    const bool leaf = n->children.empty();
    Rect r = GetExpanderRect();
    // Shrinks the 9 x 9 box to 5 x 5 around the same centre.
    if (leaf) r = {r.left + 2, r.right - 2, r.top + 2, r.bottom - 2};
    dc.FillRect(r, 0, leaf ? kLeafBox : kBlack, 255);
    dc.FillRect({r.left + 1, r.right - 1, r.top + 1, r.bottom - 1}, 1, kWhite, 255);
    if (!leaf) {
        // With top 5 and bottom 13 the stroke lies at 5 + 9 / 2 = 9, the middle row of the box.
        HorizontalLine(dc, r.top + (r.bottom - r.top + 1) / 2, r.left + 2, r.right - 2, kBlack);
        if (n->collapsed) VerticalLine(dc, r.left + (r.right - r.left + 1) / 2, r.top + 2, r.bottom - 2, kBlack);
    }

    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(std::nullopt) : nullptr;
    // Without a font the row still shows its selection and box.
    if (font == nullptr) return;
    const float scale = dc.GetScale();
    const String filter = n->owner != nullptr ? n->owner->GetFilterText() : String();
    if (!filter.IsEmpty())
        if (const auto p = n->text.ToLower().Find(filter)) {
            // The width up to and including the first matched character, less that character's own
            // width, is where the match begins. A match at the start gives 0, so at depth 1 the
            // highlight starts at 25, one pixel before the text at 26.
            const int32_t w1 = font->GetStringWidth(n->text.Left(*p + 1), scale);
            const int32_t w0 = font->GetStringWidth(n->text.Mid(*p, 1), scale);
            const int32_t wm = font->GetStringWidth(n->text.Mid(*p, uint32_t(filter.Utf8().size())), scale);
            const int32_t left = kIndent * d + 9 + w1 - w0;
            dc.FillRect(Rect::FromXYWH(left, 0, wm + 2, Height()), 1, kHighlight, kHighlightAlpha);
        }
    DrawTextImage(dc, *font, *n);

    const Colour colour = GetColor() | 0xFF000000u;
    if (const String layoutKey = n->GetLayoutKeyText(); !layoutKey.IsEmpty())
        dc.DrawText(*font, {kIndent * d + font->GetStringWidth(n->text, scale) + 30, 2}, layoutKey, colour, 255);
    // Aligned to the right edge and moved left by the indent: width 600, depth 1 and a 50-pixel
    // value start at x 523.
    if (const TreeNode::PropertyText property = n->GetPropertyText(); property.found && !property.text.IsEmpty())
        dc.DrawText(*font, {w - 1 - kIndent * d - font->GetStringWidth(property.text, scale) - 10, 2}, property.text,
                    colour, 255);
}

TreeListLineOverlay::TreeListLineOverlay(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

void TreeListLineOverlay::Draw(DrawContext& dc) {
    const std::size_t count = lines.size();
    if (count < 2) return;
    for (std::size_t i = 1; i < count; ++i) {
        const int32_t b = lines[i - 1]->depth;
        if (lines[i]->depth <= b) continue;
        // Lines to the direct children of node i - 1, down to its last one.
        int32_t lastChildY = 9 + kPitch * int32_t(i);
        for (std::size_t j = i; j < count && lines[j]->depth > b; ++j) {
            if (lines[j]->depth != b + 1) continue;
            lastChildY = 9 + kPitch * int32_t(j);
            HorizontalLine(dc, lastChildY, kIndent * b, kIndent * b + 16, kBlack);
        }
        VerticalLine(dc, kIndent * b, 9 + kPitch * int32_t(i - 1), lastChildY, kBlack);
    }
}

}  // namespace UI
