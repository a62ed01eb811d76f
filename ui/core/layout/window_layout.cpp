// The layout entry points of windows and frames: which folder and file they name, on top of the layout files.

#include "ui/core/layout/layout_file.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

// The file of `key` written into the override folder; false when nothing may be written.
bool SaveKey(Frame* frame, const String& key, Tamsel::DesignInterface* root, LayoutFile::SaveFlags flags) {
    Canvas* canvas = frame != nullptr ? frame->GetCanvas() : nullptr;
    if (canvas == nullptr || !IsValidLayoutKey(key) || !HasResourceOverride(canvas->GetResources()))
        return false;
    return LayoutFile::SaveFile(canvas->GetResources().GetOverrideFolder(),
                                LayoutFile::GetRelativePath(*canvas, key), *frame, root, flags);
}

// The override folder's file first, then the resources alone.
bool LoadKey(Frame* frame, const String& key, Tamsel::DesignInterface* root) {
    Canvas* canvas = frame != nullptr ? frame->GetCanvas() : nullptr;
    if (canvas == nullptr || !IsValidLayoutKey(key)) return false;
    const String relativePath = LayoutFile::GetRelativePath(*canvas, key);
    if (HasResourceOverride(canvas->GetResources()) &&
        LayoutFile::LoadFile(canvas->GetResources().GetOverrideFolder(), relativePath, *frame, root))
        return true;
    return LayoutFile::LoadFile(FilePath(), relativePath, *frame, root);
}

}  // namespace

bool Window::SaveLayout(bool all) {
    return SaveKey(GetFrame(), layoutKey, GetDesignInterface(), {all, all, all, all, all});
}

bool Window::LoadLayout() {
    return LoadLayoutFrom(layoutKey);
}

bool Window::LoadLayoutFrom(const String& key) {
    return LoadKey(GetFrame(), key, GetDesignInterface());
}

bool Frame::SaveLayout() {
    return SaveKey(this, layoutKey, nullptr, {});
}

bool Frame::LoadLayout() {
    return LoadKey(this, layoutKey, nullptr);
}

}  // namespace UI

namespace Tamsel {

bool DesignInterface::SaveLayout(bool omitRootAttributes) {
    return GetWindow()->SaveLayout(!omitRootAttributes);
}

bool DesignInterface::ReloadLayout() {
    UI::Window* window = GetWindow();
    window->PurgeDeletedChildren();
    return !GetLayoutKey() || window->LoadLayout();
}

}  // namespace Tamsel
