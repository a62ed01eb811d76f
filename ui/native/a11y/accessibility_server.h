#pragma once

// The accessibility tree of a frame, in process: one server per exposed window under a root that stands
// for the frame's client area. Assistive tools (and tests) query it through the operations below, which keep
// the numbers of the platform's accessibility interface (roles, states, result codes, variant kinds). The
// tree is refreshed lazily: creating a control asks the root for a sync, posted at most once in 3000 ms and
// run when the post arrives. Child ids come from a counter: negative, fixed for a window's life, never
// reused. Servers live by shared ownership; a detached server answers kFail. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/core/native/platform_support.h"
#include "ui/native/a11y/accessibility_rules.h"
#include "vnbase/util/signal.h"

namespace UI {
class Frame;
class Window;
}

namespace UI::Native {

inline constexpr int32_t kChildSelf = 0;
inline constexpr uint32_t kEventObjectFocus = 0x8005;
inline constexpr uint32_t kEventObjectValueChange = 0x800E;

class AccessibilityServer;
class AccessibilityServerRootInProcess;

/// A child argument or answer: empty, a 32-bit id, a server, or (as a bad argument) any other kind.
struct Variant {
    enum class Type : uint16_t { Empty = 0, I4 = 3, Text = 8, Dispatch = 9 };
    Type type = Type::Empty;
    int32_t i4 = 0;
    std::shared_ptr<AccessibilityServer> dispatch;
    [[nodiscard]] static Variant Id(int32_t id) { return {Type::I4, id, nullptr}; }
    [[nodiscard]] static Variant Self() { return Id(kChildSelf); }
};

struct ScreenLocation {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

class AccessibilityServer : public Trackable, public std::enable_shared_from_this<AccessibilityServer> {
public:
    AccessibilityServer(std::shared_ptr<AccessibilityServer> parent, Window* window,
                        AccessibilityServerRootInProcess* root);
    virtual ~AccessibilityServer();
    AccessibilityServer(const AccessibilityServer&) = delete;
    AccessibilityServer& operator=(const AccessibilityServer&) = delete;

    /// The server registered under the variant's id; null for a non-I4 variant, kChildSelf or an unknown id.
    [[nodiscard]] virtual std::shared_ptr<AccessibilityServer> FindById(const Variant& child) const;

    // ---- queries, as the accessibility interface has them ------------------------------------------------
    virtual ResultCode GetParent(std::shared_ptr<AccessibilityServer>* out);
    virtual ResultCode GetChildCount(int32_t* out);
    virtual ResultCode GetChild(const Variant& child, std::shared_ptr<AccessibilityServer>* out);
    virtual ResultCode GetName(const Variant& child, String* out);
    virtual ResultCode GetValue(const Variant& child, String* out);
    virtual ResultCode GetDescription(const Variant& child, String* out);
    virtual ResultCode GetRole(const Variant& child, Variant* out);
    virtual ResultCode GetState(const Variant& child, Variant* out);
    ResultCode GetHelp(const Variant&, String* out);
    virtual ResultCode GetKeyboardShortcut(const Variant& child, String* out);
    ResultCode GetFocus(Variant* out);
    virtual ResultCode GetSelection(Variant* out);
    virtual ResultCode GetDefaultAction(const Variant& child, String* out);
    ResultCode Select(int32_t, const Variant&) { return IsDetached() ? kFail : kOk; }
    virtual ResultCode Location(ScreenLocation* out, const Variant& child);
    ResultCode Navigate(int32_t, const Variant&, Variant*) { return kMemberNotFound; }
    virtual ResultCode HitTest(int32_t x, int32_t y, Variant* out);
    virtual ResultCode DoDefaultAction(const Variant& child);
    ResultCode PutName(const Variant&, const String&) { return kNotImplemented; }
    virtual ResultCode PutValue(const Variant& child, const String& value);

    // ---- the tree ---------------------------------------------------------------------------------------
    /// Makes sure a child server exists for the window and descends into containers.
    void SyncWindow(Window* window);
    /// Drops detached children and empty containers; true when this one is empty too.
    bool PruneDetached();
    void Detach();
    void NotifyValueChanged();

    [[nodiscard]] bool IsDetached() const noexcept { return frame == nullptr; }
    [[nodiscard]] Window* GetWindow() const noexcept { return window; }
    [[nodiscard]] const std::vector<std::shared_ptr<AccessibilityServer>>& Children() const noexcept { return children; }
    [[nodiscard]] Rect ScreenRect() const;

protected:
    friend class AccessibilityServerRootInProcess;
    /// Checks the child argument and the out pointer; for another id, the server that id names (null when
    /// this one answers). kOk when the caller goes on.
    ResultCode Resolve(const Variant& child, const void* out, std::shared_ptr<AccessibilityServer>& other) const;
    [[nodiscard]] String RootTitle() const;

    AccessibilityServerRootInProcess* root;
    Frame* frame = nullptr;
    Window* window;
    std::shared_ptr<AccessibilityServer> parent;
    std::vector<std::shared_ptr<AccessibilityServer>> children;
    ScopedConnection valueChanged;
};

/// A list box: its items are children 1 to N without servers.
class AccessibilityServerListBox : public AccessibilityServer {
public:
    using AccessibilityServer::AccessibilityServer;
    ResultCode GetChildCount(int32_t* out) override;
    ResultCode GetChild(const Variant& child, std::shared_ptr<AccessibilityServer>* out) override;
    ResultCode GetName(const Variant& child, String* out) override;
    ResultCode GetValue(const Variant& child, String* out) override;
    ResultCode GetDescription(const Variant& child, String* out) override;
    ResultCode GetRole(const Variant& child, Variant* out) override;
    ResultCode GetState(const Variant& child, Variant* out) override;
    ResultCode GetKeyboardShortcut(const Variant& child, String* out) override;
    ResultCode GetSelection(Variant* out) override;
    ResultCode GetDefaultAction(const Variant& child, String* out) override;
    ResultCode Location(ScreenLocation* out, const Variant& child) override;
    ResultCode HitTest(int32_t x, int32_t y, Variant* out) override;
    ResultCode DoDefaultAction(const Variant& child) override;

protected:
    /// The widget when the window is of the server's kind; null otherwise (item queries then fail).
    [[nodiscard]] virtual AccessibleWidget* Items() const;
    /// Item n (1-based) of the widget, or nothing when the id is out of range.
    [[nodiscard]] std::optional<size_t> ItemIndex(const AccessibleWidget& widget, int32_t id) const;
    [[nodiscard]] virtual bool IsItemSelected(const AccessibleWidget& widget, size_t index) const;
};

/// A combo box's popup: the combo box's items, the row under the pointer as the selection.
class AccessibilityServerComboBoxPopup : public AccessibilityServerListBox {
public:
    using AccessibilityServerListBox::AccessibilityServerListBox;
    ResultCode GetValue(const Variant& child, String* out) override;
    ResultCode GetSelection(Variant* out) override;
    ResultCode GetDefaultAction(const Variant& child, String* out) override;
    ResultCode DoDefaultAction(const Variant& child) override;

protected:
    [[nodiscard]] AccessibleWidget* Items() const override;
    [[nodiscard]] bool IsItemSelected(const AccessibleWidget& widget, size_t index) const override;
};


/// The root stands for the frame's client area. The window core tells it of changes through the
/// AccessibilityServerRoot door; RequestSync, Sync and FocusChanged are its own.
class AccessibilityServerRootInProcess final : public AccessibilityServer, public AccessibilityServerRoot {
public:
    static constexpr uint32_t kSyncInterval = 3000;  ///< ms between two posted syncs

    /// `post` delivers the sync request to the host window, whose handler calls Sync(); `notify` receives
    /// events (kEventObjectFocus, kEventObjectValueChange) with the child id; `title` gives the host
    /// window's title. Syncs once before it is handed out.
    static std::shared_ptr<AccessibilityServerRootInProcess> Create(Frame& frame, std::function<void()> post,
                                                                     std::function<void(uint32_t, int32_t)> notify,
                                                                     std::function<String()> title);
    AccessibilityServerRootInProcess(Frame& frame, std::function<void()> post,
                                     std::function<void(uint32_t, int32_t)> notify, std::function<String()> title);
    ~AccessibilityServerRootInProcess() override;

    /// A window was created in the frame or moved into it: posts a sync unless the window is a container or
    /// one was posted less than kSyncInterval ago.
    void RequestSync(Window* window);
    /// Runs when the posted sync arrives: servers for new windows, then pruning.
    void Sync();
    void FocusChanged(Window* window);
    void DetachAll() { Detach(); }

    // ---- the window core's notices ---------------------------------------------------------------------------
    /// The notice names no window, so it counts as a request for a control.
    void WindowTreeChanged() override;
    void WindowFocused(Window* window) override { FocusChanged(window); }
    void WindowRemoved(Window* window) override;
    void FrameClosing() override { DetachAll(); }

    ResultCode GetParent(std::shared_ptr<AccessibilityServer>* out) override;
    ResultCode GetName(const Variant& child, String* out) override;

    /// The window's child id, made on first use.
    [[nodiscard]] int32_t IdFor(Window* window);
    [[nodiscard]] std::shared_ptr<AccessibilityServer> ServerForId(int32_t id) const;

private:
    friend class AccessibilityServer;
    void Register(AccessibilityServer* server);
    void Unregister(AccessibilityServer* server);
    void Notify(uint32_t event, int32_t id) {
        if (notify) notify(event, id);
    }

    std::map<Window*, AccessibilityServer*> serversByWindow;
    std::map<int32_t, AccessibilityServer*> serversById;
    std::map<Window*, int32_t> ids;
    std::map<Window*, ScopedConnection> idLifetimes;
    int32_t nextId;
    uint32_t lastSyncPost = 0;
    bool syncPosted = false;
    std::function<void()> post;
    std::function<void(uint32_t, int32_t)> notify;
    std::function<String()> title;
};

/// Screen rectangles (right and bottom inclusive): a window's own area (a button's valid hit rect instead),
/// and the frame's; offset by the frame's screen origin when it has a native window.
[[nodiscard]] Rect GetWindowScreenRect(const Window* window);
[[nodiscard]] Rect GetFrameScreenRect(const Frame* frame);

}  // namespace UI::Native
