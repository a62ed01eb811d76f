// The host window's desktop-facing side: its window class, whether it is resizable and whether it stays
// above the other windows, handed to the window system as they change; its drop target, which the window
// system's drag protocol feeds once the frame accepts a type or files; and drags from it.

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/dnd/drag_source.h"
#include "ui/native/dnd/drop_target.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"

namespace UI::Native {

std::string WindowClassName(const UI::Canvas* canvas) {
    if (canvas == nullptr) return "Vn_X11Window";
    // Without the window procedure's address that tells classes of two loaded copies apart where classes are
    // registered: X11 registers none, and window managers group windows and keep rules by this name.
    return "Vn_" + canvas->GetName().Utf8() + "_v" + std::to_string(canvas->GetVersion()) + "_X11Window";
}

void LayerHostWindow::SetResizable(bool value, bool force) {
    if (value == options.resizable && !force) return;
    options.resizable = value;
    if (core.NativeWindow() == 0 || options.popup) return;
    core.SetResizable(value);
    ApplyClientSize();
}

void LayerHostWindow::SetAlwaysOnTop(bool value, bool force) {
    if (value == options.alwaysOnTop && !force) return;
    options.alwaysOnTop = value;
    if (core.NativeWindow() != 0) system.SetAlwaysOnTop(core.NativeWindow(), value);
}

HostWindowDropTarget* LayerHostWindow::GetDropTarget() {
    if (dropTarget || GetFrame() == nullptr) return dropTarget.get();
    dropTarget = std::make_unique<HostWindowDropTarget>(*GetFrame());
    dropTarget->droppedFiles.Connect(*this, [this](const std::vector<String>& paths) { droppedSignal.Emit(paths); });
    dropTarget->fileDragMoved.Connect(*this, [this](const UI::Point& p) { dragOverSignal.Emit(p); });
    dropTarget->dragLeft.Connect(*this, [this] { dragLeftSignal.Emit(); });
    dropTarget->SetAcceptedTypes(GetDropTypes());
    return dropTarget.get();
}

void LayerHostWindow::RegisterDropTarget() {
    // Registered only while something is taken: a window that takes nothing is not offered drops.
    if (core.NativeWindow() == 0 || dropRegistered || GetDropTarget() == nullptr ||
        dropTarget->GetAcceptedTypes().empty())
        return;
    if (DragDropBridge* bridge = platform.DragDrop()) bridge->Register(*this);
    dropRegistered = true;
}

void LayerHostWindow::UnregisterDropTarget() {
    if (!dropRegistered) return;
    dropRegistered = false;
    if (DragDropBridge* bridge = platform.DragDrop()) bridge->Unregister(*this);
}

void LayerHostWindow::EnableFileDrop() {
    fileDrop = true;
    if (HostWindowDropTarget* target = GetDropTarget()) target->EnableFileDrop();
    RegisterDropTarget();
}

void LayerHostWindow::SetDropTypes(const std::set<String>& types) {
    HostWindowBase::SetDropTypes(types);
    if (HostWindowDropTarget* target = GetDropTarget()) target->SetAcceptedTypes(types);
    if (dropTarget && dropTarget->GetAcceptedTypes().empty()) UnregisterDropTarget();
    else RegisterDropTarget();
}

bool LayerHostWindow::RunDrag(std::shared_ptr<DataObject> data) {
    DragDropBridge* bridge = platform.DragDrop();
    if (bridge == nullptr || core.NativeWindow() == 0) return false;
    // The protocol takes the pointer for the drag: the press that started it gets no release of its own.
    return bridge->StartDrag(*this, std::move(data), [this, alive = GetTracker()] {
        if (alive.expired()) return;  // the window went during the drag
        if (UI::Frame* frame = GetFrame(); frame != nullptr && frame->GetCaptureWindow() != nullptr) frame->ReleaseMouse();
    });
}

bool LayerHostWindow::StartDrag(const UI::DragData& data) { return RunDrag(MakeDragData(data)); }

bool LayerHostWindow::StartFileDrag(const FilePath& path) { return RunDrag(MakeFileDragData(path)); }

}  // namespace UI::Native
