/*
 * Carries drags between X11 clients with the XDND protocol, both as drop target and as drag
 * source, driven by an event filter on the window system and by timers from its run loop. The drop
 * side keeps its state in incoming: an enter creates it, positions ask the receiver and are
 * answered with a status, and a drop fetches the wanted types one after another before the
 * receiver gets them and the source hears the result. The drag side keeps its state in outgoing:
 * StartDrag grabs the pointer, OnPointer finds the target and sends it positions, and the status
 * decides between drop and leave. The two are separate objects, so a drag between two windows of
 * this process uses both at once. Waits for the other client are bounded by patienceMs, and a drag
 * is over as soon as its pointer is empty.
 */
#include "platform/windowing/x11/x11_xdnd.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/windowing/x11/x11_error_trap.h"
#include "platform/windowing/x11/x11_window_system.h"

namespace Windowing {

namespace {

// A source may list any number of types; more than this many are a broken list.
constexpr long kMaxTypes = 1024;
// One property read: the whole of any sensible drop, which arrives in steps beyond it (INCR).
constexpr long kMaxPropertyLongs = 1 << 22;
// Lower bound for both sides: OnEnter ignores older sources, and OnPointer treats a window
// announcing less as no target.
constexpr int kMinVersion = 3;

// XDND packs a root position into one long, x in the upper 16 bits and y in the lower: 0x00640032
// gives x 0x64 = 100 and y 0x32 = 50.
Point RootPointOf(long packed) {
    const auto bits = static_cast<unsigned long>(packed);
    return {static_cast<int32_t>((bits >> 16) & 0xFFFF), static_cast<int32_t>(bits & 0xFFFF)};
}

// The inverse of RootPointOf. The masks keep a negative y from spilling into the half that holds
// x: -1 becomes 0xFFFF in its own 16 bits.
long Pack(Point p) {
    return static_cast<long>((static_cast<unsigned long>(p.x & 0xFFFF) << 16) | static_cast<unsigned long>(p.y & 0xFFFF));
}

// A property read whole, deleted when asked; nothing when it is missing or unreadable.
struct Property {
    Atom type = 0;
    int format = 0;
    std::vector<uint8_t> bytes;  // format 8: the bytes; format 32: the longs
    // Xlib hands out format 32 items as C longs whatever their width, so where long has 8 bytes
    // three atoms take 24 bytes and still count as 3 items.
    [[nodiscard]] size_t Items() const { return format == 32 ? bytes.size() / sizeof(long) : bytes.size(); }
    // Checks neither the format nor the range: a caller has to see format 32 and an index below
    // Items() first.
    [[nodiscard]] long Long(size_t i) const { return reinterpret_cast<const long*>(bytes.data())[i]; }
};

// Works on our own windows and on those of other clients. An existing property of zero length
// gives a Property with empty bytes, which differs from no property at all; OnIncrementalPart
// relies on that to see the end of a transfer.
std::optional<Property> ReadProperty(Display* display, ::Window window, Atom name, bool remove) {
    X11ErrorTrap trap(display);  // the window may be another client's, and gone
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so the limit of 1 << 22 allows 16 MiB in one read.
    const int status = XGetWindowProperty(display, window, name, 0, kMaxPropertyLongs, remove ? True : False,
                                          AnyPropertyType, &type, &format, &items, &after, &data);
    const bool failed = trap.Failed();
    std::optional<Property> out;
    // Type None is how the server reports that the window has no such property; the call itself
    // still succeeds then.
    if (!failed && status == Success && type != None) {
        out.emplace();
        out->type = type;
        out->format = format;
        // The size follows the memory layout Xlib uses, not the wire: longs for format 32, shorts
        // for format 16, single bytes otherwise.
        const size_t size = format == 32 ? items * sizeof(long) : format == 16 ? items * sizeof(short) : items;
        if (data != nullptr) out->bytes.assign(data, data + size);
    }
    if (data != nullptr) XFree(data);
    return out;
}

}  // namespace

// ---- state of the two sides ------------------------------------------------------------------------------

struct X11Xdnd::Incoming {
    ::Window source = 0;
    // The window of ours that the enter message was addressed to; the drop data is also delivered
    // to a property on it.
    WindowId target = 0;
    int version = 0;
    // Type names in the order the source listed them, without duplicates.
    std::vector<std::string> types;
    Point point;
    uint32_t actions = XdndAction::kCopy;
    // The receiver's answer to the last position, 0 for a refusal. OnDrop goes by it, so a drop
    // with no position before it is refused.
    uint32_t effect = 0;
    // After the drop: the types fetched one by one.
    bool dropping = false;
    // The time stamp from the drop message, handed on with each conversion request of this drop.
    Time dropTime = CurrentTime;
    std::vector<std::string> toFetch;
    // Index into toFetch of the type being fetched; equal to its size once all are done.
    size_t next = 0;
    bool incremental = false;
    // Collects the parts of an incremental value. It moves into data when the last part has come,
    // so a transfer cut short leaves no half value there.
    std::vector<uint8_t> partial;
    std::map<std::string, std::vector<uint8_t>> data;
    // What we had selected on the target before PropertyChangeMask was added; meaningful while
    // incremental is set.
    long targetEventMask = 0;
    std::optional<uint64_t> timer;
};

struct X11Xdnd::Outgoing {
    WindowId source = 0;
    XdndDrag drag;
    std::function<void(XdndOutcome)> done;
    ::Window target = 0;  // the window messages are about
    ::Window sendTo = 0;  // the window they go to (a proxy, or the target)
    // The lower of the target's version and ours; it goes into the enter message and tells
    // OnFinished how to read the answer.
    int version = 0;
    // A position was sent and its status has not come yet.
    bool statusPending = false;
    // The newest pointer place seen while a status was pending; a later one overwrites it.
    std::optional<std::pair<Point, Time>> nextPosition;
    bool accepted = false;
    // The button is up, but the last status may still be awaited. From here on pointer events no
    // longer change the target.
    bool released = false;
    // The drop message is out and the finished message is awaited; the offers must stay available
    // meanwhile.
    bool dropped = false;
    // The latest time stamp from a real pointer event, used for positions and for the drop.
    Time lastTime = CurrentTime;
    std::optional<uint64_t> timer;
};

// ---- set-up ------------------------------------------------------------------------------------------------

X11Xdnd::X11Xdnd(X11WindowSystem& system) : system(system), display(system.NativeDisplay()) {
    filterId = system.AddEventFilter([this](XEvent& event) { return Filter(event); });
}

// The filter captures this, so it goes first. The timers refer to slots inside incoming and
// outgoing and must be removed before those are destroyed. Neither the receiver nor the done
// callback is called from here.
X11Xdnd::~X11Xdnd() {
    system.RemoveEventFilter(filterId);
    if (dragCursor != 0 && system.IsConnected()) XFreeCursor(display, dragCursor);
    if (incoming) StopWaiting(incoming->timer);
    if (outgoing) {
        StopWaiting(outgoing->timer);
        if (system.IsConnected()) {
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
        }
    }
}

// Asking the server costs a round trip, so the answer is kept in atoms; a fresh entry reads 0,
// which no valid atom has. The False argument makes the server create a name it does not know yet.
Atom X11Xdnd::Intern(const char* name) const {
    auto& atom = atoms[name];
    if (atom == 0) atom = XInternAtom(display, name, False);
    return atom;
}

// A message has room for one action, so a set of them is reduced to its first match: copy before
// move before link. Copy and move together give XdndActionCopy, and an empty set gives None.
Atom X11Xdnd::ActionAtom(uint32_t action) const {
    if (action & XdndAction::kCopy) return Intern("XdndActionCopy");
    if (action & XdndAction::kMove) return Intern("XdndActionMove");
    if (action & XdndAction::kLink) return Intern("XdndActionLink");
    return None;
}

// The result is a single action, so the receiver is asked about one at a time.
uint32_t X11Xdnd::ActionOf(Atom atom) const {
    if (atom == Intern("XdndActionMove")) return XdndAction::kMove;
    if (atom == Intern("XdndActionLink")) return XdndAction::kLink;
    // Copy, Ask, Private and actions we do not know: a copy is what the layer above offers them.
    return XdndAction::kCopy;
}

// Returns an empty string for None and for an atom the server does not know; OnEnter skips such
// types. Without the trap the error would reach Xlib's default handler, which ends the process.
std::string X11Xdnd::AtomName(Atom atom) const {
    if (atom == None) return {};
    X11ErrorTrap trap(display);  // a made-up atom is a BadAtom
    char* name = XGetAtomName(display, atom);
    const bool failed = trap.Failed();
    std::string out = !failed && name != nullptr ? std::string(name) : std::string();
    if (name != nullptr) XFree(name);
    return out;
}

::Cursor X11Xdnd::DragCursor() {
    if (dragCursor == 0) dragCursor = XCreateFontCursor(display, 60);  // XC_hand2
    return dragCursor;
}

// Sources look for this property on the windows under the pointer and read our protocol version
// from it; deleting it makes the window invisible to their drags.
void X11Xdnd::SetAware(WindowId window, bool aware) {
    if (!system.IsWindow(window) || !system.IsConnected()) return;
    if (aware) {
        // Xlib expects format 32 data as an array of longs, so the version needs a long of its own
        // to point at.
        const long version = kVersion;
        XChangeProperty(display, window, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(display, window, Intern("XdndAware"));
    }
    XFlush(display);
}

// Each slot holds at most one timer, and calling this again starts the full patienceMs anew. The
// callback keeps a reference to the slot, so StopWaiting must run before the Incoming or Outgoing
// around it is destroyed; EndIncoming, EndOutgoing and the destructor see to that.
void X11Xdnd::Wait(std::optional<uint64_t>& timer, std::function<void()> onTimeout) {
    StopWaiting(timer);
    RunLoop& loop = system.Loop();
    timer = loop.AddTimer(patienceMs, [this, &timer, onTimeout = std::move(onTimeout)] {
        StopWaiting(timer);
        onTimeout();
    });
}

void X11Xdnd::StopWaiting(std::optional<uint64_t>& timer) {
    if (timer) system.Loop().RemoveTimer(*timer);
    timer.reset();
}

// Returns true for events that belong to a drag and are dealt with here, false for those left to
// others. Events are matched against the current incoming and outgoing, so most of the cases pass
// everything through while no drag is on.
bool X11Xdnd::Filter(XEvent& event) {
    switch (event.type) {
        case ClientMessage: {
            const XClientMessageEvent& m = event.xclient;
            // Every XDND message carries five longs; another format is someone else's message or broken.
            const Atom type = m.message_type;
            const bool ours = type == Intern("XdndEnter") || type == Intern("XdndPosition") ||
                              type == Intern("XdndLeave") || type == Intern("XdndDrop") ||
                              type == Intern("XdndStatus") || type == Intern("XdndFinished");
            if (!ours) return false;
            // Recognised by its type but unusable: it still counts as handled, so nobody else gets
            // to interpret it.
            if (m.format != 32 || !system.IsWindow(m.window)) return true;
            if (type == Intern("XdndEnter")) OnEnter(m);
            else if (type == Intern("XdndPosition")) OnPosition(m);
            else if (type == Intern("XdndLeave")) OnLeave(m);
            else if (type == Intern("XdndDrop")) OnDrop(m);
            else if (type == Intern("XdndStatus")) OnStatus(m);
            else OnFinished(m);
            return true;
        }
        case SelectionNotify:
            if (event.xselection.selection != Intern("XdndSelection")) return false;
            OnSelectionNotify(event.xselection);
            return true;
        case SelectionRequest:
            if (event.xselectionrequest.selection != Intern("XdndSelection")) return false;
            OnSelectionRequest(event.xselectionrequest);
            return true;
        case PropertyNotify:
            // Property changes matter just while an incremental value is arriving, and then only
            // on the one property it travels through.
            if (incoming && incoming->incremental && event.xproperty.window == incoming->target &&
                event.xproperty.atom == Intern("VN_XDND_DATA")) {
                OnIncrementalPart(event.xproperty);
                return true;
            }
            return false;
        case DestroyNotify:
            // The source of a drag over us went away without a leave.
            if (incoming && event.xdestroywindow.window == incoming->source) {
                // This also ends a drop whose data is still being fetched: the receiver is told
                // the drag left, and no finished message goes to the vanished window.
                EndIncoming(true);
                return true;
            }
            return false;
        case MotionNotify:
            // StartDrag grabs with owner_events False, so pointer events are reported to the
            // source window wherever the pointer is.
            if (!outgoing || event.xmotion.window != outgoing->source) return false;
            // Motion without button 1 in its state means the button has gone up, so it is treated
            // as the release.
            OnPointer({event.xmotion.x_root, event.xmotion.y_root}, event.xmotion.time,
                      (event.xmotion.state & Button1Mask) == 0);
            return true;
        case ButtonRelease:
            if (!outgoing || event.xbutton.window != outgoing->source) return false;
            if (event.xbutton.button == Button1)
                OnPointer({event.xbutton.x_root, event.xbutton.y_root}, event.xbutton.time, true);
            return true;
        case ButtonPress:
            // Presses of other buttons during a drag are swallowed, so they do not start anything
            // in the source window.
            return outgoing && event.xbutton.window == outgoing->source;
        case KeyPress:
        case KeyRelease:
            // Before the drop all keys are kept from the window and Escape cancels, even while a
            // released drag waits for its status. Once the drop is sent it cannot be called back,
            // so keys pass through again.
            if (!outgoing || outgoing->dropped) return false;
            if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
                // The leave must go first: SendToTarget reads outgoing, which EndOutgoing empties.
                if (outgoing->target != 0) SendToTarget(Intern("XdndLeave"), 0, 0, 0, 0);
                EndOutgoing(XdndOutcome::Cancelled);
            }
            return true;
        default:
            return false;
    }
}

// ---- the drop side -----------------------------------------------------------------------------------------

void X11Xdnd::OnEnter(const XClientMessageEvent& m) {
    const auto source = static_cast<::Window>(m.data.l[0]);
    // The top byte of this long is the version and bit 0 says that there are more than three
    // types: 0x05000001 is version 5 with the full list on the source's XdndTypeList property.
    const int version = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    // Ignoring the enter is enough to refuse the whole drag, since later messages from this source
    // find no matching incoming.
    if (source == 0 || version < kMinVersion || version > kVersion) return;
    // A new drag replaces one whose source never said goodbye; a repeated enter of the same drag restarts it.
    if (incoming) {
        if (incoming->dropping) return;  // the data of a drop is on its way: finish that first
        EndIncoming(true);
    }
    auto drag = std::make_unique<Incoming>();
    drag->source = source;
    drag->target = m.window;
    drag->version = version;
    std::vector<Atom> types;
    if (m.data.l[1] & 1) {
        const std::optional<Property> list = ReadProperty(display, source, Intern("XdndTypeList"), false);
        if (!list || list->type != XA_ATOM || list->format != 32) return;
        for (size_t i = 0; i < list->Items() && static_cast<long>(i) < kMaxTypes; ++i)
            types.push_back(static_cast<Atom>(list->Long(i)));
    } else {
        // Up to three types travel in the message itself; unused places are 0.
        for (int i = 2; i <= 4; ++i)
            if (m.data.l[i] != 0) types.push_back(static_cast<Atom>(m.data.l[i]));
    }
    for (const Atom type : types) {
        std::string name = AtomName(type);
        // The first mention of a type wins, which keeps the source's order.
        if (!name.empty() && std::find(drag->types.begin(), drag->types.end(), name) == drag->types.end())
            drag->types.push_back(std::move(name));
    }
    if (!system.IsWindow(source)) {
        // Told when another client's source goes, so a drag it leaves behind does not stay over us. (Our own
        // windows keep the events they select: a drag between two of them ends through the drag side.)
        X11ErrorTrap trap(display);
        XSelectInput(display, source, StructureNotifyMask);
        if (trap.Failed()) return;  // gone already
    }
    // Published only when complete: the early returns above leave no incoming behind, and the
    // receiver does not hear of those drags.
    incoming = std::move(drag);
    if (receiver) receiver->DragEntered(incoming->target, incoming->types);
}

// Answers a position and needs a live incoming. Bit 0 of the second long means accepted, so an
// accepted copy sends 3 with the copy atom and a refusal sends 2 with None.
void X11Xdnd::SendStatus(uint32_t effect) {
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = incoming->source;
    reply.xclient.message_type = Intern("XdndStatus");
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(incoming->target);
    // Bit 1: positions inside any rectangle too, as windows under the pointer change.
    reply.xclient.data.l[1] = (effect != 0 ? 1 : 0) | 2;
    reply.xclient.data.l[4] = static_cast<long>(effect != 0 ? ActionAtom(effect) : None);
    X11ErrorTrap trap(display);
    XSendEvent(display, incoming->source, False, NoEventMask, &reply);
    (void)trap.Failed();
}

// Messages whose source or target does not match the current drag get no answer, and neither do
// positions that arrive once the drop has begun.
void X11Xdnd::OnPosition(const XClientMessageEvent& m) {
    if (!incoming || incoming->dropping || static_cast<::Window>(m.data.l[0]) != incoming->source ||
        m.window != incoming->target)
        return;
    incoming->point = RootPointOf(m.data.l[2]);
    incoming->actions = ActionOf(static_cast<Atom>(m.data.l[4]));
    incoming->effect = receiver ? receiver->DragMoved(incoming->target, incoming->point, incoming->actions) : 0;
    // The receiver may have been told to drop the drag meanwhile.
    if (incoming) SendStatus(incoming->effect);
}

void X11Xdnd::OnLeave(const XClientMessageEvent& m) {
    if (!incoming || incoming->dropping || static_cast<::Window>(m.data.l[0]) != incoming->source) return;
    EndIncoming(true);
}

// Ends the drop side in whatever state it is. FinishDrop passes false because it reports the
// outcome to the receiver itself.
void X11Xdnd::EndIncoming(bool tellLeft) {
    if (!incoming) return;
    StopWaiting(incoming->timer);
    // Empties incoming before the receiver is called, so a call back into this object finds no
    // drag; ended keeps the values needed below.
    const std::unique_ptr<Incoming> ended = std::move(incoming);
    if (system.IsConnected()) {
        X11ErrorTrap trap(display);
        // Withdraws the interest in the source's destruction that OnEnter registered. Our own
        // windows were left alone there and must be here, or they would lose the events they
        // select.
        if (!system.IsWindow(ended->source)) XSelectInput(display, ended->source, NoEventMask);
        // A transfer broken off halfway still has PropertyChangeMask added on the target; one that
        // completed was restored by OnIncrementalPart.
        if (ended->incremental && system.IsWindow(ended->target))
            XSelectInput(display, ended->target, ended->targetEventMask);
        (void)trap.Failed();
    }
    if (tellLeft && receiver) receiver->DragLeft(ended->target);
}

void X11Xdnd::OnDrop(const XClientMessageEvent& m) {
    if (!incoming || incoming->dropping || static_cast<::Window>(m.data.l[0]) != incoming->source) return;
    incoming->dropTime = static_cast<Time>(m.data.l[2]);
    incoming->dropping = true;
    if (incoming->effect == 0 || !receiver) {
        // Refused at the last position: nothing is fetched, and the source hears so.
        incoming->data.clear();
        incoming->toFetch.clear();
        FinishDrop();
        return;
    }
    // Only types the source offered are asked for, in the receiver's order. If none remain,
    // FetchNext finishes at once and the receiver gets the drop with empty data.
    for (std::string& type : receiver->TypesToFetch(incoming->target))
        if (std::find(incoming->types.begin(), incoming->types.end(), type) != incoming->types.end())
            incoming->toFetch.push_back(std::move(type));
    incoming->next = 0;
    FetchNext();
}

// Requests toFetch[next] or, past the end, finishes the drop. One request runs at a time because
// all of them share a single property. With two types, next goes 0, 1 and then 2, which ends the
// loop formed with OnSelectionNotify.
void X11Xdnd::FetchNext() {
    if (incoming->next >= incoming->toFetch.size()) {
        FinishDrop();
        return;
    }
    const Atom property = Intern("VN_XDND_DATA");
    // Clears what an earlier fetch may have left, so an old value cannot pass for the answer to
    // this request.
    XDeleteProperty(display, incoming->target, property);
    XConvertSelection(display, Intern("XdndSelection"), Intern(incoming->toFetch[incoming->next].c_str()), property,
                      incoming->target, incoming->dropTime);
    XFlush(display);
    // A source that never answers costs this one drop, nothing more.
    Wait(incoming->timer, [this] {
        if (incoming) FinishDrop();
    });
}

// The answer to the request made by FetchNext. Answers that do not fit the current state are
// ignored, such as one for a window other than the target or one during an incremental transfer.
void X11Xdnd::OnSelectionNotify(const XSelectionEvent& event) {
    if (!incoming || !incoming->dropping || event.requestor != incoming->target || incoming->incremental ||
        incoming->next >= incoming->toFetch.size())
        return;
    const std::string& type = incoming->toFetch[incoming->next];
    // None is the source's refusal to deliver this type. It gets no entry in data and the next
    // type is tried.
    if (event.property != None) {
        const std::optional<Property> value = ReadProperty(display, incoming->target, event.property, true);
        if (value && value->type == Intern("INCR")) {
            // The value comes in parts: each appears on the property, is read and deleted, until an empty one.
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, incoming->target, &attributes);
            // XSelectInput replaces our whole mask on the window, so the old one is kept to be
            // extended now and put back later.
            incoming->targetEventMask = attributes.your_event_mask;
            XSelectInput(display, incoming->target, attributes.your_event_mask | PropertyChangeMask);
            incoming->incremental = true;
            incoming->partial.clear();
            Wait(incoming->timer, [this] {
                if (incoming) FinishDrop();
            });
            return;
        }
        // Values of another format are skipped; the type is then missing from data.
        if (value && value->format == 8) incoming->data[type] = value->bytes;
    }
    ++incoming->next;
    FetchNext();
}

void X11Xdnd::OnIncrementalPart(const XPropertyEvent& event) {
    // Our own deletion of a part raises this event too, with the state PropertyDelete; only a
    // newly written value is a part.
    if (event.state != PropertyNewValue) return;
    // Deleting the part as it is read tells the source to write the next one.
    const std::optional<Property> part = ReadProperty(display, incoming->target, event.atom, true);
    if (!part || part->format != 8) return;
    if (!part->bytes.empty()) {
        incoming->partial.insert(incoming->partial.end(), part->bytes.begin(), part->bytes.end());
        // The patience starts over with each part, so it limits the gap between parts and not the
        // length of the whole transfer.
        Wait(incoming->timer, [this] {
            if (incoming) FinishDrop();
        });
        return;
    }
    // An empty part ends the value: parts of 4, 4 and 0 bytes store 8 bytes under the type.
    incoming->data[incoming->toFetch[incoming->next]] = std::move(incoming->partial);
    incoming->partial.clear();
    incoming->incremental = false;
    XSelectInput(display, incoming->target, incoming->targetEventMask);
    ++incoming->next;
    FetchNext();
}

// The single end of a drop, reached when all types are fetched, when the drop was refused, or when
// the source fell silent. In the last case the receiver gets the types that had arrived in full.
void X11Xdnd::FinishDrop() {
    StopWaiting(incoming->timer);
    // Copied out because incoming may be gone by the time the finished message is built.
    const WindowId target = incoming->target;
    const ::Window source = incoming->source;
    uint32_t effect = 0;
    if (incoming->effect != 0 && receiver)
        effect = receiver->Dropped(target, incoming->point, incoming->actions, incoming->data);
    if (incoming) {
        // The drag is over before the source hears of it, so a new one it starts at once finds us ready.
        EndIncoming(false);
        // A drop that took no effect is reported as a leave, so the receiver can undo what it
        // showed for the drag.
        if (effect == 0 && receiver) receiver->DragLeft(target);
    }
    XEvent finished{};
    finished.xclient.type = ClientMessage;
    finished.xclient.display = display;
    finished.xclient.window = source;
    finished.xclient.message_type = Intern("XdndFinished");
    finished.xclient.format = 32;
    finished.xclient.data.l[0] = static_cast<long>(target);
    finished.xclient.data.l[1] = effect != 0 ? 1 : 0;
    finished.xclient.data.l[2] = static_cast<long>(effect != 0 ? ActionAtom(effect) : None);
    X11ErrorTrap trap(display);
    XSendEvent(display, source, False, NoEventMask, &finished);
    (void)trap.Failed();
}

// ---- the drag side -----------------------------------------------------------------------------------------

bool X11Xdnd::StartDrag(WindowId source, XdndDrag drag, std::function<void(XdndOutcome)> done) {
    if (outgoing || !system.IsWindow(source) || !system.IsConnected() || drag.offers.empty()) return false;
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    // A drag goes on while the button is held; without one there is nothing to drag.
    if ((mask & Button1Mask) == 0) return false;
    // With owner_events False the source gets all pointer events of the drag, also over windows of
    // other clients. The grab fails if another client holds the pointer, and nothing has been
    // changed yet at that point.
    const int grabbed = XGrabPointer(display, source, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, None, DragCursor(), CurrentTime);
    if (grabbed != GrabSuccess) return false;
    // Brings Escape to the source window wherever the focus is.
    XGrabKeyboard(display, source, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // The target fetches the data by converting this selection, so the source has to own it before
    // any target hears of the drag.
    XSetSelectionOwner(display, Intern("XdndSelection"), source, CurrentTime);
    std::vector<long> types;
    for (const auto& [type, bytes] : drag.offers) types.push_back(static_cast<long>(Intern(type.c_str())));
    // Holds the complete list of types; the enter message has room for three and points here for
    // more.
    XChangeProperty(display, source, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    outgoing = std::make_unique<Outgoing>();
    outgoing->source = source;
    outgoing->drag = std::move(drag);
    outgoing->done = std::move(done);
    XFlush(display);
    // Gives the window already under the pointer its enter and position without waiting for the
    // mouse to move. With released false this cannot end the drag, so done does not run before we
    // return.
    OnPointer({rx, ry}, CurrentTime, false);
    return true;
}

// Needs a live outgoing. The message names the target window but is delivered to sendTo, which is
// another window when the target has a proxy. The first long is our source window, by which the
// target recognises the drag.
void X11Xdnd::SendToTarget(Atom type, long l1, long l2, long l3, long l4) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.display = display;
    message.xclient.window = outgoing->target;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(outgoing->source);
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    message.xclient.data.l[4] = l4;
    X11ErrorTrap trap(display);  // the target may be gone
    XSendEvent(display, outgoing->sendTo, False, NoEventMask, &message);
    XFlush(display);
    (void)trap.Failed();
}

// Marks the status as pending, which holds back further positions until OnStatus clears it.
void X11Xdnd::SendPosition(Point root, Time time) {
    outgoing->statusPending = true;
    SendToTarget(Intern("XdndPosition"), 0, Pack(root), static_cast<long>(time),
                 static_cast<long>(ActionAtom(outgoing->drag.actions)));
}

// Finds the target for the pointer place, tells the old and new target about a change, and then
// sends a position or handles the release.
void X11Xdnd::OnPointer(Point root, Time time, bool released) {
    if (outgoing->dropped || outgoing->released) return;
    // CurrentTime is 0 and no real time stamp, so it must not replace one.
    if (time != CurrentTime) outgoing->lastTime = time;
    // The outermost window under the pointer that takes drops (through its proxy when it names one).
    ::Window found = 0, sendTo = 0;
    int version = 0;
    ::Window current = DefaultRootWindow(display);
    // Walks down from the root, one child per step; the limit keeps the number of round trips
    // bounded.
    for (int depth = 0; depth < 64; ++depth) {
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(display, DefaultRootWindow(display), current, root.x, root.y, &x, &y, &child) ||
            child == 0)
            break;
        current = child;
        const std::optional<Property> aware = ReadProperty(display, current, Intern("XdndAware"), false);
        // Frames that a window manager puts around a window usually carry no XdndAware, so the
        // search goes on inside them.
        if (!aware || aware->type != XA_ATOM || aware->format != 32 || aware->Items() == 0) continue;
        found = current;
        version = static_cast<int>(aware->Long(0));
        sendTo = current;
        if (const std::optional<Property> proxy = ReadProperty(display, current, Intern("XdndProxy"), false);
            proxy && proxy->type == XA_WINDOW && proxy->format == 32 && proxy->Items() == 1)
            sendTo = static_cast<::Window>(proxy->Long(0));
        break;
    }
    // Also covers the case that nothing was found, as version is still 0 then.
    if (version < kMinVersion) found = 0;
    if (found != outgoing->target) {
        // Sent while outgoing still names the old target, since that is where SendToTarget takes
        // the address from.
        if (outgoing->target != 0) SendToTarget(Intern("XdndLeave"), 0, 0, 0, 0);
        outgoing->target = found;
        outgoing->sendTo = sendTo;
        outgoing->version = std::min(version, kVersion);
        // What the old target answered says nothing about the new one; a position kept for the old
        // one is dropped as well.
        outgoing->accepted = false;
        outgoing->statusPending = false;
        outgoing->nextPosition.reset();
        if (found != 0) {
            const auto& offers = outgoing->drag.offers;
            // Four offers at version 5 give (5 << 24) | 1 = 0x05000001: three types go inline and
            // bit 0 sends the target to XdndTypeList.
            const long more = offers.size() > 3 ? 1 : 0;
            long inline_[3] = {0, 0, 0};
            for (size_t i = 0; i < offers.size() && i < 3; ++i) inline_[i] = static_cast<long>(Intern(offers[i].first.c_str()));
            SendToTarget(Intern("XdndEnter"), (static_cast<long>(outgoing->version) << 24) | more, inline_[0], inline_[1],
                         inline_[2]);
        }
    }
    if (released) {
        outgoing->released = true;
        if (outgoing->target != 0 && outgoing->statusPending) {
            // The target has not answered the last position: its answer decides, or the patience runs out.
            Wait(outgoing->timer, [this] {
                if (!outgoing) return;
                SendToTarget(Intern("XdndLeave"), 0, 0, 0, 0);
                EndOutgoing(XdndOutcome::Refused);
            });
            return;
        }
        DropOrLeave();
        return;
    }
    if (outgoing->target == 0) return;
    // One position at a time: later ones wait for the status and only the newest is sent.
    if (outgoing->statusPending) {
        outgoing->nextPosition = {root, outgoing->lastTime};
        return;
    }
    SendPosition(root, outgoing->lastTime);
}

// A late status from a window the pointer has left no longer matches the target and is ignored.
// After the release the status decides the drag; before it, it lets the waiting position go out.
void X11Xdnd::OnStatus(const XClientMessageEvent& m) {
    if (!outgoing || outgoing->dropped || static_cast<::Window>(m.data.l[0]) != outgoing->target) return;
    outgoing->statusPending = false;
    outgoing->accepted = (m.data.l[1] & 1) != 0;
    if (outgoing->released) {
        StopWaiting(outgoing->timer);
        DropOrLeave();
        return;
    }
    // The exchange empties nextPosition before sending, so the same place is not sent again after
    // the next status.
    if (const auto next = std::exchange(outgoing->nextPosition, std::nullopt)) SendPosition(next->first, next->second);
}

// Settles a released drag, once the last position has been answered or when none was pending.
void X11Xdnd::DropOrLeave() {
    if (outgoing->target == 0 || !outgoing->accepted) {
        if (outgoing->target != 0) SendToTarget(Intern("XdndLeave"), 0, 0, 0, 0);
        EndOutgoing(XdndOutcome::Refused);
        return;
    }
    // outgoing lives on after this, because OnSelectionRequest serves the target's requests from
    // its offers until the finished message comes.
    outgoing->dropped = true;
    SendToTarget(Intern("XdndDrop"), 0, static_cast<long>(outgoing->lastTime), 0, 0);
    // The grabs end here and not with the transfer, so the user can go on working while the target
    // fetches the data.
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XFlush(display);
    Wait(outgoing->timer, [this] {
        if (outgoing) EndOutgoing(XdndOutcome::TimedOut);
    });
}

void X11Xdnd::OnFinished(const XClientMessageEvent& m) {
    if (!outgoing || !outgoing->dropped || static_cast<::Window>(m.data.l[0]) != outgoing->target) return;
    // Version 5 says whether the drop was taken; before it, finishing is taking.
    const bool taken = outgoing->version < 5 || (m.data.l[1] & 1) != 0;
    EndOutgoing(taken ? XdndOutcome::Dropped : XdndOutcome::Refused);
}

// Prepares a refusal: property None says nothing was delivered. The caller fills in the property
// once it has written the data.
XEvent SelectionReplyTo(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    return reply;
}

void X11Xdnd::OnSelectionRequest(const XSelectionRequestEvent& request) {
    XEvent reply = SelectionReplyTo(request);
    // An obsolete requestor names no property: the target's name serves.
    const Atom property = request.property != None ? request.property : request.target;
    X11ErrorTrap trap(display);  // the requestor may be gone
    // After the drag has ended, or for a window that is not its source, the prepared refusal is
    // sent unchanged.
    if (outgoing && request.owner == outgoing->source) {
        const auto& offers = outgoing->drag.offers;
        // Lists what can be asked for, TARGETS itself included; two offers give three atoms.
        if (request.target == Intern("TARGETS")) {
            std::vector<long> list{static_cast<long>(Intern("TARGETS"))};
            for (const auto& [type, bytes] : offers) list.push_back(static_cast<long>(Intern(type.c_str())));
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.xselection.property = property;
        } else {
            // Offers are held by name, so the requested atom is turned into its name for the
            // comparison.
            const std::string wanted = AtomName(request.target);
            for (const auto& [type, bytes] : offers) {
                if (type != wanted) continue;
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace, bytes.data(),
                                static_cast<int>(bytes.size()));
                reply.xselection.property = property;
                break;
            }
        }
    }
    // Sent in all cases, since the requestor waits for an answer, and after the data is written,
    // since the event tells it to read the property.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
    (void)trap.Failed();
}

// Ends the drag side with any outcome and needs a live outgoing. After a drop the grabs are
// already released; ungrabbing again does nothing then.
void X11Xdnd::EndOutgoing(XdndOutcome outcome) {
    StopWaiting(outgoing->timer);
    // outgoing is emptied before done runs, so done may start the next drag: StartDrag refuses
    // while one is still there.
    const std::unique_ptr<Outgoing> ended = std::move(outgoing);
    if (system.IsConnected()) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
    if (ended->done) ended->done(outcome);
}

}  // namespace Windowing
