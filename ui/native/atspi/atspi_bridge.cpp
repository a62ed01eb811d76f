/*
 * Puts the application's windows on the AT-SPI accessibility bus over D-Bus, so that a screen
 * reader can walk, read and operate them. Set-up runs by callbacks: the first window with
 * accessibility looks for the bus address, connects and registers, and only a registered bridge
 * sends events. An incoming call goes from its object path through Resolve to a Target and on to
 * Answer, which asks the in-process accessibility servers and builds the reply. What a client has
 * read is remembered in reportedStates and reportedChildren, and Notify and TreeSynced compare
 * against these records to announce the differences. A lost connection ends the bridge's work for
 * good, since Start runs only once.
 */
#include "ui/native/atspi/atspi_bridge.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/windowing/run_loop.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessibility_rules.h"
#include "ui/native/a11y/accessibility_server.h"
#include "ui/native/atspi/dbus_api.h"
#include "ui/native/atspi/dbus_link.h"

namespace UI::Native::Atspi {

namespace {

// The application's root and the window paths all lie below this prefix, so one ServePath
// registration in Connect catches calls for both. The cache path lies outside it and needs its
// own.
constexpr const char* kAccessiblePrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
// Goes out with an empty bus name when a reference has no object to name, because D-Bus has no
// null object path.
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// Stands for the registry's desktop, the application's parent, in a reference.
constexpr const char* kDesktop = "desktop";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kValue = "org.a11y.atspi.Value";
constexpr const char* kEventObject = "org.a11y.atspi.Event.Object";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The library's own default (25 s): a loaded desktop can take seconds to answer, and a bridge that gave up
// would leave the screen reader without the editor for the session.
constexpr int kCallTimeoutMs = DBUS_TIMEOUT_USE_DEFAULT;
// The states whose changes are announced.
constexpr uint32_t kAnnouncedStates[] = {State::kPressed, State::kChecked, State::kEnabled, State::kSensitive,
                                         State::kVisible, State::kShowing, State::kSelected, State::kActive};

// libdbus takes the address of the char pointer, not the pointer itself, and copies the text into
// the message, so a temporary string may be passed.
void AppendString(DBusMessageIter* iter, const std::string& text) {
    const char* c = text.c_str();
    Dbus().message_iter_append_basic(iter, DBUS_TYPE_STRING, &c);
}

void AppendObjectPath(DBusMessageIter* iter, const std::string& path) {
    const char* c = path.c_str();
    Dbus().message_iter_append_basic(iter, DBUS_TYPE_OBJECT_PATH, &c);
}

// T must have exactly the width of the D-Bus type, since libdbus reads that many bytes from the
// address of value: int32_t for INT32, int16_t for INT16, dbus_bool_t rather than bool for
// BOOLEAN.
template <typename T>
void AppendBasic(DBusMessageIter* iter, int type, T value) {
    Dbus().message_iter_append_basic(iter, type, &value);
}

/// A variant holding one basic value, or what `write` writes under `signature`.
void AppendVariant(DBusMessageIter* iter, const char* signature, const std::function<void(DBusMessageIter*)>& write) {
    // The signature must describe one complete type and `write` must append exactly that type. The
    // outer iterator may not be appended to until the container is closed again.
    DBusMessageIter variant;
    Dbus().message_iter_open_container(iter, DBUS_TYPE_VARIANT, signature, &variant);
    write(&variant);
    Dbus().message_iter_close_container(iter, &variant);
}

// The servers answer values as text while AT-SPI wants doubles. The text is parsed as a float and
// then widened, so the result carries float precision; text that is no number gives nullopt, which
// callers turn into 0.
std::optional<double> Number(const String& text) {
    const std::optional<float> parsed = text.ToFloat();
    if (!parsed) return std::nullopt;
    return static_cast<double>(*parsed);
}

// D-Bus strings cannot be null, so a null text and an empty one look the same to a client.
std::string Utf8(const String& text) { return text.IsNull() ? std::string() : text.Utf8(); }

// The caller owns the returned message. HandleCall sends it and gives up the reference, as it does
// with a normal reply.
DBusMessage* Error(DBusMessage* call, const char* name, const char* text) {
    return Dbus().message_new_error(call, name, text);
}

// True for the path itself and for what lies below it. The slash test keeps neighbours apart:
// ".../w10" begins with the text ".../w1" but does not belong to it, while ".../w1/5" does.
bool HasPrefix(const std::string& path, const std::string& prefix) {
    return path == prefix || (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                              path[prefix.size()] == '/');
}

// The numbers of a window path "w<k>[/<n>[/<i>]]" after the accessible prefix.
struct PathParts {
    // True only for the root path; the numbers below then mean nothing.
    bool application = false;
    int window = 0;
    // The server's id with its sign turned, because PathOf writes ids negated: a window with id -5
    // has the path part 5, and Resolve negates it again.
    int32_t server = 0;  // 0: the frame's root
    // Counted from 1 within a list box; 0 means the server itself.
    int32_t item = 0;
};

// Checks only the form of a path, not whether the object exists; that is left to Resolve. For
// example ".../w3/5/2" gives window 3, server 5, item 2, while ".../w3" leaves the last two at 0.
std::optional<PathParts> ParsePath(const std::string& path) {
    if (path == kRootPath) return PathParts{true};
    const std::string prefix = std::string(kAccessiblePrefix) + "/w";
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    PathParts parts;
    // Slot 0 is never written through: the window number is stored by name in the loop, and only
    // the two optional numbers go through the table.
    int32_t* fields[] = {nullptr, &parts.server, &parts.item};
    std::string_view rest = std::string_view(path).substr(prefix.size());
    for (int field = 0; field < 3 && !rest.empty(); ++field) {
        const size_t end = rest.find('/');
        const std::string_view number = rest.substr(0, end);
        // At most nine digits keeps atoi inside the range of int, since 999999999 is below
        // 2147483647. The digit check also turns away signs and blanks, which atoi would accept.
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        const int value = std::atoi(std::string(number).c_str());
        if (field == 0) parts.window = value;
        else *fields[field] = value;
        // No further slash means this was the last number, and the path is complete with one, two
        // or three of them.
        if (end == std::string_view::npos) return parts;
        rest.remove_prefix(end + 1);
        // A slash after the third number means the path is longer than the form allows.
        if (field == 2) return std::nullopt;
    }
    // Reached when the text ran out before a number: nothing after "w", or a trailing slash as in
    // ".../w3/". Neither names an object.
    return rest.empty() ? std::nullopt : std::optional<PathParts>(parts);
}

}  // namespace

// What one object path stands for at the moment of a call: the application, a frame, a server
// inside it, or an item of a list box. The window pointer refers to an entry of `windows`, which
// WindowClosing erases, so a Target is made afresh for each use and not kept.
struct Bridge::Target {
    Window* window = nullptr;  // null: the application
    AccessibilityServerRootInProcess* root = nullptr;
    std::shared_ptr<AccessibilityServer> server;
    int32_t item = 0;
    std::string path;

    [[nodiscard]] bool IsApplication() const noexcept { return window == nullptr; }
    // A frame's server is the root itself, so comparing pointers tells it from the servers inside.
    [[nodiscard]] bool IsFrame() const noexcept { return window != nullptr && server.get() == root && item == 0; }
    // The servers address their items by child id, so an item's calls go to the list box's server
    // with the item number, and the others go to the server about itself.
    [[nodiscard]] Variant Child() const { return item > 0 ? Variant::Id(item) : Variant::Self(); }
    // The application and list items count as OtherWindow, so a test for sliders or buttons cannot
    // match them.
    [[nodiscard]] AccessibleKind Kind() const {
        return item == 0 && server ? KindOf(server->GetWindow()) : AccessibleKind::OtherWindow;
    }
};

// ---- set-up and the bus ------------------------------------------------------------------------------------

Bridge::Bridge(Windowing::RunLoop& loop, std::function<std::optional<std::string>()> displayAddress)
    : loop(loop), displayAddress(std::move(displayAddress)) {}

// The pointer behind `self` is cleared first. Callbacks hold only a weak reference to it and check
// it before they touch the bridge, so those that run while the links go down, or later from the
// loop, find it null and return.
Bridge::~Bridge() {
    *self = nullptr;
    link.reset();
    session.reset();
}

// Looks for the bus address in three places, first match wins: the environment, the display's
// callback, then the session bus. It runs once: a later window does not try again, even when the
// phase has ended at Off or Lost.
void Bridge::Start() {
    if (started) return;
    started = true;
    // Without libdbus-1 no bus can be reached: the bridge stays off, as on a desktop that runs none.
    if (!Dbus().loaded) return;
    SetPhase(Phase::Looking);
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        Connect(address);
        return;
    }
    if (displayAddress) {
        // An empty answer counts like none, so the search goes on to the session bus.
        if (const std::optional<std::string> address = displayAddress(); address && !address->empty()) {
            Connect(*address);
            return;
        }
    }
    // The session bus's launcher knows the address; without a session bus there is nothing to ask (no bus is
    // ever started from here).
    const char* sessionAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Off is final here, because `started` is already set.
    if (sessionAddress == nullptr || *sessionAddress == '\0') {
        SetPhase(Phase::Off);
        return;
    }
    const std::weak_ptr<Bridge*> weak = self;
    // An empty name reports that the connection failed. The callback uses `session`, which is
    // assigned only when Open returns, so it relies on being called after that.
    session = DBusLink::Open(loop, sessionAddress, [this, weak](const std::string& name) {
        if (weak.expired() || *weak.lock() == nullptr) return;
        if (name.empty()) {
            SetPhase(Phase::Off);
            return;
        }
        DBusMessage* call =
            Dbus().message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        session->Call(call, kCallTimeoutMs, [this, weak](DBusMessage* reply) {
            if (weak.expired() || *weak.lock() == nullptr) return;
            const char* address = nullptr;
            const bool ok =
                Dbus().message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                Dbus().message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) &&
                address != nullptr && *address != '\0';
            // Copied because the pointer from message_get_args refers to memory of the reply,
            // which need not outlive this callback.
            const std::string found = ok ? address : "";
            // The session link is done: let go of it outside its own callback.
            loop.Post([this, weak] {
                if (!weak.expired() && *weak.lock() != nullptr) session.reset();
            });
            // An error reply, a reply of another type and an empty address all end the search in
            // the same way.
            if (found.empty()) {
                SetPhase(Phase::Off);
                return;
            }
            Connect(found);
        });
        // Gives back the reference taken when the message was created; the pending call does not
        // depend on it.
        Dbus().message_unref(call);
    });
    // A null link means that opening failed at once, in which case the phase is settled here and
    // not in the callback.
    if (!session) SetPhase(Phase::Off);
}

// Opens the link to the accessibility bus and serves the object paths on it. Registration waits
// until the bus has given the link its unique name, because that name is part of what Register
// sends.
void Bridge::Connect(const std::string& address) {
    SetPhase(Phase::Connecting);
    const std::weak_ptr<Bridge*> weak = self;
    link = DBusLink::Open(loop, address, [this, weak](const std::string& name) {
        if (weak.expired() || *weak.lock() == nullptr) return;
        if (name.empty()) {
            // A failed connection is handled like a lost one, so the link is let go from the loop
            // and not from within its own callback.
            OnLost();
            return;
        }
        Register();
    });
    if (!link) {
        SetPhase(Phase::Off);
        return;
    }
    // Set only once `link` is known to exist. The same check of `self` guards it, as a disconnect
    // may be reported while the bridge is being destroyed.
    link->disconnected = [this, weak] {
        if (!weak.expired() && *weak.lock() != nullptr) OnLost();
    };
    (void)link->ServePath(kAccessiblePrefix, [this](DBusMessage* message) { return HandleCall(message); });
    (void)link->ServePath(kCachePath, [this](DBusMessage* message) { return HandleCall(message); });
}

// Offers the application to the registry as a pair of bus name and root path, and takes back the
// same kind of pair for the desktop, which becomes the application's parent.
void Bridge::Register() {
    DBusMessage* embed = Dbus().message_new_method_call("org.a11y.atspi.Registry", kRootPath,
                                                        "org.a11y.atspi.Socket", "Embed");
    DBusMessageIter args, plug;
    Dbus().message_iter_init_append(embed, &args);
    Dbus().message_iter_open_container(&args, DBUS_TYPE_STRUCT, nullptr, &plug);
    AppendString(&plug, link->UniqueName());
    AppendObjectPath(&plug, kRootPath);
    Dbus().message_iter_close_container(&args, &plug);
    const std::weak_ptr<Bridge*> weak = self;
    link->Call(embed, kCallTimeoutMs, [this, weak](DBusMessage* reply) {
        if (weak.expired() || *weak.lock() == nullptr) return;
        DBusMessageIter iter, socket;
        // Each type is checked before it is read, because message_iter_get_basic writes whatever
        // the message holds, and a reply of another shape would be read through a pointer of the
        // wrong type.
        if (Dbus().message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            Dbus().message_iter_init(reply, &iter) &&
            Dbus().message_iter_get_arg_type(&iter) == DBUS_TYPE_STRUCT) {
            Dbus().message_iter_recurse(&iter, &socket);
            const char* name = nullptr;
            const char* path = nullptr;
            if (Dbus().message_iter_get_arg_type(&socket) == DBUS_TYPE_STRING) {
                Dbus().message_iter_get_basic(&socket, &name);
                Dbus().message_iter_next(&socket);
                if (Dbus().message_iter_get_arg_type(&socket) == DBUS_TYPE_OBJECT_PATH)
                    Dbus().message_iter_get_basic(&socket, &path);
            }
            // Taken over as a pair or not at all. Both strings are copied, as the pointers refer
            // to the reply. While desktopName is empty, ParentOf gives the application no parent.
            if (name != nullptr && path != nullptr) desktopName = name, desktopPath = path;
        }
        // Registered or not, clients that know the bus name can reach the application.
        SetPhase(Phase::Registered);
    });
    Dbus().message_unref(embed);
}

// Forgets what was reported, since those records describe what clients were told over the
// connection that is gone. With the phase no longer Registered, the notifying methods return
// early, while windows are still entered and removed.
void Bridge::OnLost() {
    SetPhase(Phase::Lost);
    reportedStates.clear();
    reportedChildren.clear();
    focusedPath.clear();
    // Let go of the link outside its own callbacks; the editor goes on without a screen reader.
    loop.Post([weak = std::weak_ptr<Bridge*>(self)] {
        const auto alive = weak.lock();
        if (!alive || *alive == nullptr) return;
        (*alive)->link.reset();
        (*alive)->session.reset();
    });
}

// ---- windows and events ------------------------------------------------------------------------------------

Bridge::Window* Bridge::FindWindow(const UI::Frame& frame) {
    // The pointer refers to an entry of `windows` and must not be kept across WindowOpened or
    // WindowClosing. Null means that the frame was never entered, for instance because its canvas
    // has accessibility off.
    for (Window& w : windows)
        if (w.frame == &frame) return &w;
    return nullptr;
}

Bridge::Window* Bridge::FindWindow(int index) {
    // Searches for the number in the object path, which is not the position in the list once a
    // window has closed.
    for (Window& w : windows)
        if (w.index == index) return &w;
    return nullptr;
}

// Enters a window and, with the first one, starts the bridge. A window opened before registration
// is not announced; clients find it when they read the application's children.
void Bridge::WindowOpened(AtspiWindow& window) {
    UI::Frame* frame = window.GetAccessibleFrame();
    UI::Canvas* canvas = frame != nullptr ? frame->GetCanvas() : nullptr;
    // A canvas without accessibility has no trees to show.
    if (canvas == nullptr || !canvas->accessibilityEnabled) return;
    // A second call for the same window changes nothing, so a window has one path.
    for (const Window& w : windows)
        if (w.window == &window) return;
    // The first canvas with a name gives the application its name; later windows do not change it.
    if (applicationName.IsEmpty()) applicationName = canvas->GetName();
    // The number counts up and is not given out again, so a path a client still holds for a closed
    // window cannot come to mean another one.
    windows.push_back({&window, nextWindowIndex++, frame});
    Start();
    if (phase != Phase::Registered) return;
    const std::string path = std::string(kAccessiblePrefix) + "/w" + std::to_string(windows.back().index);
    // The event carries the position among the children, the reference carries the number. With w1
    // and w2 open and w1 closed, the next window is w3 at position 1.
    Emit(kRootPath, kEventObject, "ChildrenChanged", "add", static_cast<int32_t>(windows.size() - 1), 0,
         [this, path](DBusMessageIter* v) { AppendVariant(v, "(so)", [&](DBusMessageIter* it) { AppendReference(it, path); }); });
}

// Takes the window out of the list first and tells clients afterwards, so a client that reacts by
// reading the children no longer finds it.
void Bridge::WindowClosing(AtspiWindow& window) {
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.window == &window; });
    if (found == windows.end()) return;
    const std::string path = std::string(kAccessiblePrefix) + "/w" + std::to_string(found->index);
    // Taken before the erase, since the remove event must name the position the window had.
    const auto index = static_cast<int32_t>(std::distance(windows.begin(), found));
    windows.erase(found);
    // Records below the window would otherwise stay for the life of the connection, as its paths
    // do not come back.
    std::erase_if(reportedStates, [&](const auto& entry) { return HasPrefix(entry.first, path); });
    std::erase_if(reportedChildren, [&](const auto& entry) { return HasPrefix(entry.first, path); });
    if (HasPrefix(focusedPath, path)) focusedPath.clear();
    if (phase != Phase::Registered) return;
    // Sent under the path of the window itself, although it no longer resolves, so that clients
    // holding a reference can drop it.
    Emit(path, kEventObject, "StateChanged", "defunct", 1, 0, {});
    Emit(kRootPath, kEventObject, "ChildrenChanged", "remove", index, 0,
         [this, path](DBusMessageIter* v) { AppendVariant(v, "(so)", [&](DBusMessageIter* it) { AppendReference(it, path); }); });
}

// Tells an activation twice, as a window event with the title and as a change of the active state,
// because clients may listen for either. Before registration nothing is sent; a client that reads
// the state later gets it from StatesOf.
void Bridge::WindowActivated(AtspiWindow& window, bool active) {
    if (phase != Phase::Registered) return;
    for (const Window& w : windows) {
        if (w.window != &window) continue;
        const std::string path = std::string(kAccessiblePrefix) + "/w" + std::to_string(w.index);
        const std::string title = Utf8(window.GetAccessibleTitle());
        Emit(path, "org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, 0,
             [&](DBusMessageIter* v) { AppendVariant(v, "s", [&](DBusMessageIter* it) { AppendString(it, title); }); });
        Emit(path, kEventObject, "StateChanged", "active", active ? 1 : 0, 0, {});
    }
}

// Turns an event of the in-process servers into bus signals. Only focus and value changes are
// passed on; changes in the tree's shape go through TreeSynced.
void Bridge::Notify(UI::Frame& frame, uint32_t event, int32_t id) {
    Window* window = FindWindow(frame);
    if (window == nullptr || phase != Phase::Registered) return;
    // FindAccessibilityRoot is used, not GetAccessibilityRoot as in Resolve, so that an event does
    // not bring a tree into being for a frame no client has asked about.
    auto* root = dynamic_cast<AccessibilityServerRootInProcess*>(frame.FindAccessibilityRoot());
    if (root == nullptr) return;
    if (event == kEventObjectFocus) {
        // The focus may sit in a window inside a control (a button's own inner window): the nearest window
        // with a server of its own stands for it.
        std::shared_ptr<AccessibilityServer> focused;
        for (UI::Window* w = GetAccessibleFocus(&frame); w != nullptr && !focused; w = w->GetParent())
            focused = root->ServerForId(root->IdFor(w));
        // With no focused window that has a server, the focus is reported on the frame itself.
        const std::string path = focused ? PathOf(*window, focused) : PathOf(*window, root->shared_from_this());
        if (path == focusedPath) return;
        // The old holder loses the state before the new one gains it, so clients never see two
        // focused objects. The check above keeps a repeated focus on the same object silent.
        if (!focusedPath.empty()) Emit(focusedPath, kEventObject, "StateChanged", "focused", 0, 0, {});
        focusedPath = path;
        Emit(path, kEventObject, "StateChanged", "focused", 1, 0, {});
        Emit(path, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, {});
        return;
    }
    if (event != kEventObjectValueChange) return;
    const std::shared_ptr<AccessibilityServer> server = root->ServerForId(id);
    if (!server) return;
    Target target{window, root, server, 0, PathOf(*window, server)};
    const AccessibleKind kind = target.Kind();
    // Sliders send their new value in addition to any state change below, since the value is not
    // part of the state set.
    if (kind == AccessibleKind::Slider || kind == AccessibleKind::SliderGroup) {
        String text;
        (void)server->GetValue(Variant::Self(), &text);
        const double value = Number(text).value_or(0.0);
        Emit(target.path, kEventObject, "PropertyChange", "accessible-value", 0, 0,
             [&](DBusMessageIter* v) { AppendVariant(v, "d", [&](DBusMessageIter* it) { AppendBasic(it, DBUS_TYPE_DOUBLE, value); }); });
    }
    const StateSet now = StatesOf(target);
    // Differences can be told only against a set that was read by GetState or stored by an earlier
    // event. For a first event on something other than a button, the set is just stored.
    if (const auto before = reportedStates.find(target.path); before != reportedStates.end()) {
        EmitStateChanges(target.path, before->second, now);
    } else if (IsButtonKind(kind)) {
        // Nobody read it before, but a button's change is its pressed (or checked) state: that is told.
        Emit(target.path, kEventObject, "StateChanged", "pressed", Has(now, State::kPressed) ? 1 : 0, 0, {});
        if (kind == AccessibleKind::CheckBox)
            Emit(target.path, kEventObject, "StateChanged", "checked", Has(now, State::kChecked) ? 1 : 0, 0, {});
    }
    // The new set becomes the base for the next comparison, whether or not anything was sent.
    reportedStates[target.path] = now;
}

// Compares the children each object had when a client last read them with those it has now.
// Objects whose children nobody read are passed over, as no client can hold an outdated list of
// them.
void Bridge::TreeSynced(UI::Frame& frame) {
    Window* window = FindWindow(frame);
    if (window == nullptr || phase != Phase::Registered) return;
    const std::string prefix = std::string(kAccessiblePrefix) + "/w" + std::to_string(window->index);
    for (auto& [path, before] : reportedChildren) {
        if (!HasPrefix(path, prefix)) continue;
        const std::optional<Target> target = Resolve(path);
        // An object that is gone counts as having no children, so all it had are reported as
        // removed.
        const std::vector<std::string> now = target ? ChildrenOf(*target) : std::vector<std::string>{};
        // Removed children carry their position in the old list, added ones that in the new. From
        // [A, B, C] to [A, C, D], B goes out as removed at 1 and D as added at 2. A mere change of
        // order sends nothing.
        for (size_t i = 0; i < before.size(); ++i)
            if (std::find(now.begin(), now.end(), before[i]) == now.end())
                Emit(path, kEventObject, "ChildrenChanged", "remove", static_cast<int32_t>(i), 0, [&](DBusMessageIter* v) {
                    AppendVariant(v, "(so)", [&](DBusMessageIter* it) { AppendReference(it, before[i]); });
                });
        for (size_t i = 0; i < now.size(); ++i)
            if (std::find(before.begin(), before.end(), now[i]) == before.end())
                Emit(path, kEventObject, "ChildrenChanged", "add", static_cast<int32_t>(i), 0, [&](DBusMessageIter* v) {
                    AppendVariant(v, "(so)", [&](DBusMessageIter* it) { AppendReference(it, now[i]); });
                });
        before = now;
    }
    // States of vanished objects are dropped, so that a path used again later is not compared with
    // those of its former holder.
    std::erase_if(reportedStates, [&](const auto& entry) { return HasPrefix(entry.first, prefix) && !Resolve(entry.first); });
}

// Builds the common AT-SPI event body: a detail text, two numbers, a variant and a property
// dictionary. Without `data` the variant holds the integer 0, because the body needs one in any
// case. Without a connection the event is dropped, not queued.
void Bridge::Emit(const std::string& path, const char* interface, const char* member, const char* detail, int32_t detail1,
                  int32_t detail2, const std::function<void(DBusMessageIter*)>& data) {
    if (!link || !link->IsConnected()) return;
    DBusMessage* signal = Dbus().message_new_signal(path.c_str(), interface, member);
    if (signal == nullptr) return;
    DBusMessageIter args, properties;
    Dbus().message_iter_init_append(signal, &args);
    AppendString(&args, detail);
    AppendBasic(&args, DBUS_TYPE_INT32, detail1);
    AppendBasic(&args, DBUS_TYPE_INT32, detail2);
    if (data) data(&args);
    else AppendVariant(&args, "i", [](DBusMessageIter* it) { AppendBasic(it, DBUS_TYPE_INT32, int32_t{0}); });
    // Opened and closed at once: the dictionary is part of the signature even when it has no
    // entries.
    Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &properties);
    Dbus().message_iter_close_container(&args, &properties);
    link->Send(signal);
    Dbus().message_unref(signal);
}

// Sends one event for each announced state that differs between the two sets. States outside the
// table may change without a signal and show only when read.
void Bridge::EmitStateChanges(const std::string& path, const StateSet& before, const StateSet& after) {
    for (const uint32_t state : kAnnouncedStates) {
        if (Has(before, state) == Has(after, state)) continue;
        // Runs parallel to kAnnouncedStates: the position found there picks the name here, so a
        // state added to one must be added at the same place in the other.
        const char* names[] = {"pressed", "checked", "enabled", "sensitive", "visible", "showing", "selected", "active"};
        const auto at = std::find(std::begin(kAnnouncedStates), std::end(kAnnouncedStates), state) - std::begin(kAnnouncedStates);
        Emit(path, kEventObject, "StateChanged", names[at], Has(after, state) ? 1 : 0, 0, {});
    }
}

// ---- objects -----------------------------------------------------------------------------------------------

std::string Bridge::PathOf(const Window& window, const std::shared_ptr<AccessibilityServer>& server, int32_t item) {
    std::string path = std::string(kAccessiblePrefix) + "/w" + std::to_string(window.index);
    auto* root = window.frame != nullptr ? dynamic_cast<AccessibilityServerRootInProcess*>(window.frame->FindAccessibilityRoot())
                                         : nullptr;
    // A null server stands for the frame too; ParentOf relies on this when a server names no
    // parent.
    if (root == nullptr || !server || server.get() == root) return path;
    // Ids of windows are negative and a path element cannot hold a minus sign, so the sign is
    // turned; Resolve turns it back. Widening to 64 bits first lets even the smallest int32_t be
    // negated without overflow.
    path += "/" + std::to_string(-static_cast<int64_t>(root->IdFor(server->GetWindow())));
    if (item > 0) path += "/" + std::to_string(item);
    return path;
}

// The reverse of PathOf: finds the live object behind a path, or nullopt when the window, the
// server or the item does not exist now. Paths are looked up again at each call, so a stale one is
// refused and reaches no old object.
std::optional<Bridge::Target> Bridge::Resolve(const std::string& path) {
    const std::optional<PathParts> parts = ParsePath(path);
    if (!parts) return std::nullopt;
    if (parts->application) return Target{nullptr, nullptr, nullptr, 0, path};
    Window* window = FindWindow(parts->window);
    if (window == nullptr || window->frame == nullptr) return std::nullopt;
    // Made on first use: a frame nobody asks about keeps no tree.
    auto* root = dynamic_cast<AccessibilityServerRootInProcess*>(window->frame->GetAccessibilityRoot());
    if (root == nullptr) return std::nullopt;
    Target target{window, root, root->shared_from_this(), 0, path};
    // Server 0 is the frame, which has no numbered items, so a path such as ".../w3/0/2" names
    // nothing.
    if (parts->server == 0) return parts->item == 0 ? std::optional<Target>(target) : std::nullopt;
    target.server = root->ServerForId(-parts->server);
    if (!target.server) return std::nullopt;
    if (parts->item > 0) {
        // Items exist only in list boxes and are counted from 1. With three items, 3 resolves and
        // 4 does not.
        int32_t count = 0;
        if (dynamic_cast<AccessibilityServerListBox*>(target.server.get()) == nullptr ||
            target.server->GetChildCount(&count) != kOk || parts->item > count)
            return std::nullopt;
        target.item = parts->item;
    }
    return target;
}

// The one source of child order: ChildCount, GetChildren, GetChildAtIndex and GetIndexInParent all
// use this list, so their positions agree. Items and detached servers have no children.
std::vector<std::string> Bridge::ChildrenOf(const Target& target) {
    std::vector<std::string> children;
    if (target.IsApplication()) {
        for (const Window& w : windows)
            if (w.frame != nullptr) children.push_back(std::string(kAccessiblePrefix) + "/w" + std::to_string(w.index));
        return children;
    }
    if (target.item > 0 || target.server->IsDetached()) return children;
    if (dynamic_cast<AccessibilityServerListBox*>(target.server.get()) != nullptr) {
        // Items have no server of their own, so their paths are made from the list's server and
        // the item numbers.
        int32_t count = 0;
        if (target.server->GetChildCount(&count) == kOk)
            for (int32_t i = 1; i <= count; ++i) children.push_back(PathOf(*target.window, target.server, i));
        return children;
    }
    // Detached children are left out, as their windows are no longer there to be asked.
    for (const auto& child : target.server->Children())
        if (!child->IsDetached()) children.push_back(PathOf(*target.window, child));
    return children;
}

// Answers a path, the marker kDesktop for the registry's desktop, or an empty string for no
// parent. AppendReference understands all three.
std::string Bridge::ParentOf(const Target& target) {
    if (target.IsApplication()) return desktopName.empty() ? std::string() : kDesktop;
    if (target.IsFrame()) return kRootPath;
    if (target.item > 0) return PathOf(*target.window, target.server);
    std::shared_ptr<AccessibilityServer> parent;
    // A server that names no parent is placed directly below its frame, so the chain upwards still
    // ends at the application.
    if (target.server->GetParent(&parent) != kOk || !parent) return PathOf(*target.window, nullptr);
    return PathOf(*target.window, parent);
}

uint32_t Bridge::RoleOf(const Target& target) {
    if (target.IsApplication()) return Role::kApplication;
    if (target.IsFrame())
        return target.window->window->IsPopup() ? Role::kWindow
               : target.window->window->IsTopLevel() ? Role::kFrame
                                                    : Role::kPanel;
    if (target.item > 0) return Role::kListItem;
    // For the rest the server's own role is the starting point, and the widget's kind and button
    // mode refine it. A window with no accessible widget counts as mode 0.
    Variant role;
    if (target.server->GetRole(Variant::Self(), &role) != kOk) return Role::kUnknown;
    const AccessibleWidget* widget = AccessibleWidgetOf(target.server->GetWindow());
    return RoleFor(role.i4, target.Kind(), widget != nullptr ? widget->GetButtonMode() : 0);
}

// An object that can no longer be asked, because it is detached or GetState fails, is reported as
// defunct and not as an error, which is how AT-SPI clients learn to drop it.
StateSet Bridge::StatesOf(const Target& target) {
    if (target.IsApplication()) return {};
    if (target.server->IsDetached()) return With({}, State::kDefunct);
    Variant state;
    if (target.server->GetState(target.Child(), &state) != kOk) return With({}, State::kDefunct);
    StateSet set = StatesFor(state.i4, target.Kind());
    // StatesFor sees only the server's state and the kind, neither of which tells whether the top
    // window is the active one, so this is added here.
    if (target.IsFrame() && target.window->window->IsActive()) set = With(set, State::kActive);
    return set;
}

// Writes the pair of bus name and object path by which AT-SPI names objects. Our own objects carry
// the link's unique name, and the desktop carries the name and path the registry answered.
void Bridge::AppendReference(DBusMessageIter* iter, const std::string& path) {
    DBusMessageIter reference;
    Dbus().message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &reference);
    if (path == kDesktop) {
        AppendString(&reference, desktopName);
        AppendObjectPath(&reference, desktopPath);
    } else if (path.empty()) {
        AppendString(&reference, "");
        AppendObjectPath(&reference, kNullPath);
    } else {
        AppendString(&reference, link ? link->UniqueName() : std::string());
        AppendObjectPath(&reference, path);
    }
    Dbus().message_iter_close_container(iter, &reference);
}

// ---- calls -------------------------------------------------------------------------------------------------

bool Bridge::HandleCall(DBusMessage* message) {
    if (Dbus().message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
    const char* rawPath = Dbus().message_get_path(message);
    const std::string path = rawPath != nullptr ? rawPath : "";
    DBusMessage* reply = nullptr;
    if (path == kCachePath) {
        // Objects are read when asked for; the cache starts empty.
        if (Dbus().message_is_method_call(message, "org.a11y.atspi.Cache", "GetItems")) {
            reply = Dbus().message_new_method_return(message);
            DBusMessageIter args, items;
            Dbus().message_iter_init_append(reply, &args);
            // An empty array still needs the full signature of its elements, or clients could not
            // match the reply to the type they expect.
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", &items);
            Dbus().message_iter_close_container(&args, &items);
        } else {
            reply = Error(message, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
        }
    } else if (const std::optional<PathParts> parts = ParsePath(path); !parts) {
        reply = Error(message, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
    } else if (parts->application) {
        // The application has no window and its answers read no widget, so this goes without the
        // GUI lock taken for windows below.
        Answer(message, Target{nullptr, nullptr, nullptr, 0, path}, reply);
    } else if (Window* window = FindWindow(parts->window); window == nullptr) {
        reply = Error(message, DBUS_ERROR_UNKNOWN_OBJECT, "no such window");
    } else {
        // The frame's windows are the GUI's: read and worked under its lock, as its input is.
        const bool ran = window->window->RunAsGui([&] {
            if (const std::optional<Target> target = Resolve(path)) Answer(message, *target, reply);
        });
        // Answer sets a reply on every path, so a null one here means that the path did not
        // resolve. `ran` is false when the work could not be run.
        if (!ran || reply == nullptr) reply = Error(message, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
    }
    if (reply != nullptr) {
        // The caller may have said that it wants no reply. The call has been carried out by then,
        // and only the sending is left out.
        if (!Dbus().message_get_no_reply(message)) link->Send(reply);
        Dbus().message_unref(reply);
    }
    return true;
}

// Appends the property as exactly one variant, or sets `known` to false and appends nothing.
// Answer relies on this for both Get and GetAll.
void Bridge::AppendProperty(DBusMessageIter* iter, const Target& target, const std::string& interface,
                            const std::string& name, bool& known) {
    known = true;
    const auto text = [&](const std::string& value) {
        AppendVariant(iter, "s", [&](DBusMessageIter* it) { AppendString(it, value); });
    };
    const auto number = [&](double value) {
        AppendVariant(iter, "d", [&](DBusMessageIter* it) { AppendBasic(it, DBUS_TYPE_DOUBLE, value); });
    };
    const auto integer = [&](int32_t value) {
        AppendVariant(iter, "i", [&](DBusMessageIter* it) { AppendBasic(it, DBUS_TYPE_INT32, value); });
    };
    const Variant child = target.Child();
    if (interface == kAccessible) {
        if (name == "Name") {
            String out;
            if (!target.IsApplication()) (void)target.server->GetName(child, &out);
            text(target.IsApplication() ? Utf8(applicationName) : Utf8(out));
        } else if (name == "Description") {
            String out;
            if (!target.IsApplication()) (void)target.server->GetDescription(child, &out);
            text(Utf8(out));
        } else if (name == "Parent") {
            const std::string parent = ParentOf(target);
            AppendVariant(iter, "(so)", [&](DBusMessageIter* it) { AppendReference(it, parent); });
        } else if (name == "ChildCount") {
            const std::vector<std::string> children = ChildrenOf(target);
            // Reading the count is enough to have changes announced: from here on TreeSynced
            // compares this object's children.
            reportedChildren[target.path] = children;
            integer(static_cast<int32_t>(children.size()));
        } else if (name == "Locale") {
            text("");
        } else if (name == "AccessibleId") {
            // The window's own name serves as the id. The application and list items have no
            // window to take one from.
            text(target.IsApplication() || target.item > 0 || !target.server->GetWindow()
                     ? std::string()
                     : Utf8(target.server->GetWindow()->GetName()));
        } else {
            known = false;
        }
    } else if (interface == kApplication && target.IsApplication()) {
        if (name == "ToolkitName") text("Velnora");
        else if (name == "Version") text(Utf8(toolkitVersion));
        else if (name == "AtspiVersion") text("2.1");
        else if (name == "Id") integer(applicationId);
        else known = false;
    } else if (interface == kAction && !target.IsApplication()) {
        if (name == "NActions") {
            String action;
            // A server offers at most its default action, so the count is 0 or 1 and the only
            // valid action index is 0.
            integer(target.server->GetDefaultAction(child, &action) == kOk ? 1 : 0);
        } else {
            known = false;
        }
    } else if (interface == kValue && !target.IsApplication() && target.item == 0) {
        String out;
        if (name == "CurrentValue") {
            (void)target.server->GetValue(Variant::Self(), &out);
            number(Number(out).value_or(0.0));
        } else if (name == "MinimumValue") {
            (void)target.server->GetValue(Variant::Id(-14), &out);
            // GetValue answers the ends of the range under the special child ids -14 for the
            // minimum and -15 for the maximum. A text that is no number reads as 0.
            number(Number(out).value_or(0.0));
        } else if (name == "MaximumValue") {
            (void)target.server->GetValue(Variant::Id(-15), &out);
            number(Number(out).value_or(0.0));
        } else if (name == "MinimumIncrement") {
            // A slider moves in whole positions, so its step is 1; a slider group takes any float
            // and names no step.
            number(target.Kind() == AccessibleKind::Slider ? 1.0 : 0.0);
        } else if (name == "Text") {
            (void)target.server->GetValue(Variant::Self(), &out);
            text(Utf8(out));
        } else {
            known = false;
        }
    } else {
        known = false;
    }
}

// Carries out one call on a resolved object and sets `reply` to a result or an error on every
// path. The caller owns that message. Calls on a window's objects arrive here under its GUI lock,
// since HandleCall wraps them in RunAsGui.
void Bridge::Answer(DBusMessage* call, const Target& target, DBusMessage*& reply) {
    const char* rawInterface = Dbus().message_get_interface(call);
    const char* rawMember = Dbus().message_get_member(call);
    const std::string interface = rawInterface != nullptr ? rawInterface : "";
    const std::string member = rawMember != nullptr ? rawMember : "";
    const Variant child = target.Child();
    const bool isApplication = target.IsApplication();
    const AccessibleKind kind = target.Kind();
    const bool hasValue = !isApplication && target.item == 0 && (kind == AccessibleKind::Slider || kind == AccessibleKind::SliderGroup);
    String scratch;
    const bool hasAction = !isApplication && target.server->GetDefaultAction(child, &scratch) == kOk;

    DBusMessageIter args;
    // Creates the reply and must run only after the arguments are found good: a later `bad` would
    // overwrite the pointer and leak the message. Where Get has to change its mind, it releases
    // the reply first.
    const auto begin = [&] {
        reply = Dbus().message_new_method_return(call);
        Dbus().message_iter_init_append(reply, &args);
    };
    const auto bad = [&](const char* why) { reply = Error(call, DBUS_ERROR_INVALID_ARGS, why); };

    if (interface == kProperties) {
        const char* iface = nullptr;
        const char* name = nullptr;
        if (member == "Get" && Dbus().message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface,
                                                       DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
            begin();
            bool known = false;
            AppendProperty(&args, target, iface, name, known);
            if (!known) {
                // The half-built reply cannot be turned into an error, so it is released and a new
                // message takes its place.
                Dbus().message_unref(reply);
                reply = Error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
            }
        } else if (member == "GetAll" &&
                   Dbus().message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID)) {
            begin();
            DBusMessageIter dict;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
            // Lists the properties of all interfaces together; AppendProperty turns down those
            // that do not belong to the one asked for. An interface it does not know therefore
            // gives an empty dictionary.
            const char* names[] = {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "ToolkitName",
                                   "Version", "AtspiVersion", "Id", "NActions", "CurrentValue", "MinimumValue",
                                   "MaximumValue", "MinimumIncrement", "Text"};
            for (const char* property : names) {
                // Tried into a scratch message: only what the interface has goes into the answer.
                DBusMessage* probe = Dbus().message_new_method_return(call);
                DBusMessageIter probeArgs;
                Dbus().message_iter_init_append(probe, &probeArgs);
                bool known = false;
                AppendProperty(&probeArgs, target, iface, property, known);
                Dbus().message_unref(probe);
                if (!known) continue;
                // An entry is opened only for a known property, because a key once written needs
                // its value and cannot be taken out again.
                DBusMessageIter entry;
                Dbus().message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                AppendString(&entry, property);
                AppendProperty(&entry, target, iface, property, known);
                Dbus().message_iter_close_container(&dict, &entry);
            }
            Dbus().message_iter_close_container(&args, &dict);
        } else if (member == "Set") {
            // Read step by step, because message_get_args has no way to take out the variant that
            // holds the new value.
            DBusMessageIter in, value;
            const char* setIface = nullptr;
            const char* setName = nullptr;
            if (!Dbus().message_iter_init(call, &in) ||
                Dbus().message_iter_get_arg_type(&in) != DBUS_TYPE_STRING)
                return bad("bad arguments");
            Dbus().message_iter_get_basic(&in, &setIface);
            Dbus().message_iter_next(&in);
            if (Dbus().message_iter_get_arg_type(&in) != DBUS_TYPE_STRING) return bad("bad arguments");
            Dbus().message_iter_get_basic(&in, &setName);
            Dbus().message_iter_next(&in);
            if (Dbus().message_iter_get_arg_type(&in) != DBUS_TYPE_VARIANT) return bad("bad arguments");
            Dbus().message_iter_recurse(&in, &value);
            const std::string which = std::string(setIface) + "." + setName;
            if (isApplication && which == "org.a11y.atspi.Application.Id" &&
                Dbus().message_iter_get_arg_type(&value) == DBUS_TYPE_INT32) {
                Dbus().message_iter_get_basic(&value, &applicationId);
                begin();
            } else if (hasValue && which == "org.a11y.atspi.Value.CurrentValue" &&
                       Dbus().message_iter_get_arg_type(&value) == DBUS_TYPE_DOUBLE) {
                double number = 0;
                Dbus().message_iter_get_basic(&value, &number);
                // Infinity and NaN are valid doubles on the bus but no usable value, and llround
                // below has no defined result for them.
                if (!std::isfinite(number)) return bad("not a number");
                // Slider positions are whole numbers, so 2.6 is put as "3". The cap at 4e9 keeps
                // the result within uint32_t, whose largest value is 4294967295. Negative numbers
                // go on as decimal text, and PutValue decides whether to take them.
                const String text = kind == AccessibleKind::Slider && number >= 0
                                        ? String::FromUInt(static_cast<uint32_t>(std::llround(std::min(number, 4e9))))
                                        : String::FromDouble(number);
                if (target.server->PutValue(Variant::Self(), text) != kOk) return bad("value not taken");
                begin();
            } else {
                // Covers properties that can only be read, names that do not exist and values of
                // the wrong type alike.
                reply = Error(call, DBUS_ERROR_PROPERTY_READ_ONLY, "not writable");
            }
        } else {
            reply = Error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
        }
        return;
    }

    if (interface == "org.freedesktop.DBus.Introspectable" && member == "Introspect") {
        begin();
        AppendString(&args, "<node/>");
        return;
    }

    // D-Bus lets a caller leave out the interface; such a call is taken as one to Accessible,
    // which every object here has.
    if (interface == kAccessible || interface.empty()) {
        if (member == "GetChildren") {
            const std::vector<std::string> children = ChildrenOf(target);
            reportedChildren[target.path] = children;
            begin();
            DBusMessageIter array;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(so)", &array);
            for (const std::string& path : children) AppendReference(&array, path);
            Dbus().message_iter_close_container(&args, &array);
            return;
        }
        if (member == "GetChildAtIndex") {
            int32_t index = -1;
            if (!Dbus().message_get_args(call, nullptr, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID))
                return bad("bad arguments");
            const std::vector<std::string> children = ChildrenOf(target);
            reportedChildren[target.path] = children;
            // The index is checked as signed first, since -1 turned into size_t would be a huge
            // number.
            if (index < 0 || static_cast<size_t>(index) >= children.size()) return bad("no child at that index");
            begin();
            AppendReference(&args, children[static_cast<size_t>(index)]);
            return;
        }
        if (member == "GetIndexInParent") {
            // Stays at -1 when the object has no known place: the parent does not resolve or does
            // not list it.
            int32_t index = -1;
            if (const std::string parent = ParentOf(target); !parent.empty() && parent != kDesktop) {
                if (const std::optional<Target> up = Resolve(parent)) {
                    const std::vector<std::string> siblings = ChildrenOf(*up);
                    const auto at = std::find(siblings.begin(), siblings.end(), target.path);
                    if (at != siblings.end()) index = static_cast<int32_t>(at - siblings.begin());
                }
            } else if (isApplication && !desktopName.empty()) {
                // The desktop's children are not known here, so once the registry has named a
                // desktop the application reports 0.
                index = 0;
            }
            begin();
            AppendBasic(&args, DBUS_TYPE_INT32, index);
            return;
        }
        if (member == "GetRelationSet") {
            begin();
            DBusMessageIter array;
            // No relations are kept; the empty array answers the call in its proper type, as with
            // the attributes further down.
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(ua(so))", &array);
            Dbus().message_iter_close_container(&args, &array);
            return;
        }
        if (member == "GetRole") {
            begin();
            AppendBasic(&args, DBUS_TYPE_UINT32, RoleOf(target));
            return;
        }
        if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
            begin();
            AppendString(&args, RoleName(RoleOf(target)));
            return;
        }
        if (member == "GetState") {
            const StateSet states = StatesOf(target);
            // From now on Notify compares with this set and sends only what differs from it.
            reportedStates[target.path] = states;
            begin();
            DBusMessageIter array;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "u", &array);
            for (const uint32_t word : states) AppendBasic(&array, DBUS_TYPE_UINT32, word);
            Dbus().message_iter_close_container(&args, &array);
            return;
        }
        if (member == "GetAttributes") {
            begin();
            DBusMessageIter array;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{ss}", &array);
            Dbus().message_iter_close_container(&args, &array);
            return;
        }
        if (member == "GetApplication") {
            begin();
            AppendReference(&args, kRootPath);
            return;
        }
        if (member == "GetInterfaces") {
            begin();
            DBusMessageIter array;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &array);
            AppendString(&array, kAccessible);
            if (isApplication) AppendString(&array, kApplication);
            else AppendString(&array, kComponent);
            // Offered only where they work: Action when the server names a default action, Value
            // for sliders and slider groups.
            if (hasAction) AppendString(&array, kAction);
            if (hasValue) AppendString(&array, kValue);
            Dbus().message_iter_close_container(&args, &array);
            return;
        }
    }

    if (interface == kApplication && isApplication) {
        if (member == "GetLocale") {
            begin();
            const char* locale = std::getenv("LANG");
            AppendString(&args, locale != nullptr ? locale : "C");
            return;
        }
        if (member == "GetApplicationBusAddress") {
            begin();
            AppendString(&args, "");
            return;
        }
    }

    if (interface == kAction && !isApplication) {
        int32_t index = -1;
        // Every member except GetActions is expected to start with an action index; without one
        // the call is refused below.
        const bool indexed = member != "GetActions" && Dbus().message_get_args(call, nullptr, DBUS_TYPE_INT32,
                                                                               &index, DBUS_TYPE_INVALID);
        String action, shortcut;
        const bool has = target.server->GetDefaultAction(child, &action) == kOk;
        (void)target.server->GetKeyboardShortcut(child, &shortcut);
        if (member == "GetActions") {
            begin();
            DBusMessageIter array, entry;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(sss)", &array);
            // With no default action the array stays empty, which is a valid answer, whereas the
            // members that take an index give an error.
            if (has) {
                Dbus().message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
                AppendString(&entry, Utf8(action));
                AppendString(&entry, "");
                AppendString(&entry, Utf8(shortcut));
                Dbus().message_iter_close_container(&array, &entry);
            }
            Dbus().message_iter_close_container(&args, &array);
            return;
        }
        if (!indexed || !has || index != 0) return bad("no such action");
        if (member == "GetName" || member == "GetLocalizedName") {
            begin();
            AppendString(&args, Utf8(action));
            return;
        }
        if (member == "GetDescription") {
            begin();
            AppendString(&args, "");
            return;
        }
        if (member == "GetKeyBinding") {
            begin();
            AppendString(&args, Utf8(shortcut));
            return;
        }
        if (member == "DoAction") {
            // Run before the reply is made, so the answer tells whether the action was done. A
            // refusal is answered with false, not with an error.
            const dbus_bool_t done = target.server->DoDefaultAction(child) == kOk;
            begin();
            AppendBasic(&args, DBUS_TYPE_BOOLEAN, done);
            return;
        }
    }

    if (interface == kComponent && !isApplication) {
        // 0 asks for screen coordinates and stays in force when the caller sends no type; any
        // other value is taken relative to the frame.
        uint32_t coordinates = 0;
        int32_t x = 0, y = 0;
        const bool point = (member == "Contains" || member == "GetAccessibleAtPoint") &&
                           Dbus().message_get_args(call, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                                   DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID);
        if (!point && (member == "GetExtents" || member == "GetPosition"))
            (void)Dbus().message_get_args(call, nullptr, DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID);
        ScreenLocation where{};
        (void)target.server->Location(&where, child);
        // Window coordinates are the frame's; a parent's are taken as the frame's too.
        ScreenLocation frame{};
        // The frame's corner is the offset between the two systems and stays 0,0 for screen
        // coordinates. A widget at 130,250 in a frame at 100,200 is given as 30,50.
        if (coordinates != 0) (void)target.root->Location(&frame, Variant::Self());
        const int32_t left = where.left - frame.left, top = where.top - frame.top;
        if (member == "GetExtents") {
            begin();
            DBusMessageIter box;
            Dbus().message_iter_open_container(&args, DBUS_TYPE_STRUCT, nullptr, &box);
            for (const int32_t v : {left, top, where.width, where.height}) AppendBasic(&box, DBUS_TYPE_INT32, v);
            Dbus().message_iter_close_container(&args, &box);
            return;
        }
        if (member == "GetPosition" || member == "GetSize") {
            begin();
            AppendBasic(&args, DBUS_TYPE_INT32, member == "GetSize" ? where.width : left);
            AppendBasic(&args, DBUS_TYPE_INT32, member == "GetSize" ? where.height : top);
            return;
        }
        if (point) {
            // The way back for a point from the caller: 35,55 in that frame becomes 135,255 on the
            // screen, which is what the servers compare with.
            const int32_t sx = x + frame.left, sy = y + frame.top;
            if (member == "Contains") {
                // The right and bottom edges are outside: with left 130 and width 20, 149 is
                // inside and 150 is not, so adjoining widgets do not both claim a point.
                const dbus_bool_t inside = sx >= where.left && sx < where.left + where.width && sy >= where.top &&
                                           sy < where.top + where.height;
                begin();
                AppendBasic(&args, DBUS_TYPE_BOOLEAN, inside);
                return;
            }
            Variant hit;
            std::string found;
            // The hit test answers either with another server or with an item number of this one,
            // and each becomes a path. Any other result leaves `found` empty, which goes out as
            // the null reference.
            if (target.item == 0 && target.server->HitTest(sx, sy, &hit) == kOk) {
                if (hit.type == Variant::Type::Dispatch && hit.dispatch) found = PathOf(*target.window, hit.dispatch);
                else if (hit.type == Variant::Type::I4 && hit.i4 > 0) found = PathOf(*target.window, target.server, hit.i4);
            }
            begin();
            AppendReference(&args, found);
            return;
        }
        if (member == "GetLayer") {
            begin();
            AppendBasic(&args, DBUS_TYPE_UINT32, target.IsFrame() ? uint32_t{7} : uint32_t{3});
            return;
        }
        if (member == "GetMDIZOrder") {
            begin();
            AppendBasic(&args, DBUS_TYPE_INT16, int16_t{0});
            return;
        }
        if (member == "GrabFocus") {
            begin();
            // Focus is not moved at a client's request; the call is understood and answered with
            // false.
            AppendBasic(&args, DBUS_TYPE_BOOLEAN, dbus_bool_t{FALSE});
            return;
        }
        if (member == "GetAlpha") {
            begin();
            AppendBasic(&args, DBUS_TYPE_DOUBLE, 1.0);
            return;
        }
    }

    // Reached by unknown members and by interfaces the object does not have, such as Action on the
    // application.
    reply = Error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
}

}  // namespace UI::Native::Atspi
