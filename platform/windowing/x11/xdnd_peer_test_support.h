#pragma once

// Another X client for drag-and-drop tests: a window of its own on its own connection that plays the other
// side of an XDND drag, step by step as the test says. As a source it offers data under MIME types, sends
// the messages (well formed or not) and answers conversions; as a target it takes drops and fetches what
// it is offered. Pump() handles what has arrived; nothing here waits. One thread.

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Windowing::Testing {

class XdndPeer {
public:
    /// A mapped 200 × 200 window at (x, y) on the display; Ok() is false when it could not be made.
    XdndPeer(const std::string& displayName, int x, int y);
    ~XdndPeer();
    XdndPeer(const XdndPeer&) = delete;
    XdndPeer& operator=(const XdndPeer&) = delete;

    [[nodiscard]] bool Ok() const noexcept { return display != nullptr && window != 0; }
    [[nodiscard]] Display* NativeDisplay() const noexcept { return display; }
    [[nodiscard]] ::Window NativeWindow() const noexcept { return window; }
    [[nodiscard]] Atom Intern(const char* name) const;

    // ---- as the source of a drag --------------------------------------------------------------------------
    /// Owns XdndSelection with these values and lists their types on the window (XdndTypeList).
    void Offer(std::vector<std::pair<std::string, std::vector<uint8_t>>> values);
    /// Enter with the offered types (inline when three or fewer, unless `useList`).
    void SendEnter(::Window target, int version = 5, bool useList = false);
    void SendPosition(::Window target, int rootX, int rootY, const char* action = "XdndActionCopy");
    void SendLeave(::Window target);
    void SendDrop(::Window target);
    /// Any client message to the target, in any format (8, 16 or 32), with the peer's window in l[0] unless
    /// a source is given.
    void SendRaw(::Window target, const char* type, std::vector<long> longs, int format = 32);
    /// False: conversions of the offered data go unanswered (a source that hangs).
    bool answersConversions = true;

    struct StatusReply {
        bool accepted = false;
        std::string action;
    };
    std::vector<StatusReply> statuses;
    struct FinishedReply {
        bool accepted = false;
        std::string action;
    };
    std::optional<FinishedReply> finished;
    /// The MIME types the target asked for.
    std::vector<std::string> requested;

    // ---- as the target of a drag --------------------------------------------------------------------------
    /// Takes drops (XdndAware 5) and fetches the first of the offered types it finds in `wanted`.
    void TakeDrops(std::vector<std::string> wanted);
    std::vector<std::string> enteredTypes;
    int enters = 0, positions = 0, leaves = 0, drops = 0;
    std::map<std::string, std::vector<uint8_t>> received;

    /// Handles every event that has arrived (answers conversions, replies to drags, fetches drops).
    void Pump();

private:
    void OnClientMessage(const XClientMessageEvent& message);
    void OnSelectionRequest(const XSelectionRequestEvent& request);
    void OnSelectionNotify(const XSelectionEvent& event);
    void SendFinished(bool accepted);
    [[nodiscard]] std::string NameOf(Atom atom) const;

    Display* display = nullptr;
    ::Window window = 0;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> offered;
    std::vector<std::string> wanted;
    ::Window dragSource = 0;
    std::vector<std::string> dragTypes;
    std::string fetching;
};

}  // namespace Windowing::Testing
