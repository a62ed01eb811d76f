/*
 * Connects the native windows of a windowing system to the frames they show. The dispatcher
 * receives every event, finds the HostWindowCore registered for the window id and runs its Handle
 * as GUI code, under the owner's lock; a key that Handle wants passed on is delivered after that
 * lock is released. A core registers itself in Create and leaves the map in Forget, before its
 * native window is destroyed, so late events and posted work find nothing. Deferred work carries
 * window ids, not core pointers, and looks them up again when it runs.
 */
#include "ui/native/host/host_window_core.h"

#include "ui/native/host/move_size_watch.h"

#include <algorithm>
#include <cmath>

#include "ui/core/geometry/rect_conversions.h"

namespace UI::Native {

namespace {

using Windowing::EventType;

/// A child window has no frame of its own: its window rect is its client rect.
Windowing::WindowStyle FrameStyle(const Windowing::WindowStyle& style, Windowing::WindowId parent) {
    // Used only for converting between window and client rects; the system still gets the real
    // style when the window is made.
    if (parent == 0) return style;
    return {.popup = true,
            .toolWindow = false,
            .resizable = false,
            .minimizeBox = false,
            .maximizeBox = false,
            .hasMenu = false};
}

// Runs body as every native call into GUI code runs: under the owner's lock, inside a UI-code scope, and
// only while the frame and the instance are there (else the default path: nothing). The token is a copy,
// so it outlives the window should body delete it.
template <typename Body>
void RunAsGuiCode(const std::shared_ptr<CanvasUICodeToken> token, const HostFrame* frame, Body&& body) {
    // Without a token there is no lock to take, but body still runs if the frame is there.
    Atomic::CriticalSection* lock = token ? token->GetLock() : nullptr;
    if (lock) lock->Section().Enter();
    {
        // The inner block ends the scope before the lock is left.
        CanvasUICodeScope scope(token);
        if (frame && !frame->IsBeingDestroyed() && !(token && token->IsReopenPending())) body();
    }
    if (lock) lock->Section().Leave();
}

}  // namespace

HostWindowDispatcher::HostWindowDispatcher(Windowing::WindowSystem& system) : system(system) {
    system.SetEventHandler([this](const Windowing::Event& event) { Dispatch(event); });
}

HostWindowDispatcher::~HostWindowDispatcher() {
    // The handler captures this dispatcher, so the system must drop it before the dispatcher is
    // gone.
    system.SetEventHandler(nullptr);
}

void HostWindowDispatcher::PostToSelf(std::function<void(HostWindowDispatcher&)> work) {
    // The posted work holds only a weak reference, so work still queued when the dispatcher dies
    // does nothing. It must therefore not be relied on for cleanup.
    system.Loop().Post([weak = std::weak_ptr<HostWindowDispatcher*>(self), work = std::move(work)] {
        if (const auto alive = weak.lock()) work(**alive);
    });
}

HostWindowCore* HostWindowDispatcher::Find(Windowing::WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second;
}

std::vector<Windowing::WindowId> HostWindowDispatcher::Windows() const {
    // A snapshot: the caller may destroy windows while walking the ids, but should look each one
    // up again with Find.
    std::vector<Windowing::WindowId> ids;
    for (const auto& [id, core] : windows) ids.push_back(id);
    return ids;
}

void HostWindowDispatcher::SetInputEnabled(Windowing::WindowId window, bool enabled) {
    // Only the refused windows are listed, so a new window takes input. Forget removes the entry,
    // and an id used again does not inherit it.
    if (enabled) disabled.erase(window);
    else disabled.insert(window);
}

void HostWindowDispatcher::Dispatch(const Windowing::Event& event) {
    HostWindowCore* window = Find(event.window);
    if (!window) return;  // not ours, or being torn down: default processing
    const bool isKey = event.type == EventType::KeyDown || event.type == EventType::KeyUp ||
                       event.type == EventType::Char || event.type == EventType::SysKeyDown ||
                       event.type == EventType::SysKeyUp;
    if (isKey && *window->forwarding) return;  // a key this window forwarded came back: stop the loop here
    // A disabled window loses only its keys and mouse messages; painting, moving and closing go
    // on.
    if ((isKey || MouseMessageFrom(event)) && !IsInputEnabled(event.window)) return;
    // Copied because Handle may end in the window being deleted, for instance from a close signal,
    // and the flag is still written after the nested Dispatch.
    const std::shared_ptr<bool> forwarding = window->forwarding;
    KeyRouteResult forward;
    Windowing::Event forwardEvent;
    RunAsGuiCode(window->token, window->frame, [&] { window->Handle(event, forward, forwardEvent); });
    // Forwarded keys are delivered with no lock held, so a target that calls back cannot deadlock.
    if (forward.kind != KeyRouteResult::Kind::Forward) return;
    if (!Find(forward.target)) {
        // Not one of ours (the host's own window): the key goes to it as the keyboard would send it.
        (void)system.SendKey(forward.target, forwardEvent);
        return;
    }
    forwardEvent.window = forward.target;
    // Without send the key is queued and handled in a later turn of the loop, with the forwarding
    // flag not set.
    if (!forward.send) {
        PostToSelf([forwardEvent](HostWindowDispatcher& d) { d.Dispatch(forwardEvent); });
        return;
    }
    *forwarding = true;
    // While this runs the flag is set on the window the key came from. If A forwards to B and B
    // sends the key back to A, A drops it instead of passing it round for ever.
    Dispatch(forwardEvent);
    *forwarding = false;
}

void HostWindowDispatcher::PostMessage(Windowing::WindowId window, uint32_t message, uint32_t wparam,
                                       intptr_t lparam) {
    // The window is looked up when the work runs, and the handler's result is dropped.
    PostToSelf([=](HostWindowDispatcher& d) { (void)d.SendMessage(window, message, wparam, lparam); });
}

intptr_t HostWindowDispatcher::SendMessage(Windowing::WindowId window, uint32_t message, uint32_t wparam,
                                           intptr_t lparam) {
    HostWindowCore* core = Find(window);
    // A result of 0 can mean an unknown window, a frame being destroyed, an unlisted message or a
    // handler that returned 0; the caller cannot tell them apart.
    if (!core) return 0;
    intptr_t result = 0;
    RunAsGuiCode(core->token, core->frame, [&] { result = core->HandleCustom(message, wparam, lparam); });
    return result;
}

HostWindowCore::HostWindowCore(HostWindowDispatcher& dispatcher, std::shared_ptr<CanvasUICodeToken> token,
                               HostFrame* frame)
    : dispatcher(dispatcher), system(dispatcher.System()), token(std::move(token)), frame(frame) {}

HostWindowCore::~HostWindowCore() {
    // Also takes this object out of the dispatcher's map, which holds a plain pointer to it.
    Destroy();
}

bool HostWindowCore::Create(Windowing::WindowId owner, Windowing::WindowId parentWindow,
                            const std::string& title, const InclusiveRect& windowRect,
                            const Windowing::WindowStyle& windowStyle, const std::string& windowClass,
                            bool alwaysOnTop) {
    if (!frame || native != 0) return false;
    parent = parentWindow;
    style = windowStyle;
    rect = windowRect;
    normalRect = windowRect;
    // The members hold the window rect with its frame, while the system is given client rects, so
    // each crossing converts.
    const Windowing::Rect client =
        Windowing::WindowToClient(ToWindowingRect(rect), FrameStyle(style, parent));
    native = system.CreateWindow(
        {.parent = parent,
         .owner = owner,
         .rect = client,
         .style = style,
         .title = title,
         .windowClass = parent == 0 ? windowClass : std::string(),
         .alwaysOnTop = parent == 0 && alwaysOnTop});
    if (native == 0) return false;
    // Until this entry exists, events for the new window find no core, so any delivered during
    // CreateWindow take the default path.
    dispatcher.windows[native] = this;
    // The watch reports the end of a move or resize through the loop, outside Dispatch, so its
    // callback has to enter the GUI scope itself. It captures this object and is dropped in Forget
    // along with the window.
    moveSize = std::make_unique<MoveSizeWatch>(system.Loop(), [this] {
        RunAsGui([this] {
            if (signals.moveSizeEnded) signals.moveSizeEnded();
        });
    });
    ApplyClientSize();
    return true;
}

void HostWindowCore::RunAsGui(const std::function<void()>& body) const {
    RunAsGuiCode(token, frame, body);
}

void HostWindowCore::SetResizable(bool resizable) {
    // Later rect conversions read the stored style, so it has to change together with the window.
    style.resizable = resizable;
    if (native != 0) system.SetResizable(native, resizable);
}

void HostWindowCore::Forget() {
    moveSize.reset();
    // Both entries are erased by id, so this must happen before native is set to 0.
    dispatcher.windows.erase(native);
    dispatcher.disabled.erase(native);
    native = 0;
    visible = false;
    closePending = false;
}

void HostWindowCore::Destroy() {
    if (native == 0) return;
    // Kept aside because Forget clears native.
    const Windowing::WindowId window = native;
    // Forgotten first, so the destroy notice the system sends takes the default path.
    Forget();
    system.DestroyWindow(window);
}

void HostWindowCore::Show(bool activate) {
    if (native == 0 || visible) return;
    system.Show(native, activate);
    // SetMaximized on a hidden window only records the wish; it reaches the system here. A window
    // already visible returns above, so Show does not activate it again.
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
    const InclusiveRect wanted = FromWindowingRect({x, y, width, height});
    if (wanted == rect) return;
    // Stored before the system is told, so when the placement is reported back StorePlacement
    // finds it unchanged.
    rect = wanted;
    normalRect = wanted;
    const Windowing::Rect client =
        Windowing::WindowToClient(ToWindowingRect(rect), FrameStyle(style, parent));
    // The watch learns of the requested rect before the system is asked, so that a report arriving
    // during the call does not come as a surprise to it.
    if (moveSize) moveSize->Requested(client);
    system.SetGeometry(native, client);
    ApplyClientSize();
}

InclusiveRect HostWindowCore::GetGeometry() const {
    return native == 0 ? InclusiveRect{} : rect;
}

void HostWindowCore::SetMaximized(bool value) {
    if (native == 0 || value == maximized) return;
    // Set before the system call, so that a size report during it finds the window maximized and
    // StorePlacement leaves normalRect alone.
    maximized = value;
    if (visible) system.SetMaximized(native, value);
}

float HostWindowCore::GetDisplayScale() const {
    return native == 0 ? 1.0f : system.DisplayScale(native);
}

void HostWindowCore::RequestClose() {
    if (native == 0 || closePending) return;
    // Holds back further requests until HandleClose has refused this one or Forget has cleared the
    // window.
    closePending = true;
    Windowing::Event close;
    close.type = EventType::Close;
    close.window = native;
    // Posted, so the caller has returned before HandleClose destroys the window.
    dispatcher.PostToSelf([close](HostWindowDispatcher& d) { d.Dispatch(close); });
}

void HostWindowCore::RequestUpdate() {
    if (native == 0 || !updates.ShouldPost(system.Loop().Clock().NowMs())) return;
    const Windowing::WindowId window = native;
    // Looked up again when it runs: a window gone by then is simply not updated.
    dispatcher.PostToSelf([window](HostWindowDispatcher& d) {
        HostWindowCore* core = d.Find(window);
        if (!core) return;
        // Cleared before painting, so that an update requested during Paint can be posted again.
        core->updates.Clear();
        if (core->frame && !core->frame->IsBeingDestroyed()) core->frame->Paint();
    });
}

void HostWindowCore::ApplyClientSize() {
    // A minimized window is skipped and the frame keeps its last size.
    if (native == 0 || !frame || system.IsMinimized(native)) return;
    const Windowing::Rect client = system.GetGeometry(native);
    // The system reports device pixels and the frame uses scaled units: 1001 pixels at scale 2 are
    // 500.5, which becomes 501.
    const float scale = GetDisplayScale();
    // Halves round away from zero, as the frame's own scaling does.
    const auto width = static_cast<int32_t>(std::lround(client.width / scale));
    const auto height = static_cast<int32_t>(std::lround(client.height / scale));
    const InclusiveRect sized =
        width < 1 || height < 1 ? InclusiveRect{0, 0, 0, 0} : InclusiveRect::FromXYWH(0, 0, width, height);
    // StorePlacement calls this for every move, and this test keeps a plain move from resizing the
    // frame.
    if (sized == frame->GetRect()) return;
    frame->Resize(sized);
}

void HostWindowCore::StorePlacement() {
    const InclusiveRect placed =
        FromWindowingRect(Windowing::ClientToWindow(system.GetGeometry(native), FrameStyle(style, parent)));
    if (placed != rect) {
        rect = placed;
        // While maximized only rect follows the system, so normalRect still holds the size to go
        // back to.
        if (!maximized) normalRect = placed;
    }
    // Also when the placement is the one SetGeometry asked for: the window system that reports the new
    // client size only now (X11) has just made it known.
    ApplyClientSize();
}

void HostWindowCore::SetSizeLimits(const Windowing::SizeLimits& limits) {
    // Nothing is stored here, so limits given before Create have no effect and must be set again
    // for a new window.
    if (native != 0) system.SetSizeLimits(native, limits);
}

void HostWindowCore::SetMessageHandler(MessageHandler handler, std::vector<uint32_t> messages) {
    messageHandler = std::move(handler);
    handledMessages = std::move(messages);
}

intptr_t HostWindowCore::HandleCustom(uint32_t message, uint32_t wparam, intptr_t lparam) {
    // Only the listed messages reach the handler; for others the answer is 0.
    if (!messageHandler || std::ranges::find(handledMessages, message) == handledMessages.end()) return 0;
    // A copy: the handler may replace itself.
    const MessageHandler handler = messageHandler;
    return handler(wparam, lparam);
}

void HostWindowCore::HandleClose() {
    if (closeBlocked) {
        // Swallowed, and over: once unblocked, RequestClose posts again.
        closePending = false;
        return;
    }
    bool veto = false;
    // The receiver refuses the close by setting veto through the reference.
    if (signals.closeRequested) signals.closeRequested(veto);
    if (veto) {
        // A vetoed close is over: the next request may post again.
        closePending = false;
        return;
    }
    // Set here as well because a close may come from the system without RequestClose; a
    // RequestClose made by a closing receiver then posts nothing.
    closePending = true;
    if (signals.closing) signals.closing();
    // Closing is signalled while the native window still exists, destroyed once it is gone.
    Destroy();
    if (signals.destroyed) signals.destroyed();
}

void HostWindowCore::Handle(const Windowing::Event& event, KeyRouteResult& forward,
                            Windowing::Event& forwardEvent) {
    switch (event.type) {
        case EventType::Destroy:
            // The native window went without us (a foreign parent closed): forget it.
            Forget();
            // Signalled only when the window vanished by itself. After our own Destroy the id is
            // already forgotten, so its notice never gets here.
            if (signals.lost) signals.lost();
            if (signals.destroyed) signals.destroyed();
            return;
        case EventType::Move:
        case EventType::Size:
            // Move and Size share one path because StorePlacement reads the whole geometry back
            // from the system.
            if (moveSize) moveSize->Reported(event.rect);
            StorePlacement();
            return;
        case EventType::Activate: {
            // The guard is a reference to the member for this direction. If a receiver causes the
            // same event again, the nested one only repaints and does not signal.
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
        case EventType::MouseLeave:
            frame->PointerLeft();
            return;
        case EventType::Paint: {
            if (event.rect.width <= 0 || event.rect.height <= 0) return;  // nothing to show
            const float scale = GetDisplayScale();
            // The near edges round down and the far edges up, so partly touched units are
            // included: x 3 and width 4 at scale 2 run from 1.5 to 3.5 and become 1 to 4, a width
            // of 3.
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
            // RouteKey gets the frame's key handler and a parent lookup that answers 0 for a
            // top-level window or one that is not ours. Its result goes back to Dispatch, which
            // does the forwarding once the lock is released.
            forward = RouteKey(
                *key, routing, [this](const KeyMessage& k) { return frame->HandleKey(k); },
                [this](Windowing::WindowId w) {
                    const HostWindowCore* core = dispatcher.Find(w);
                    return core ? core->parent : Windowing::WindowId{0};
                },
                native);
            // Still names this window; Dispatch puts in the target for one of our windows.
            forwardEvent = event;
            return;
        }
        default:
            // Events that are neither handled above nor mouse messages are ignored.
            if (const auto mouse = MouseMessageFrom(event)) frame->HandleMouse(*mouse);
            return;
    }
}

}  // namespace UI::Native
