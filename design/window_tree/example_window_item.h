#pragma once

// One row of the window maker's example list: the registered type's name on the left and, right-aligned, a
// live instance of the type made through the canvas's window factory, shown at most 100 x 25. The row is
// grey while its type is the maker's current one; a press on it reports the row. UI thread only.

#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace UI {

class Text;

class ExampleWindowItem : public Window {
public:
    static constexpr Colour kHighlightColour = 0xFFBBBBBBu;
    static constexpr Colour kPlainColour = 0xFFFFFFFFu;

    /// Makes the example (named "Example Window") under this row; a type the factory cannot make, or one
    /// that is no classic window, gives a row without an example, 20 high.
    ExampleWindowItem(Frame* frame, Window* parent, String name, String type);
    ~ExampleWindowItem() override;

    [[nodiscard]] const String& GetType() const noexcept { return type; }
    /// Null for a type without a classic example. Owned by the row as its child.
    [[nodiscard]] Window* GetExampleWindow() const noexcept { return example; }
    [[nodiscard]] bool IsHighlighted() const noexcept { return highlighted; }
    void SetHighlighted(bool on);

    void Draw(DrawContext& dc) override;
    void Resized() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;

    Signal<ExampleWindowItem*> clicked;

private:
    String type;
    bool highlighted = false;
    Window* example = nullptr;  // child, not owned here
    Text* typeText = nullptr;   // child, not owned here
};

}  // namespace UI
