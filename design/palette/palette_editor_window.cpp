/*
 * Opens the palette editor on demand and keeps one window per slot for reuse. ShowPaletteEditor
 * fills the caller's slot if it is empty or its native window is gone, then shows what it holds.
 * InstallPaletteEditor gives the canvas an opener with its own slot, and GetPaletteEditor finds
 * the editor as the root of the window's frame.
 */
#include "design/palette/palette_editor_window.h"

#include "design/palette/palette_editor.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"

namespace UI {

namespace {

constexpr const char* kHostName = "PaletteEditor Host Window";
constexpr const char* kTitle = "Palette Editor";
constexpr Rect kDefaultRect = Rect::FromXYWH(100, 100, 410, 400);
// Measured on the client area, whereas kDefaultRect is the outer window, so side borders make the
// window open wider than 410.
constexpr Size kMinimumClient{410, 250};
constexpr Native::HostWindowOptions kOptions{.toolWindow = true, .resizable = true};

}  // namespace

void ShowPaletteEditor(Canvas& canvas, std::unique_ptr<Native::HostWindowBase>& window) {
    if (window == nullptr || window->GetNativeWindow() == nullptr) {
        window.reset();
        // The new frame must not enter live design while it is made.
        const bool wasAllowed = canvas.design.allowed;
        canvas.design.allowed = false;
        std::unique_ptr<Native::HostWindow> made =
            Native::Platform().CreateHostWindow(&canvas, String(kHostName), nullptr, &canvas.GetSettings());
        // If the cast fails, made still owns the window and destroys it, and the slot stays null.
        if (auto* base = dynamic_cast<Native::HostWindowBase*>(made.get()); base != nullptr) {
            (void)made.release();
            window.reset(base);
            window->SetMinimumSize(kMinimumClient);
            window->RestoreGeometry(nullptr, String(kTitle), kDefaultRect, kOptions, false);
            if (Frame* frame = window->GetFrame()) {
                frame->toolFrame = true;
                frame->GetDesign().suppressed = true;
                frame->GetDesign().UpdateActiveState();
                frame->SetRootWindow(new PaletteEditor(frame, canvas.GetSettings()));
            }
        }
        // Restored before the null check, so a failed creation also leaves the canvas's flag as it
        // was.
        canvas.design.allowed = wasAllowed;
        if (window == nullptr) return;
    }
    window->Show(true);
}

void InstallPaletteEditor(Canvas& canvas) {
    // The shared_ptr keeps the lambda copyable, with one slot shared by its copies.
    auto window = std::make_shared<std::unique_ptr<Native::HostWindowBase>>();
    canvas.design.paletteEditorOpener = [window](Canvas& opened) { ShowPaletteEditor(opened, *window); };
}

PaletteEditor* GetPaletteEditor(const Native::HostWindowBase* window) {
    if (window == nullptr || window->GetFrame() == nullptr) return nullptr;
    return dynamic_cast<PaletteEditor*>(window->GetFrame()->GetRootWindow());
}

}  // namespace UI
