/*
 * Lets the design tools and layout files read and change one window through an adapter that
 * forwards to the window at each call, and also decides whether runtime design is on and whether a
 * text may serve as a layout key. The forwarding methods need a non-null window. The edge methods
 * at the end derive frame coordinates from GetRect and GetFrameOrigin and write through SetRect;
 * these three are virtual, so a subclass that overrides them gets matching edges without further
 * work.
 */
#include "ui/core/window/design_interface.h"

#include <algorithm>
#include <cstdint>

#include <string_view>

#include "properties/property_holder.h"
#include "ui/core/helpers/runtime_design_mode.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/window.h"

namespace UI {

// Reads the mode, the key state and the pointer afresh at each call. In the corner mode an unknown
// pointer position counts as outside, and so do negative coordinates, which a monitor left of or
// above the primary one yields.
bool Design::IsRuntimeDesignActive() {
    switch (GetRuntimeDesignMode()) {
        case kRuntimeDesignCapsLock: return Native::Platform().IsCapsLockOn();
        case kRuntimeDesignScreenCorner: {
            const std::optional<Point> p = Native::Platform().GetCursorScreenPos();
            return p && p->x >= 0 && p->y >= 0 && p->x < kRuntimeDesignCornerSize && p->y < kRuntimeDesignCornerSize;
        }
        default: return false;
    }
}

bool IsValidLayoutKey(const String& key) {
    const std::string_view text = key.Utf8();
    if (text.empty() || text.front() == '/') return false;
    // The backslash must be refused here because the segment check below splits at "/" only and
    // would see "a\..\b" as one harmless segment.
    if (text.find('\\') != std::string_view::npos || text.find('\0') != std::string_view::npos) return false;
    // Any ".." segment would climb out of the layout folder.
    std::size_t start = 0;
    // For "a/.." the first pass takes "a" and moves start to 2, the second takes ".." and refuses
    // the key. Only a whole segment counts, so "a..b" passes. When no slash is left, end is the
    // text's size and start goes one past it, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (text.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace UI

namespace Tamsel {

namespace {

// The "Save..." switches are properties a window may lack; a window without one is written in full.
bool SaveSwitch(const UI::Window* window, const char* name) {
    return window->GetProperty<bool>(String(name)).value_or(true);
}

}  // namespace

Util::PropertyHolder* DesignInterface::GetPropertyHolder() const {
    return window;
}
bool DesignInterface::GetSaveXPosition() const {
    return SaveSwitch(window, "SaveXPosition");
}
bool DesignInterface::GetSaveYPosition() const {
    return SaveSwitch(window, "SaveYPosition");
}
bool DesignInterface::GetSaveWidth() const {
    return SaveSwitch(window, "SaveWidth");
}
bool DesignInterface::GetSaveHeight() const {
    return SaveSwitch(window, "SaveHeight");
}
bool DesignInterface::GetSaveProperties() const {
    return SaveSwitch(window, "SaveProperties");
}
std::type_index DesignInterface::GetTypeInfo() const {
    return std::type_index(typeid(*window));
}
String DesignInterface::GetName() const {
    return window->GetName();
}
String DesignInterface::GetLayoutName() const {
    return window->GetName();
}

void DesignInterface::SetVisible(bool visible) {
    if (visible)
        window->Show();
    else
        window->Hide();
}
bool DesignInterface::IsVisible() const {
    return window->IsVisible();
}
bool DesignInterface::IsEnabled() const {
    return window->IsEnabled();
}
bool DesignInterface::GetLayoutHidden() const {
    return window->hiddenByLayout;
}
void DesignInterface::SetLayoutHidden(bool hidden) {
    window->hiddenByLayout = hidden;
}

UI::Rect DesignInterface::GetRect() const {
    return window->GetRect();
}
UI::Point DesignInterface::GetFrameOrigin() const {
    return window->GetFrameOrigin();
}
void DesignInterface::SetRect(const UI::Rect& rect) {
    // In 64 bits: a rect spanning most of the range has a width that does not fit in 32.
    const auto length = [](int32_t first, int32_t last) {
        // Both edges are inclusive, hence the + 1: left 10 and right 19 give 10, and right = left
        // - 1 gives 0. The full 32-bit range would give 2^32 and is clamped to INT32_MAX.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{last} - first + 1, INT32_MIN, INT32_MAX));
    };
    window->SetGeometry(rect.left, rect.top, length(rect.left, rect.right), length(rect.top, rect.bottom));
}
void DesignInterface::setDefaultGeometry(const UI::Rect& rect) {
    // Only stores the rect; the window is neither moved nor sized here.
    window->layoutRect = rect;
}
bool DesignInterface::HasFixedWidth() const {
    return window->HasFixedWidth();
}
bool DesignInterface::HasFixedHeight() const {
    return window->HasFixedHeight();
}

UI::Frame* DesignInterface::GetFrame() const {
    return window->GetFrame();
}
DesignInterface* DesignInterface::GetParent() const {
    return window->GetParent() != nullptr ? window->GetParent()->GetDesignInterface() : nullptr;
}
std::vector<DesignInterface*> DesignInterface::GetChildren() const {
    std::vector<DesignInterface*> children;
    children.reserve(window->GetChildren().size());
    for (UI::Window* child : window->GetChildren())
        children.push_back(child->GetDesignInterface());
    return children;
}
void DesignInterface::AdoptChild(DesignInterface* other) {
    // UI::Window::SetParent itself refuses the window and its own ancestors.
    if (other != nullptr && other->window != nullptr) other->window->SetParent(window);
}

std::optional<String> DesignInterface::GetLayoutKey() const {
    // A null and an empty key both mean that the window has no layout file of its own.
    if (window->layoutKey.IsNull() || window->layoutKey.IsEmpty()) return std::nullopt;
    return window->layoutKey;
}
bool DesignInterface::SetLayoutKey(String key) {
    // The empty key has to bypass the check, which refuses it, because here it means clearing the
    // key.
    if (!key.IsEmpty() && !UI::IsValidLayoutKey(key)) return false;
    window->layoutKey = key.IsNull() ? String("") : std::move(key);
    return true;
}
std::optional<String> DesignInterface::GetLayoutInclude() const {
    if (window->layoutInclude.IsNull() || window->layoutInclude.IsEmpty()) return std::nullopt;
    return window->layoutInclude;
}
void DesignInterface::SetLayoutInclude(String key) {
    window->layoutInclude = key.IsNull() ? String("") : std::move(key);
}
int32_t DesignInterface::GetDesignRole() const {
    return static_cast<int32_t>(window->layoutSaveMode);
}
void DesignInterface::SetDesignRole(int32_t role) {
    window->layoutSaveMode = static_cast<UI::LayoutSaveMode>(role);
}
bool DesignInterface::IsCreatedDynamically() const {
    return window->createdByLayout;
}
void DesignInterface::SetCreatedDynamically(bool created) {
    window->createdByLayout = created;
}
bool DesignInterface::RecordsLayoutKey() const {
    return window->writeLayoutAttribute;
}
void DesignInterface::DesignGeometryChanged() {
    window->DesignGeometryChanged();
}
bool DesignInterface::IsDesignable() const {
    return window->IsDesignable();
}
void DesignInterface::DeleteObject() {
    // The window's destructor deletes this adapter: nothing of it may be touched afterwards.
    if (window != nullptr) delete window;
}
void DesignInterface::LayoutLoaded() {
    window->LayoutLoaded();
}

// Carries the inclusive size over without a + 1: a rect from 10 to 19 at frame origin 100 becomes
// 100 to 109. The initializer's order is left, right, top, bottom.
UI::Rect DesignInterface::GetFrameRect() const {
    const UI::Rect r = GetRect();
    const UI::Point origin = GetFrameOrigin();
    return {origin.x, origin.x + (r.right - r.left), origin.y, origin.y + (r.bottom - r.top)};
}
int32_t DesignInterface::GetMinEdge(int axis) const {
    const UI::Point origin = GetFrameOrigin();
    return axis == 0 ? origin.x : origin.y;
}
// The - 1 makes the edge inclusive: origin 100 and extent 10 give 109.
int32_t DesignInterface::GetMaxEdge(int axis) const {
    return GetMinEdge(axis) + GetExtent(axis) - 1;
}
int32_t DesignInterface::GetExtent(int axis) const {
    const UI::Rect r = GetRect();
    return axis == 0 ? r.right - r.left + 1 : r.bottom - r.top + 1;
}
void DesignInterface::SetMinEdge(int axis, int32_t edge) {
    UI::Rect r = GetRect();
    // The edge is in frame coordinates and the rect in the parent's, but a shift is the same in
    // both. With frame origin 100 and a rect from 10 to 19, edge 105 gives delta 5 and a rect from
    // 15 to 24.
    const int32_t delta = edge - GetMinEdge(axis);
    if (axis == 0) {
        r.left += delta;
        r.right += delta;
    } else {
        r.top += delta;
        r.bottom += delta;
    }
    SetRect(r);
}
// Moves the object rather than stretching it: for edge 120 and extent 10 the min edge goes to 111,
// so the last pixel lies on 120.
void DesignInterface::SetMaxEdge(int axis, int32_t edge) {
    SetMinEdge(axis, edge - GetExtent(axis) + 1);
}
// The far edge is inclusive, so extent 10 from left 10 sets right to 19, and extent 0 sets it to
// 9, which SetRect turns back into length 0.
void DesignInterface::SetExtent(int axis, int32_t extent) {
    UI::Rect r = GetRect();
    if (axis == 0)
        r.right = r.left + extent - 1;
    else
        r.bottom = r.top + extent - 1;
    SetRect(r);
}

}  // namespace Tamsel
