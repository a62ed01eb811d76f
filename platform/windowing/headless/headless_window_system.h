#pragma once

// The window layer in memory, for deterministic tests: windows are records, screens and work areas are set
// by the test, the keyboard, the pointer and the focus change only when the test says so, the loop runs on
// a manual clock, and what a window was last shown is kept as pixels. Injected input is posted to the loop
// with the keyboard as it was at injection, so a handler sees event-time keys that differ from the live
// ones changed afterwards. UI thread only.

#include <deque>
#include <map>
#include <memory>

#include "platform/windowing/window_system.h"

namespace Windowing {

class HeadlessWindowSystem final : public WindowSystem {
public:
    /// One screen of 1280 × 1024 whose bottom 40 pixels are a panel.
    HeadlessWindowSystem();

    // Test controls.
    [[nodiscard]] ManualClock& Clock() noexcept { return *clock; }
    void SetScreens(std::vector<Screen> screens) { screenList = std::move(screens); }
    void SetDisplayScale(WindowId window, float scale);
    /// The live keyboard; events injected later carry it.
    void SetKeyDown(uint32_t vk, bool down) { liveKeys.SetDown(vk, down); }
    void SetKeyToggled(uint32_t vk, bool on) { liveKeys.SetToggled(vk, on); }
    void SetPointer(Point screen) { pointer = screen; }
    /// Posts a key-down or key-up of vk (its Char follows a key-down when `character` is set) to the
    /// focused window.
    void InjectKey(uint32_t vk, bool down, bool extended = false, bool repeat = false,
                   uint32_t character = 0);
    /// Posts a mouse event at a client point of the window; the button flags come from the live keyboard
    /// (Shift, Ctrl) and the buttons held (VK_LBUTTON and friends in the live keyboard).
    void InjectMouse(WindowId window, EventType type, Point client, int32_t wheelDelta = 0);
    /// The window manager's close button: posts a Close event.
    void InjectClose(WindowId window);
    /// Answers the next message boxes, in order; without an answer a box answers Cancel.
    void QueueMessageBoxAnswer(MessageBoxAnswer answer) { messageBoxAnswers.push_back(answer); }
    struct ShownMessageBox {
        WindowId owner;
        std::string title, text;
        MessageBoxButtons buttons;
    };
    [[nodiscard]] const std::vector<ShownMessageBox>& ShownMessageBoxes() const { return shownBoxes; }
    [[nodiscard]] int PresentCount(WindowId window) const;
    [[nodiscard]] std::optional<Cursor> CursorOf(WindowId window) const;
    [[nodiscard]] SizeLimits SizeLimitsOf(WindowId window) const;
    /// What the window was made with, its resizable and always-on-top flags as set since; none when unknown.
    [[nodiscard]] std::optional<WindowParams> ParamsOf(WindowId window) const;
    [[nodiscard]] bool IsMaximized(WindowId window) const;
    [[nodiscard]] WindowId GrabbingWindow() const noexcept { return grab; }
    /// Keys passed on with SendKey: to our windows they are posted as events; every one is listed here.
    [[nodiscard]] const std::vector<Event>& SentKeys() const { return sentKeys; }

    // WindowSystem.
    RunLoop& Loop() override { return loop; }
    void SetEventHandler(EventHandler handler) override { this->handler = std::move(handler); }
    WindowId CreateWindow(const WindowParams& params) override;
    void DestroyWindow(WindowId window) override;
    bool IsWindow(WindowId window) const override { return windows.contains(window); }
    void Show(WindowId window, bool activate) override;
    void Hide(WindowId window) override;
    bool IsVisible(WindowId window) const override;
    void SetGeometry(WindowId window, const Rect& client) override;
    Rect GetGeometry(WindowId window) const override;
    Point ClientToScreen(WindowId window, Point client) const override;
    void SetTitle(WindowId window, const std::string& title) override;
    std::string GetTitle(WindowId window) const override;
    void SetSizeLimits(WindowId window, const SizeLimits& limits) override;
    void SetResizable(WindowId window, bool resizable) override;
    void SetAlwaysOnTop(WindowId window, bool onTop) override;
    void Raise(WindowId window) override;
    void Lower(WindowId window) override;
    void SetMaximized(WindowId window, bool maximized) override;
    void Minimize(WindowId window) override;
    bool IsMinimized(WindowId window) const override;
    float DisplayScale(WindowId window) const override;
    void Activate(WindowId window) override;
    WindowId ActiveWindow() const override { return active; }
    void SetFocus(WindowId window) override;
    WindowId FocusedWindow() const override { return focus; }
    KeyStates LiveKeys() const override { return liveKeys; }
    Point PointerPosition() const override { return pointer; }
    WindowId WindowFromPoint(Point screen) const override;
    bool GrabPointer(WindowId window) override;
    void ReleasePointer() override { grab = 0; }
    void SetCursor(WindowId window, const Cursor& cursor) override;
    bool SendKey(WindowId target, const Event& key) override;
    std::vector<Screen> Screens() const override { return screenList; }
    void Present(WindowId window, const PixelView& pixels, std::span<const Rect> dirty) override;
    std::vector<uint32_t> ReadPixels(WindowId window, const Rect& area) const override;
    uint32_t ScreenPixel(Point screen) const override;
    MessageBoxAnswer ShowMessageBox(WindowId owner, const std::string& title, const std::string& text,
                                    MessageBoxButtons buttons) override;

private:
    struct Window {
        WindowParams params;
        Rect rect;
        bool visible = false;
        bool maximized = false;
        bool minimized = false;
        float scale = 1.0f;
        SizeLimits limits;
        std::optional<Cursor> cursor;
        std::vector<uint32_t> surface;  // rect.width × rect.height, what was last shown
        int presents = 0;
    };

    void Deliver(Event event);
    void Emit(Event event);
    [[nodiscard]] bool IsShowing(WindowId window) const;
    [[nodiscard]] std::vector<WindowId> ChildrenOf(WindowId parent) const;

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    EventHandler handler;
    std::map<WindowId, Window> windows;
    std::vector<WindowId> stacking;  // bottom first
    WindowId nextId = 1;
    WindowId active = 0;
    WindowId focus = 0;
    WindowId grab = 0;
    KeyStates liveKeys;
    Point pointer;
    std::vector<Screen> screenList;
    std::deque<MessageBoxAnswer> messageBoxAnswers;
    std::vector<ShownMessageBox> shownBoxes;
    std::vector<Event> sentKeys;
};

}  // namespace Windowing
