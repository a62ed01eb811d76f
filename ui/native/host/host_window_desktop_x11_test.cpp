// A host window on a private X server among other programs: another client moves it and plays the other
// side of drags (files and values dropped in, a file dragged out, and every malformed or vanishing step),
// and XTest keys reach the in-place key capture.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/kernel/wait_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/dnd/drag_info.h"
#include "ui/native/dnd/drag_source.h"
#include "ui/native/dnd/drop_target.h"
#include "ui/native/dnd/payloads.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/host_window_test_support.h"
#include "ui/native/host/move_size_watch.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
// Xlib last: its macros (None, Bool, CursorShape) would break the window tree's headers.
#include "platform/windowing/x11/xdnd_peer_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace UI::Native {
namespace {

using namespace std::chrono_literals;

// A literal becomes a std::string first, so the bytes end before its terminator, and a NUL inside
// the literal would cut it short.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A window that takes "Preset" values and reads them as a preset loader would.
class PresetWell final : public UI::Window {
public:
    // The well covers only the top left 100 × 100 of the frame, which leaves room for a drop
    // beside it. Its types are set before UpdateDropTypes, since the frame is told of the window
    // as it is at that call.
    PresetWell(UI::Frame* frame) : UI::Window(frame, nullptr, "Preset Well") {
        SetGeometry(0, 0, 100, 100);
        dropTypes = {"Preset"};
        frame->UpdateDropTypes(this);
    }
    // Returns whether the value could be read, which is what the source gets back as accepted.
    // Every result is overwritten on each drop, so one well serves several cases in a row.
    bool Drop(const UI::Point&, DragInfo& info) override {
        const InProcessDragInfo* drag = InProcessDragInfo::From(info);
        if (drag == nullptr) return false;
        std::vector<uint8_t> bytes;
        read = drag->GetBytes("Preset", bytes);
        value = bytes;
        // Nine bytes are one too few for the ten-byte value the test sends, so GetBytesInto has to
        // fail while GetBytes succeeds.
        std::vector<uint8_t> nine(9);
        intoNine = drag->GetBytesInto("Preset", nine);
        count = drag->GetByteCount("Preset");
        return read;
    }
    // The start values of intoNine and count are ones that no case expects, so a Drop that never
    // ran cannot pass for one that read nothing.
    bool read = false, intoNine = true;
    std::vector<uint8_t> value;
    uint64_t count = 99;
};

// Puts a host window on a private X server and drives it from other connections: the driver acts
// as user or foreign client, the peer as the other side of a drag. The test thread runs both the
// host's loop and the peer, so waiting means stepping them in turn. Every test opens its window
// first, because the frame and the native id exist only from then on.
class DesktopX11Test : public testing::Test {
protected:
    /// A manual clock moves the door's timers only when the test says so.
    explicit DesktopX11Test(std::shared_ptr<Windowing::ManualClock> manual = nullptr)
        : clock(std::move(manual)), session(clock) {}

    // A failed assertion here leaves driver null and skips the test body, but TearDown still runs,
    // which is why it checks the pointer.
    void SetUp() override {
        Flarion::Testing::KeepMesaDriverLoaded();
        ASSERT_EQ(session.Error(), "");
        factory = &session.Factory();
        driver = XOpenDisplay(session.DisplayName().c_str());
        ASSERT_NE(driver, nullptr);
    }
    // The peer and the host window go while the session and its server are still up; the driver's
    // connection is closed after them.
    void TearDown() override {
        peer.reset();
        host.reset();
        if (driver != nullptr) XCloseDisplay(driver);
    }

    /// A shown top-level host window with a frame of 400 × 300 at (100, 100).
    void Open(bool fileDrop) {
        // The factory hands out the base type, while the tests need the drag and drop calls of
        // LayerHostWindow, so ownership moves over through the cast.
        auto made = factory->CreateHostWindow(canvas.get(), "Desktop Host Window", nullptr, nullptr);
        host.reset(static_cast<LayerHostWindow*>(made.release()));
        HostWindowOptions popup{.popup = true};
        host->Open(nullptr, nullptr, "desktop", {100, 499, 100, 399}, true, popup, false);
        if (fileDrop) host->EnableFileDrop();
        // Other clients can find the window only once the server shows it. A failed assertion in a
        // helper returns from the helper alone, so callers wrap Open in ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(host->WindowId()); }));
    }

    // One round of both sides: the host's requests reach the server, its loop handles what came
    // in, and the peer answers. A handshake of several messages needs several rounds.
    void Step() {
        factory->X11().Sync();
        session.Loop().DispatchOnce(5);
        if (peer) peer->Pump();
    }
    /// Steps until `done` holds; false after `bound` (a generous bound: only the outcome is asserted).
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = ::Testing::kGenerousWait) {
        // The bound runs on the steady clock, so it also holds in the tests whose loop has a
        // manual clock. The condition is tested before the deadline, and so once more after the
        // last step.
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Step();
        }
        return true;
    }
    // For checks that something does not happen: there is no condition to wait for, so the loop
    // simply gets a fixed time in which it could have happened.
    void StepFor(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) Step();
    }

    /// A drag from the peer over the host window's frame point, dropped; the peer's finish or none.
    std::optional<Windowing::Testing::XdndPeer::FinishedReply> DropFromPeer(int x, int y) {
        const ::Window target = host->WindowId();
        // Answers left from an earlier drag would satisfy the waits below at once.
        peer->finished.reset();
        peer->statuses.clear();
        peer->SendEnter(target);
        // Two positions, as a pointer moving in gives: the first enters, the second moves over.
        peer->SendPosition(target, 100 + x - 5, 100 + y - 5);
        // Positions are sent in screen coordinates. The frame starts at (100, 100), so frame point
        // (50, 60) is sent as (150, 160), after a first position at (145, 155).
        peer->SendPosition(target, 100 + x, 100 + y);
        // The drop is sent only after both positions were answered. No answer within the bound
        // gives nullopt, which a test can tell from a finish that refuses the drop.
        if (!WaitFor([&] { return peer->statuses.size() >= 2; })) return std::nullopt;
        peer->SendDrop(target);
        if (!WaitFor([&] { return peer->finished.has_value(); })) return std::nullopt;
        return peer->finished;
    }

    // A member only so that its initializer runs first: members are initialized in the order they
    // are declared, and the session and the canvas come after it.
    bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    // Must stay above the session, whose initializer reads it. Null in the tests that do not move
    // time themselves.
    std::shared_ptr<Windowing::ManualClock> clock;
    Testing::X11HostSession session;
    // Belongs to the session; valid only after SetUp.
    PlatformSupportFactoryX11* factory = nullptr;
    Display* driver = nullptr;  // the other program, and the person at the keyboard and mouse
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>("Desktop");
    std::unique_ptr<LayerHostWindow> host;
    std::unique_ptr<Windowing::Testing::XdndPeer> peer;
};

// ---- window manager --------------------------------------------------------------------------------------

// The quiet period is measured on the loop's clock, which this test moves: a loaded machine that takes
// longer than the period between two of the moves must not end the move early.
class DesktopX11MoveTest : public DesktopX11Test {
protected:
    DesktopX11MoveTest() : DesktopX11Test(std::make_shared<Windowing::ManualClock>(1000)) {}
};

TEST_F(DesktopX11MoveTest, AMoveByAnotherProgramEndsOnceAfterItSettles) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    int ended = 0;
    host->moveSizeEndedSignal.Connect(*host, [&] { ++ended; });
    for (int step = 1; step <= 3; ++step) {
        // Position and width both change, so each step is a move and a resize in one request.
        XMoveResizeWindow(driver, host->WindowId(), 100 + 20 * step, 100, 400 + step, 300);
        XSync(driver, False);
        const int32_t left = 100 + 20 * step;
        // The clock may advance only after the host has seen this move; otherwise the quiet period
        // would still be counted from the step before.
        ASSERT_TRUE(WaitFor([&] { return host->GetGeometry().left == left; }));
        // After two steps the clock has gone 2 × kQuietMs − 2 in all, and still nothing has ended:
        // each move starts the period anew.
        clock->Advance(MoveSizeWatch::kQuietMs - 1);  // each move comes just inside the quiet period
        Step();
        EXPECT_EQ(ended, 0) << "step " << step;
    }
    // This last millisecond completes one whole period since the third move, which left the window
    // at 100 + 3 × 20 = 160.
    clock->Advance(1);
    ASSERT_TRUE(WaitFor([&] { return ended > 0; }));
    EXPECT_EQ(host->GetGeometry().left, 160);
    // Nothing more moves: nothing more ends, however long it stays.
    for (int quiet = 0; quiet < 4; ++quiet) {
        clock->Advance(MoveSizeWatch::kQuietMs);
        Step();
    }
    EXPECT_EQ(ended, 1);
}

// ---- in-place key capture --------------------------------------------------------------------------------

TEST_F(DesktopX11Test, KeyCaptureTakesOneCombinationFromTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    // XTest wants the keycode of the current keyboard layout, not the keysym. Xlib buffers
    // requests, so without the flush the key might not leave until much later.
    const auto key = [&](KeySym keysym, bool down) {
        XTestFakeKeyEvent(driver, XKeysymToKeycode(driver, keysym), down ? True : False, CurrentTime);
        XFlush(driver);
    };
    struct Case {
        const char* name;
        std::vector<KeySym> held;  // pressed in order, released in reverse once the entry has ended
        bool taken;
        bool ctrl, shift, alt;
        unsigned code;
    };
    // The codes are virtual-key codes: a letter is its capital's character code, so k gives 75,
    // and F5 gives 116. In the third case Shift goes down first without ending the entry, then
    // counts as a modifier of F5.
    const Case cases[] = {
        {"Ctrl+Shift+K", {XK_Control_L, XK_Shift_L, XK_k}, true, true, true, false, 75},
        {"Alt+X", {XK_Alt_L, XK_x}, true, false, false, true, 88},
        {"Shift alone is no key; then F5", {XK_Shift_L, XK_F5}, true, false, true, false, 116},
        {"Escape is a key like any other", {XK_Escape}, true, false, false, false, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that a value left from the case before cannot pass.
        bool ctrl = false, shift = false, alt = false, windows = false;
        unsigned code = 0;
        // CaptureKeyInPlace returns only when the entry has ended, so the keys have to come from a
        // second thread.
        std::thread person([&] {
            // The entry takes the keyboard: once it has the focus, the keys go to it.
            Display* watch = XOpenDisplay(session.DisplayName().c_str());
            const auto until = std::chrono::steady_clock::now() + ::Testing::kGenerousWait;
            for (;;) {
                ::Window focus = 0;
                int revert = 0;
                XGetInputFocus(watch, &focus, &revert);
                // The focus can be None or PointerRoot, the values 0 and 1, which are no windows.
                // Any other window than the host's own is taken to be the entry.
                if (focus > PointerRoot && focus != host->WindowId()) break;
                // After the bound the keys are pressed all the same, so the thread ends and the
                // join below returns.
                if (std::chrono::steady_clock::now() > until) break;
                std::this_thread::sleep_for(10ms);
            }
            XCloseDisplay(watch);
            for (const KeySym k : c.held) {
                key(k, true);
                std::this_thread::sleep_for(30ms);
            }
        });
        // The point is the middle of the 400 × 300 frame.
        const bool taken = Platform().CaptureKeyInPlace(*host->GetFrame(), {200, 150}, ctrl, shift, alt, windows, code, 80);
        // The thread pressed the keys over the driver's connection, and the releases below use it
        // too; joining first keeps the two threads from using it at once.
        person.join();
        // The server remembers held keys across cases: a Control left down would turn the next
        // Alt+X into Ctrl+Alt+X.
        for (auto k = c.held.rbegin(); k != c.held.rend(); ++k) key(*k, false);
        StepFor(50ms);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(ctrl, c.ctrl);
        EXPECT_EQ(shift, c.shift);
        EXPECT_EQ(alt, c.alt);
        EXPECT_FALSE(windows);
        EXPECT_EQ(code, c.code);
    }
}

// ---- drops from another program --------------------------------------------------------------------------

TEST_F(DesktopX11Test, FilesDroppedFromAnotherProgramArriveWholeAndInOrder) {
    // The spaces and the accented letters have to survive escaping and decoding, and the process
    // id keeps runs side by side apart.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vn drop é " + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path first = folder / "first take.wav", second = folder / "café été.wav";
    for (const auto& file : {first, second}) std::ofstream(file) << "RIFF";
    ASSERT_NO_FATAL_FAILURE(Open(true));
    // The peer's window starts at x 700, clear of the host window, which ends at 499.
    peer = std::make_unique<Windowing::Testing::XdndPeer>(session.DisplayName(), 700, 100);
    ASSERT_TRUE(peer->Ok());
    std::vector<std::vector<String>> dropped;
    std::vector<UI::Point> moved;
    host->droppedSignal.Connect(*host, [&](const std::vector<String>& paths) { dropped.push_back(paths); });
    host->dragOverSignal.Connect(*host, [&](const UI::Point& p) { moved.push_back(p); });
    // As a file manager offers them: escaped, one without a host and one with "localhost".
    const auto escape = [](const std::string& path) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        // The byte has to be unsigned: a negative char is not allowed in isalnum and would index
        // outside the hex digits. The é is two bytes in UTF-8, C3 and A9, and comes out as %C3%A9.
        for (const unsigned char c : path) {
            if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
            else out += std::string("%") + hex[c >> 4] + hex[c & 15];
        }
        return out;
    };
    // Two types are offered so that the request list can show that the plain text was never
    // fetched.
    peer->Offer({{"text/uri-list", Bytes("file://" + escape(first.string()) + "\r\nfile://localhost" + escape(second.string()) + "\r\n")},
                 {"text/plain", Bytes("two files")}});
    const auto finished = DropFromPeer(50, 60);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->accepted);
    EXPECT_EQ(finished->action, "XdndActionCopy");
    ASSERT_FALSE(peer->statuses.empty());
    EXPECT_TRUE(peer->statuses.back().accepted);
    // Only the second position is reported, in frame coordinates; the first one counts as
    // entering.
    EXPECT_EQ(moved, (std::vector<UI::Point>{UI::Point{50, 60}}));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], (std::vector<String>{String(first.string()), String(second.string())}));
    EXPECT_EQ(peer->requested, std::vector<std::string>{"text/uri-list"});  // only the type it takes

    // A path gone by the time of the drop is still the path the user dropped: the receiver decides.
    std::filesystem::remove(second);
    dropped.clear();
    // Only the file on disk is gone; the peer still offers the same list, so both paths have to
    // arrive again.
    ASSERT_TRUE(DropFromPeer(50, 60));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].size(), 2u);
    std::filesystem::remove_all(folder);
}

TEST_F(DesktopX11Test, AUriListKeepsItsLocalFilesAndABadOneIsRefusedWithoutLosingTheNextDrag) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    peer = std::make_unique<Windowing::Testing::XdndPeer>(session.DisplayName(), 700, 100);
    ASSERT_TRUE(peer->Ok());
    std::vector<std::vector<String>> dropped;
    host->droppedSignal.Connect(*host, [&](const std::vector<String>& paths) { dropped.push_back(paths); });
    struct Case { const char* name; const char* list; bool accepted; std::vector<String> paths; };
    // Each bad line is skipped by itself: another scheme, a foreign host, a broken escape, an
    // escaped NUL. The drop is refused only when no path is left. In the good line %20 becomes a
    // space, and a last line without CRLF still counts.
    const Case cases[] = {
        {"garbage around one good line",
         "not a uri\r\n# a comment\r\nhttp://example.com/x.wav\r\nfile://elsewhere.example/etc/passwd\r\nfile:///bad%zzescape\r\n"
         "file:///nul%00byte\r\n\r\n%%%\r\nfile:///tmp/keep%20me.wav\r\n",
         true, {String("/tmp/keep me.wav")}},
        {"nothing local at all", "http://example.com/a\r\nmailto:someone\r\n\x01\x02\xff", false, {}},
        {"an empty list", "", false, {}},
        {"one good line without an end", "file:///tmp/last", true, {String("/tmp/last")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropped.clear();
        peer->Offer({{"text/uri-list", Bytes(c.list)}});
        // All cases share one window and one peer, so a refused list that left the drag open would
        // make the next case fail.
        const auto finished = DropFromPeer(10, 10);
        // A refused drop is answered too: the source must get its finish message, or it would go
        // on waiting.
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->accepted, c.accepted);
        EXPECT_EQ(dropped.size(), c.accepted ? 1u : 0u);
        if (c.accepted && !dropped.empty()) {
            EXPECT_EQ(dropped[0], c.paths);
        }
    }
}

TEST_F(DesktopX11Test, MalformedMessagesAndAVanishingSourceChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    peer = std::make_unique<Windowing::Testing::XdndPeer>(session.DisplayName(), 700, 100);
    ASSERT_TRUE(peer->Ok());
    std::vector<std::vector<String>> dropped;
    host->droppedSignal.Connect(*host, [&](const std::vector<String>& paths) { dropped.push_back(paths); });
    const ::Window target = host->WindowId();
    // Xlib carries the data words of a 32-bit client message as longs, so window and atom ids are
    // converted once here.
    const long source = static_cast<long>(peer->NativeWindow());
    const long copy = static_cast<long>(peer->Intern("XdndActionCopy"));
    const long uriList = static_cast<long>(peer->Intern("text/uri-list"));
    peer->Offer({{"text/uri-list", Bytes("file:///tmp/a.wav\r\n")}});
    struct Case { const char* name; std::function<void()> send; };
    const Case cases[] = {
        {"a position without an enter", [&] { peer->SendPosition(target, 150, 150); }},
        {"a drop without an enter", [&] { peer->SendDrop(target); }},
        {"an enter of a later version", [&] {
             // The second argument is the protocol version the enter claims. The messages after it
             // are well formed, so only the version can be the reason to refuse.
             peer->SendEnter(target, 6);
             peer->SendPosition(target, 150, 150);
         }},
        {"an enter of version 2", [&] {
             peer->SendEnter(target, 2);
             peer->SendPosition(target, 150, 150);
         }},
        {"an enter in the wrong format", [&] {
             // The 5 in the top byte is the protocol version. The words themselves are valid, but
             // the message says its data are 8-bit items and not 32-bit words.
             peer->SendRaw(target, "XdndEnter", {source, 5L << 24, uriList}, 8);
             peer->SendPosition(target, 150, 150);
         }},
        {"a type list that is not there", [&] {
             // Bit 0 of the second word says that the types are in the source's XdndTypeList
             // property and not in the message. With the property deleted, the host has to cope
             // with a list it cannot read.
             XDeleteProperty(peer->NativeDisplay(), peer->NativeWindow(), peer->Intern("XdndTypeList"));
             peer->SendRaw(target, "XdndEnter", {source, (5L << 24) | 1});
             peer->SendPosition(target, 150, 150);
         }},
        {"atoms that name nothing", [&] {
             // The three type words hold numbers that no atom was made for, so asking the server
             // for their names fails. The whole sequence through drop and leave follows.
             peer->SendRaw(target, "XdndEnter", {source, 5L << 24, 0x7FFFFF0, 0x7FFFFF1, 0x7FFFFF2});
             peer->SendPosition(target, 150, 150);
             peer->SendDrop(target);
             peer->SendLeave(target);
         }},
        {"no source window", [&] {
             peer->SendRaw(target, "XdndEnter", {0, 5L << 24, uriList});
             // A position packs x into the upper 16 bits and y into the lower: (150 << 16) | 150
             // is screen point (150, 150), inside the window. Only the source, given as 0, is
             // wrong.
             peer->SendRaw(target, "XdndPosition", {0, 0, (150L << 16) | 150, 0, copy});
         }},
        {"a position of another source", [&] {
             // The enter is valid and opens a drag; the position and drop then name the window id
             // one higher. The leave closes the real drag, so it does not reach into what follows.
             peer->SendEnter(target);
             peer->SendRaw(target, "XdndPosition", {source + 1, 0, (150L << 16) | 150, 0, copy});
             peer->SendRaw(target, "XdndDrop", {source + 1, 0, 0});
             peer->SendLeave(target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->Offer({{"text/uri-list", Bytes("file:///tmp/a.wav\r\n")}});
        peer->statuses.clear();
        peer->finished.reset();
        c.send();
        // Silence is a valid outcome here, so the case gets a fixed time and does not wait for an
        // answer.
        StepFor(100ms);
        EXPECT_TRUE(dropped.empty());
        // A finish may come, as long as it does not say accepted.
        EXPECT_FALSE(peer->finished && peer->finished->accepted);
        // Refused or unanswered; never taken.
        for (const auto& status : peer->statuses) EXPECT_FALSE(status.accepted);
    }
    // The source vanishes in the middle of a drag: the drag is over, and the next one is taken.
    {
        auto vanishing = std::make_unique<Windowing::Testing::XdndPeer>(session.DisplayName(), 700, 400);
        vanishing->Offer({{"text/uri-list", Bytes("file:///tmp/a.wav\r\n")}});
        vanishing->SendEnter(target);
        vanishing->SendPosition(target, 150, 150);
        StepFor(100ms);
        // The source goes without a leave or a drop, so the host has to notice by itself that the
        // window is gone.
        vanishing.reset();
        ASSERT_TRUE(WaitFor([&] { return !host->GetDropTarget()->HasDrag(); }));
    }
    // A source that never delivers its data: the drop is given up after the patience period.
    peer->Offer({{"text/uri-list", Bytes("file:///tmp/a.wav\r\n")}});  // the selection went with the other source
    // The peer goes through the drag as usual but leaves the request for the data unanswered, so
    // the host has to send its refusal without having seen any.
    peer->answersConversions = false;
    const auto refused = DropFromPeer(50, 50);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->accepted);
    EXPECT_TRUE(dropped.empty());
    peer->answersConversions = true;
    // The same peer now answers. Exactly one list may have arrived, so nothing of the drop that
    // was given up turns up late.
    ASSERT_TRUE(DropFromPeer(50, 50));
    EXPECT_EQ(dropped, (std::vector<std::vector<String>>{{String("/tmp/a.wav")}}));
}

TEST_F(DesktopX11Test, ByteValuesOfOurOwnTypesKeepTheirLengthBetweenPrograms) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    // The well needs the host's frame and so comes after Open. File drops are off, which leaves
    // the well as the only taker in this window.
    auto* well = new PresetWell(host->GetFrame());
    peer = std::make_unique<Windowing::Testing::XdndPeer>(session.DisplayName(), 700, 100);
    ASSERT_TRUE(peer->Ok());
    const std::vector<uint8_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case { const char* name; Block block; bool read; std::vector<uint8_t> value; uint64_t count; };
    Block truncated = EncodeByteValue(ten);
    // An encoded value is an 8-byte length followed by the data. Cutting the block to 13 bytes
    // leaves the length at 10 with only 5 bytes behind it.
    truncated.resize(8 + 5);  // says 10, holds 5
    const Case cases[] = {
        {"ten bytes", EncodeByteValue(ten), true, ten, 10},
        {"a length longer than the block", truncated, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Between programs the type goes by a longer name with an application prefix; the well
        // knows it as plain "Preset".
        peer->Offer({{"application/x-com.velnora.Preset", c.block}});
        const auto finished = DropFromPeer(20, 20);
        ASSERT_TRUE(finished);
        // The answer to the source is what Drop returned: true for the ten bytes, false for the
        // block that is too short.
        EXPECT_EQ(finished->accepted, c.read);
        EXPECT_EQ(well->read, c.read);
        EXPECT_EQ(well->value, c.value);
        // False in both cases: ten bytes do not fit into nine, and the truncated block yields no
        // value.
        EXPECT_FALSE(well->intoNine);
        EXPECT_EQ(well->count, c.count);
    }
    // Outside the well nothing takes a preset.
    peer->Offer({{"application/x-com.velnora.Preset", EncodeByteValue(ten)}});
    peer->statuses.clear();
    peer->SendEnter(host->WindowId());
    // Screen point (400, 300) is frame point (300, 200), beyond the well's 100 × 100. The window
    // takes the type, but nothing at this point does, so the status has to refuse.
    peer->SendPosition(host->WindowId(), 100 + 300, 100 + 200);
    ASSERT_TRUE(WaitFor([&] { return !peer->statuses.empty(); }));
    EXPECT_FALSE(peer->statuses.back().accepted);
    // No drop follows, so the leave ends the drag before the window is torn down.
    peer->SendLeave(host->WindowId());
}

// ---- drags to another program ----------------------------------------------------------------------------

TEST_F(DesktopX11Test, AFileAndValuesDraggedOutArriveAtAnotherProgram) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    peer = std::make_unique<Windowing::Testing::XdndPeer>(session.DisplayName(), 700, 100);
    ASSERT_TRUE(peer->Ok());
    // Plays one whole drag with the real pointer: press inside the host window, start, move
    // across, release over the peer. Returns false when the drag does not start or no data
    // arrives. The caller resets the drop count, as only the received data are cleared here.
    const auto drag = [&](const std::function<bool()>& start) {
        peer->received.clear();
        // Screen −1 means the one the pointer is on. Point (150, 150) lies inside the host window,
        // so the press goes to it.
        XTestFakeMotionEvent(driver, -1, 150, 150, CurrentTime);
        XTestFakeButtonEvent(driver, 1, True, CurrentTime);
        XFlush(driver);
        // The host has to see the press before the drag starts, since a drag without a held button
        // is refused.
        StepFor(50ms);
        if (!start()) return false;
        // The way leads from inside the host window (300) over the gap (600) to the peer's window
        // (780). The loop is stepped after each move so that the host can follow the pointer.
        for (const int x : {300, 600, 780}) {
            XTestFakeMotionEvent(driver, -1, x, 200, CurrentTime);
            XFlush(driver);
            StepFor(30ms);
        }
        // Letting go over the peer is what makes the drop.
        XTestFakeButtonEvent(driver, 1, False, CurrentTime);
        XFlush(driver);
        // The drop message comes before the data, which the peer has to request, so both are
        // waited for.
        return WaitFor([&] { return peer->drops > 0 && !peer->received.empty(); });
    };
    peer->TakeDrops({"text/uri-list"});
    // The file need not exist, as only its path travels. The double slash arrives as one, the
    // spaces as %20 and the é as %C3%A9.
    ASSERT_TRUE(drag([&] { return host->StartFileDrag(FilePath("/tmp/vn out//take é 2.wav")); }));
    EXPECT_EQ(peer->enteredTypes, std::vector<std::string>{"text/uri-list"});
    EXPECT_EQ(peer->received["text/uri-list"], Bytes("file:///tmp/vn%20out/take%20%C3%A9%202.wav\r\n"));

    // Reset by hand, or the drop of the first drag would already satisfy half of the wait in the
    // second.
    peer->drops = 0;
    peer->TakeDrops({"UTF8_STRING", "application/x-com.velnora.Preset"});
    UI::DragData data;
    // The values are given as functions that produce them. Text under "String" reaches the other
    // program as UTF8_STRING.
    data.strings["String"] = [] { return String("a take é"); };
    data.bytes["Preset"] = [](std::vector<uint8_t>& out) { out = {7, 7, 7}; };
    ASSERT_TRUE(drag([&] { return host->StartDrag(data); }));
    EXPECT_EQ(peer->received.begin()->first, "UTF8_STRING");
    EXPECT_EQ(peer->received["UTF8_STRING"], Bytes("a take é"));

    // Without a button held there is nothing to drag.
    StepFor(50ms);
    // The last drag ended with the button released, so this start has to be refused.
    EXPECT_FALSE(host->StartFileDrag(FilePath("/tmp/x.wav")));
}

}  // namespace
}  // namespace UI::Native
