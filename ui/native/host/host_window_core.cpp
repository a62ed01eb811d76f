#include "ui/native/host/host_window_core.h"

#include <cmath>

#include "platform/kernel/clock.h"

namespace UI::Native {

namespace {

using Windowing::EventType;

Windowing::Rect ToRect(const InclusiveRect& r) {
    return {r.left, r.top, static_cast<int32_t>(int64_t{r.right} - r.left + 1),
            static_cast<int32_t>(int64_t{r.bottom} - r.top + 1)};
}

InclusiveRect ToInclusive(const Windowing::Rect& r) {
    return {r.x, static_cast<int32_t>(int64_t{r.x} + r.width - 1), r.y,
            static_cast<int32_t>(int64_t{r.y} + r.height - 1)};
}

/// A child window has no frame of its own: its window rect is its client rect.
Windowing::WindowStyle FrameStyle(const Windowing::WindowStyle& style, Windowing::WindowId parent) {
    if (parent == 0) return style;
    return {.popup = true,
            .toolWindow = false,
            .resizable = false,
            .minimizeBox = false,
            .maximizeBox = false,
            .hasMenu = false};
}

}  // namespace

HostWindowDispatcher::HostWindowDispatcher(Windowing::WindowSystem& system) : system(system) {
    system.SetEventHandler([this](const Windowing::Event& event) { Dispatch(event); });
}

HostWindowDispatcher::~HostWindowDispatcher() {
    system.SetEventHandler(nullptr);
}

HostWindowCore* HostWindowDispatcher::Find(Windowing::WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second;
}

void HostWindowDispatcher::Dispatch(const Windowing::Event& event) {
    HostWindowCore* window = Find(event.window);
    if (!window) return;  // not ours, or being torn down: default processing
    const bool isKey = event.type == EventType::KeyDown || event.type == EventType::KeyUp ||
                       event.type == EventType::Char || event.type == EventType::SysKeyDown ||
                       event.type == EventType::SysKeyUp;
    if (isKey && *window->forwarding) return;  // a key this window forwarded came back: stop the loop here
    const std::shared_ptr<bool> forwarding = window->forwarding;
    KeyRouteResult forward;
    Windowing::Event forwardEvent;
    {
        // The token outlives the window should the event delete it.
        const std::shared_ptr<CanvasUICodeToken> token = window->token;
        Atomic::CriticalSection* lock = token ? token->GetLock() : nullptr;
        if (lock) lock->Section().Enter();
        {
            CanvasUICodeScope scope(token);
            const bool usable =
                window->frame && !window->frame->IsBeingDestroyed() && !(token && token->IsInstanceGone());
            if (usable) window->Handle(event, forward, forwardEvent);
        }
        if (lock) lock->Section().Leave();
    }
    // Forwarded keys are delivered with no lock held, so a target that calls back cannot deadlock.
    if (forward.kind != KeyRouteResult::Kind::Forward) return;
    forwardEvent.window = forward.target;
    if (!forward.send) {
        system.Loop().Post([this, forwardEvent] { Dispatch(forwardEvent); });
        return;
    }
    *forwarding = true;
    Dispatch(forwardEvent);
    *forwarding = false;
}

HostWindowCore::HostWindowCore(HostWindowDispatcher& dispatcher, std::shared_ptr<CanvasUICodeToken> token,
                               HostFrame* frame)
    : dispatcher(dispatcher), system(dispatcher.System()), token(std::move(token)), frame(frame) {}

HostWindowCore::~HostWindowCore() {
    Destroy();
}

bool HostWindowCore::Create(Windowing::WindowId owner, Windowing::WindowId parentWindow,
                            const std::string& title, const InclusiveRect& windowRect,
                            const Windowing::WindowStyle& windowStyle) {
    if (!frame || native != 0) return false;
    parent = parentWindow;
    style = windowStyle;
    rect = windowRect;
    const Windowing::Rect client = Windowing::WindowToClient(ToRect(rect), FrameStyle(style, parent));
    native = system.CreateWindow(
        {.parent = parent, .owner = owner, .rect = client, .style = style, .title = title});
    if (native == 0) return false;
    dispatcher.windows[native] = this;
    ApplyClientSize();
    return true;
}

void HostWindowCore::Forget() {
    dispatcher.windows.erase(native);
    native = 0;
    visible = false;
    closePending = false;
}

void HostWindowCore::Destroy() {
    if (native == 0) return;
    const Windowing::WindowId window = native;
    // Forgotten first, so the destroy notice the system sends takes the default path.
    Forget();
    system.DestroyWindow(window);
}

void HostWindowCore::Show(bool activate) {
    if (native == 0 || visible) return;
    system.Show(native, activate);
    if (maximized) system.SetMaximized(native, true);
    visible = true;
}

void HostWindowCore::Hide() {
    if (native == 0 || !visible) return;
    system.Hide(native);
    visible = false;
}

void HostWindowCore::SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (native == 0 || width <= 0 || height <= 0) return;
    const InclusiveRect wanted = ToInclusive({x, y, width, height});
    if (wanted == rect) return;
    rect = wanted;
    system.SetGeometry(native, Windowing::WindowToClient(ToRect(rect), FrameStyle(style, parent)));
    ApplyClientSize();
}

InclusiveRect HostWindowCore::GetGeometry() const {
    return native == 0 ? InclusiveRect{} : rect;
}

void HostWindowCore::SetMaximized(bool value) {
    if (native == 0 || value == maximized) return;
    maximized = value;
    if (visible) system.SetMaximized(native, value);
}

float HostWindowCore::GetDisplayScale() const {
    return native == 0 ? 1.0f : system.DisplayScale(native);
}

void HostWindowCore::RequestClose() {
    if (native == 0 || closePending) return;
    closePending = true;
    Windowing::Event close;
    close.type = EventType::Close;
    close.window = native;
    HostWindowDispatcher* target = &dispatcher;
    system.Loop().Post([target, close] { target->Dispatch(close); });
}

void HostWindowCore::RequestUpdate() {
    if (native == 0 || !updates.ShouldPost(Kernel::GetTickCount())) return;
    const Windowing::WindowId window = native;
    HostWindowDispatcher* target = &dispatcher;
    // Looked up again when it runs: a window gone by then is simply not updated.
    system.Loop().Post([target, window] {
        HostWindowCore* core = target->Find(window);
        if (!core) return;
        core->updates.Clear();
        if (core->frame && !core->frame->IsBeingDestroyed()) core->frame->Paint();
    });
}

void HostWindowCore::ApplyClientSize() {
    if (native == 0 || !frame) return;
    const Windowing::Rect client = system.GetGeometry(native);
    const float scale = GetDisplayScale();
    // Halves round away from zero, as the frame's own scaling does.
    const auto width = static_cast<int32_t>(std::lround(client.width / scale));
    const auto height = static_cast<int32_t>(std::lround(client.height / scale));
    const InclusiveRect sized =
        width < 1 || height < 1 ? InclusiveRect{0, 0, 0, 0} : InclusiveRect{0, width - 1, 0, height - 1};
    if (sized == frame->GetRect()) return;
    frame->Resize(sized);
}

void HostWindowCore::StorePlacement() {
    const InclusiveRect placed =
        ToInclusive(Windowing::ClientToWindow(system.GetGeometry(native), FrameStyle(style, parent)));
    if (placed == rect) return;
    rect = placed;
    ApplyClientSize();
}

void HostWindowCore::HandleClose() {
    if (closeBlocked) return;
    bool veto = false;
    if (signals.closeRequested) signals.closeRequested(veto);
    if (veto) {
        // A vetoed close is over: the next request may post again.
        closePending = false;
        return;
    }
    closePending = true;
    if (signals.closing) signals.closing();
    Destroy();
    if (signals.destroyed) signals.destroyed();
}

void HostWindowCore::Handle(const Windowing::Event& event, KeyRouteResult& forward,
                            Windowing::Event& forwardEvent) {
    switch (event.type) {
        case EventType::Destroy:
            // The native window went without us (a foreign parent closed): forget it.
            Forget();
            if (signals.destroyed) signals.destroyed();
            return;
        case EventType::Move:
        case EventType::Size:
            StorePlacement();
            return;
        case EventType::Activate: {
            bool& guard = event.gained ? activating : deactivating;
            const auto& signal = event.gained ? signals.activated : signals.deactivated;
            if (!guard && signal) {
                guard = true;
                signal();
                guard = false;
            }
            frame->InvalidateAll();
            return;
        }
        case EventType::SetFocus:
            frame->SetFocus();
            return;
        case EventType::KillFocus:
            frame->KillFocus();
            return;
        case EventType::Paint: {
            if (event.rect.width <= 0 || event.rect.height <= 0) return;  // nothing to show
            const float scale = GetDisplayScale();
            const auto left = static_cast<int32_t>(std::floor(event.rect.x / scale));
            const auto top = static_cast<int32_t>(std::floor(event.rect.y / scale));
            const auto right = static_cast<int32_t>(std::ceil((event.rect.x + event.rect.width) / scale));
            const auto bottom = static_cast<int32_t>(std::ceil((event.rect.y + event.rect.height) / scale));
            frame->PresentRect({left, top, right - left, bottom - top});
            return;
        }
        case EventType::Close:
            HandleClose();
            return;
        case EventType::KeyDown:
        case EventType::KeyUp:
        case EventType::Char:
        case EventType::SysKeyDown:
        case EventType::SysKeyUp: {
            const auto key = KeyMessageFrom(event);
            if (!key) return;
            forward = RouteKey(
                *key, routing, [this](const KeyMessage& k) { return frame->HandleKey(k); },
                [this](Windowing::WindowId w) {
                    const HostWindowCore* core = dispatcher.Find(w);
                    return core ? core->parent : Windowing::WindowId{0};
                },
                native);
            forwardEvent = event;
            return;
        }
        default:
            if (const auto mouse = MouseMessageFrom(event)) frame->HandleMouse(*mouse);
            return;
    }
}

}  // namespace UI::Native
