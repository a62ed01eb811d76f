// The backing window of a view: window callbacks become view events, window questions become calls of the
// view's mix-ins. Events live on this stack for one listener call; nothing is allocated per event.

#include <chrono>

#include "platform/flexlayout/flex_node.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/debug_trace.h"
#include "views/core/flex.h"
#include "views/core/view.h"
#include "views/core/view_controls.h"
#include "views/core/view_design.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"

namespace Plexa {

// Passes input, painting, focus and accessibility calls between a window tree and its views. A
// mouse, wheel or key callback casts the view to the listener mix-in it needs and answers not
// handled when the view lacks it. Otherwise it builds an event with the live modifier keys, holds
// a shared owner of the view and runs the handler through Guarded. A consumed press takes the
// frame's mouse capture, which a later release needs and gives back. The mix-ins' default answers
// at the top reach their view by casting from the mix-in across to View.
Event::Event() noexcept
    : timestamp(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count()) {}

// Each held key sets its own bit, so states add up: Caps Lock, Control and Shift together give 37,
// and the Windows key (2) and Alt (16) on top give 55.
ModifierEvent GetCurrentModifierKeys() {
    auto& platform = UI::Native::Platform();
    uint32_t flags = 0;
    if (platform.IsCapsLockOn()) flags |= ModifierBit(ModifierKey::CAPS_LOCK);
    if (platform.IsWindowsKeyDown()) flags |= ModifierBit(ModifierKey::COMMAND);
    if (platform.IsControlKeyDown()) flags |= ModifierBit(ModifierKey::CONTROL);
    if (platform.IsShiftKeyDown()) flags |= ModifierBit(ModifierKey::SHIFT);
    if (platform.IsAltKeyDown()) flags |= ModifierBit(ModifierKey::OPTION);
    return ModifierEvent{flags};
}

// All four edges count as inside: bounds 30 wide from 0 take x = 30 but not 30.01. A listener that
// is not also a View is never hit.
bool MouseListener::HitTest(const PointF& point) {
    const auto* view = dynamic_cast<const View*>(this);
    if (view == nullptr) return false;
    const RectF& b = view->GetBounds();
    return b.origin.x <= point.x && point.x <= b.origin.x + b.size.width && b.origin.y <= point.y &&
           point.y <= b.origin.y + b.size.height;
}

// Moves the bounds by the view's position in the root, so the answer is in root coordinates: a
// view at 5,5 in a parent at 10,20 gets a rectangle starting at 15,25.
RectF CanFocus::GetFocusRect() {
    const auto* view = dynamic_cast<const View*>(this);
    if (view == nullptr) return {};
    RectF r = view->GetBounds();
    const PointF at = view->GetPositionInRoot();
    r.origin.x += at.x;
    r.origin.y += at.y;
    return r;
}

RectF HasToolTip::GetToolTipRect() {
    const auto* view = dynamic_cast<const View*>(this);
    return view != nullptr ? view->GetBounds() : RectF{};
}

// The window's tooltip text doubles as the description, so setting the tooltip "Gain" makes the
// control describe itself as "Gain".
String UIControl::GetDescription() {
    const auto* view = dynamic_cast<const View*>(this);
    if (view == nullptr) return String("");
    return view->GetBackingWindow().GetProperty<String>("ToolTip").value_or(String(""));
}

// Both properties start out empty, so ReportInteractionFinished stays silent until a name and a
// handler have been set.
void RegisterUIControlProperties(Util::PropertyHolder& holder) {
    (void)holder.AddProperty<InteractionFinishedWithDescProperty>(UIControlProperties::InteractionFinishedWithDesc,
                                                                 "InteractionFinishedWithDescProperty", {});
    (void)holder.AddProperty<std::string>(UIControlProperties::InteractionName, "std::string", std::string());
}

// Joins name and description for the handler: "Amount" with "50.00" reports "Amount : 50.00",
// while "Bypass" with an empty description reports just "Bypass".
void ReportInteractionFinished(Util::PropertyHolder& holder, const String& description) {
    const std::string name = holder.GetProperty<std::string>(UIControlProperties::InteractionName).value_or("");
    const auto handler =
        holder.GetProperty<InteractionFinishedWithDescProperty>(UIControlProperties::InteractionFinishedWithDesc);
    // The handler is tested twice because the property may be missing from the holder, or present
    // but holding an empty function.
    if (name.empty() || !handler || !*handler) return;
    (*handler)(description.IsEmpty() ? String(name) : String(name + " : " + description.Utf8()));
}

}  // namespace Plexa

namespace Tamsel {

namespace {

// A bit mask of what is held, left 1 and right 2, so both give 3. It differs from the event's
// button field, where 0 is left and 1 is right.
uint32_t HeldButtons(unsigned flags) {
    const auto held = UI::Modifiers::FromBits(flags);
    return (held.Has(UI::ModifierFlag::LeftButton) ? 1u : 0u) |
           (held.Has(UI::ModifierFlag::RightButton) ? 2u : 0u);
}

void FillMouse(Plexa::MouseEvent& m, const UI::Window& w, const UI::Point& p, unsigned flags, int32_t button,
               int32_t clickCount) {
    // The point arrives relative to this window while events carry frame coordinates: 5,5 in a
    // window at 10,20 becomes 15,25.
    const UI::Point origin = w.GetFrameOrigin();
    m.position = {static_cast<float>(p.x + origin.x), static_cast<float>(p.y + origin.y)};
    m.buttons = HeldButtons(flags);
    m.button = button;
    m.clickCount = clickCount;
}

/// Runs one call into view code; a failure is traced and answers false, so nothing throws out of the window
/// core's paint or input dispatch.
template <class F>
bool Guarded(const char* what, F&& call) noexcept {
    try {
        call();
        return true;
    } catch (...) {
        UI::DebugTrace(String(std::string("A view's ") + what + " failed; it counts as not handled."));
        return false;
    }
}

/// The whole-pixel rectangle of a float one, as the window core spells it.
UI::Rect WindowRect(const Plexa::RectF& r) { return Plexa::IntegerRect(r); }

// Null for no view, which lets the focus queries below fall back to the window core's own
// traversal.
Tamsel::CanFocus* BackingOf(const std::shared_ptr<Plexa::View>& view) {
    return view != nullptr ? &view->GetBackingWindow() : nullptr;
}

}  // namespace

// The window keeps only a plain pointer to its view and never keeps it alive, which is why the
// input methods take a shared owner before they call a handler.
BackingView::BackingView(Plexa::View& view, String name)
    : UI::Window(nullptr, nullptr, std::move(name), std::make_unique<Plexa::ViewDesignInterface>(this, view)),
      cell(std::make_unique<Plexa::View*>(&view)) {
    // The view owns its window: a dying parent window lets go of it instead of deleting it.
    ownedByParent = false;
}

// Without this the frame would go on holding a destroyed window as its capture.
BackingView::~BackingView() {
    if (UI::Frame* f = GetFrame(); f != nullptr && f->GetCaptureWindow() == this) f->ReleaseMouse();
}

void BackingView::Draw(UI::DrawContext& dc) {
    (void)Guarded("paint", [&] {
        DrawContext context(dc);
        // Maps the window's alpha from 0..255 to 0..1, so 135 becomes about 0.53. The effective
        // alpha takes in the parents, so children of a disabled view fade with it.
        context.opacity = static_cast<float>(GetEffectiveAlpha()) / 255.0f;
        GetView().Draw(GetView().GetBounds(), context);
    });
    // Runs even when the view's own paint has thrown.
    UI::Window::Draw(dc);
}

// Answers 1 for the reversed flex directions, which makes Tab walk the children backwards: from
// the last of three in a reversed row it goes to the second, then the first. With flex off the
// node's direction is ignored.
int BackingView::GetChildFocusOrder(UI::Window* /*from*/) {
    if (!GetView().IsFlexEnabled()) return 0;
    const YGFlexDirection direction = GetView().GetNode().FlexDirection();
    return direction == YGFlexDirectionColumnReverse || direction == YGFlexDirectionRowReverse ? 1 : 0;
}

// Edges are inclusive and fractions round outwards: x from 15 to 35.5 gives 15..35. The fallback
// has its right edge before its left, which makes it empty.
UI::Rect BackingView::GetFocusRect() {
    auto* focus = dynamic_cast<Plexa::CanFocus*>(&GetView());
    return focus != nullptr ? WindowRect(focus->GetFocusRect()) : UI::Rect{0, -1, 0, -1};
}

UI::Rect BackingView::GetLocalRect() const {
    auto* tip = dynamic_cast<Plexa::HasToolTip*>(&GetView());
    return tip != nullptr ? WindowRect(tip->GetToolTipRect()) : UI::Window::GetLocalRect();
}

String BackingView::GetAccessibleDescription() const {
    auto* control = dynamic_cast<Plexa::UIControl*>(&GetView());
    return control != nullptr ? control->GetDescription() : String("");
}

// A view without the UIControl mix-in counts as static.
bool BackingView::IsAccessibleStatic() const {
    auto* control = dynamic_cast<Plexa::UIControl*>(&GetView());
    return control != nullptr ? control->IsStatic() : true;
}

UI::Native::AccessibleWidget* BackingView::GetAccessibleWidget() const {
    return dynamic_cast<UI::Native::AccessibleWidget*>(&GetView());
}

// An interaction name wins over the widget's own text, and that text is used only for widgets of
// the Text kind.
String BackingView::GetAccessibleName() const {
    if (auto* holder = dynamic_cast<Plexa::HasPropertiesBase*>(&GetView())) {
        const std::string name =
            holder->GetPropertyHolder().GetProperty<std::string>(Plexa::UIControlProperties::InteractionName).value_or("");
        if (!name.empty()) return String(name);
    }
    const UI::Native::AccessibleWidget* widget = GetAccessibleWidget();
    if (widget != nullptr && widget->GetAccessibleKind() == UI::Native::AccessibleKind::Text) return widget->GetAccessibleText();
    return String("");
}

void BackingView::FocusGained() { GetView().NotifyFocusGained(); }
void BackingView::FocusLost() { GetView().NotifyFocusLost(); }

// True only if the view listens, the hit test passes, and the handler neither throws nor sets
// ignored. The hit test gets the window's own coordinates, the event frame coordinates.
bool BackingView::Press(const UI::Point& p, unsigned flags, bool right, int32_t clickCount) {
    auto* listener = dynamic_cast<Plexa::MouseListener*>(&GetView());
    if (listener == nullptr) return false;
    bool hit = false;
    // Guarded only tells whether the test ran without throwing, so its result has to be checked as
    // well.
    if (!Guarded("hit test", [&] { hit = listener->HitTest({static_cast<float>(p.x), static_cast<float>(p.y)}); }) || !hit)
        return false;
    Plexa::MouseInputEvent event;
    event.modifiers = Plexa::GetCurrentModifierKeys().modifiers;
    FillMouse(event, *this, p, flags, right ? 1 : 0, clickCount);
    {
        // The handler may drop the last other owner of its view.
        const std::shared_ptr<Plexa::View> keep = GetView().shared_from_this();
        const bool ran = Guarded("mouse handler", [&] {
            if (right) listener->RightMouseDown(event);
            else listener->MouseDown(event);
        });
        // A declined or failed press must leave capture and focus as they were.
        if (!ran || event.ignored) return false;
        // Looked up only after the handler, which may have taken the view out of its frame.
        UI::Frame* f = keep->GetBackingWindow().GetFrame();
        BackingView& self = keep->GetBackingWindow();
        if (f != nullptr) {
            // Capture does not depend on focus: any view that consumes a press gets the following
            // drag and release, even outside its bounds.
            f->CaptureMouse(&self);
            // Checked after the handler, so a view that was hidden or disabled by its own press
            // does not take the focus.
            if (dynamic_cast<Plexa::CanFocus*>(keep.get()) != nullptr && self.IsVisible() && self.IsEnabled())
                f->SetFocus(&self);
        }
    }
    return true;
}

bool BackingView::Release(const UI::Point& p, unsigned flags, bool right) {
    UI::Frame* f = GetFrame();
    // Only the window that consumed the press gets its release: after a press on one view, a
    // release over another is refused there.
    if (f == nullptr || f->GetCaptureWindow() != this) return false;
    auto* listener = dynamic_cast<Plexa::MouseListener*>(&GetView());
    if (listener == nullptr) return false;
    // Given back before the handler runs, so the capture ends even if the handler throws or
    // ignores the event.
    f->ReleaseMouse();
    Plexa::MouseInputEvent event;
    event.modifiers = Plexa::GetCurrentModifierKeys().modifiers;
    FillMouse(event, *this, p, flags, right ? 1 : 0, 0);
    // The listener pointer points into the view, so the view has to outlive the handler call.
    const std::shared_ptr<Plexa::View> keep = GetView().shared_from_this();
    return Guarded("mouse handler", [&] {
               if (right) listener->RightMouseUp(event);
               else listener->MouseUp(event);
           }) && !event.ignored;
}

// There is no hit test here, so a captured drag still reaches the view outside its bounds. Button
// and click count stay 0, and only the held-button mask shows a drag.
bool BackingView::Pointer(const UI::Point& p, unsigned flags, PointerKind kind) {
    auto* listener = dynamic_cast<Plexa::MouseListener*>(&GetView());
    if (listener == nullptr) return false;
    Plexa::MouseInputEvent event;
    event.modifiers = Plexa::GetCurrentModifierKeys().modifiers;
    FillMouse(event, *this, p, flags, 0, 0);
    const std::shared_ptr<Plexa::View> keep = GetView().shared_from_this();
    return Guarded("mouse handler", [&] {
               switch (kind) {
                   case PointerKind::Move: listener->MouseMove(event); break;
                   case PointerKind::Enter: listener->MouseEnter(event); break;
                   case PointerKind::Exit: listener->MouseLeave(event); break;
               }
           }) && !event.ignored;
}

// Double presses go to the same handlers as single ones and differ only in the click count of 2.
bool BackingView::MouseDown(const UI::Point& p, unsigned flags) { return Press(p, flags, false, 1); }
bool BackingView::MouseDoubleClick(const UI::Point& p, unsigned flags) { return Press(p, flags, false, 2); }
bool BackingView::RightMouseDown(const UI::Point& p, unsigned flags) { return Press(p, flags, true, 1); }
bool BackingView::RightMouseDoubleClick(const UI::Point& p, unsigned flags) { return Press(p, flags, true, 2); }
bool BackingView::MouseUp(const UI::Point& p, unsigned flags) { return Release(p, flags, false); }
bool BackingView::RightMouseUp(const UI::Point& p, unsigned flags) { return Release(p, flags, true); }
bool BackingView::MouseMove(const UI::Point& p, unsigned flags) {
    return Pointer(p, flags, PointerKind::Move);
}
void BackingView::MouseEnter(const UI::Point& p, unsigned flags) {
    (void)Pointer(p, flags, PointerKind::Enter);
}
void BackingView::MouseLeave(const UI::Point& p, unsigned flags) {
    (void)Pointer(p, flags, PointerKind::Exit);
}

// Deltas are passed on unscaled, so a vertical -120 arrives as -120.
bool BackingView::MouseWheelPrecise(const UI::Point& p, float dx, float dy, unsigned flags) {
    auto* listener = dynamic_cast<Plexa::ScrollListener*>(&GetView());
    if (listener == nullptr) return false;
    Plexa::ScrollInputEvent event;
    event.deltaX = dx;
    event.deltaY = dy;
    event.modifiers = Plexa::GetCurrentModifierKeys().modifiers;
    FillMouse(event, *this, p, flags, 0, 0);
    const std::shared_ptr<Plexa::View> keep = GetView().shared_from_this();
    return Guarded("scroll handler", [&] { listener->Scroll(event); }) && !event.ignored;
}

bool BackingView::Key(unsigned key, bool up) {
    auto* listener = dynamic_cast<Plexa::KeyboardListener*>(&GetView());
    if (listener == nullptr) return false;
    Plexa::KeyInputEvent event;
    event.key = static_cast<int32_t>(key);
    event.modifiers = Plexa::GetCurrentModifierKeys().modifiers;
    const std::shared_ptr<Plexa::View> keep = GetView().shared_from_this();
    int32_t result = 0;
    // Only an answer of exactly 1 counts as handled; 0, 2 and -1 do not. A throwing handler is not
    // handled either.
    return Guarded("key handler", [&] { result = up ? listener->KeyUp(event) : listener->KeyDown(event); }) && result == 1;
}

// The window's key flags and repeat flag stay out: modifiers come from the live key state.
bool BackingView::KeyDown(unsigned key, unsigned /*flags*/, bool /*repeat*/) { return Key(key, false); }
bool BackingView::KeyUp(unsigned key, unsigned /*flags*/) { return Key(key, true); }

// The view's own choice comes first, and the window core's traversal decides when it names none.
Tamsel::CanFocus* BackingView::GetPreviousFocusTarget() {
    if (auto* focus = dynamic_cast<Plexa::CanFocus*>(&GetView()))
        if (auto* target = BackingOf(focus->PreviousFocusView())) return target;
    return Tamsel::CanFocus::GetPreviousFocusTarget();
}

Tamsel::CanFocus* BackingView::GetNextFocusTarget() {
    if (auto* focus = dynamic_cast<Plexa::CanFocus*>(&GetView()))
        if (auto* target = BackingOf(focus->NextFocusView())) return target;
    return Tamsel::CanFocus::GetNextFocusTarget();
}

// Any direction other than 1 is passed on as 0. Null means no redirect.
Tamsel::CanFocus* BackingView::GetFocusRedirect(int direction) {
    auto* focus = dynamic_cast<Plexa::CanFocus*>(&GetView());
    return focus != nullptr ? BackingOf(focus->RedirectFocus(direction == 1 ? 1 : 0)) : nullptr;
}

// True when the view moves focus among its children itself.
bool BackingView::SkipsChildrenInTraversal() {
    auto* focus = dynamic_cast<Plexa::CanFocus*>(&GetView());
    return focus != nullptr && focus->ManagesChildFocus();
}

// Having the CanFocus mix-in is enough here; visible and enabled are not looked at, which is why
// Press tests them itself.
bool BackingView::AcceptsFocus() { return dynamic_cast<Plexa::CanFocus*>(&GetView()) != nullptr; }

}  // namespace Tamsel
