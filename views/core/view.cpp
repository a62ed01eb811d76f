#include "views/core/view.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "ui/core/window/frame.h"
#include "ui/native/draw/debug_trace.h"
#include "vnbase/util/text_codes.h"
#include "views/core/view_private.h"

namespace Plexa {
namespace {

// Ids live only in this process: a counter in the last eight bytes, most significant first, so that the
// text of consecutive ids sorts in creation order.
std::array<uint8_t, 16> NextId() noexcept {
    static std::atomic<uint64_t> counter{0};
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    std::array<uint8_t, 16> id{};
    for (int i = 0; i < 8; ++i)
        id[15 - i] = static_cast<uint8_t>(n >> (8 * i));
    return id;
}

ViewHierarchyListener* AsListener(View& view) { return dynamic_cast<ViewHierarchyListener*>(&view); }

// Pre-order over a subtree, each level's child list copied so that hooks may change the tree: the copy
// keeps every child alive, and a child a hook took out of the list is passed over.
template <class F>
void ForSubtree(View& view, const F& f) {
    f(view);
    const std::vector<std::shared_ptr<View>> copy = view.GetChildren();
    for (const auto& child : copy)
        if (std::ranges::find(view.GetChildren(), child) != view.GetChildren().end()) ForSubtree(*child, f);
}

void WillMoveToWindow(View& subtree, const std::shared_ptr<Window>& window) {
    ForSubtree(subtree, [&window](View& v) {
        if (auto* listener = AsListener(v)) listener->WillMoveToWindow(window);
    });
}

void DidMoveToWindow(View& subtree) {
    ForSubtree(subtree, [](View& v) {
        if (auto* listener = AsListener(v)) listener->DidMoveToWindow();
    });
}

}  // namespace

ViewPrivate::ViewPrivate(View& owner) : owner(&owner), id(NextId()) {
    backing = std::make_unique<Tamsel::BackingView>(owner, Util::GuidToString(id.data()));
    node = std::make_unique<Platform::FlexLayout::Node>(&owner);
    flex = std::make_unique<Flex>(owner);
}

ViewPrivate::~ViewPrivate() {
    for (const auto& child : children) {
        child->d->parent = nullptr;
        // The child's window leaves the dying window and its frame; it lives on with its view.
        child->d->backing->SetParent(nullptr, nullptr);
    }
    node.reset();
    flex.reset();
    backing.reset();
    children.clear();
}

}  // namespace Plexa

namespace Plexa {

View::View(const RectF& initialFrame) : d(std::make_unique<ViewPrivate>(*this)) {
    d->backing->SetPrePaintCallback([this] { Layout(); });
    UpdateFrame([&initialFrame](RectF& f) { f = initialFrame; });
    d->layoutDirty = true;
}

View::~View() = default;

// ---- tree ---------------------------------------------------------------------------------------------------

bool View::AddChild(std::shared_ptr<View> child, std::optional<int32_t> index) {
    if (child == nullptr) return false;
    for (const View* v = this; v != nullptr; v = v->d->parent) {
        if (v == child.get()) {
            UI::DebugTrace(String("A view cannot be added below itself or its own descendant."));
            return false;
        }
    }
    ViewHierarchyListener* childListener = AsListener(*child);
    // Taken before any change, so an unowned parent fails without a half-made move.
    const std::shared_ptr<View> self = childListener != nullptr ? shared_from_this() : weak_from_this().lock();

    // A plain number from here on (-1: append): GCC's -O3 flow analysis loses track of an optional's flag
    // across the calls below and reports its value as maybe uninitialised.
    int32_t position = index.has_value() ? *index : -1;
    if (position > static_cast<int32_t>(d->children.size())) {
        UI::DebugTrace(String("Index (" + std::to_string(position) + ") out of range."));
        position = -1;
    }
    if (position < 0) position = -1;  // our choice: a negative index appends

    child->InstallContentFunctions();

    const std::shared_ptr<Window> oldWindow = child->GetWindow();
    const std::shared_ptr<Window> newWindow = GetWindow();
    const bool windowChanges = oldWindow != newWindow;
    if (windowChanges) WillMoveToWindow(*child, newWindow);
    if (childListener != nullptr) childListener->WillMoveToParent(self);

    ViewHierarchyListener* parentListener = AsListener(*this);
    if (child->d->parent == this) {
        if (parentListener != nullptr) parentListener->WillRemoveChild(child);
        child->DetachFromParent();
    }
    // AddChild sends the window notices itself: a move inside one window's tree sends none.
    child->RemoveFromParent(false);

    // The index may have fallen past the end when the child left this list.
    if (position > static_cast<int32_t>(d->children.size())) position = -1;
    const std::size_t at = position >= 0 ? static_cast<std::size_t>(position) : d->children.size();
    child->d->parent = this;
    d->children.insert(d->children.begin() + static_cast<std::ptrdiff_t>(at), child);

    Tamsel::BackingView& childWindow = *child->d->backing;
    childWindow.SetParent(d->backing.get());
    if (position >= 0) {
        const auto& siblings = d->backing->GetChildren();
        const auto current = std::find(siblings.begin(), siblings.end(), &childWindow) - siblings.begin();
        if (current != position) {
            if (position == 0) {
                childWindow.SendToBack();
            } else {
                const std::size_t below = static_cast<std::size_t>(position) - 1;
                childWindow.BringToFront(below < d->children.size() ? d->children[below]->d->backing.get() : nullptr);
            }
        }
    }
    if (d->flexEnabled) d->node->InsertChild(*child->d->node, at);

    if (parentListener != nullptr) parentListener->ChildAdded(child);
    if (childListener != nullptr) childListener->DidMoveToParent();
    if (windowChanges) DidMoveToWindow(*child);

    d->layoutDirty = true;
    child->Invalidate();
    return true;
}

void View::RemoveFromParent() { RemoveFromParent(true); }

void View::RemoveFromParent(bool windowNotices) {
    if (d->parent == nullptr) return;
    const std::shared_ptr<View> self = shared_from_this();
    View& parent = *d->parent;
    const std::shared_ptr<Window> window = windowNotices ? GetWindow() : nullptr;
    if (window) WillMoveToWindow(*this, nullptr);
    ViewHierarchyListener* listener = AsListener(*this);
    if (listener != nullptr) listener->WillMoveToParent(nullptr);
    // A hook may already have taken this view away.
    if (d->parent == &parent) {
        if (auto* parentListener = AsListener(parent)) parentListener->WillRemoveChild(self);
    }
    DetachFromParent();
    if (listener != nullptr) listener->DidMoveToParent();
    if (window) DidMoveToWindow(*this);
}

void View::DetachFromParent() {
    View* parent = d->parent;
    if (parent == nullptr) return;
    const std::shared_ptr<View> self = shared_from_this();  // the parent's entry may be the last owner
    auto& siblings = parent->d->children;
    if (const auto found = std::find(siblings.begin(), siblings.end(), self); found != siblings.end())
        siblings.erase(found);
    if (Platform::FlexLayout::Node* owner = d->node->Owner()) owner->RemoveChild(*d->node);
    if (UI::Frame* frame = d->backing->GetFrame(); frame != nullptr && frame->GetCaptureWindow() == d->backing.get())
        frame->ReleaseMouse();
    // Out of the frame as well: a detached view is painted nowhere until it is added again.
    d->backing->SetParent(nullptr, nullptr);
    d->parent = nullptr;
    parent->d->layoutDirty = true;
    parent->Invalidate(frame);
}

std::weak_ptr<View> View::GetParent() const {
    return d->parent != nullptr ? d->parent->weak_from_this() : std::weak_ptr<View>();
}

const std::vector<std::shared_ptr<View>>& View::GetChildren() const noexcept { return d->children; }

std::shared_ptr<Window> View::GetWindow() const {
    for (const View* v = this; v != nullptr; v = v->d->parent)
        if (std::shared_ptr<Window> window = v->d->window.lock()) return window;
    return nullptr;
}

void View::SetWindow(const std::shared_ptr<Window>& window) {
    if (window == d->window.lock()) return;
    const std::shared_ptr<View> self = shared_from_this();
    WillMoveToWindow(*this, window);
    d->window = window;
    DidMoveToWindow(*this);
}

VisitHierarchyControl View::VisitHierarchy(const Visitor& visitor) {
    const std::shared_ptr<View> self = shared_from_this();
    // Every view below is held by its parent's copied child list while it is visited.
    return Walk([&visitor](View& v) { return visitor(v.shared_from_this()); });
}

VisitHierarchyControl View::Walk(const std::function<VisitHierarchyControl(View&)>& visitor) {
    const VisitHierarchyControl first = visitor(*this);
    if (first != VisitHierarchyControl::Continue) return first;
    const std::vector<std::shared_ptr<View>> copy = d->children;
    for (const auto& child : copy) {
        if (child->d->parent != this) continue;  // a visit took it out of the tree
        const VisitHierarchyControl r = child->Walk(visitor);
        if (r != VisitHierarchyControl::Continue) return r;
    }
    return VisitHierarchyControl::Continue;
}

// ---- geometry and painting ----------------------------------------------------------------------------------

void View::UpdateFrame(const std::function<void(RectF&)>& modify) {
    const RectF old = frame;
    modify(frame);
    frame = Normalized(frame);
    if (frame == old) return;
    bounds.size = frame.size;
    const UI::Rect r = IntegerRect(frame);
    d->backing->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    if (frame.size != old.size) d->layoutDirty = true;
    if (d->parent != nullptr) {
        d->parent->Invalidate(old);
        d->parent->Invalidate(frame);
    }
}

void View::Invalidate(std::optional<RectF> area) {
    if (area) d->backing->Invalidate(IntegerRect(*area));
    else d->backing->Invalidate();
}

// ---- focus --------------------------------------------------------------------------------------------------

PointF View::GetPositionInRoot() const {
    if (d->parent == nullptr) return {0, 0};
    const PointF above = d->parent->GetPositionInRoot();
    return {above.x + frame.origin.x, above.y + frame.origin.y};
}

void View::NotifyFocusGained() {
    for (View* a = d->parent; a != nullptr; a = a->d->parent) {
        if (!d->backing->IsFocused()) return;
        if (auto* listener = dynamic_cast<FocusListener*>(a)) listener->ChildFocusGained(*this);
    }
}

void View::NotifyFocusLost() {
    for (View* a = d->parent; a != nullptr; a = a->d->parent)
        if (auto* listener = dynamic_cast<FocusListener*>(a)) listener->ChildFocusLost(*this);
}

void CanDisable::SetEnabled(bool enabled) {
    auto* view = dynamic_cast<View*>(this);
    if (view == nullptr) return;
    Tamsel::BackingView& window = *view->d->backing;
    window.SetEnabled(enabled);
    // The group alpha, so that the children of a disabled view fade with it; it repaints when it changes.
    window.SetGroupAlpha(enabled ? 255 : 135);
}

// ---- record access ------------------------------------------------------------------------------------------

Tamsel::BackingView& View::GetBackingWindow() const noexcept { return *d->backing; }
const String& View::GetDesignName() const noexcept { return d->name; }
const String& View::GetDesignLabel() const noexcept { return d->label; }
String View::GetIdText() const { return Util::GuidToString(d->id.data()); }
Flex& View::GetFlex() const noexcept { return *d->flex; }
Platform::FlexLayout::Node& View::GetNode() const noexcept { return *d->node; }
bool View::IsFlexEnabled() const noexcept { return d->flexEnabled; }
bool View::IsLayoutDirty() const noexcept { return d->layoutDirty; }
void View::SetLayoutDirty() noexcept { d->layoutDirty = true; }
int32_t View::GetFlexSetterDepth() const noexcept { return d->flexSetterDepth; }
void View::RaiseFlexSetterDepth() noexcept { ++d->flexSetterDepth; }
void View::LowerFlexSetterDepth() noexcept {
    if (d->flexSetterDepth > 0) --d->flexSetterDepth;
}

}  // namespace Plexa
