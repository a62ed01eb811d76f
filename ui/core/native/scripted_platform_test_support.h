/*
 * Stands in for the window system in tests: the test sets fields, the queries answer from them,
 * and requests are logged or change those same fields, so a later query sees their effect.
 * Installation is tied to the object's lifetime through the saved previous factory, so nested
 * instances must be destroyed in reverse order. Nothing happens by itself: time moves only when
 * the test changes the clock.
 */
#pragma once

// A window system played by the test: it holds the answers the window core asks for (focus, keys, pointer,
// work area, the thread's windows) in plain fields, records what the core asked it to do, and reads time from
// a manual clock. Constructing one installs it; destroying it puts back the previous factory.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "ui/core/native/platform_support.h"

namespace UI::Native {

class ScriptedPlatform final : public PlatformSupportFactoryImpl {
public:
    // `previous` is declared last, so all the script fields already hold their defaults when this
    // object becomes the installed factory.
    ScriptedPlatform() : previous(SetInstance(this)) {}
    ~ScriptedPlatform() override { SetInstance(previous); }
    // A copy would never have been installed, yet its destructor would still put `previous` back.
    ScriptedPlatform(const ScriptedPlatform&) = delete;
    ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

    // ---- the script -------------------------------------------------------------------------------------
    NativeWindow focused = nullptr;
    bool ctrl = false, shift = false, alt = false, windowsKey = false, capsLock = false, scrollLock = false;
    // Starts as a successful query at (0, 0); reset it to play a failing one.
    std::optional<UI::Point> cursorScreen = UI::Point{};
    UI::Point cursorInFrame;
    std::optional<UI::Rect> workArea;
    uint32_t now = 0;  ///< the manual clock, ms
    NativeWindow windowAtPoint = nullptr;  ///< what WindowFromPoint answers
    bool canCreateCursors = true;
    /// The calling thread's windows and whether each is enabled; a window erased here no longer exists.
    std::map<NativeWindow, bool> threadWindows;

    // ---- what the core did ------------------------------------------------------------------------------
    std::vector<NativeWindow> focusRequests;
    NativeWindow captured = nullptr;
    std::vector<NativeCursor> cursorsSet;
    int cursorsCreated = 0, cursorsDestroyed = 0;
    // `windowsDuring` is a copy of threadWindows, so it still shows which windows were disabled
    // during the box after they are enabled again.
    struct Box { String caption, text; bool systemModal; int32_t icon; std::map<NativeWindow, bool> windowsDuring; };
    std::vector<Box> messageBoxes;
    /// Runs while a box is "open", before MessageBox returns.
    std::function<void(const Box&)> whileBoxOpen;

    // Wraps like the real counter: from 0xFFFFFFF0, advancing 0x20 gives 0x10, and the unsigned
    // difference is still 0x20. No timer fires here.
    void Advance(uint32_t ms) { now += ms; }

    // ---- the factory ------------------------------------------------------------------------------------
    UI::Rect ClientToWindowRect(const UI::Rect& client, bool, const HostWindowOptions&, const String&) override {
        return client;
    }
    UI::Rect WindowToClientRect(const UI::Rect& window, bool, const HostWindowOptions&, const String&) override {
        return window;
    }
    std::optional<UI::Rect> GetMonitorWorkArea(const UI::Rect&) override { return workArea; }
    // `focused` starts null, so without the first test a null window would count as focused.
    bool HasFocus(NativeWindow window) override { return window != nullptr && window == focused; }
    void SetFocus(NativeWindow window) override {
        // Logged even when the window already has the focus, so tests can count redundant
        // requests.
        focusRequests.push_back(window);
        focused = window;
    }
    UI::Point GetCursorPosInFrame(const UI::Frame&) override { return cursorInFrame; }
    UI::Point GetFrameScreenOrigin(const UI::Frame&) override { return {}; }
    std::optional<UI::Point> GetCursorScreenPos() override { return cursorScreen; }
    NativeWindow WindowFromPoint(const UI::Point&) override { return windowAtPoint; }
    // Focus and activation are one state here; setting `focused` scripts both.
    NativeWindow GetActiveWindow() override { return focused; }
    void SetCapture(NativeWindow window) override { captured = window; }
    void ReleaseCapture() override { captured = nullptr; }
    bool IsControlKeyDown() override { return ctrl; }
    bool IsShiftKeyDown() override { return shift; }
    bool IsAltKeyDown() override { return alt; }
    bool IsWindowsKeyDown() override { return windowsKey; }
    bool IsCapsLockOn() override { return capsLock; }
    bool IsScrollLockDown() override { return scrollLock; }
    // Reports success but drops the message; nothing is delivered later.
    bool PostMessage(NativeWindow, uint32_t, uint32_t, intptr_t) override { return true; }
    intptr_t SendMessage(NativeWindow, uint32_t, uint32_t, intptr_t) override { return 0; }
    NativeCursor LoadSystemCursor(SystemCursor cursor) override {
        // Handles are made-up numbers, never null and distinct per shape: Arrow (0) gives 0x100,
        // Hand (2) gives 0x102. They stay below the range CreateCursor starts in.
        return reinterpret_cast<NativeCursor>(static_cast<intptr_t>(0x100 + static_cast<int32_t>(cursor)));
    }
    NativeCursor CreateCursor(const CursorImage&) override {
        if (!canCreateCursors) return nullptr;
        // Counted before the handle is formed, so the first cursor is 0x1001 and the second
        // 0x1002. A refused creation is not counted.
        ++cursorsCreated;
        return reinterpret_cast<NativeCursor>(static_cast<intptr_t>(0x1000 + cursorsCreated));
    }
    // Only counts, whichever handle is passed; compare with cursorsCreated to check that cursors
    // are given back.
    void DestroyCursor(NativeCursor) override { ++cursorsDestroyed; }
    void SetCursor(NativeCursor cursor) override { cursorsSet.push_back(cursor); }
    std::vector<NativeWindow> GetThreadWindows() override {
        std::vector<NativeWindow> windows;
        // Disabled windows are listed too, in the map's key order rather than the order they were
        // added.
        for (const auto& [window, enabled] : threadWindows) windows.push_back(window);
        return windows;
    }
    bool IsWindow(NativeWindow window) override { return threadWindows.contains(window); }
    bool IsWindowEnabled(NativeWindow window) override {
        const auto found = threadWindows.find(window);
        // A window missing from the map answers false, the same as a disabled one; IsWindow tells
        // them apart.
        return found != threadWindows.end() && found->second;
    }
    void EnableWindow(NativeWindow window, bool enable) override {
        // Uses find because operator[] would insert an erased window and so bring it back to life.
        if (const auto found = threadWindows.find(window); found != threadWindows.end()) found->second = enable;
    }
    void MessageBox(NativeWindow, const String& caption, const String& text, bool systemModal,
                    int32_t icon) override {
        // Recorded before the callback runs, so the callback already finds this box in
        // messageBoxes.
        messageBoxes.push_back({caption, text, systemModal, icon, threadWindows});
        if (whileBoxOpen) whileBoxOpen(messageBoxes.back());
    }
    uint32_t GetTickCount() override { return now; }

    /// Records what the window core tells it, as "tree", "focus:<name>", "removed:<name>", "closing".
    struct RecordingAccessibility : AccessibilityServerRoot {
        void WindowTreeChanged() override { events.push_back("tree"); }
        // The event text does not say which window; `focused` keeps the latest one only.
        void WindowFocused(UI::Window* w) override { events.push_back("focus"); focused = w; }
        void WindowRemoved(UI::Window*) override { events.push_back("removed"); }
        void FrameClosing() override { events.push_back("closing"); }
        std::vector<std::string> events;
        UI::Window* focused = nullptr;
    };
    std::shared_ptr<AccessibilityServerRoot> CreateAccessibilityRoot(UI::Frame&) override {
        // Each call replaces the recorder, so `accessibility` shows the events of the root created
        // last.
        accessibility = std::make_shared<RecordingAccessibility>();
        return accessibility;
    }
    std::shared_ptr<RecordingAccessibility> accessibility;

private:
    PlatformSupportFactoryImpl* previous;
};

}  // namespace UI::Native
