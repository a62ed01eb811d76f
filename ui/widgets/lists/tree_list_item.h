#pragma once

// The row window of a tree list node, with its expand box, text, filter highlight, layout key and property
// value, and the overlay under the rows that draws the lines joining parents to their children. Row i of the
// listed nodes lies at y = 18 i; a node of depth D has its box centred at x = 16 D. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/core/window/window.h"
#include "ui/native/draw/memory_draw_context.h"
#include "vnbase/util/signal.h"

namespace UI {

class Font;
struct TreeNode;

class TreeListItem : public Window {
public:
    static constexpr Colour kSelectedFill = 0xFF888888u;
    static constexpr uint8_t kSelectedAlpha = 136;
    static constexpr Colour kLeafBox = 0xFF888888u;
    static constexpr Colour kHighlight = 0xFFFFFF00u;
    static constexpr uint8_t kHighlightAlpha = 136;
    static constexpr int32_t kIndent = 16;

    TreeListItem(Frame* frame, Window* parent, String name, std::weak_ptr<TreeNode> node);

    /// The 9 x 9 box centred at (16 D, H / 2), in row coordinates.
    [[nodiscard]] Rect GetExpanderRect() const;
    [[nodiscard]] std::shared_ptr<TreeNode> GetNode() const { return node.lock(); }
    /// How often the text image was made (it is kept while font, text, colour and scale stay).
    [[nodiscard]] int GetTextRenders() const noexcept { return textRenders; }

    void Draw(DrawContext& dc) override;
    /// A press on the box of a node with children toggles it; anywhere else is a click on the row.
    bool MouseDown(const Point& p, unsigned modifiers) override;

    Signal<> Clicked;
    Signal<> ExpanderClicked;

private:
    void DrawTextImage(DrawContext& dc, Font& font, const TreeNode& n);

    std::weak_ptr<TreeNode> node;
    // The text image and what it was made with.
    Font* cachedFont = nullptr;
    String cachedText;
    Colour cachedColour = 0;
    float cachedScale = 0;
    std::unique_ptr<OffscreenMemoryDrawContext> textImage;
    int textRenders = 0;
};

class TreeListLineOverlay : public Window {
public:
    TreeListLineOverlay(Frame* frame, Window* parent, String name);
    void Draw(DrawContext& dc) override;

    /// The listed nodes, top to bottom.
    std::vector<std::shared_ptr<TreeNode>> lines;
};

}  // namespace UI
