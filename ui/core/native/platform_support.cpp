#include "ui/core/native/platform_support.h"

#include "platform/kernel/clock.h"
#include "ui/core/native/host_window.h"
#include "ui/core/native/menu.h"

namespace UI::Native {

namespace {

// Answers as a machine without a window system would: nothing focused, no keys held, no cursors. It stands
// in until a back end installs itself, so callers never meet a null factory.
class NoWindowSystem final : public PlatformSupportFactoryImpl {
public:
    UI::Rect ClientToWindowRect(const UI::Rect& client, bool, const HostWindowOptions&, const String&) override {
        // Without borders or a menu the two rects are the same, so converting there and back loses
        // nothing.
        return client;
    }
    UI::Rect WindowToClientRect(const UI::Rect& window, bool, const HostWindowOptions&, const String&) override {
        return window;
    }
    // Nothing, rather than an empty rect, lets the caller tell "unknown" from a real area.
    std::optional<UI::Rect> GetMonitorWorkArea(const UI::Rect&) override { return std::nullopt; }
    bool HasFocus(NativeWindow) override { return false; }
    void SetFocus(NativeWindow) override {}
    UI::Point GetCursorPosInFrame(const UI::Frame&) override { return {}; }
    UI::Point GetFrameScreenOrigin(const UI::Frame&) override { return {}; }
    std::optional<UI::Point> GetCursorScreenPos() override { return std::nullopt; }
    NativeWindow WindowFromPoint(const UI::Point&) override { return nullptr; }
    NativeWindow GetActiveWindow() override { return nullptr; }
    bool IsControlKeyDown() override { return false; }
    bool IsShiftKeyDown() override { return false; }
    bool IsAltKeyDown() override { return false; }
    bool IsWindowsKeyDown() override { return false; }
    bool IsCapsLockOn() override { return false; }
    bool IsScrollLockDown() override { return false; }
    bool PostMessage(NativeWindow, uint32_t, uint32_t, intptr_t) override { return false; }
    intptr_t SendMessage(NativeWindow, uint32_t, uint32_t, intptr_t) override { return 0; }
    NativeCursor LoadSystemCursor(SystemCursor) override { return nullptr; }
    NativeCursor CreateCursor(const CursorImage&) override { return nullptr; }
    void DestroyCursor(NativeCursor) override {}
    void SetCursor(NativeCursor) override {}
    std::vector<NativeWindow> GetThreadWindows() override { return {}; }
    bool IsWindow(NativeWindow) override { return false; }
    bool IsWindowEnabled(NativeWindow) override { return false; }
    void EnableWindow(NativeWindow, bool) override {}
    void MessageBox(NativeWindow, const String&, const String&, bool, int32_t) override {}
};

NoWindowSystem noWindowSystem;
// The address of a static object is a constant, so this is set before dynamic initializers
// elsewhere run.
PlatformSupportFactoryImpl* installed = &noWindowSystem;

}  // namespace

PlatformSupportFactoryImpl* PlatformSupportFactoryImpl::Instance() noexcept { return installed; }

PlatformSupportFactoryImpl* PlatformSupportFactoryImpl::SetInstance(PlatformSupportFactoryImpl* factory) noexcept {
    PlatformSupportFactoryImpl* previous = installed;
    installed = factory != nullptr ? factory : &noWindowSystem;
    return previous;
}

// The window core only passes these on; what a host window or menu is belongs to the back end, so the
// defaults make none.
std::unique_ptr<HostWindow> PlatformSupportFactoryImpl::CreateHostWindow(UI::Canvas*, const String&, UI::Frame*,
                                                                         std::shared_ptr<Util::ConfigFile>) {
    return nullptr;
}
std::unique_ptr<Menu> PlatformSupportFactoryImpl::CreateMenu() { return nullptr; }
std::unique_ptr<PopupMenu> PlatformSupportFactoryImpl::CreatePopupMenu() { return nullptr; }

uint32_t PlatformSupportFactoryImpl::GetTickCount() { return Kernel::GetTickCount(); }

// Needs no null check, because SetInstance never stores null.
PlatformSupportFactoryImpl& Platform() { return *installed; }

}  // namespace UI::Native
