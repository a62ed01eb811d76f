#pragma once

// The frames of our host windows as AT-SPI 2 sees them, so that screen readers (Orca) and other assistive
// tools on the desktop read and work the editor. The bridge speaks the AT-SPI D-Bus interfaces itself on a
// private connection to the accessibility bus, driven by the UI thread's run loop; what each object
// answers comes from the in-process accessibility tree of its frame (accessibility_server.h) and the
// rules of its widget kind.
//
//   /org/a11y/atspi/accessible/root        the application: its children are the host windows' frames
//   .../accessible/w<k>                    the frame of host window k (a frame, or a panel inside a host's
//                                          window; a popup is a window)
//   .../accessible/w<k>/<n>                the server of child id -n in that frame's tree
//   .../accessible/w<k>/<n>/<i>            item i of a list box or a combo box's popup
//
// Interfaces: Accessible, Component, Action (the default action), Value (sliders and slider groups) and
// Application; events for focus, value, state and children changes. The bus is found as the desktop
// publishes it (AT_SPI_BUS_ADDRESS, the display's AT_SPI_BUS property, the session bus's org.a11y.Bus);
// without one, or without libdbus-1 (opened when the first window opens), the bridge stays off and costs
// nothing. Every step is asynchronous, a call from a client is answered within one loop step under the
// window's GUI lock, and a bus or client that goes away only ends what it was part of. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/native/atspi/atspi_mapping.h"
#include "vnbase/util/string.h"

struct DBusMessage;
struct DBusMessageIter;

namespace Windowing {
class RunLoop;
}

namespace UI {
class Frame;
}

namespace UI::Native {
class AccessibilityServer;
class AccessibilityServerRootInProcess;
}  // namespace UI::Native

namespace UI::Native::Atspi {

class DBusLink;

/// What the bridge needs of a host window whose frame it shows.
class AtspiWindow {
public:
    virtual ~AtspiWindow() = default;
    /// Null while the window has none.
    [[nodiscard]] virtual UI::Frame* GetAccessibleFrame() = 0;
    [[nodiscard]] virtual String GetAccessibleTitle() = 0;
    /// A window of its own on the desktop, not one inside another program's window.
    [[nodiscard]] virtual bool IsTopLevel() = 0;
    [[nodiscard]] virtual bool IsPopup() = 0;
    [[nodiscard]] virtual bool IsActive() = 0;
    /// Runs `body` as native events run GUI code of the window: under its owner's lock, and only while its
    /// frame is there; false when it did not run.
    virtual bool RunAsGui(const std::function<void()>& body) = 0;
};

class Bridge {
public:
    enum class Phase { Off, Looking, Connecting, Registered, Lost };

    /// `displayAddress` reads the bus address the desktop published on the display, if any. Nothing is
    /// connected before the first window opens.
    Bridge(Windowing::RunLoop& loop, std::function<std::optional<std::string>()> displayAddress);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    /// The window's frame takes part once it exists; the first one starts looking for the bus.
    void WindowOpened(AtspiWindow& window);
    void WindowClosing(AtspiWindow& window);
    void WindowActivated(AtspiWindow& window, bool active);
    /// The in-process tree's events (kEventObjectFocus, kEventObjectValueChange) for a child id.
    void Notify(UI::Frame& frame, uint32_t event, int32_t id);
    /// The frame's tree was refreshed: children that clients saw are compared and changes announced.
    void TreeSynced(UI::Frame& frame);

    [[nodiscard]] Phase GetPhase() const noexcept { return phase; }
    /// The application's name ("Tessaly"): the first window's canvas name unless set.
    String applicationName;
    String toolkitVersion;

private:
    struct Window {
        AtspiWindow* window = nullptr;
        int index = 0;
        UI::Frame* frame = nullptr;
    };
    struct Target;

    void Start();
    void Connect(const std::string& address);
    void Register();
    void OnLost();
    void SetPhase(Phase next) noexcept { phase = next; }

    bool HandleCall(DBusMessage* message);
    void Answer(DBusMessage* call, const Target& target, DBusMessage*& reply);
    [[nodiscard]] std::optional<Target> Resolve(const std::string& path);
    [[nodiscard]] Window* FindWindow(const UI::Frame& frame);
    [[nodiscard]] Window* FindWindow(int index);
    [[nodiscard]] std::string PathOf(const Window& window, const std::shared_ptr<AccessibilityServer>& server,
                                     int32_t item = 0);
    [[nodiscard]] std::vector<std::string> ChildrenOf(const Target& target);
    [[nodiscard]] std::string ParentOf(const Target& target);
    [[nodiscard]] StateSet StatesOf(const Target& target);
    [[nodiscard]] uint32_t RoleOf(const Target& target);
    void AppendReference(DBusMessageIter* iter, const std::string& path);
    void AppendProperty(DBusMessageIter* iter, const Target& target, const std::string& interface,
                        const std::string& name, bool& known);
    void Emit(const std::string& path, const char* interface, const char* member, const char* detail, int32_t detail1,
              int32_t detail2, const std::function<void(DBusMessageIter*)>& data);
    void EmitStateChanges(const std::string& path, const StateSet& before, const StateSet& after);

    Windowing::RunLoop& loop;
    std::function<std::optional<std::string>()> displayAddress;
    Phase phase = Phase::Off;
    bool started = false;
    std::unique_ptr<DBusLink> session;
    std::unique_ptr<DBusLink> link;
    std::string desktopName, desktopPath;
    int32_t applicationId = 0;
    /// A list: a call being answered keeps its window's entry while others come and go.
    std::list<Window> windows;
    int nextWindowIndex = 1;
    std::string focusedPath;
    /// What clients were last told, to announce changes of.
    std::map<std::string, StateSet> reportedStates;
    std::map<std::string, std::vector<std::string>> reportedChildren;
    std::shared_ptr<Bridge*> self = std::make_shared<Bridge*>(this);
};

}  // namespace UI::Native::Atspi
