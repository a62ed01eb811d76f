/*
 * Keeps windows as records in a map, with a separate bottom-first stacking list for their order,
 * and answers queries from those records. Injected input, geometry changes and focus or activation
 * changes become events that Deliver stamps with the live keys and the manual clock, then posts to
 * the loop for Emit to hand to the handler. Destroy notices go to the handler directly. The
 * records change at once, so a handler may find newer state than its event describes. Map and
 * stacking list must hold the same ids, because lookups of stacked ids use at().
 */
#include "platform/windowing/headless/headless_window_system.h"

#include <algorithm>
#include <cstring>

namespace Windowing {

namespace {

// Buttons come from the same key table as Shift and Ctrl, so a button counts as held only once its
// virtual key is set down there. Left button plus Ctrl gives 0x01 | 0x08 = 0x09.
uint32_t MouseFlagsOf(const KeyStates& keys) noexcept {
    uint32_t flags = 0;
    if (keys.IsDown(Vk::kLButton)) flags |= MouseFlag::kLeft;
    if (keys.IsDown(Vk::kRButton)) flags |= MouseFlag::kRight;
    if (keys.IsDown(Vk::kShift)) flags |= MouseFlag::kShift;
    if (keys.IsDown(Vk::kControl)) flags |= MouseFlag::kControl;
    if (keys.IsDown(Vk::kMButton)) flags |= MouseFlag::kMiddle;
    return flags;
}

// Half-open on both axes: x 10 with width 5 covers 10 to 14, so adjoining rects share no pixel and
// an empty one contains nothing. The 64-bit sums keep a far edge from overflowing.
bool Contains(const Rect& r, Point p) noexcept {
    return p.x >= r.x && p.y >= r.y && int64_t{p.x} < int64_t{r.x} + r.width &&
           int64_t{p.y} < int64_t{r.y} + r.height;
}

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem() {
    screenList.push_back({{0, 0, 1280, 1024}, {0, 0, 1280, 984}});
}

void HeadlessWindowSystem::SetDisplayScale(WindowId window, float scale) {
    if (auto found = windows.find(window); found != windows.end()) found->second.scale = scale;
}

// Addresses the window focused now, even if the focus moves before the loop runs. The live
// keyboard is not changed here; a test that wants the key held sets that separately.
void HeadlessWindowSystem::InjectKey(uint32_t vk, bool down, bool extended, bool repeat, uint32_t character) {
    Event event;
    event.type = down ? EventType::KeyDown : EventType::KeyUp;
    // While Alt is held, other keys arrive as the Sys types; Alt itself keeps the plain ones.
    if (liveKeys.IsDown(Vk::kMenu) && vk != Vk::kMenu) {
        event.type = down ? EventType::SysKeyDown : EventType::SysKeyUp;
    }
    event.window = focus;
    event.key = vk;
    event.extendedKey = extended;
    event.repeat = repeat;
    Deliver(event);
    // Reuses the event, so the Char has the same window and repeat flag and is queued right behind
    // its key-down. A character passed with a key-up is ignored.
    if (down && character != 0) {
        event.type = EventType::Char;
        event.key = character;
        Deliver(event);
    }
}

void HeadlessWindowSystem::InjectMouse(WindowId window, EventType type, Point client, int32_t wheelDelta) {
    Event event;
    event.type = type;
    event.window = grab ? grab : window;
    event.position = client;
    // The point is converted by way of the screen: 5,5 in a window at 100,100 is 105,105, which a
    // grabbing window at 90,80 receives as 15,25.
    if (grab && grab != window) {
        const Point screen = ClientToScreen(window, client);
        const Point origin = ClientToScreen(grab, {});
        event.position = {screen.x - origin.x, screen.y - origin.y};
    }
    event.mouseFlags = MouseFlagsOf(liveKeys);
    event.wheelDelta = wheelDelta;
    Deliver(event);
}

void HeadlessWindowSystem::InjectClose(WindowId window) {
    Event event;
    event.type = EventType::Close;
    event.window = window;
    Deliver(event);
}

int HeadlessWindowSystem::PresentCount(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? 0 : found->second.presents;
}

// An empty result covers both an unknown window and one whose cursor was never set.
std::optional<Cursor> HeadlessWindowSystem::CursorOf(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? std::nullopt : found->second.cursor;
}

SizeLimits HeadlessWindowSystem::SizeLimitsOf(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? SizeLimits{} : found->second.limits;
}

bool HeadlessWindowSystem::IsMaximized(WindowId window) const {
    const auto found = windows.find(window);
    return found != windows.end() && found->second.maximized;
}

bool HeadlessWindowSystem::IsMinimized(WindowId window) const {
    const auto found = windows.find(window);
    return found != windows.end() && found->second.minimized;
}

WindowId HeadlessWindowSystem::CreateWindow(const WindowParams& params) {
    if (params.parent != 0 && !windows.contains(params.parent)) return 0;
    // Ids only count up, so a destroyed window's id is not handed out again and an event still
    // queued for it cannot reach a newer window.
    const WindowId id = nextId++;
    Window& window = windows[id];
    window.params = params;
    window.rect = params.rect;
    // Negative sizes become 0 before the surface is allocated, since a negative value cast to
    // size_t would ask for an enormous buffer.
    window.rect.width = std::max(window.rect.width, 0);
    window.rect.height = std::max(window.rect.height, 0);
    window.surface.assign(static_cast<std::size_t>(window.rect.width) * window.rect.height, 0xFF000000u);
    stacking.push_back(id);
    return id;
}

// Destroys depth first, so the handler hears of children before their parent. ChildrenOf returns
// its own list, which lets the recursion erase from the stacking order while this loop runs.
void HeadlessWindowSystem::DestroyWindow(WindowId window) {
    if (!windows.contains(window)) return;
    for (const WindowId child : ChildrenOf(window))
        DestroyWindow(child);
    // References to the window are dropped before the handler is called, so it sees none of them
    // pointing at a dead id. No KillFocus or deactivation event is made for this.
    if (focus == window) focus = 0;
    if (active == window) active = 0;
    if (grab == window) grab = 0;
    windows.erase(window);
    std::erase(stacking, window);
    Event event;
    event.type = EventType::Destroy;
    event.window = window;
    // Emit does not stamp events as Deliver does, so keys and time are filled in here.
    event.keys = liveKeys;
    event.time = clock->NowMs();
    Emit(event);  // at once, as a window manager's destroy notice reaches a live handler
}

void HeadlessWindowSystem::Show(WindowId window, bool activate) {
    auto found = windows.find(window);
    if (found == windows.end()) return;
    found->second.visible = true;
    found->second.minimized = false;
    if (activate && !found->second.params.style.popup && found->second.params.parent == 0) Activate(window);
}

void HeadlessWindowSystem::Hide(WindowId window) {
    if (auto found = windows.find(window); found != windows.end()) found->second.visible = false;
}

// Reports the window's own flag only: a visible child of a hidden parent still gives true, whereas
// IsShowing checks every ancestor.
bool HeadlessWindowSystem::IsVisible(WindowId window) const {
    const auto found = windows.find(window);
    return found != windows.end() && found->second.visible;
}

std::optional<WindowParams> HeadlessWindowSystem::ParamsOf(WindowId window) const {
    const auto found = windows.find(window);
    if (found == windows.end()) return std::nullopt;
    return found->second.params;
}

void HeadlessWindowSystem::SetResizable(WindowId window, bool resizable) {
    if (auto found = windows.find(window); found != windows.end()) found->second.params.style.resizable = resizable;
}

void HeadlessWindowSystem::SetAlwaysOnTop(WindowId window, bool onTop) {
    if (auto found = windows.find(window); found != windows.end()) found->second.params.alwaysOnTop = onTop;
}

// Unknown windows, empty sizes and an unchanged rect are ignored, so repeating a call posts
// nothing. When both change, Move is queued before Size, and each carries the complete new rect.
void HeadlessWindowSystem::SetGeometry(WindowId window, const Rect& client) {
    auto found = windows.find(window);
    if (found == windows.end() || client.width <= 0 || client.height <= 0) return;
    Window& w = found->second;
    if (w.rect == client) return;
    const bool resized = w.rect.width != client.width || w.rect.height != client.height;
    const bool moved = w.rect.x != client.x || w.rect.y != client.y;
    // The overlapping top-left part is copied row by row because the buffers differ in row length.
    // Going from 4x4 to 6x2 keeps 4 pixels in each of 2 rows; the rest is opaque black until the
    // next Present.
    if (resized) {
        std::vector<uint32_t> surface(static_cast<std::size_t>(client.width) * client.height, 0xFF000000u);
        for (int32_t y = 0; y < std::min(w.rect.height, client.height); ++y) {
            std::copy_n(w.surface.begin() + static_cast<std::ptrdiff_t>(y) * w.rect.width,
                        std::min(w.rect.width, client.width),
                        surface.begin() + static_cast<std::ptrdiff_t>(y) * client.width);
        }
        w.surface = std::move(surface);
    }
    // Must follow the copy above, which still needs the old width as the row length of the old
    // surface.
    w.rect = client;
    Event event;
    event.window = window;
    event.rect = client;
    event.position = {client.x, client.y};
    if (moved) {
        event.type = EventType::Move;
        Deliver(event);
    }
    if (resized) {
        event.type = EventType::Size;
        Deliver(event);
    }
}

Rect HeadlessWindowSystem::GetGeometry(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? Rect{} : found->second.rect;
}

// Adds up offsets from the window to its top-level ancestor. The walk ends at parent 0, which is
// never a key because ids start at 1; an unknown window returns the point unchanged.
Point HeadlessWindowSystem::ClientToScreen(WindowId window, Point client) const {
    for (auto found = windows.find(window); found != windows.end();
         found = windows.find(found->second.params.parent)) {
        client.x += found->second.rect.x;
        client.y += found->second.rect.y;
    }
    return client;
}

void HeadlessWindowSystem::SetTitle(WindowId window, const std::string& title) {
    if (auto found = windows.find(window); found != windows.end()) found->second.params.title = title;
}

std::string HeadlessWindowSystem::GetTitle(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? std::string() : found->second.params.title;
}

void HeadlessWindowSystem::SetSizeLimits(WindowId window, const SizeLimits& limits) {
    if (auto found = windows.find(window); found != windows.end()) found->second.limits = limits;
}

// The end of the list is the top. Order counts only among siblings, since hit testing goes level
// by level.
void HeadlessWindowSystem::Raise(WindowId window) {
    if (!windows.contains(window)) return;
    std::erase(stacking, window);
    stacking.push_back(window);
}

void HeadlessWindowSystem::Lower(WindowId window) {
    if (!windows.contains(window)) return;
    std::erase(stacking, window);
    stacking.insert(stacking.begin(), window);
}

// Records the flag only: the rect stays as it is and no event is posted.
void HeadlessWindowSystem::SetMaximized(WindowId window, bool maximized) {
    if (auto found = windows.find(window); found != windows.end()) found->second.maximized = maximized;
}

void HeadlessWindowSystem::Minimize(WindowId window) {
    if (auto found = windows.find(window); found != windows.end()) found->second.minimized = true;
}

float HeadlessWindowSystem::DisplayScale(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? 1.0f : found->second.scale;
}

// Moving from window 1 to 2 with the focus on 1 queues the loss of activation for 1, the gain for
// 2, then KillFocus for 1 and SetFocus for 2.
void HeadlessWindowSystem::Activate(WindowId window) {
    const auto found = windows.find(window);
    // Popups are never active, and children take no activation of their own.
    if (found == windows.end() || found->second.params.style.popup || found->second.params.parent != 0)
        return;
    // Returning here leaves the focus where it is, for example on a child of the active window.
    if (active == window) return;
    Event event;
    event.type = EventType::Activate;
    if (active != 0) {
        event.window = active;
        event.gained = false;
        Deliver(event);
    }
    active = window;
    event.window = window;
    event.gained = true;
    Deliver(event);
    SetFocus(window);
}

// Passing 0 clears the focus and posts just the KillFocus. The active window is not affected.
void HeadlessWindowSystem::SetFocus(WindowId window) {
    if (window != 0 && !windows.contains(window)) return;
    if (focus == window) return;
    Event event;
    if (focus != 0) {
        event.type = EventType::KillFocus;
        event.window = focus;
        Deliver(event);
    }
    focus = window;
    if (window != 0) {
        event.type = EventType::SetFocus;
        event.window = window;
        event.gained = true;
        Deliver(event);
    }
}

// The result is bottom first, like the stacking list, and parent 0 gives the top-level windows.
std::vector<WindowId> HeadlessWindowSystem::ChildrenOf(WindowId parent) const {
    std::vector<WindowId> children;
    for (const WindowId id : stacking) {
        if (windows.at(id).params.parent == parent) children.push_back(id);
    }
    return children;
}

bool HeadlessWindowSystem::IsShowing(WindowId window) const {
    for (auto found = windows.find(window); found != windows.end();
         found = windows.find(found->second.params.parent)) {
        if (!found->second.visible || found->second.minimized) return false;
    }
    // An unknown window skips the loop entirely, so it has to be turned into false here.
    return windows.contains(window);
}

// Children are searched only inside the window already hit, so a child's part outside its parent
// is not found through it. Hidden and minimized windows are passed over.
WindowId HeadlessWindowSystem::WindowFromPoint(Point screen) const {
    WindowId hit = 0;
    std::vector<WindowId> level = ChildrenOf(0);
    // The topmost window of each level containing the point, then its children, down to the deepest.
    while (true) {
        WindowId found = 0;
        // Runs backwards because the list is bottom first, so the first match is the topmost.
        for (auto it = level.rbegin(); it != level.rend(); ++it) {
            const Rect& r = windows.at(*it).rect;
            const Point origin = ClientToScreen(*it, {});
            if (IsShowing(*it) && Contains({origin.x, origin.y, r.width, r.height}, screen)) {
                found = *it;
                break;
            }
        }
        // Nothing deeper contains the point, so the last level's hit stands; it is 0 when no
        // top-level window matched.
        if (found == 0) return hit;
        hit = found;
        level = ChildrenOf(found);
    }
}

// A refused grab leaves an earlier one in place.
bool HeadlessWindowSystem::GrabPointer(WindowId window) {
    if (!IsShowing(window)) return false;
    grab = window;
    return true;
}

void HeadlessWindowSystem::SetCursor(WindowId window, const Cursor& cursor) {
    if (auto found = windows.find(window); found != windows.end()) found->second.cursor = cursor;
}

// Posts directly rather than through Deliver, so the key keeps the keyboard state and time of its
// original event. An unknown target is neither recorded nor posted.
bool HeadlessWindowSystem::SendKey(WindowId target, const Event& key) {
    if (!windows.contains(target)) return false;
    Event sent = key;
    sent.window = target;
    sentKeys.push_back(sent);
    loop.Post([this, sent] { Emit(sent); });
    return true;
}

// Counts one present per call with pixel data, however many rects it has. An empty dirty list
// means the whole buffer.
void HeadlessWindowSystem::Present(WindowId window, const PixelView& pixels, std::span<const Rect> dirty) {
    auto found = windows.find(window);
    if (found == windows.end() || !pixels.data) return;
    Window& w = found->second;
    ++w.presents;
    const Rect whole{0, 0, pixels.width, pixels.height};
    const std::span<const Rect> rects = dirty.empty() ? std::span(&whole, 1) : dirty;
    for (const Rect& dirtyRect : rects) {
        // Clip to the buffer and to the window: a buffer larger than the client shows its top-left part.
        const Rect r =
            ClipRect(ClipRect(dirtyRect, pixels.width, pixels.height), w.rect.width, w.rect.height);
        for (int32_t y = r.y; y < r.y + r.height; ++y) {
            const uint8_t* row = pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride;
            for (int32_t x = r.x; x < r.x + r.width; ++x) {
                uint32_t bgra = 0;
                // The copy by memcpy avoids any alignment demand on the caller's bytes, as the
                // stride need not be a multiple of 4.
                std::memcpy(&bgra, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
                // A window shows no transparency: what reaches the screen is opaque.
                w.surface[static_cast<std::size_t>(y) * w.rect.width + x] = bgra | 0xFF000000u;
            }
        }
    }
}

// The result always has the size of the area, with 0 wherever it lies outside the window: x -1
// with width 3 gives a 0, then columns 0 and 1. Negative sizes give an empty result.
std::vector<uint32_t> HeadlessWindowSystem::ReadPixels(WindowId window, const Rect& area) const {
    std::vector<uint32_t> out(static_cast<std::size_t>(std::max(area.width, 0)) * std::max(area.height, 0),
                              0);
    const auto found = windows.find(window);
    if (found == windows.end()) return out;
    const Window& w = found->second;
    for (int32_t y = 0; y < area.height; ++y) {
        for (int32_t x = 0; x < area.width; ++x) {
            const int64_t sx = int64_t{area.x} + x;
            const int64_t sy = int64_t{area.y} + y;
            if (sx < 0 || sy < 0 || sx >= w.rect.width || sy >= w.rect.height) continue;
            out[static_cast<std::size_t>(y) * area.width + x] = w.surface[sy * w.rect.width + sx];
        }
    }
    return out;
}

// With the alpha byte masked off, a black pixel and a point over no window both give 0.
uint32_t HeadlessWindowSystem::ScreenPixel(Point screen) const {
    const WindowId window = WindowFromPoint(screen);
    if (window == 0) return 0;
    const Point origin = ClientToScreen(window, {});
    return ReadPixels(window, {screen.x - origin.x, screen.y - origin.y, 1, 1})[0] & 0x00FFFFFFu;
}

// Returns at once without running the loop. The box is recorded before an answer is looked up, so
// unanswered ones are listed too.
MessageBoxAnswer HeadlessWindowSystem::ShowMessageBox(WindowId owner, const std::string& title,
                                                      const std::string& text, MessageBoxButtons buttons) {
    shownBoxes.push_back({owner, title, text, buttons});
    if (messageBoxAnswers.empty()) return MessageBoxAnswer::Cancel;
    const MessageBoxAnswer answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

// Keys and time are fixed now and a copy is queued, so later changes to the live keyboard do not
// reach it.
void HeadlessWindowSystem::Deliver(Event event) {
    event.keys = liveKeys;
    event.time = clock->NowMs();
    loop.Post([this, event] { Emit(event); });
}

// The handler is looked up when the event runs, so a queued event goes to whichever is set by then
// and is dropped if there is none.
void HeadlessWindowSystem::Emit(Event event) {
    if (handler) handler(event);
}

}  // namespace Windowing
