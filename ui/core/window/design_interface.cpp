#include "ui/core/window/design_interface.h"

#include "properties/property_holder.h"
#include "ui/core/window/window.h"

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
String DesignInterface::GetLayoutName() const {
    return window->GetName();
}

void DesignInterface::SetHidden(bool visible) {
    if (visible)
        window->Show();
    else
        window->Hide();
}

bool DesignInterface::IsLayoutHidden() const {
    return window->hiddenByLayout;
}
void DesignInterface::SetLayoutHidden(bool hidden) {
    window->hiddenByLayout = hidden;
}
UI::Rect DesignInterface::GetRect() const {
    return window->GetRect();
}

void DesignInterface::SetRect(const UI::Rect& rect) {
    window->SetGeometry(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void DesignInterface::SetLayoutRect(const UI::Rect& rect) {
    window->layoutRect = rect;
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

void DesignInterface::SetParent(DesignInterface* child) {
    if (child != nullptr && child->window != nullptr) child->window->SetParent(window);
}

std::optional<String> DesignInterface::GetLayoutKey() const {
    if (window->layoutKey.IsNull()) return std::nullopt;
    return window->layoutKey;
}

void DesignInterface::SetLayoutKey(const std::optional<String>& key) {
    window->layoutKey = key.value_or(String());
}
UI::LayoutSaveMode DesignInterface::GetLayoutSaveMode() const {
    return window->layoutSaveMode;
}
void DesignInterface::SetLayoutSaveMode(UI::LayoutSaveMode mode) {
    window->layoutSaveMode = mode;
}
bool DesignInterface::IsCreatedFromLayout() const {
    return window->createdByLayout;
}
void DesignInterface::SetCreatedFromLayout(bool created) {
    window->createdByLayout = created;
}
bool DesignInterface::GetSaveLayoutKeyInParent() const {
    return window->writeLayoutAttribute;
}
void DesignInterface::LayoutLoaded() {
    window->LayoutLoaded();
}

}  // namespace Tamsel
