/*
 * Answers assistive tools' questions about a frame's windows from a tree of servers that mirrors
 * the window tree. A typical query checks its arguments, gives kFail once detached, then answers
 * for its own window through the accessibility rules or passes the question to the server that the
 * child id names. List boxes and combo box popups answer for their rows by number, without
 * servers. The root hands out ids, keeps raw pointers to the registered servers and posts
 * throttled syncs; Sync adds missing servers, then prunes. Servers must be owned by a shared_ptr,
 * because parent links come from shared_from_this.
 */
#include "ui/native/a11y/accessibility_server.h"

#include <algorithm>

#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI::Native {
namespace {

// Ids from here down: clear of the ids -13 to -16 that name a window's interaction name, class name and
// range without a lookup.
constexpr int32_t kFirstChildId = -100;

// All four edges count as inside. The empty rectangle {0, -1, 0, -1} holds no point, since no x is
// both >= 0 and <= -1.
bool Holds(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// Without a native window the origin is (0, 0), so "screen" rectangles are then relative to the
// frame.
Point ScreenOrigin(const Frame* frame) {
    return frame != nullptr && frame->GetNativeWindow() != nullptr ? Platform().GetFrameScreenOrigin(*frame) : Point{};
}

// Turns inclusive edges into sizes: left 10 and right 19 give width 10, and the empty rectangle's
// 0 and -1 give width 0.
ScreenLocation ToLocation(const Rect& r) { return {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1}; }

}  // namespace

// Takes the window's rectangle in frame coordinates, narrows it for buttons, then adds the screen
// origin. With a window at left 100, a hit rect from 5 to 24 and an origin x of 300, the result
// runs from 405 to 424. A null window gives an empty rectangle.
Rect GetWindowScreenRect(const Window* window) {
    if (window == nullptr) return {0, -1, 0, -1};
    Rect r = window->GetFrameRect();
    if (const auto* widget = AccessibleWidgetOf(window);
        widget != nullptr && IsButtonKind(widget->GetAccessibleKind())) {
        const Rect hit = widget->GetHitRect();
        // The hit rect is relative to the window. An inverted one is ignored and the whole window
        // counts; equal edges are still valid, as they span one pixel.
        if (hit.right >= hit.left && hit.bottom >= hit.top)
            r = {r.left + hit.left, r.left + hit.right, r.top + hit.top, r.top + hit.bottom};
    }
    const Point origin = ScreenOrigin(window->GetFrame());
    return {r.left + origin.x, r.right + origin.x, r.top + origin.y, r.bottom + origin.y};
}

// Uses just the size of the frame's rectangle; its own left and top are dropped and the screen
// origin takes their place.
Rect GetFrameScreenRect(const Frame* frame) {
    if (frame == nullptr) return {0, -1, 0, -1};
    const Rect r = frame->GetFrameRect();
    const Point origin = ScreenOrigin(frame);
    const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    return Rect::FromXYWH(origin.x, origin.y, w, h);
}

// ---- the base server ----------------------------------------------------------------------------------------

AccessibilityServer::AccessibilityServer(std::shared_ptr<AccessibilityServer> parentServer, Window* shown,
                                         AccessibilityServerRootInProcess* treeRoot)
    : root(treeRoot), frame(parentServer ? parentServer->frame : nullptr), window(shown), parent(std::move(parentServer)) {
    // The root passes null for itself here and sets its own pointer later, so it does not enter
    // its own maps. Register reads `window`, which the initializer list has already set.
    if (root != nullptr && root != this) root->Register(this);
    // Value changes of the widget are forwarded as events until Detach disconnects them.
    if (auto* widget = AccessibleWidgetOf(window))
        valueChanged = widget->ConnectAccessibleChange(*this, [this] { NotifyValueChanged(); });
}

// Matters for a server that goes away without Detach: the root's maps hold raw pointers and would
// keep a dangling one. After Detach the root pointer is null and there is nothing left to
// unregister.
AccessibilityServer::~AccessibilityServer() {
    if (root != nullptr && root != this) root->Unregister(this);
}

// Looks through the root's map, so an id from anywhere in the tree is found, not just one of this
// server's own children.
std::shared_ptr<AccessibilityServer> AccessibilityServer::FindById(const Variant& child) const {
    if (child.type != Variant::Type::I4 || child.i4 == kChildSelf || root == nullptr) return nullptr;
    return root->ServerForId(child.i4);
}

// Argument errors are reported before detachment. For kChildSelf `other` is left as the caller
// passed it, so callers start with a null pointer and answer themselves when it is still null. An
// id that no server holds gives kInvalidArg.
ResultCode AccessibilityServer::Resolve(const Variant& child, const void* out,
                                        std::shared_ptr<AccessibilityServer>& other) const {
    if (child.type != Variant::Type::I4 || out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    if (child.i4 == kChildSelf) return kOk;
    other = FindById(child);
    return other ? kOk : kInvalidArg;
}

String AccessibilityServer::RootTitle() const { return String(""); }

// Top-level servers have the root as their parent. A missing parent is kFalse with a null pointer,
// not an error.
ResultCode AccessibilityServer::GetParent(std::shared_ptr<AccessibilityServer>* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = parent;
    return parent ? kOk : kFalse;
}

ResultCode AccessibilityServer::GetChildCount(int32_t* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = static_cast<int32_t>(children.size());
    return kOk;
}

// Positions are positive and window ids negative, so the two cannot clash. With three children, 2
// gives children[1], while 4 goes on to FindById, matches no id and ends as kInvalidArg.
ResultCode AccessibilityServer::GetChild(const Variant& child, std::shared_ptr<AccessibilityServer>* out) {
    if (child.type != Variant::Type::I4 || out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    // Only this operation also takes the positions 1 to N of the own children.
    if (child.i4 == kChildSelf) {
        *out = shared_from_this();
    } else if (child.i4 > 0 && static_cast<size_t>(child.i4) <= children.size()) {
        *out = children[static_cast<size_t>(child.i4) - 1];
    } else if (auto found = FindById(child)) {
        *out = std::move(found);
    } else {
        return kInvalidArg;
    }
    return kOk;
}

// The ids -13 and -16 must be caught before Resolve, which would look them up as windows and
// answer kInvalidArg. With a null `out` or a detached server the test fails on purpose, and
// Resolve then picks the error code.
ResultCode AccessibilityServer::GetName(const Variant& child, String* out) {
    if (child.type == Variant::Type::I4 && (child.i4 == -13 || child.i4 == -16) && out != nullptr && !IsDetached()) {
        *out = window == nullptr ? String("") : child.i4 == -13 ? window->GetInteractionName() : window->GetClassName();
        return kOk;
    }
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    // The named server is asked about itself, so its own override answers and the forwarding ends
    // after one hop.
    if (other) return other->GetName(Variant::Self(), out);
    *out = AccessibleName(window, RootTitle());
    return kOk;
}

// The range ids -14 and -15 bypass Resolve for the same reason as the name ids in GetName.
ResultCode AccessibilityServer::GetValue(const Variant& child, String* out) {
    if (child.type == Variant::Type::I4 && (child.i4 == -14 || child.i4 == -15) && out != nullptr && !IsDetached()) {
        *out = AccessibleRangeValue(window, child.i4);
        return kOk;
    }
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->GetValue(Variant::Self(), out);
    // A kind without a value gives a null string and kFalse; a value that happens to be empty
    // still gives kOk.
    const std::optional<String> value = AccessibleValue(window);
    *out = value.value_or(String());
    return value ? kOk : kFalse;
}

// The text comes from the window's "ToolTip" property. A missing property gives "" with kOk,
// unlike GetValue, which reports a missing value as kFalse.
ResultCode AccessibilityServer::GetDescription(const Variant& child, String* out) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->GetDescription(Variant::Self(), out);
    *out = window != nullptr ? window->GetProperty<String>("ToolTip").value_or(String("")) : String("");
    return kOk;
}

ResultCode AccessibilityServer::GetRole(const Variant& child, Variant* out) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->GetRole(Variant::Self(), out);
    *out = Variant::Id(AccessibleRole(window));
    return kOk;
}

ResultCode AccessibilityServer::GetState(const Variant& child, Variant* out) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->GetState(Variant::Self(), out);
    *out = Variant::Id(AccessibleState(window, frame));
    return kOk;
}

// Other servers are not asked, because the answer is the same for every valid child; Resolve
// serves here just to check the arguments.
ResultCode AccessibilityServer::GetHelp(const Variant& child, String* out) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    *out = String();
    return kFalse;
}

ResultCode AccessibilityServer::GetKeyboardShortcut(const Variant& child, String* out) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->GetKeyboardShortcut(Variant::Self(), out);
    // The rule writes `out` and picks the result code itself; Resolve has already ruled out a null
    // pointer.
    return AccessibleShortcut(window, *out);
}

// Gives kChildSelf when this window has the focus, a direct child's server when the focus lies
// inside that child, and otherwise empty with kOk. The root has no window, so it answers empty.
ResultCode AccessibilityServer::GetFocus(Variant* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = Variant{};
    Window* focused = GetAccessibleFocus(frame);
    if (window == nullptr || focused == nullptr) return kOk;
    if (focused == window) {
        *out = Variant::Self();
    } else if (focused->IsWithin(window)) {
        // The search stops at direct children: a client reaches a deeper focus by asking the
        // returned server again. If the focused window has no server on this level yet, the answer
        // stays empty.
        for (const auto& child : children)
            if (child->window != nullptr && focused->IsWithin(child->window)) {
                *out = Variant{Variant::Type::Dispatch, 0, child};
                break;
            }
    }
    return kOk;
}

// Plain windows have no selection, which is an empty answer and kOk; list boxes and popups
// override this.
ResultCode AccessibilityServer::GetSelection(Variant* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = Variant{};
    return kOk;
}

ResultCode AccessibilityServer::GetDefaultAction(const Variant& child, String* out) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->GetDefaultAction(Variant::Self(), out);
    const std::optional<String> action = AccessibleDefaultAction(window);
    *out = action.value_or(String());
    return action ? kOk : kFalse;
}

// A server without a window uses the frame's rectangle, which is the root's case. Once detached
// both pointers are null and the rectangle is empty.
Rect AccessibilityServer::ScreenRect() const { return window != nullptr ? GetWindowScreenRect(window) : GetFrameScreenRect(frame); }

ResultCode AccessibilityServer::Location(ScreenLocation* out, const Variant& child) {
    std::shared_ptr<AccessibilityServer> other;
    if (const ResultCode r = Resolve(child, out, other); r != kOk) return r;
    if (other) return other->Location(out, Variant::Self());
    *out = ToLocation(ScreenRect());
    return kOk;
}

// Goes one level down and returns the child's server, not the deepest one; the caller repeats the
// question there. Where children overlap, the first in list order wins. A point inside this server
// but in no child gives kChildSelf, and a point outside gives kFalse with an empty answer.
ResultCode AccessibilityServer::HitTest(int32_t x, int32_t y, Variant* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = Variant{};
    if (!Holds(ScreenRect(), x, y)) return kFalse;
    for (const auto& child : children) {
        ScreenLocation where;
        // A child whose window was removed stays in the list until the next prune and answers
        // kFail here, so it is passed over.
        if (child->Location(&where, Variant::Self()) != kOk) continue;
        if (x >= where.left && x <= where.left + where.width - 1 && y >= where.top && y <= where.top + where.height - 1) {
            *out = Variant{Variant::Type::Dispatch, 0, child};
            return kOk;
        }
    }
    *out = Variant::Self();
    return kOk;
}

ResultCode AccessibilityServer::DoDefaultAction(const Variant& child) {
    std::shared_ptr<AccessibilityServer> other;
    // There is no out pointer to check, so `this` stands in as a non-null one.
    if (const ResultCode r = Resolve(child, this, other); r != kOk) return r;
    if (other) return other->DoDefaultAction(Variant::Self());
    return DoAccessibleDefaultAction(window);
}

ResultCode AccessibilityServer::PutValue(const Variant& child, const String& value) {
    std::shared_ptr<AccessibilityServer> other;
    // As in DoDefaultAction, `this` merely satisfies the out check.
    if (const ResultCode r = Resolve(child, this, other); r != kOk) return r;
    if (other) return other->PutValue(Variant::Self(), value);
    return PutAccessibleValue(window, value);
}

// Can be run repeatedly: an existing server is reused, so ids and servers that clients already
// hold stay valid, and just the missing ones are made. The window's kind is read once, at
// creation, and decides the server's class for good.
void AccessibilityServer::SyncWindow(Window* shown) {
    std::shared_ptr<AccessibilityServer> child;
    for (const auto& existing : children)
        if (existing->window == shown) child = existing;
    if (!child) {
        const AccessibleKind kind = KindOf(shown);
        if (kind == AccessibleKind::ListBox)
            child = std::make_shared<AccessibilityServerListBox>(shared_from_this(), shown, root);
        else if (kind == AccessibleKind::ComboBoxPopup)
            child = std::make_shared<AccessibilityServerComboBoxPopup>(shared_from_this(), shown, root);
        else
            child = std::make_shared<AccessibilityServer>(shared_from_this(), shown, root);
        // The constructor has already registered the server with the root; this list is what owns
        // it.
        children.push_back(child);
    }
    if (shown != nullptr && IsAccessibleContainer(shown)) {
        // Descending happens for reused servers too, so new windows deep inside known containers
        // are found.
        const WindowWalk walk(*shown);
        for (std::size_t i = 0; i < walk.Size(); ++i)
            if (Window* grandChild = walk.At(i)) child->SyncWindow(grandChild);
    }
}

// Works from the bottom up, so nested empty containers go in one pass: if A holds just B and B
// holds nothing, B reports true and is erased, which leaves A empty and reporting true to its own
// parent. After an erase the index stays put, because the next child has moved into that slot.
bool AccessibilityServer::PruneDetached() {
    for (size_t i = 0; i < children.size();) {
        if (children[i]->PruneDetached()) {
            const std::shared_ptr<AccessibilityServer> gone = children[i];
            gone->Detach();
            children.erase(std::find(children.begin(), children.end(), gone));
        } else {
            ++i;
        }
    }
    // A detached server has a null window and so counts as removable. A control that is not a
    // container stays even without children.
    return children.empty() && (window == nullptr || IsAccessibleContainer(window));
}

// Takes the whole subtree out of service, children first. A null frame is what marks a server as
// detached, so a second call returns at once. It needs an owning shared_ptr and therefore cannot
// be called from the destructor.
void AccessibilityServer::Detach() {
    if (IsDetached()) return;
    // Keeps this server alive while its parent's list lets go of it.
    const std::shared_ptr<AccessibilityServer> self = shared_from_this();
    for (const auto& child : std::vector<std::shared_ptr<AccessibilityServer>>(children)) child->Detach();
    children.clear();
    // Must come before `window` and `root` are cleared, since Unregister finds the map entry by
    // the window.
    if (root != nullptr && root != this) root->Unregister(this);
    valueChanged.Disconnect();
    root = nullptr;
    frame = nullptr;
    window = nullptr;
    // Parent and child hold each other by shared_ptr; dropping this link breaks the cycle so that
    // both can be freed.
    parent.reset();
}

// Sends the window's own id, the same one that FindById accepts, so a client can look up the
// server from the event.
void AccessibilityServer::NotifyValueChanged() {
    if (IsDetached() || root == nullptr) return;
    root->Notify(kEventObjectValueChange, root->IdFor(window));
}

// ---- list box and popup -------------------------------------------------------------------------------------

AccessibleWidget* AccessibilityServerListBox::Items() const {
    // The item queries go through this virtual method, which lets the popup reuse them with its
    // own kind check.
    return KindOf(window) == AccessibleKind::ListBox ? AccessibleWidgetOf(window) : nullptr;
}

// In single selection an absent selection compares unequal to every index, so no row is selected.
bool AccessibilityServerListBox::IsItemSelected(const AccessibleWidget& widget, size_t index) const {
    if (widget.AllowsMultipleSelection()) return widget.IsItemSelected(index);
    return widget.GetAccessibleSelection() == index;
}

// Ids start at 1 and indexes at 0: with five items, id 3 gives index 2, while 0, 6 and negative
// ids give nothing.
std::optional<size_t> AccessibilityServerListBox::ItemIndex(const AccessibleWidget& widget, int32_t id) const {
    if (id < 1 || static_cast<size_t>(id) > widget.GetAccessibleItems().size()) return std::nullopt;
    return static_cast<size_t>(id) - 1;
}

// Counts the items, not the child servers that SyncWindow may have added for windows inside the
// list box.
ResultCode AccessibilityServerListBox::GetChildCount(int32_t* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    const AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    *out = static_cast<int32_t>(widget->GetAccessibleItems().size());
    return kOk;
}

// Even kChildSelf gives null and kFalse here, unlike the base class.
ResultCode AccessibilityServerListBox::GetChild(const Variant& child, std::shared_ptr<AccessibilityServer>* out) {
    if (child.type != Variant::Type::I4 || out == nullptr) return kInvalidArg;
    out->reset();
    return kFalse;  // items have no servers of their own
}

// The box itself, its two name ids and wrong variant types go to the base class. Any other id is
// taken as an item number and not looked up as a window; one out of range gives "" with kOk.
ResultCode AccessibilityServerListBox::GetName(const Variant& child, String* out) {
    if (child.type != Variant::Type::I4 || child.i4 == kChildSelf || child.i4 == -13 || child.i4 == -16)
        return AccessibilityServer::GetName(child, out);
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    const AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    const std::vector<String> items = widget->GetAccessibleItems();
    const std::optional<size_t> index = ItemIndex(*widget, child.i4);
    *out = index ? items[*index] : String("");
    return kOk;
}

// An item's value is its text. Zero and negative ids, among them the range ids, keep their base
// meaning.
ResultCode AccessibilityServerListBox::GetValue(const Variant& child, String* out) {
    if (child.type == Variant::Type::I4 && child.i4 > 0) return GetName(child, out);
    return AccessibilityServer::GetValue(child, out);
}

ResultCode AccessibilityServerListBox::GetDescription(const Variant& child, String* out) {
    if (child.type != Variant::Type::I4 || child.i4 == kChildSelf) return AccessibilityServer::GetDescription(child, out);
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = String();
    return kFalse;
}

// Any id other than kChildSelf is answered as a list item, without a check against the item count.
ResultCode AccessibilityServerListBox::GetRole(const Variant& child, Variant* out) {
    if (child.type != Variant::Type::I4 || child.i4 == kChildSelf) return AccessibilityServer::GetRole(child, out);
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = Variant::Id(kRoleListItem);
    return kOk;
}

// Items are selectable in any case; a selected one gives 0x200000 | 0x2 = 0x200002. An id out of
// range is reported as unselected, not as an error.
ResultCode AccessibilityServerListBox::GetState(const Variant& child, Variant* out) {
    if (child.type != Variant::Type::I4 || child.i4 == kChildSelf) return AccessibilityServer::GetState(child, out);
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    const AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    const std::optional<size_t> index = ItemIndex(*widget, child.i4);
    *out = Variant::Id(kStateSelectable | (index && IsItemSelected(*widget, *index) ? kStateSelected : 0));
    return kOk;
}

ResultCode AccessibilityServerListBox::GetKeyboardShortcut(const Variant& child, String* out) {
    if (child.type != Variant::Type::I4 || out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = String();
    return kFalse;
}

ResultCode AccessibilityServerListBox::GetDefaultAction(const Variant& child, String* out) {
    // Neither the box nor its items have a default action, so the shortcut's checks and its null
    // kFalse answer fit unchanged.
    return GetKeyboardShortcut(child, out);
}

// No selection gives empty, and one selected row gives its 1-based id, so index 2 becomes 3.
ResultCode AccessibilityServerListBox::GetSelection(Variant* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    const AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    *out = Variant{};
    std::vector<size_t> selected;
    if (widget->AllowsMultipleSelection()) {
        for (size_t i = 0; i < widget->GetAccessibleItems().size(); ++i)
            if (widget->IsItemSelected(i)) selected.push_back(i);
    } else if (const auto index = widget->GetAccessibleSelection()) {
        selected.push_back(*index);
    }
    // The answer has room for a single id, so several selected rows are reported as
    // kMemberNotFound with `out` left empty.
    if (selected.size() > 1) return kMemberNotFound;
    if (selected.size() == 1) *out = Variant::Id(static_cast<int32_t>(selected[0]) + 1);
    return kOk;
}

ResultCode AccessibilityServerListBox::Location(ScreenLocation* out, const Variant& child) {
    if (child.type != Variant::Type::I4 || child.i4 == kChildSelf) return AccessibilityServer::Location(out, child);
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    const AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    const std::optional<size_t> index = ItemIndex(*widget, child.i4);
    // Unlike name and state, a position cannot be made up for an unknown item, so this is an
    // error.
    if (!index) return kInvalidArg;
    // The item's rectangle is already in frame coordinates; just the screen origin is added, not
    // the window's offset.
    const Rect r = widget->GetItemFrameRect(*index);
    const Point origin = ScreenOrigin(frame);
    *out = ToLocation({r.left + origin.x, r.right + origin.x, r.top + origin.y, r.bottom + origin.y});
    return kOk;
}

// Rows are returned as 1-based ids because they have no servers to hand out. A point in the box
// but on no row gives kChildSelf, as does a box whose widget is unavailable.
ResultCode AccessibilityServerListBox::HitTest(int32_t x, int32_t y, Variant* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = Variant{};
    if (!Holds(ScreenRect(), x, y)) return kFalse;
    const AccessibleWidget* widget = Items();
    const size_t count = widget != nullptr ? widget->GetAccessibleItems().size() : 0;
    for (size_t i = 1; i <= count; ++i) {
        ScreenLocation where;
        if (Location(&where, Variant::Id(static_cast<int32_t>(i))) != kOk) continue;
        if (x >= where.left && x <= where.left + where.width - 1 && y >= where.top && y <= where.top + where.height - 1) {
            *out = Variant::Id(static_cast<int32_t>(i));
            return kOk;
        }
    }
    *out = Variant::Self();
    return kOk;
}

ResultCode AccessibilityServerListBox::DoDefaultAction(const Variant&) { return kMemberNotFound; }

AccessibleWidget* AccessibilityServerComboBoxPopup::Items() const {
    return KindOf(window) == AccessibleKind::ComboBoxPopup ? AccessibleWidgetOf(window) : nullptr;
}

// The row under the pointer plays the part of the selection, so the inherited GetState marks it as
// selected.
bool AccessibilityServerComboBoxPopup::IsItemSelected(const AccessibleWidget& widget, size_t index) const {
    return widget.GetAccessibleHoverIndex() == index;
}

// The popup's own value is the hovered row's text, or null with kFalse when no row is hovered or
// the index lies past the items. Failed guards fall through to the base classes, which return the
// matching error.
ResultCode AccessibilityServerComboBoxPopup::GetValue(const Variant& child, String* out) {
    if (child.type == Variant::Type::I4 && child.i4 == kChildSelf && out != nullptr && !IsDetached()) {
        const AccessibleWidget* widget = Items();
        if (widget == nullptr) return kFail;
        const std::vector<String> items = widget->GetAccessibleItems();
        const std::optional<size_t> hover = widget->GetAccessibleHoverIndex();
        *out = hover && *hover < items.size() ? items[*hover] : String();
        return hover && *hover < items.size() ? kOk : kFalse;
    }
    return AccessibilityServerListBox::GetValue(child, out);
}

ResultCode AccessibilityServerComboBoxPopup::GetSelection(Variant* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    const AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    const std::optional<size_t> hover = widget->GetAccessibleHoverIndex();
    *out = hover ? Variant::Id(static_cast<int32_t>(*hover) + 1) : Variant{};
    return kOk;
}

// The action's name is given for any I4 child, whether or not a row is there; DoDefaultAction is
// where that is checked.
ResultCode AccessibilityServerComboBoxPopup::GetDefaultAction(const Variant& child, String* out) {
    if (child.type != Variant::Type::I4 || out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    *out = "Select";
    return kOk;
}

// Chooses the hovered row for kChildSelf, or the row an id names: id 2 calls ChooseItem(1).
ResultCode AccessibilityServerComboBoxPopup::DoDefaultAction(const Variant& child) {
    if (child.type != Variant::Type::I4) return kInvalidArg;
    if (IsDetached()) return kFail;
    AccessibleWidget* widget = Items();
    if (widget == nullptr) return kFail;
    std::optional<size_t> index;
    if (child.i4 == kChildSelf) {
        index = widget->GetAccessibleHoverIndex();
        if (!index) return kInvalidArg;  // no row to choose: nothing is chosen
    } else {
        index = ItemIndex(*widget, child.i4);
        if (!index) return kInvalidArg;
    }
    widget->ChooseItem(*index);
    return kOk;
}

// ---- the root -----------------------------------------------------------------------------------------------

std::shared_ptr<AccessibilityServerRootInProcess> AccessibilityServerRootInProcess::Create(
    Frame& frame, std::function<void()> post, std::function<void(uint32_t, int32_t)> notify,
    std::function<String()> title) {
    auto root = std::make_shared<AccessibilityServerRootInProcess>(frame, std::move(post), std::move(notify), std::move(title));
    // The first sync cannot run in the constructor: SyncWindow calls shared_from_this, which needs
    // the shared_ptr made on the line above.
    root->Sync();
    return root;
}

AccessibilityServerRootInProcess::AccessibilityServerRootInProcess(Frame& owner, std::function<void()> postSync,
                                                                   std::function<void(uint32_t, int32_t)> events,
                                                                   std::function<String()> hostTitle)
    : AccessibilityServer(nullptr, nullptr, nullptr), nextId(kFirstChildId), post(std::move(postSync)),
      notify(std::move(events)), title(std::move(hostTitle)) {
    // The base was built with a null root and therefore skipped registration. From here on, the
    // `root != this` tests keep the root out of its own maps, and the frame makes it count as
    // attached.
    root = this;
    frame = &owner;
}

AccessibilityServerRootInProcess::~AccessibilityServerRootInProcess() {
    // Children still held by clients must not reach this root any more.
    for (const auto& [window, server] : std::map<Window*, AccessibilityServer*>(serversByWindow)) {
        // With a null root their destructors skip Unregister, and with a null frame they answer as
        // detached.
        server->root = nullptr;
        server->frame = nullptr;
    }
}

// A null window maps to kChildSelf, the root itself. Ids count down from kFirstChildId, so the
// first window gets -100 and the next -101; asking again returns the stored id, even if the window
// has no server yet.
int32_t AccessibilityServerRootInProcess::IdFor(Window* shown) {
    if (shown == nullptr) return kChildSelf;
    if (const auto found = ids.find(shown); found != ids.end()) return found->second;
    const int32_t id = nextId--;
    ids.emplace(shown, id);
    // The id lives as long as the window: a later window at the same address gets a new one.
    idLifetimes[shown] = shown->destroyedSignal.Connect(*this, [this, shown] {
        // Removing the window can drop the last hold on this root (a child server's parent link).
        const std::shared_ptr<AccessibilityServer> keep = weak_from_this().lock();
        // Harmless if the window core has already reported the removal: the server is then no
        // longer in the map and nothing happens.
        WindowRemoved(shown);
        ids.erase(shown);
        idLifetimes.erase(shown);
    });
    return id;
}

// The map does not own its servers; shared_from_this gives the caller a share in the existing
// ownership.
std::shared_ptr<AccessibilityServer> AccessibilityServerRootInProcess::ServerForId(int32_t id) const {
    const auto found = serversById.find(id);
    return found != serversById.end() ? found->second->shared_from_this() : nullptr;
}

// Runs inside the server's constructor, when no shared_ptr owns it yet, so the raw pointer is
// stored and shared_from_this must not be used here.
void AccessibilityServerRootInProcess::Register(AccessibilityServer* server) {
    serversByWindow[server->window] = server;
    serversById[IdFor(server->window)] = server;
}

void AccessibilityServerRootInProcess::Unregister(AccessibilityServer* server) {
    // The entry is erased just when it still names this server, so a newer server registered for
    // the same window keeps its place.
    if (const auto found = serversByWindow.find(server->window); found != serversByWindow.end() && found->second == server)
        serversByWindow.erase(found);
    // Searched by pointer and not through IdFor, which would create a fresh id for a window that
    // no longer has one.
    for (auto it = serversById.begin(); it != serversById.end(); ++it)
        if (it->second == server) {
            serversById.erase(it);
            break;
        }
}

void AccessibilityServerRootInProcess::RequestSync(Window* shown) {
    // A container without children would be pruned by the next Sync anyway; it gets its server
    // once a control inside it asks for a sync.
    if (shown == nullptr || IsAccessibleContainer(shown)) return;
    WindowTreeChanged();
}

// Limits the posts: after one at tick 10000, a request at 12999 is dropped and one at 13000 posts
// again. Without a native window nothing is posted and the interval does not start.
void AccessibilityServerRootInProcess::WindowTreeChanged() {
    if (IsDetached() || frame->GetNativeWindow() == nullptr) return;
    const uint32_t now = Platform().GetTickCount();
    // By difference, so the 32-bit tick wrap after 49.7 days does not stall syncs. A request inside the
    // interval is dropped, not remembered: the next request after it posts.
    if (syncPosted && static_cast<uint32_t>(now - lastSyncPost) < kSyncInterval) return;
    lastSyncPost = now;
    // Records that a post has happened at all; without it the initial lastSyncPost of 0 would
    // block requests made in the first 3000 ms of the tick count.
    syncPosted = true;
    if (post) post();
}

// Detaches the server and its subtree at once, but leaves it in its parent's list until the next
// Sync prunes it.
void AccessibilityServerRootInProcess::WindowRemoved(Window* shown) {
    if (const auto found = serversByWindow.find(shown); found != serversByWindow.end()) found->second->Detach();
}

// A focused slider with a parent is reported as that parent, matching what GetAccessibleFocus
// answers. A null window is reported as kChildSelf, the root.
void AccessibilityServerRootInProcess::FocusChanged(Window* shown) {
    if (IsDetached()) return;
    Window* reported = shown;
    if (reported != nullptr && KindOf(reported) == AccessibleKind::Slider && reported->GetParent() != nullptr)
        reported = reported->GetParent();
    Notify(kEventObjectFocus, IdFor(reported));
}

// Servers are added before pruning, so a container that has just received its first control is not
// removed as empty. The root's own prune result is ignored, because the root stays even with no
// children.
void AccessibilityServerRootInProcess::Sync() {
    if (IsDetached()) return;
    const WindowWalk walk(*frame);
    for (std::size_t i = 0; i < walk.Size(); ++i)
        if (Window* topLevel = walk.At(i)) SyncWindow(topLevel);
    (void)PruneDetached();
}

ResultCode AccessibilityServerRootInProcess::GetParent(std::shared_ptr<AccessibilityServer>* out) {
    if (out == nullptr) return kInvalidArg;
    if (IsDetached()) return kFail;
    // The host window's own object lives in the window system's accessibility bridge, not in this tree.
    out->reset();
    return kFalse;
}

// The title callback is asked on each query, so a changed title shows up without a sync. Other ids
// and failed checks go to the base class.
ResultCode AccessibilityServerRootInProcess::GetName(const Variant& child, String* out) {
    if (child.type == Variant::Type::I4 && child.i4 == kChildSelf && out != nullptr && !IsDetached()) {
        *out = title ? title() : String("");
        return kOk;
    }
    return AccessibilityServer::GetName(child, out);
}

}  // namespace UI::Native
