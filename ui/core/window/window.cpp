/*
 * Keeps a tree of windows within a frame: attaching and moving them, geometry, painting,
 * visibility, alpha and focus order. A window's rectangle is relative to its parent, while its
 * frame origin and inherited alpha are cached and pushed down to the descendants whenever they
 * change. A parent's child list is also the drawing order, with the last child on top. Draw and
 * DrawWindow paint down the tree, and Invalidate hands the frame the areas to repaint in frame
 * coordinates. Signals and hooks may alter the tree while it is being visited, so most visits use
 * a WindowWalk, which checks each window again.
 */
#include "ui/core/window/window.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/can_focus.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/saved_clip_and_origin.h"

namespace UI {

namespace {

// Alphas combine by adding what each one takes away from 255, so 255 changes nothing: 200 with 100
// gives 45, and 100 with 100 is cut at 0.
uint8_t CombineAlpha(int a, int b) { return static_cast<uint8_t>(std::clamp(a + b - 255, 0, 255)); }

}  // namespace

// ---- walks ------------------------------------------------------------------------------------------------

WindowWalk::WindowWalk(const Window& parent) : walk(parent.GetChildren()), parent(&parent) {}

WindowWalk::WindowWalk(const Frame& frame) : walk(frame.GetTopLevelWindows()), frame(&frame) {}

// Callers must take null as a window to skip: code run during the walk may have moved it
// elsewhere. In a walk over a frame, parent is null, so the first test lets through only windows
// that are still top-level.
Window* WindowWalk::At(std::size_t i) const noexcept {
    Window* w = walk.At(i);
    if (w == nullptr || w->GetParent() != parent) return nullptr;
    // A top-level window that another frame took (or none) is no longer this frame's.
    if (parent == nullptr && w->GetFrame() != frame) return nullptr;
    return w;
}

// ---- windows ----------------------------------------------------------------------------------------------

Window::Window(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name), nullptr) {
    // Made only after the delegated constructor has run, so the parent or frame learns of the
    // window while designInterface is still null.
    designInterface = std::make_unique<Tamsel::DesignInterface>(this);
}

Window::Window(Frame* frame, Window* parent, String name, std::unique_ptr<Tamsel::DesignInterface> design)
    : Object(std::move(name)), frame(frame), parent(parent), designInterface(std::move(design)) {
    if (frame != nullptr) color = frame->defaultColors[2];
    if (frame != nullptr && frame->GetCanvas() != nullptr && !GetStyleSheet())
        SetStyleSheet(frame->GetCanvas()->GetStyleSheet());
    // The new window goes on top of its siblings. ChildAdded runs inside this call, before the
    // constructor of a derived class, so it may rely on the Window part only.
    if (parent != nullptr) parent->AddChild(this);
    else if (frame != nullptr) frame->AddTopLevelWindow(this);
    if (frame != nullptr)
        if (Native::AccessibilityServerRoot* root = frame->FindAccessibilityRoot()) root->WindowTreeChanged();
    if (parent != nullptr) PropagateInheritedAlpha(parent->inheritedAlpha);
    UpdateFrameOrigin();
    AddWindowProperties();
}

Window::~Window() {
    // A window already marked as dying skips the whole teardown. Otherwise the order matters: the
    // area is invalidated while the window still has its place, and destroyedSignal is emitted
    // while children, parent and frame are still set.
    if (!dying) {
        if (frame != nullptr && IsVisibleOnScreen()) frame->Invalidate(this, GetFrameRect(), true);
        dying = true;
        WindowDeathWatch::Dying(this);
        destroyedSignal.Emit();
        // From the top down; a child's destructor takes it out of the list.
        const WindowWalk walk(*this);
        for (std::size_t i = walk.Size(); i-- > 0;) {
            Window* child = walk.At(i);
            if (child == nullptr) continue;
            // A child that is not owned outlives this window. With the plain SetParent(nullptr) it
            // stays in the same frame as a top-level window.
            if (child->ownedByParent) delete child;
            // A closing frame takes no new top-level windows: the freed child leaves it altogether rather
            // than keep a pointer to it.
            else if (frame != nullptr && frame->IsClosing()) child->SetParent(nullptr, std::optional<Frame*>(nullptr));
            else child->SetParent(nullptr);
        }
        children.clear();
        childrenByName.clear();
        if (parent != nullptr) {
            Window* oldParent = parent;
            // The parent field is cleared only after ChildRemoved, so that hook can still see
            // where the child was.
            oldParent->RemoveChild(this);
            oldParent->ChildRemoved(this);
            parent = nullptr;
        }
        if (frame != nullptr) frame->WindowRemoved(this);
    }
}

// ---- hooks with behaviour ---------------------------------------------------------------------------------

Rect Window::GetFocusRect() {
    // The override is given in window coordinates and moved by frameOrigin into frame coordinates.
    // A property of another type or with an invalid rect is passed over, and the whole frame rect
    // is used.
    if (const NamedEntry* entry = FindProperty("Focus Rect Override")) {
        if (const Rect* r = std::any_cast<Rect>(&entry->second.value); r != nullptr && IsValid(*r))
            return Offset(*r, frameOrigin);
        // The window's own property holds a checked rect.
        if (const auto* r = std::any_cast<checked_value<Rect>>(&entry->second.value); r != nullptr && r->IsValid())
            return Offset(r->Value(), frameOrigin);
    }
    return GetFrameRect();
}

String Window::GetInteractionName() const {
    const String accessible = GetAccessibleName();
    return accessible.IsEmpty() ? GetName() : accessible;
}

bool Window::ExecuteCommand(const String& commandId, Window* source) {
    return HandleCommand(Command::CommandInvocation(commandId, source));
}

// Goes straight to the frame without asking the parents. A window without a frame reports the
// command as not handled.
bool Window::HandleCommand(const Command::CommandInvocation& invocation) {
    return frame != nullptr && frame->HandleCommand(invocation);
}

void Window::PrepareForPaint() {
    if (prePaintCallback) prePaintCallback();
}

bool Window::MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) {
    // A purely horizontal step is refused. With any vertical part only that part is passed on: dx
    // 3 with dy 1 reaches MouseWheel as 1.
    if (dy == 0 && dx != 0) return false;
    return MouseWheel(p, RoundHalfAway(dy), modifiers);
}

uint32_t Window::DragEnter(const Point&, Native::DragInfo& info) {
    return (info.allowedEffects & Native::DragInfo::kCopy) != 0 ? Native::DragInfo::kCopy : 0;
}

// Has no answer of its own: the question climbs the parent chain and ends in null at a window
// without a parent.
Window* Window::GetLayerWindow() { return parent != nullptr ? parent->GetLayerWindow() : nullptr; }

void Window::Draw(DrawContext& dc) {
    const Point offset = frame != nullptr ? frame->drawingOffset : Point{};
    // Frame coordinates are shifted by the frame's drawingOffset to match the context. The clip
    // serves only to leave out children that lie outside it; DrawWindow sets the clip for each
    // one.
    const Rect clip = Intersect(dc.GetClipRect(), Offset(GetFrameRect(), offset));
    const WindowWalk walk(*this);
    for (std::size_t i = 0; i < walk.Size(); ++i) {
        Window* child = walk.At(i);
        // A child left out here takes its whole subtree with it, whatever the alpha or visibility
        // of the windows below.
        if (child == nullptr || !child->visible || child->effectiveAlpha == 0) continue;
        if (!Overlap(Offset(child->GetFrameRect(), offset), clip)) continue;
        DrawWindow(dc, child);
    }
}

void DrawWindow(DrawContext& dc, Window* window) {
    // Made before the saved clip, so the window is popped after the clip and origin are back.
    const Canvas::DrawingWindowScope drawing(window->GetCanvas(), window);
    const Point offset = window->GetFrame() != nullptr ? window->GetFrame()->drawingOffset : Point{};
    const SavedClipAndOrigin saved(dc);
    // The window may paint only where the current clip, its parent and its own rect meet: a child
    // at 90 with width 20 in a parent spanning 0 to 99 paints 90 to 99.
    Rect clip = saved.Clip();
    if (window->GetParent() != nullptr)
        clip = Intersect(clip, Offset(window->GetParent()->GetFrameRect(), offset));
    // Puts the origin at the window's top left corner, so that its Draw can work in its own
    // coordinates.
    dc.SetOrigin(window->GetFrameOrigin() + offset);
    dc.SetClipRect(Intersect(clip, Offset(window->GetFrameRect(), offset)));
    window->Draw(dc);
}

// ---- tree -------------------------------------------------------------------------------------------------

void Window::AddChild(Window* child) {
    if (child == nullptr) return;
    children.push_back(child);
    // The index holds one entry per name, with the first child added and a count. A second child
    // called "ok" leaves the entry pointing at the first and raises the count to 2. RemoveChild
    // looks the entry up by GetName again, so the name must not change in between.
    const auto [named, added] = childrenByName.try_emplace(child->GetName(), NamedChild{child, 1});
    if (!added) ++named->second.count;
    ChildAdded(child);
}

void Window::RemoveChild(Window* child) {
    // From the back: windows are mostly taken out newest first (lists clearing their rows), and a window is
    // among its parent's children at most once.
    const auto found = std::find(children.rbegin(), children.rend(), child);
    if (found == children.rend()) return;
    // base() of a reverse iterator points one element past it, so the iterator is advanced first
    // to erase the very child that was found.
    children.erase(std::next(found).base());
    // The index keeps the first child of a name: when the removed one was indexed, the next remaining child
    // of the same name takes its place.
    const auto indexed = childrenByName.find(child->GetName());
    if (indexed == childrenByName.end()) return;
    if (--indexed->second.count == 0) {
        childrenByName.erase(indexed);
        return;
    }
    if (indexed->second.first != child) return;
    // The count is still above zero, so another child of that name is in the list and the search
    // result can be dereferenced.
    indexed->second.first = *std::find_if(children.begin(), children.end(),
                                          [&](const Window* w) { return w->GetName() == child->GetName(); });
}

// Looks among direct children only, through the name index; where names repeat it gives the child
// the index holds.
Window* Window::FindChild(const String& childName) const {
    const auto found = childrenByName.find(childName);
    return found == childrenByName.end() ? nullptr : found->second.first;
}

void Window::SetParent(Window* newParent, std::optional<Frame*> frameOverride) {
    // An override wins, even one that holds null, which means no frame at all. Without it the
    // window takes the new parent's frame, or keeps its own frame when there is no new parent.
    Frame* target = frameOverride ? *frameOverride : newParent != nullptr ? newParent->frame : frame;
    if (newParent == parent && target == frame) return;
    if (newParent == this) return;
    // With a new parent, an override may only be that parent's frame or null.
    if (newParent != nullptr && target != nullptr && target != newParent->frame) return;
    // A window cannot go under its own descendant: the tree would become a cycle.
    if (newParent != nullptr && newParent->IsWithin(this)) return;
    // Must come before the window leaves its parent, while its old area and visibility can still
    // be worked out.
    Invalidate();
    if (target != frame && frame != nullptr) frame->RemoveFromTabOrder(this);
    if (parent != nullptr) {
        parent->RemoveChild(this);
        parent->ChildRemoved(this);
    }
    // The whole subtree changes frame before the window is attached again. SetFrame makes the
    // frame forget the window, so the attaching below has to follow it, even within the same
    // frame.
    SetFrame(target);
    parent = newParent;
    if (parent != nullptr) parent->AddChild(this);
    else if (frame != nullptr) frame->AddTopLevelWindow(this);
    if (parent != nullptr) PropagateInheritedAlpha(parent->inheritedAlpha);
    else PropagateInheritedAlpha(255);
    UpdateFrameOrigin();
    // Emitted last, so listeners find the new parent, frame, alpha and origin in place.
    parentChangedSignal.Emit();
}

void Window::SetFrame(Frame* newFrame) {
    Frame* oldFrame = frame;
    const bool hadFrame = oldFrame != nullptr;
    // Read before the frame is replaced, for the comparison that decides on ScaleChanged.
    const float oldScale = hadFrame ? oldFrame->GetDisplayScale() : 1.0f;
    // Also when the frame stays: the frame forgets the window's focus, capture, hover and top-level entry,
    // and learns of it again below.
    if (oldFrame != nullptr) oldFrame->WindowRemoved(this);
    frame = newFrame;
    const WindowWalk walk(*this);
    // Children go first, so their frameChangedSignal comes before this window's own.
    for (std::size_t i = 0; i < walk.Size(); ++i)
        if (Window* child = walk.At(i)) child->SetFrame(newFrame);
    if (newFrame != oldFrame) {
        frameChangedSignal.Emit();
        // A move between two frames of equal scale needs no ScaleChanged. A window that had no
        // frame gets it whatever the new scale is, even 1.0.
        if (newFrame != nullptr && !(hadFrame && oldScale == newFrame->GetDisplayScale())) ScaleChanged();
    }
    if (newFrame != nullptr) {
        newFrame->UpdateDropTypes(this);
        if (Native::AccessibilityServerRoot* root = newFrame->FindAccessibilityRoot()) root->WindowTreeChanged();
    }
}

void Window::BringToFront(Window* above) {
    if (parent == nullptr) {
        if (frame != nullptr) frame->BringTopLevelWindowToFront(this, above);
        return;
    }
    auto& list = parent->children;
    const auto self = std::find(list.begin(), list.end(), this);
    if (self == list.end()) return;
    list.erase(self);
    // Searched after the erase, since that shifts positions. With children A, B, C, bringing A
    // above B gives B, A, C. A null above, or one that is not a sibling, puts the window on top of
    // all.
    const auto at = above != nullptr ? std::find(list.begin(), list.end(), above) : list.end();
    list.insert(at == list.end() ? list.end() : at + 1, this);
    Invalidate();
    if (above != nullptr) above->Invalidate();
}

void Window::SendToBack() {
    if (parent == nullptr) {
        if (frame != nullptr) frame->SendTopLevelWindowToBack(this, nullptr);
        return;
    }
    auto& list = parent->children;
    const auto self = std::find(list.begin(), list.end(), this);
    if (self == list.end()) return;
    list.erase(self);
    // The front of the list is painted first and so lies below all siblings.
    list.insert(list.begin(), this);
    Invalidate();
}

void Window::PurgeDeletedChildren() {
    for (std::size_t i = children.size(); i-- > 0;) {
        // Deleting one child can take others out of the list too, so the index is checked against
        // the current size. Going from the back keeps the indices still to come valid when the
        // current child goes.
        if (i >= children.size()) continue;
        Window* child = children[i];
        if (child->createdByLayout) delete child;
        else child->PurgeDeletedChildren();
    }
}

void Window::TraverseChildren(const std::function<TraversalControl(Window*)>& fn) {
    // Checked up front, so an empty function throws even when there are no children.
    if (!fn) throw std::bad_function_call();
    const WindowWalk walk(*this);
    for (std::size_t i = 0; i < walk.Size(); ++i) {
        Window* child = walk.At(i);
        if (child == nullptr) continue;
        // Ends the visit of this window's children only. The call one level up returns nothing of
        // it and goes on with its next child.
        if (fn(child) != TraversalControl::Continue) return;
        // The function may have deleted the child it was given.
        if ((child = walk.At(i)) != nullptr) child->TraverseChildren(fn);
    }
}

Canvas* Window::GetCanvas() const { return frame != nullptr ? frame->GetCanvas() : nullptr; }

// ---- geometry ---------------------------------------------------------------------------------------------

Rect Window::GetFrameRect() const {
    // Right and bottom are the last pixels inside: origin 10 with width 5 gives 10 to 14.
    return {frameOrigin.x, SpanEnd(frameOrigin.x, Width()), frameOrigin.y, SpanEnd(frameOrigin.y, Height())};
}

Rect Window::GetVisibleFrameRect() const {
    Rect r = GetFrameRect();
    // Cuts by the rect of every ancestor. The visible flags play no part, and a window wholly
    // outside an ancestor leaves no valid area.
    for (const Window* a = parent; a != nullptr; a = a->parent) r = Intersect(r, a->GetFrameRect());
    return r;
}

void Window::SetGeometry(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A fixed dimension overrides the caller's value, so the setters for fixed sizes must lift the
    // flag before they call this.
    if (fixedWidth) w = Width();
    if (fixedHeight) h = Height();
    // Spans reaching past the 32-bit range are cut at its edge, so that no corner or width overflows.
    const Rect newRect{x, SpanEnd(x, w), y, SpanEnd(y, h)};
    const bool moved = x != rect.left || y != rect.top;
    const bool resizedNow = newRect.right - x + 1 != Width() || newRect.bottom - y + 1 != Height();
    if (!moved && !resizedNow) return;
    const Rect oldFrameRect = GetFrameRect();
    rect = newRect;
    // The origins of the descendants depend on this window's position, not its size, so a mere
    // resize can skip the update.
    if (moved) UpdateFrameOrigin();
    if (frame != nullptr && (focused || containsFocus)) frame->UpdateFocusIndicator(false);
    // Runs for a mere move as well, not only when the size has changed.
    Resized();
    geometrySignal.Emit();
    if (!visible || frame == nullptr || !IsVisibleOnScreen()) return;
    const Rect newFrameRect = GetFrameRect();
    // Old and new areas that lie apart are repainted separately. Moving from 0 to 9 over to 1000
    // to 1009 would otherwise repaint everything in between.
    if (!Overlap(oldFrameRect, newFrameRect) && IsValid(oldFrameRect) && IsValid(newFrameRect)) {
        frame->Invalidate(this, oldFrameRect, true);
        frame->Invalidate(this, newFrameRect, true);
    } else {
        frame->Invalidate(this, Union(oldFrameRect, newFrameRect), true);
    }
}

void Window::SetFixedWidth(int32_t w) {
    if (w != Width()) {
        // Lifted for the moment, because SetGeometry would put the current width back in place of
        // w. A fixed height stays in force.
        fixedWidth = false;
        SetGeometry(rect.left, rect.top, w, Height());
    }
    fixedWidth = true;
}

void Window::SetFixedHeight(int32_t h) {
    if (h != Height()) {
        fixedHeight = false;
        SetGeometry(rect.left, rect.top, Width(), h);
    }
    fixedHeight = true;
}

void Window::SetFixedSize(int32_t w, int32_t h) {
    if (w != Width() || h != Height()) {
        fixedWidth = fixedHeight = false;
        SetGeometry(rect.left, rect.top, w, h);
    }
    fixedWidth = fixedHeight = true;
}

void Window::ResetToLayoutSize() {
    // Keeps the position and takes only the size from layoutRect; a fixed dimension still wins in
    // SetGeometry. The qualified names are needed because the members Width and Height hide the
    // free functions.
    SetGeometry(rect.left, rect.top, UI::Width(layoutRect), UI::Height(layoutRect));
}

void Window::UpdateFrameOrigin() {
    // In 64 bits and cut to the range: a child far along a parent far along must not overflow.
    const Point offset = parent != nullptr ? parent->frameOrigin : Point{};
    const auto along = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
    };
    const Point newOrigin{along(rect.left, offset.x), along(rect.top, offset.y)};
    if (newOrigin != frameOrigin) {
        frameOrigin = newOrigin;
        movedSignal.Emit();
    }
    // Children are visited even when this origin has not changed, and each compares for itself. A
    // parent at 100 and a child at 20 give the child origin 120.
    const WindowWalk walk(*this);
    for (std::size_t i = 0; i < walk.Size(); ++i)
        if (Window* child = walk.At(i)) child->UpdateFrameOrigin();
}

void Window::PlaceToTheRightOf(Window* other, std::optional<uint32_t> w) {
    if (other == nullptr) return;
    // Moves the other window, not this one, and centres it vertically on this one. With right 29,
    // top 10 and height 20, another of height 10 goes to x 35, y 15. Both rects count as relative
    // to the same parent. Without w the other window takes this one's width.
    other->SetGeometry(rect.right + 6, rect.top + Height() / 2 - other->Height() / 2,
                       w ? static_cast<int32_t>(*w) : Width(), other->Height());
}

void Window::SetToolTip(const String& text) {
    // The property is added only when setting it did not succeed.
    if (!SetProperty<String>("ToolTip", text)) (void)AddProperty<String>("ToolTip", "String", text);
}

// ---- painting ---------------------------------------------------------------------------------------------

void Window::Invalidate(std::optional<Rect> area, bool inFrameCoordinates, bool force) {
    // Hide needs force, because its visible flag is already off when it asks for the repaint.
    if (!force && !IsVisibleOnScreen()) return;
    if (frame == nullptr) return;
    Rect r = GetFrameRect();
    // An area in window coordinates is moved and cut to the window: 40 to 59 in a window at 100
    // with width 50 becomes 140 to 149. One in frame coordinates is passed on uncut.
    if (area) r = inFrameCoordinates ? *area : Intersect(Offset(*area, frameOrigin), r);
    frame->Invalidate(this, r, true);
}

void Window::InvalidateFrameRect(const Rect& r) {
    // Unlike Invalidate, this does not ask whether the window is visible.
    if (frame != nullptr) frame->Invalidate(this, r, true);
}

// ---- visibility, enabling, focus --------------------------------------------------------------------------

bool Window::IsVisibleOnScreen() const {
    // Only the visible flags of the window and its ancestors count, not alpha, clipping or whether
    // there is a frame.
    for (const Window* w = this; w != nullptr; w = w->parent)
        if (!w->visible) return false;
    return true;
}

bool Window::IsWithin(const Window* ancestor) const noexcept {
    // Starts at the window itself, so a window is within itself; a null ancestor gives false.
    for (const Window* w = this; w != nullptr; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

void Window::Show() {
    if (visible) return;
    // Set before Invalidate, which does nothing for a hidden window.
    visible = true;
    OnShow();
    if (frame != nullptr && (focused || containsFocus)) frame->UpdateFocusIndicator(false);
    Invalidate();
    visibilitySignal.Emit(true);
}

void Window::Hide() {
    if (!visible) return;
    // Read before the flag is cleared: a window that was already hidden by an ancestor needs no
    // repaint.
    const bool wasOnScreen = IsVisibleOnScreen();
    visible = false;
    OnHide();
    // Focus is dropped also when a descendant holds it, since that is hidden along with this
    // window.
    if (frame != nullptr && (focused || containsFocus)) frame->SetFocus(nullptr);
    if (wasOnScreen) Invalidate(std::nullopt, false, true);
    visibilitySignal.Emit(false);
}

void Window::SetEnabled(bool enable) {
    if (enabled == enable) return;
    enabled = enable;
    EnabledChanged(enable);
    // Drops the focus only when this very window has it; a focused descendant keeps it.
    if (!enable && frame != nullptr && frame->GetFocusWindow() == this) frame->SetFocus(nullptr);
    Invalidate();
}

void Window::SetFocused(bool focus) {
    if (focused == focus) return;
    focused = focus;
    // All ancestors get the flag. When focus moves between two windows, the old one must be told
    // false before the new one is told true, or the flags of their shared ancestors would end up
    // cleared.
    for (Window* a = parent; a != nullptr; a = a->parent) a->containsFocus = focus;
    focusSignal.Emit(focus);
    if (focus) FocusGained();
    else FocusLost();
    Invalidate();
}

// ---- alpha ------------------------------------------------------------------------------------------------

void Window::SetGroupAlpha(uint8_t alpha) {
    if (alpha == groupAlpha) return;
    groupAlpha = alpha;
    // The parent's own value, not one computed back from ours: that loses the clamp at 0.
    PropagateInheritedAlpha(parent != nullptr ? parent->inheritedAlpha : 255);
    Invalidate();
}

void Window::SetOwnAlpha(uint8_t alpha) {
    if (alpha == ownAlpha) return;
    ownAlpha = alpha;
    // Children take over only inheritedAlpha, so own alpha stops at this window and nothing needs
    // passing down.
    effectiveAlpha = CombineAlpha(ownAlpha, inheritedAlpha);
    AlphaChanged();
    Invalidate();
}

void Window::PropagateInheritedAlpha(uint8_t parentInherited) {
    // Group alpha counts for the window and all its descendants. Under a parent value of 255,
    // group 200 gives inherited 200, and own alpha 100 then makes 45 effective; a child with both
    // its alphas at 255 gets 200.
    inheritedAlpha = CombineAlpha(parentInherited, groupAlpha);
    effectiveAlpha = CombineAlpha(ownAlpha, inheritedAlpha);
    for (Window* child : children) child->PropagateInheritedAlpha(inheritedAlpha);
}

void Window::NotifyPaletteChanged() {
    // Set up before the children are told, because their handlers may delete this window; after
    // that, none of its members may be touched.
    const WindowDeathWatch self(this);
    {
        const WindowWalk walk(*this);
        for (std::size_t i = 0; i < walk.Size(); ++i)
            if (Window* child = walk.At(i)) child->NotifyPaletteChanged();
    }
    if (self.Died()) return;
    PaletteChanged();
    if (visible) Invalidate();
}

// ---- focus traversal --------------------------------------------------------------------------------------

namespace {

std::vector<Window*> ChildrenInOrder(Window* w, FocusDirection direction, Window* from) {
    // A copy, so that reversing it leaves the drawing order alone. Backward through a window with
    // reversed order cancels out and keeps the list as it is.
    std::vector<Window*> list = w->GetChildren();
    // A window that orders its children in reverse turns the direction around.
    if ((direction == FocusDirection::Backward) != (w->GetChildFocusOrder(from) == 1))
        std::reverse(list.begin(), list.end());
    return list;
}

Tamsel::CanFocus* Focusable(Window* w) {
    // Both are needed: the window must be a CanFocus and must accept focus at the moment.
    auto* f = dynamic_cast<Tamsel::CanFocus*>(w);
    return f != nullptr && f->AcceptsFocus() ? f : nullptr;
}

Tamsel::CanFocus* FirstInSubtree(Window* w, FocusDirection direction) {
    for (Window* c : ChildrenInOrder(w, direction, w)) {
        // A hidden or disabled child shuts off its whole subtree. Otherwise the child itself is
        // tried before its descendants, in both directions.
        if (!c->IsVisible() || !c->IsEnabled()) continue;
        if (Tamsel::CanFocus* f = Focusable(c)) return f;
        if (Tamsel::CanFocus* f = FirstInSubtree(c, direction)) return f;
    }
    return nullptr;
}

Tamsel::CanFocus* AfterInSiblings(Window* w, FocusDirection direction) {
    Window* p = w->GetParent();
    if (p == nullptr) return nullptr;
    const std::vector<Window*> list = ChildrenInOrder(p, direction, w);
    auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) return nullptr;
    // Looks only at siblings after w in the given direction and does not wrap round; the caller
    // then climbs a level.
    for (++it; it != list.end(); ++it) {
        Window* c = *it;
        if (!c->IsVisible() || !c->IsEnabled()) continue;
        if (Tamsel::CanFocus* f = Focusable(c)) return f;
        if (Tamsel::CanFocus* f = FirstInSubtree(c, direction)) return f;
    }
    return nullptr;
}

}  // namespace

Tamsel::CanFocus* FindNextFocusTarget(FocusDirection direction, Window* from) {
    if (from == nullptr) return nullptr;
    auto* asFocus = dynamic_cast<Tamsel::CanFocus*>(from);
    // Descendants come first, unless the window asks for them to be skipped.
    if (asFocus == nullptr || !asFocus->SkipsChildrenInTraversal())
        if (Tamsel::CanFocus* f = FirstInSubtree(from, direction)) return f;
    if (from->GetParent() == nullptr) return nullptr;
    // While climbing, only the siblings after each ancestor are tried, not the ancestor itself.
    for (Window* w = from; w->GetParent() != nullptr; w = w->GetParent())
        if (Tamsel::CanFocus* f = AfterInSiblings(w, direction)) return f;
    Window* root = from->GetFrame() != nullptr ? from->GetFrame()->GetRootWindow() : nullptr;
    if (root == nullptr) return nullptr;
    // Nothing lies further on, so the search starts again at the root. With focusable A and B in a
    // root that takes no focus, forward from B comes back to A. If only one window can take focus,
    // it can be its own next target.
    if (Tamsel::CanFocus* f = Focusable(root)) return f;
    return FirstInSubtree(root, direction);
}

Tamsel::CanFocus* FindNextFocusTarget(int direction, Window* from) {
    return FindNextFocusTarget(ToFocusDirection(direction), from);
}

}  // namespace UI
