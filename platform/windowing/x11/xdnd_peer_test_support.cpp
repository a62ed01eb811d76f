/*
 * Plays the other program in drag-and-drop tests: a second X client with its own connection and
 * window, which can act as the source of a drag or as its target. As a source it publishes data
 * with Offer, then the test sends enter, position and drop messages by hand. As a target it is set
 * up by TakeDrops and answers what arrives. Incoming events are handled only inside Pump, so a
 * test has to call it repeatedly while the code under test runs its own side. Counters, replies
 * and fetched bytes are kept in members for the test to inspect.
 */
#include "platform/windowing/x11/xdnd_peer_test_support.h"

#include <X11/Xatom.h>

#include "platform/windowing/x11/x11_error_trap.h"
#include "platform/windowing/x11/x11_xdnd.h"

#include <algorithm>

namespace Windowing::Testing {

// When the display cannot be opened, the object stays without a connection. Only the destructor
// and Pump check for that, so the other methods need an open display.
XdndPeer::XdndPeer(const std::string& displayName, int x, int y) {
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return;
    // A peer that sends to windows that may be gone must not end the test on a protocol error.
    RegisterErrorSink(display, [](const XErrorEvent&) {});
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or reparenting the window, so it stays at x, y directly
    // under the root.
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask | StructureNotifyMask;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    window = XCreateWindow(display, DefaultRootWindow(display), x, y, 200, 200, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
}

XdndPeer::~XdndPeer() {
    if (display == nullptr) return;
    if (window != 0) XDestroyWindow(display, window);
    XCloseDisplay(display);
    // Closing the connection can still deliver errors from earlier requests, so the sink is
    // removed last.
    UnregisterErrorSink(display);
}

Atom XdndPeer::Intern(const char* name) const { return XInternAtom(display, name, False); }

std::string XdndPeer::NameOf(Atom atom) const {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    std::string out = name != nullptr ? name : "";
    if (name != nullptr) XFree(name);
    return out;
}

void XdndPeer::Offer(std::vector<std::pair<std::string, std::vector<uint8_t>>> values) {
    offered = std::move(values);
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits.
    std::vector<long> types;
    for (const auto& [type, bytes] : offered) types.push_back(static_cast<long>(Intern(type.c_str())));
    XChangeProperty(display, window, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    // Owning the selection is what makes the server send conversion requests here, to be answered
    // in Pump.
    XSetSelectionOwner(display, Intern("XdndSelection"), window, CurrentTime);
    XSync(display, False);
}

void XdndPeer::SendRaw(::Window target, const char* type, std::vector<long> longs, int format) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = Intern(type);
    event.xclient.format = format;
    // A client message holds five longs: shorter lists are padded with zeros, longer ones cut.
    longs.resize(5, 0);
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = longs[static_cast<size_t>(i)];
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    XSendEvent(display, target, False, NoEventMask, &event);
    XSync(display, False);
}

void XdndPeer::SendEnter(::Window target, int version, bool useList) {
    const bool list = useList || offered.size() > 3;
    // The version sits in the top byte and bit 0 says that the full list is in XdndTypeList:
    // version 5 with four offers gives 0x05000001. The message itself has room for three types, so
    // a longer offer forces the bit, and Offer must have run first to write the property.
    std::vector<long> longs{static_cast<long>(window), (static_cast<long>(version) << 24) | (list ? 1 : 0), 0, 0, 0};
    for (size_t i = 0; i < offered.size() && i < 3; ++i) longs[2 + i] = static_cast<long>(Intern(offered[i].first.c_str()));
    SendRaw(target, "XdndEnter", longs);
}

// Packs the point into one long, x above the low 16 bits and y in them: (300, 200) becomes
// 0x012C00C8. Coordinates must lie between 0 and 65535, as a negative y would overwrite the bits
// of x.
void XdndPeer::SendPosition(::Window target, int rootX, int rootY, const char* action) {
    SendRaw(target, "XdndPosition",
            {static_cast<long>(window), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
             static_cast<long>(Intern(action))});
}

void XdndPeer::SendLeave(::Window target) { SendRaw(target, "XdndLeave", {static_cast<long>(window)}); }

void XdndPeer::SendDrop(::Window target) { SendRaw(target, "XdndDrop", {static_cast<long>(window), 0, CurrentTime}); }

void XdndPeer::TakeDrops(std::vector<std::string> types) {
    wanted = std::move(types);
    const long version = 5;
    XChangeProperty(display, window, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XSync(display, False);
}

void XdndPeer::Pump() {
    if (display == nullptr) return;
    // The round trip brings in events the server has already sent. The loop then drains the queue
    // without blocking, so a reply that comes later needs another call.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case ClientMessage: OnClientMessage(event.xclient); break;
            case SelectionRequest: OnSelectionRequest(event.xselectionrequest); break;
            case SelectionNotify: OnSelectionNotify(event.xselection); break;
            default: break;
        }
    }
}

void XdndPeer::OnClientMessage(const XClientMessageEvent& m) {
    const Atom type = m.message_type;
    if (type == Intern("XdndStatus")) {
        statuses.push_back({(m.data.l[1] & 1) != 0, NameOf(static_cast<Atom>(m.data.l[4]))});
    } else if (type == Intern("XdndFinished")) {
        finished = FinishedReply{(m.data.l[1] & 1) != 0, NameOf(static_cast<Atom>(m.data.l[2]))};
    } else if (type == Intern("XdndEnter")) {
        ++enters;
        dragSource = static_cast<::Window>(m.data.l[0]);
        dragTypes.clear();
        // Bit 0 means the types are read from the source window's property; otherwise up to three
        // are in the message, with zero for an unused slot.
        if (m.data.l[1] & 1) {
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, dragSource, Intern("XdndTypeList"), 0, 1024, False, XA_ATOM, &actual,
                                   &format, &items, &after, &data) == Success &&
                data != nullptr) {
                const auto* atoms = reinterpret_cast<const unsigned long*>(data);
                for (unsigned long i = 0; i < items; ++i) dragTypes.push_back(NameOf(atoms[i]));
            }
            if (data != nullptr) XFree(data);
        } else {
            for (int i = 2; i <= 4; ++i)
                if (m.data.l[i] != 0) dragTypes.push_back(NameOf(static_cast<Atom>(m.data.l[i])));
        }
        enteredTypes = dragTypes;
    } else if (type == Intern("XdndPosition")) {
        ++positions;
        // Bit 0 accepts and bit 1 asks for further positions inside the rectangle too. Every
        // position is accepted, whatever the types; a refusal comes only at the drop. The reply
        // goes to the source stored by the last enter.
        SendRaw(dragSource, "XdndStatus",
                {static_cast<long>(window), 1 | 2, 0, 0, static_cast<long>(Intern("XdndActionCopy"))});
    } else if (type == Intern("XdndLeave")) {
        ++leaves;
    } else if (type == Intern("XdndDrop")) {
        ++drops;
        // The order of `wanted` decides, not the source's: wanting text/plain then text/uri-list
        // picks text/plain even if the source lists it second.
        const auto chosen = std::find_first_of(wanted.begin(), wanted.end(), dragTypes.begin(), dragTypes.end());
        if (chosen == wanted.end()) {
            SendFinished(false);
            return;
        }
        // Marks a fetch in progress. The data arrives as a SelectionNotify in a later event, and
        // only then is the source told that the drop is finished.
        fetching = *chosen;
        XConvertSelection(display, Intern("XdndSelection"), Intern(fetching.c_str()), Intern("PEER_DATA"), window,
                          static_cast<Time>(m.data.l[2]));
        XSync(display, False);
    }
}

void XdndPeer::SendFinished(bool accepted) {
    SendRaw(dragSource, "XdndFinished",
            {static_cast<long>(window), accepted ? 1 : 0, static_cast<long>(accepted ? Intern("XdndActionCopy") : None)});
}

void XdndPeer::OnSelectionNotify(const XSelectionEvent& event) {
    if (fetching.empty()) return;
    bool ok = false;
    if (event.property != None) {
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4 MiB is read, and the property is deleted once
        // read to its end. Only format 8 data counts: an incremental transfer announces itself in
        // format 32 and is therefore reported as not accepted. Empty data of format 8 is a
        // success.
        if (XGetWindowProperty(display, window, event.property, 0, 1 << 20, True, AnyPropertyType, &actual, &format,
                               &items, &after, &data) == Success &&
            data != nullptr && format == 8) {
            received[fetching] = std::vector<uint8_t>(data, data + items);
            ok = true;
        }
        if (data != nullptr) XFree(data);
    }
    fetching.clear();
    SendFinished(ok);
}

void XdndPeer::OnSelectionRequest(const XSelectionRequestEvent& request) {
    const std::string type = NameOf(request.target);
    // Recorded before the check below, so a test sees the request even when the peer stays silent
    // and leaves the requestor waiting.
    requested.push_back(type);
    if (!answersConversions) return;
    XEvent reply = SelectionReplyTo(request);
    for (const auto& [offeredType, bytes] : offered) {
        if (offeredType != type) continue;
        XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size()));
        // The reply refuses until a matching offer sets this. The property is written before the
        // notification is sent, so the requestor finds the data when it is told.
        reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XSync(display, False);
}

}  // namespace Windowing::Testing
