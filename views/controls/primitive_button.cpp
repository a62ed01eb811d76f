/*
 * Implements a push button whose look is looked up by mode and state and whose presses come from
 * the mouse or the keypad's Enter. Input handlers change the hover and pressed flags; a change
 * refreshes the label and image view and asks for a repaint, while Draw looks up background and
 * border afresh at each paint. One press is tracked at a time, from its down event to the matching
 * up event. Release then ends it, running click and release callbacks before the pressed flag
 * drops.
 */
#include "views/controls/primitive_button.h"

#include <algorithm>
#include <utility>

#include "views/core/flex.h"
#include "views/draw/draw_context.h"

namespace Plexa::Primitive {

namespace {

// The float divisor keeps the fraction: 86 becomes about 0.337, where integer division would give
// 0. Alpha is always 1.
constexpr Color Rgb(int r, int g, int b) noexcept { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

constexpr Color kSlate = Rgb(86, 96, 104), kHoverSlate = Rgb(108, 120, 130), kBlue = Rgb(27, 174, 216);

// The enum values are the indexes, so a new mode or state needs a larger array; column 0 is
// Active, column 1 Inactive.
template <class T>
using Cells = std::array<std::array<std::optional<T>, 2>, 4>;  // [mode][state]

// Within the current state only: HoverPressed falls back to Pressed, Hover and Normal; Pressed and Hover to
// Normal.
template <class T>
std::optional<T> Lookup(const Cells<T>& cells, Button::Mode mode, Button::State state) {
    const auto s = static_cast<size_t>(state);
    const auto at = [&](Button::Mode m) -> const std::optional<T>& { return cells[static_cast<size_t>(m)][s]; };
    using M = Button::Mode;
    switch (mode) {
        case M::HoverPressed:
            // Pressed comes before Hover, so with both set and HoverPressed empty, the pressed
            // entry wins.
            for (M m : {M::HoverPressed, M::Pressed, M::Hover, M::Normal})
                if (at(m)) return at(m);
            return std::nullopt;
        case M::Pressed:
        case M::Hover:
            // Pressed never borrows from Hover: with only Hover and Normal set, a press without
            // hover shows Normal.
            if (at(mode)) return at(mode);
            [[fallthrough]];
        case M::Normal: return at(M::Normal);
    }
    // Reached only by a mode value outside the enum.
    return std::nullopt;
}

// A radius halved to fit (or shrunk by `inset`), one or four as given.
Float4Dim Radii(const Float4Dim& radius, float limit, float inset) {
    // For a 100 x 40 button the fill limit is 20: a radius of 3 stays 3, one of 50 becomes 20. A
    // border of width 1 has limit 19.5 and inset 0.5, so 3 becomes 2.5.
    const auto fit = [&](float r) { return std::min(limit, r - inset); };
    if (const auto* four = boost::get<std::array<float, 4>>(&radius))
        return std::array<float, 4>{fit((*four)[0]), fit((*four)[1]), fit((*four)[2]), fit((*four)[3])};
    return fit(boost::get<float>(radius));
}

}  // namespace

struct Button::Record {
    Float4Dim cornerRadius = 3.0f;
    float borderWidth = 1.0f;
    // Rows are modes, Active first in each. An inactive button turns blue only when pressed while
    // hovered; pressed by key without hover it stays slate.
    Cells<Color> background{{{kBlue, kSlate}, {kBlue, kHoverSlate}, {kBlue, kSlate}, {kBlue, kBlue}}};
    Cells<Color> border{};
    Cells<Color> text{{{Rgb(235, 235, 235), Rgb(235, 235, 235)},
                       {Rgb(235, 235, 235), Rgb(235, 235, 235)},
                       {Rgb(235, 235, 235), Rgb(235, 235, 235)},
                       {Rgb(235, 235, 235), Rgb(235, 235, 235)}}};
    Cells<Image> images{};
    std::optional<std::string> caption;
    ButtonTextPosition textPosition = ButtonTextPosition::Left;
    float spacing = 5.0f;
    bool hover = false;
    bool pressed = false;
    bool active = false;
    std::optional<Actions> actions;
    // Tells which device began the press, so the other one's up event cannot end it; meaningful
    // only while tracking.
    bool pressedByMouse = false;
    // True from an accepted down event until its release has finished; further down events are
    // ignored meanwhile.
    bool tracking = false;
};

Button::Button(const RectF& initialFrame)
    : View(initialFrame),
      d(std::make_unique<Record>()),
      imageView(View::Make<ImageView>(RectF{{0, 0}, {100, 100}})),
      label(View::Make<Label>(RectF{{0, 0}, {100, 100}})) {
    GetFlex().SetPadding(FlexEdge::All, 10);
    GetFlex().SetJustifyContent(JustifyContent::Center);
    // With neither growth nor shrinkage the image keeps its basis size when space is spare or
    // short.
    imageView->GetFlex().SetFlexGrow(0);
    imageView->GetFlex().SetFlexShrink(0);
    // Hover feedback needs entries and exits, which only windows taking every move receive.
    GetBackingWindow().wantsAllMouseMoves = true;
}

// Defined here because destroying the unique_ptr needs the complete Record, which the header only
// declares.
Button::~Button() = default;

void Button::Initialize() { UpdateAppearance(); }

void Button::SetActions(std::optional<Actions> actions) { d->actions = std::move(actions); }

// Only Draw reads the radius, so a repaint is enough and the children need no update.
void Button::SetCornerRadius(Float4Dim radius) {
    d->cornerRadius = std::move(radius);
    Invalidate();
}

void Button::SetBackgroundColor(std::optional<Color> color, Mode mode, State state) {
    d->background[static_cast<size_t>(mode)][static_cast<size_t>(state)] = color;
}

void Button::SetBorderColor(std::optional<Color> color, Mode mode, State state) {
    d->border[static_cast<size_t>(mode)][static_cast<size_t>(state)] = color;
}

// The label holds its own colour, so a changed cell must be pushed to it through UpdateAppearance.
void Button::SetTextColor(std::optional<Color> color, Mode mode, State state) {
    d->text[static_cast<size_t>(mode)][static_cast<size_t>(state)] = color;
    UpdateAppearance();
}

void Button::SetImage(std::optional<Image> image, Mode mode, State state) {
    d->images[static_cast<size_t>(mode)][static_cast<size_t>(state)] = std::move(image);
    UpdateAppearance();
}

void Button::SetText(std::optional<std::string> text) {
    d->caption = std::move(text);
    UpdateAppearance();
}

void Button::SetTextPosition(ButtonTextPosition position) {
    d->textPosition = position;
    UpdateAppearance();
}

void Button::SetTextImageSpacing(float spacing) {
    d->spacing = spacing;
    UpdateAppearance();
}

void Button::SetBorderWidth(float width) {
    d->borderWidth = width;
    Invalidate();
}

void Button::SetActive(bool active) {
    d->active = active;
    UpdateAppearance();
    Invalidate();
}

// Repeated enter or leave events stop here, without rearranging the children or repainting.
void Button::SetHover(bool hover) {
    if (hover == d->hover) return;
    d->hover = hover;
    UpdateAppearance();
    Invalidate();
}

void Button::SetPressed(bool pressed) {
    if (pressed == d->pressed) return;
    d->pressed = pressed;
    UpdateAppearance();
    Invalidate();
}

// Combines two independent flags: dragging off a pressed button turns HoverPressed into Pressed,
// and coming back restores it.
Button::Mode Button::CurrentMode() const noexcept {
    if (d->pressed) return d->hover ? Mode::HoverPressed : Mode::Pressed;
    return d->hover ? Mode::Hover : Mode::Normal;
}

Button::State Button::CurrentState() const noexcept { return d->active ? State::Active : State::Inactive; }
bool Button::IsActive() const noexcept { return d->active; }
bool Button::IsPressed() const noexcept { return d->pressed; }
bool Button::IsHovered() const noexcept { return d->hover; }

std::optional<Color> Button::CurrentBackgroundColor() const {
    return Lookup(d->background, CurrentMode(), CurrentState());
}

std::optional<Color> Button::CurrentBorderColor() const { return Lookup(d->border, CurrentMode(), CurrentState()); }

// Pushes the current cells into the label and image view, then attaches just the children that
// have content. Callers change the record first, since everything is read from it here.
void Button::UpdateAppearance() {
    label->SetText(d->caption.value_or(std::string()));
    label->SetTextColor(Lookup(d->text, CurrentMode(), CurrentState()).value_or(Color{1, 1, 1, 1}));
    const std::optional<Image> image = Lookup(d->images, CurrentMode(), CurrentState());
    const bool hasImage = image.has_value();
    imageView->SetImage(image);
    GetFlex().SetAlignItems(FlexAlignment::Center);

    Flex& labelFlex = label->GetFlex();
    // Clears the spacing left by an earlier arrangement: going from Left to Top would otherwise
    // keep the right margin beside the new bottom one.
    const auto clearLabelMargins = [&] {
        for (FlexEdge edge : {FlexEdge::Bottom, FlexEdge::Top, FlexEdge::Right, FlexEdge::Left})
            labelFlex.SetMargin(edge, 0);
    };
    // A caption set to an empty string still counts as a caption; only an absent one removes the
    // label.
    if (!hasImage && d->caption) {
        clearLabelMargins();
        AddChild(label);
        imageView->RemoveFromParent();
    } else if (!hasImage) {
        imageView->RemoveFromParent();
        label->RemoveFromParent();
    } else if (d->caption) {
        clearLabelMargins();
        struct Arrangement {
            FlexDirection direction;
            FlexEdge margin;
            bool labelFirst;
        };
        std::optional<Arrangement> arrangement;
        switch (d->textPosition) {
            // The margin sits on the label's side facing the image: text on the left gets a right
            // margin of 5 by default.
            case ButtonTextPosition::Left: arrangement = {FlexDirection::Row, FlexEdge::Right, true}; break;
            case ButtonTextPosition::Right: arrangement = {FlexDirection::Row, FlexEdge::Left, false}; break;
            case ButtonTextPosition::Top: arrangement = {FlexDirection::Column, FlexEdge::Bottom, true}; break;
            case ButtonTextPosition::Bottom: arrangement = {FlexDirection::Column, FlexEdge::Top, false}; break;
        }
        // Empty only for a position outside the enum; direction and children then stay as they
        // were.
        if (arrangement) {
            GetFlex().SetFlexDirection(arrangement->direction);
            labelFlex.SetMargin(arrangement->margin, d->spacing);
            // Naming the base pointer type in one branch gives both a common type, as Label and
            // ImageView pointers do not convert to each other.
            const std::shared_ptr<View> first = arrangement->labelFirst ? std::shared_ptr<View>(label) : imageView;
            const std::shared_ptr<View> second = arrangement->labelFirst ? std::shared_ptr<View>(imageView) : label;
            AddChild(first);
            AddChild(second);
        }
    } else {
        AddChild(imageView);
        label->RemoveFromParent();
    }
    Invalidate();
}

void Button::Draw(const RectF& bounds, DrawContext& dc) {
    dc.antiAlias = true;
    const float w = bounds.size.width, h = bounds.size.height;
    if (const std::optional<Color> background = CurrentBackgroundColor()) {
        dc.fillColor = *background;
        dc.FillRoundedRect(bounds, Radii(d->cornerRadius, std::min(w, h) * 0.5f, 0));
    }
    if (const std::optional<Color> border = CurrentBorderColor()) {
        const float b = d->borderWidth;
        // Inset by half the width, so a stroke centred on the path ends at the bounds: width 1 on
        // 100 x 40 gives a 99 x 39 path starting 0.5 in.
        const RectF inner{{bounds.origin.x + b / 2, bounds.origin.y + b / 2}, {w - b, h - b}};
        dc.strokeColor = *border;
        dc.strokeWidth = b;
        dc.StrokeRoundedRect(inner, Radii(d->cornerRadius, std::min(w - b, h - b) * 0.5f, b / 2));
    }
}

// Drops the hover look on a window change, without waiting for a leave event.
void Button::WillMoveToWindow(const std::shared_ptr<Window>&) { SetHover(false); }

void Button::MouseDown(Event&) {
    if (d->tracking) return;
    d->pressedByMouse = true;
    d->tracking = true;
    // Set before the callback, so onPress already sees the button as pressed.
    SetPressed(true);
    if (d->actions && d->actions->onPress) d->actions->onPress();
}

void Button::MouseUp(Event& event) {
    if (!d->tracking || !d->pressedByMouse) return;
    const auto* mouse = dynamic_cast<MouseEvent*>(&event);
    Release(mouse != nullptr ? mouse->position : PointF{});
    // Cleared after Release, so a down event arriving during the callbacks starts no new press.
    d->tracking = false;
}

void Button::MouseEnter(Event&) { SetHover(true); }
void Button::MouseLeave(Event&) { SetHover(false); }

int32_t Button::KeyDown(Event& event) {
    // Also absorbs key repeat: while Enter is held, further downs return 0 and do not run onPress
    // again.
    if (d->tracking) return 0;
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    if (key == nullptr || key->key != kKeypadEnter) return 0;
    d->pressedByMouse = false;
    d->tracking = true;
    SetPressed(true);
    if (d->actions && d->actions->onPress) d->actions->onPress();
    return 1;
}

int32_t Button::KeyUp(Event& event) {
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    // A press begun by the mouse is not ended by Enter coming up; 0 reports the event as
    // unhandled.
    if (!d->tracking || d->pressedByMouse || key == nullptr || key->key != kKeypadEnter) return 0;
    Release(PointF{});
    d->tracking = false;
    return 1;
}

void Button::Release(PointF point) {
    if (d->actions) {
        // A copy: a callback may replace the actions.
        const Actions actions = *d->actions;
        const PointF p = GetPositionInRoot();
        const Geometry::SizeType<float> size = GetBounds().size;
        // Both edges count as inside: at (20, 10) with size 100 x 40, x from 20 to 120 and y from
        // 10 to 50 click.
        const bool inside = p.x <= point.x && point.x <= p.x + size.width && p.y <= point.y && point.y <= p.y + size.height;
        // A key press has no real point, so it skips the position test. A mouse released outside
        // gives no click, but onRelease still runs.
        if ((inside || !d->pressedByMouse) && actions.onClick) actions.onClick();
        if (actions.onRelease) actions.onRelease();
    }
    // Runs even without actions, and last, so the callbacks still see the button as pressed.
    SetPressed(false);
}

}  // namespace Plexa::Primitive
