// The canvas's tick: window timers, the frames' periodic work, the tool-tip that follows the pointer and the
// dynamic help. Times are the platform's 32-bit millisecond ticks and are compared by their difference, so
// they stay right when the counter wraps after 49.7 days.

#include <algorithm>

#include "ui/core/helpers/command_manager.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/tool_tip.h"
#include "ui/core/window/ui_thread.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

constexpr const char* kDynamicHelpCommand = "Set Dynamic Help Layout Key";

uint32_t Now() {
    return Native::Platform().GetTickCount();
}

// Whether `duration` ms have passed from `since` to `now`, across a wrap of the counter.
bool Elapsed(uint32_t now, uint32_t since, uint32_t duration) {
    return static_cast<uint32_t>(now - since) >= duration;
}

Rect FrameRectOf(const Window& window) {
    const Rect local = window.GetLocalRect();
    const Point origin = window.GetFrameOrigin();
    return {local.left + origin.x, local.right + origin.x, local.top + origin.y, local.bottom + origin.y};
}

// The frame's visible top-level windows from the topmost down, the focus indicator (always kept topmost) left
// out.
std::vector<Window*> TopLevelSearchOrder(const Frame& frame) {
    std::vector<Window*> order(frame.GetTopLevelWindows().rbegin(), frame.GetTopLevelWindows().rend());
    if (frame.GetFocusIndicatorWindow() != nullptr && !order.empty()) order.erase(order.begin());
    std::erase_if(order, [](const Window* w) { return !w->IsVisible(); });
    return order;
}

}  // namespace

// ---- timers
// ---------------------------------------------------------------------------------------------------

uint32_t Canvas::AddTimer(Window* window, uint32_t period, bool oneShot) {
    std::size_t position = 0;
    while (position < tick.timers.size() && tick.timers[position].id == position + 1)
        ++position;
    const auto id = static_cast<uint32_t>(position + 1);
    // A dispatch in progress must not fire what its own callbacks add.
    tick.timers.insert(tick.timers.begin() + static_cast<std::ptrdiff_t>(position),
                       TimerRecord{id, period, Now(), window, !tick.currentTimer.has_value(), oneShot});
    if (tick.currentTimer && *tick.currentTimer >= position) ++*tick.currentTimer;
    if (tick.nextTimer && *tick.nextTimer >= position) ++*tick.nextTimer;
    if (window != nullptr) {
        window->destroyedSignal.Connect(*this, [this, window] {
            std::vector<uint32_t> ids;
            for (const TimerRecord& record : tick.timers)
                if (record.window == window) ids.push_back(record.id);
            for (const uint32_t each : ids)
                RemoveTimer(each);
        });
    }
    return id;
}

void Canvas::RemoveTimer(uint32_t id) {
    const auto found = std::ranges::find(tick.timers, id, &TimerRecord::id);
    if (found == tick.timers.end()) return;
    const auto position = static_cast<std::size_t>(found - tick.timers.begin());
    if (tick.currentTimer) {
        if (*tick.currentTimer == position)
            tick.currentTimer.reset();
        else if (position < *tick.currentTimer)
            --*tick.currentTimer;
    }
    if (tick.nextTimer && position < *tick.nextTimer) --*tick.nextTimer;
    tick.timers.erase(found);
}

// ---- the tick
// ---------------------------------------------------------------------------------------------------

void Canvas::StartTickTimer() {
    if (!tick.wanted) return;
    // The timer thread's mode: steady ticks while the loop runs, none piling up behind a stalled one.
    constexpr int kQueueMode = 1;
    tick.timer = Native::Platform().CreateTimer([this] { TickFromTimer(); }, tick.period, false, ownerToken,
                                                kQueueMode, std::nullopt);
}

void Canvas::TickFromTimer() {
    // A tick from a nested message loop inside the hook would re-enter the hook and the windows.
    if (tick.inHook) return;
    if (tick.hook) {
        tick.inHook = true;
        tick.hook();
        tick.inHook = false;
    }
    OnTick();
}

void Canvas::OnTick() {
    AssertUIThread();
    // Each step may delete frames (live design switched off closes its tools' frames), this one too.
    const Walk<Frame> walk(frames);
    for (std::size_t i = 0; i < walk.Size(); ++i) {
        if (Frame* frame = walk.At(i)) frame->GetAnimator().Tick();
        if (Frame* frame = walk.At(i)) frame->GetDesign().UpdateActiveState();
        if (Frame* frame = walk.At(i)) frame->ExpireFocusIndicator(Now());
    }

    const uint32_t now = Now();
    std::size_t i = 0;
    while (i < tick.timers.size()) {
        const TimerRecord& record = tick.timers[i];
        if (!record.active || !Elapsed(now, record.lastFire, record.period)) {
            ++i;
            continue;
        }
        tick.currentTimer = i;
        tick.nextTimer = i + 1;
        const uint32_t id = record.id;
        if (Window* window = record.window) window->TimerFired(id);
        if (tick.currentTimer) {
            tick.timers[*tick.currentTimer].lastFire = now;
            if (tick.timers[*tick.currentTimer].oneShot) RemoveTimer(tick.timers[*tick.currentTimer].id);
        }
        i = *tick.nextTimer;
        tick.currentTimer.reset();
        tick.nextTimer.reset();
    }
    for (TimerRecord& record : tick.timers)
        record.active = true;

    UpdateToolTip();
    UpdateDynamicHelp();
}

void Frame::ExpireFocusIndicator(uint32_t now) {
    if (!focusIndicatorVisible || !focusIndicatorTimesOut ||
        !Elapsed(now, focusIndicatorShownAt, focusIndicatorTimeout))
        return;
    focusIndicatorShownAt = 0;
    focusIndicatorVisible = false;
    if (focusWindow != nullptr) focusWindow->FocusIndicatorChanged();
    UpdateFocusIndicator(false);
}

// ---- tool-tips
// --------------------------------------------------------------------------------------------------

Frame* Canvas::FindFrameUnderCursor() const {
    const Point screen = Native::Platform().GetCursorScreenPos().value_or(Point{0, 0});
    const Native::NativeWindow under = Native::Platform().WindowFromPoint(screen);
    if (under == nullptr) return nullptr;
    for (Frame* frame : frames)
        if (frame->GetNativeWindow() == under) return frame;
    return nullptr;
}

bool Canvas::IsCoveredAt(Frame& frame, Window* window, const Point& point) {
    for (Window* w = window; w != nullptr; w = w->GetParent()) {
        const std::vector<Window*>& siblings =
            w->GetParent() != nullptr ? w->GetParent()->GetChildren() : frame.GetTopLevelWindows();
        const auto at = std::ranges::find(siblings, w);
        if (at == siblings.end()) return true;
        for (auto later = at + 1; later != siblings.end(); ++later) {
            // Only dialog windows cover a tip; no window class of the system is one.
            const Tamsel::DesignInterface* design = (*later)->GetDesignInterface();
            if (design != nullptr && design->IsDialog() && (*later)->IsVisibleOnScreen() &&
                Contains((*later)->GetVisibleFrameRect(), point))
                return true;
        }
    }
    return false;
}

Window* Canvas::FindToolTipWindow(Frame& frame, Window* window, const Point& point) const {
    if (!Contains(FrameRectOf(*window), point)) return nullptr;
    const std::vector<Window*>& children = window->GetChildren();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (!(*child)->IsVisible()) continue;
        if (Window* found = FindToolTipWindow(frame, *child, point)) return found;
    }
    if (window->blockMouseClicks) return window;
    if (window->HasToolTip() && window != toolTip.lastWindow && !IsCoveredAt(frame, window, point))
        return window;
    return nullptr;
}

void Canvas::PlaceToolTipHost() {
    // Below the pointer so the tip does not hide what it is about, and kept whole on the pointer's monitor.
    constexpr int32_t kBelowPointer = 20;
    const Point pointer = Native::Platform().GetCursorScreenPos().value_or(Point{0, 0});
    const Rect wanted =
        Rect::FromXYWH(pointer.x, pointer.y + kBelowPointer, toolTip.window->Width(), toolTip.window->Height());
    const Rect placed = ClampRectToWorkArea(wanted);
    toolTip.host->SetGeometry(placed.left, placed.top, Width(placed), Height(placed));
    // A tip never takes the focus from the window it describes.
    toolTip.host->BringToFront(true, false);
}

void Canvas::UpdateToolTip() {
    if (toolTip.window == nullptr || !toolTip.host) return;
    const uint32_t now = Now();
    const bool quickReshow = toolTip.hiddenAt && !Elapsed(now, *toolTip.hiddenAt, toolTip.quickReshowMs + 1);
    const uint32_t delay = quickReshow ? 0 : toolTip.delayMs;
    if (toolTip.hoverStart && Elapsed(now, *toolTip.hoverStart, delay)) {
        toolTip.hoverStart.reset();
        Frame* frame = FindFrameUnderCursor();
        if (frame == nullptr) return;
        const Point point = Native::Platform().GetCursorPosInFrame(*frame);
        Window* answer = nullptr;
        if (!frame->GetDesign().IsActive()) {
            for (Window* top : TopLevelSearchOrder(*frame))
                if ((answer = FindToolTipWindow(*frame, top, point)) != nullptr) break;
        }
        // A window that blocks the mouse hides the tips of the windows under it as well.
        if (answer != nullptr && !answer->blockMouseClicks) {
            toolTip.cancel = false;
            answer->windowSignal.Emit(answer);  // its observers may hide the tip
            if (std::exchange(toolTip.cancel, std::nullopt).value_or(false)) return;
            toolTip.target = toolTip.lastWindow = answer;
            const String text = answer->GetToolTip();
            if (text.IsEmpty()) {
                toolTip.window->Hide();
            } else {
                toolTip.window->SetText(text);  // sized to the text before the host takes its size
                toolTip.window->Show();
                PlaceToolTipHost();
            }
        }
    }
    if (toolTip.target != nullptr &&
        (!toolTip.lastLeaveCheck || Elapsed(now, *toolTip.lastLeaveCheck, 1000))) {
        toolTip.lastLeaveCheck = now;
        Frame* frame = toolTip.target->GetFrame();
        Rect onScreen = FrameRectOf(*toolTip.target);
        if (frame != nullptr && frame->GetNativeWindow() != nullptr) {
            const Point origin = Native::Platform().GetFrameScreenOrigin(*frame);
            onScreen = {onScreen.left + origin.x, onScreen.right + origin.x, onScreen.top + origin.y,
                        onScreen.bottom + origin.y};
        }
        if (!Contains(onScreen, Native::Platform().GetCursorScreenPos().value_or(Point{0, 0}))) {
            HideToolTip();
            toolTip.hoverStart = now;
            toolTip.lastWindow = nullptr;
        }
    }
}

// ---- dynamic help
// -------------------------------------------------------------------------------------------------

Window* Canvas::FindHelpWindow(Window* window, const Point& point) const {
    if (!Contains(window->GetVisibleFrameRect(), point)) return nullptr;
    const std::vector<Window*>& children = window->GetChildren();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (!(*child)->IsVisible()) continue;
        if (Window* found = FindHelpWindow(*child, point)) return found;
    }
    return window->hasHelpLayoutKey && !window->helpLayoutKey.IsEmpty() ? window : nullptr;
}

void Canvas::UpdateDynamicHelp() {
    if (commandManager.FindEntry(kDynamicHelpCommand) == nullptr) return;
    Frame* frame = FindFrameUnderCursor();
    if (frame == nullptr || frame->GetDesign().IsActive()) return;
    const Point point = Native::Platform().GetCursorPosInFrame(*frame);
    Window* found = nullptr;
    for (Window* top : TopLevelSearchOrder(*frame))
        if ((found = FindHelpWindow(top, point)) != nullptr) break;
    if (found == toolTip.lastHelpWindow) return;
    toolTip.lastHelpWindow = found;
    if (found == nullptr) return;
    const String key = found->GetProperty<String>("HelpLayoutKey").value_or(String(""));
    if (!key.IsEmpty())
        (void)commandManager.Invoke(Command::SetDynamicHelpLayoutCommand(kDynamicHelpCommand, found, key));
}

}  // namespace UI
