/*
 * Shows one window type as a row: a live example created through the canvas's window factory, with
 * the type's name as a label. The constructor fixes the example's size and the row height,
 * resizing only moves the example, and a press is passed on through a signal. Without a usable
 * example the row still appears with its label.
 */
#include "design/window_tree/example_window_item.h"

#include <optional>

#include "design/window_tree/window_maker_state.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/window_factory.h"
#include "ui/native/draw/draw_context.h"
#include "ui/widgets/basic/text.h"

namespace UI {

ExampleWindowItem::ExampleWindowItem(Frame* frame, Window* parent, String name, String typeName)
    : Window(frame, parent, std::move(name)), type(std::move(typeName)) {
    if (Canvas* canvas = GetCanvas()) {
        Tamsel::DesignInterface* made =
            canvas->GetWindowFactory().CreateWindow(type, *frame, GetDesignInterface(), "Example Window");
        if (made != nullptr) {
            made->SetDesignRole(0);
            // Only a Classic window is kept as the example; for other kinds `example` stays null
            // and the row is laid out without one.
            if (made->GetFrameworkKind() == Tamsel::FrameworkKind::Classic) example = made->GetWindow();
        }
    }
    std::optional<Rect> shown;
    if (example != nullptr) {
        shown = ExampleRowGeometry::LimitExample(example->GetRect());
        // Rect edges are inclusive, hence the + 1: left 0 and right 99 make a width of 100.
        example->SetGeometry(shown->left, shown->top, shown->right - shown->left + 1,
                             shown->bottom - shown->top + 1);
    }
    // Must precede the label, whose top is computed from `Height()`.
    SetFixedHeight(ExampleRowGeometry::RowHeight(shown));

    typeText = new Text(frame, this, "Window Type Text", type, checked_value<uint32_t>::Invalid(0),
                        std::nullopt, checked_value<uint32_t>(0xFF000000u));
    typeText->SetPosition(ExampleRowGeometry::kMargin,
                          ExampleRowGeometry::LabelTop(Height(), typeText->Height()));
}

ExampleWindowItem::~ExampleWindowItem() = default;

void ExampleWindowItem::SetHighlighted(bool on) {
    // Skips the repaint when nothing changes.
    if (highlighted == on) return;
    highlighted = on;
    Invalidate();
}

void ExampleWindowItem::Draw(DrawContext& dc) {
    // The background goes first, since filling after the base class has drawn would cover its
    // output.
    dc.FillRect(GetLocalRect(), 1, highlighted ? kHighlightColour : kPlainColour, 255);
    Window::Draw(dc);
}

void ExampleWindowItem::Resized() {
    if (example == nullptr) return;
    // Placement depends on the row's current width, so it is redone on each resize.
    const Rect placed = ExampleRowGeometry::PlaceExample(example->GetRect(), Width());
    example->SetPosition(placed.left, placed.top);
}

bool ExampleWindowItem::MouseDown(const Point&, unsigned) {
    clicked.Emit(this);
    return true;
}

}  // namespace UI
