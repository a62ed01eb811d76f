/*
 * Checks the window layer's platform-neutral parts without an X server: frame arithmetic, keysym
 * and message id lookups, the run loop and the presenter. The arithmetic and lookup tests compare
 * results with literal tables. Most loop tests share a fixture whose clock moves only when the
 * test or a callback advances it, so due times and deadlines are exact and nothing sleeps. The
 * presenter tests drive the real retry and fallback logic against a fake device, and compare its
 * log of calls to pin down their order as well as their effect.
 */
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/windowing/frame_metrics.h"
#include "platform/windowing/keysyms.h"
#include "platform/windowing/message_ids.h"
#include "platform/windowing/presenter.h"
#include "platform/windowing/run_loop.h"

namespace Windowing {
namespace {

// The bits fill the style's fields by position, so they follow the order in which WindowStyle
// declares them. Counting from 0 to 63 therefore gives every combination of these six flags.
WindowStyle StyleFromBits(unsigned bits) {
    return {(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
            (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
}

TEST(FrameMetrics, WindowToClientUndoesClientToWindowForEveryStyle) {
    // Besides an ordinary rect, these cover a negative origin with the smallest visible size, and
    // an empty rect, which must come back empty and not clamped.
    const Rect clients[] = {{10, 20, 100, 200}, {-50, -60, 1, 1}, {0, 0, 0, 0}};
    for (unsigned bits = 0; bits < 64; ++bits) {
        for (const Rect& client : clients) {
            SCOPED_TRACE(testing::Message() << "flags " << bits << " client x " << client.x);
            const WindowStyle style = StyleFromBits(bits);
            const Rect window = ClientToWindow(client, style);
            EXPECT_EQ(WindowToClient(window, style), client);
            // Equality is allowed because a popup has no side margins, so its window is exactly as
            // wide as its client.
            EXPECT_GE(window.width, client.width);
        }
    }
}

TEST(FrameMetrics, MarginsFollowTheStyle) {
    struct Case {
        const char* name;
        WindowStyle style;
        FrameMargins margins;
    };
    // Being resizable adds 5 to every margin (3 to 8, 26 to 31), while a menu bar adds 20 to the
    // top alone (26 to 46, or 0 to 20 on a popup).
    const Case cases[] = {
        {"dialog", {}, {3, 26, 3, 3}},
        {"resizable", {.resizable = true}, {8, 31, 8, 8}},
        {"tool window", {.toolWindow = true}, {3, 20, 3, 3}},
        {"menu", {.hasMenu = true}, {3, 46, 3, 3}},
        // The popup flag wins over every frame flag; only a menu bar still takes room.
        {"popup",
         {.popup = true, .toolWindow = true, .resizable = true, .minimizeBox = true, .maximizeBox = true},
         {0, 0, 0, 0}},
        {"popup with menu", {.popup = true, .hasMenu = true}, {0, 20, 0, 0}},
        {"maximize box without resizing adds nothing",
         {.minimizeBox = true, .maximizeBox = true},
         {3, 26, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameMarginsFor(c.style), c.margins);
    }
}

TEST(FrameMetrics, HugeRectsSaturateInsteadOfOverflowing) {
    // The origin is one above the minimum and the frame would move it 8 left and 31 up, so both
    // subtractions leave the int32 range and must stop at INT32_MIN. The width is already at the
    // maximum before its margins are added.
    const Rect window =
        ClientToWindow({INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX}, {.resizable = true});
    EXPECT_EQ(window.x, INT32_MIN);
    EXPECT_EQ(window.y, INT32_MIN);
    EXPECT_EQ(window.width, INT32_MAX);
}

TEST(Keysyms, GiveTheBoundarysVirtualKeys) {
    struct Case {
        const char* name;
        uint32_t keysym;
        VirtualKey key;
    };
    // The flag marks the extended block and works in opposite directions for two keys: keypad
    // Enter carries it and Return does not, while Delete carries it and keypad Delete does not.
    // Function keys map by offset: F24 is 0xFFBE + 23, giving 0x70 + 23 = 0x87. Letters of either
    // case share one key, and a keysym without an entry gives 0, even one lying between two known
    // ranges such as 0xFF0A.
    const Case cases[] = {
        {"Tab", 0xFF09, {9, false}},
        {"Shift+Tab", 0xFE20, {9, false}},
        {"space", 0x20, {0x20, false}},
        {"Return", 0xFF0D, {13, false}},
        {"keypad Enter is Enter on the extended block", 0xFF8D, {13, true}},
        {"F1", 0xFFBE, {0x70, false}},
        {"F4", 0xFFC1, {0x73, false}},
        {"F24", 0xFFD5, {0x87, false}},
        {"Delete", 0xFFFF, {46, true}},
        {"keypad Delete", 0xFF9F, {46, false}},
        {"BackSpace", 0xFF08, {8, false}},
        {"a", 'a', {0x41, false}},
        {"z", 'z', {0x5A, false}},
        {"A", 'A', {0x41, false}},
        {"7", '7', {0x37, false}},
        {"keypad 7", 0xFFB7, {0x67, false}},
        {"Left", 0xFF51, {0x25, true}},
        {"right Control", 0xFFE4, {0x11, true}},
        {"Caps Lock", 0xFFE5, {0x14, false}},
        {"comma", ',', {0xBC, false}},
        {"unknown", 0x1234, {0, false}},
        {"between table rows", 0xFF0A, {0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.key);
    }
}

// Registering a name again must return the same id, since separate callers find each other's
// message by name alone. The empty name gets 0, which is below the registered range.
TEST(MessageIds, OneIdPerName) {
    const uint32_t tick = RegisterMessage("Velnora_WM_VN_SIMPLETIMER_NORMAL_PRIORITY_TICK");
    EXPECT_GE(tick, kFirstRegisteredMessage);
    EXPECT_EQ(RegisterMessage("Velnora_WM_VN_SIMPLETIMER_NORMAL_PRIORITY_TICK"), tick);
    EXPECT_NE(RegisterMessage("DeDeder_WM_VN_AUDIO_CUSTOM"), tick);
    EXPECT_EQ(RegisterMessage(""), 0u);
}

// The clock is declared before the loop because members are initialised in that order and the loop
// is built from it.
class ManualLoop : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
    RunLoop loop{clock};
};

TEST_F(ManualLoop, TimerFoldsMissedPeriodsIntoOneTick) {
    int ticks = 0;
    (void)loop.AddTimer(10, [&] { ++ticks; });
    clock->Advance(9);
    loop.DispatchOnce();
    EXPECT_EQ(ticks, 0);
    clock->Advance(1);
    loop.DispatchOnce();
    EXPECT_EQ(ticks, 1);
    // The clock goes from 1010 to 1065, passing the due times 1020 to 1060. They count as one
    // tick, and the next is due at 1070, hence the timeout of 5.
    clock->Advance(55);  // five and a half periods late
    loop.DispatchOnce();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(loop.NextTimeoutMs(), 5);  // back on the grid, not a period after the late tick
}

TEST_F(ManualLoop, TimerKeepsTickingAcrossTheClockWrap) {
    // The first tick is due at 0xFFFFFFFA and the second at 4, past the 32-bit wrap. Comparing the
    // two values directly would put them in the wrong order, so being due has to be judged by the
    // wrapped difference.
    clock->Set(0xFFFFFFF0u);
    int ticks = 0;
    (void)loop.AddTimer(10, [&] { ++ticks; });
    for (int i = 0; i < 4; ++i) {
        clock->Advance(10);
        loop.DispatchOnce();
    }
    EXPECT_EQ(ticks, 4);
}

TEST_F(ManualLoop, TimerMayRemoveItselfAndAnotherInItsTick) {
    int first = 0, second = 0;
    RunLoop::TimerId a = 0, b = 0;
    // Both ids are captured by reference because neither has its value yet when the callback is
    // built. Both timers are due in the same step, so the second must be dropped even though it
    // was ready when the step began.
    a = loop.AddTimer(10, [&] {
        ++first;
        loop.RemoveTimer(a);
        loop.RemoveTimer(b);
    });
    b = loop.AddTimer(10, [&] { ++second; });
    clock->Advance(30);
    loop.DispatchOnce();
    clock->Advance(30);
    loop.DispatchOnce();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // With no timer, post or source left there is nothing to wait for, which is reported as -1,
    // poll's value for no time limit.
    EXPECT_EQ(loop.NextTimeoutMs(), -1);
}

// A bounded step: every piece of work here costs loop time (it moves the clock on), and a step starts no
// piece once its deadline has come, except its first.
TEST_F(ManualLoop, ABoundedStepStopsAtItsDeadlineAndLeavesTheRestReady) {
    std::string log;
    // The returned callback copies the name and cost, since these parameters are gone by the time
    // the loop runs it.
    const auto work = [&](char name, uint32_t costMs) {
        return [&log, this, name, costMs] {
            log += name;
            clock->Advance(costMs);
        };
    };
    const RunLoop::TimerId timers[] = {loop.AddTimer(10, work('a', 3)), loop.AddTimer(10, work('b', 3)),
                                       loop.AddTimer(10, work('c', 3))};
    clock->Advance(10);
    // The step starts at 1010 with its deadline at 1015. The first timer ends at 1013, so the
    // second may still start; it ends at 1016 and the third is left.
    EXPECT_TRUE(loop.DispatchOnceUntil(clock->NowMs() + 5));
    EXPECT_EQ(log, "ab");  // c would start at 6 ms, past the deadline
    EXPECT_EQ(loop.NextTimeoutMs(), 0);
    // The third timer runs from 1016 to 1019, one millisecond before the other two are due again
    // at 1020.
    EXPECT_TRUE(loop.DispatchOnceUntil(clock->NowMs() + 5));
    EXPECT_EQ(log, "abc");  // once each: a and b are not due again yet

    // Posts keep their order; the ones not reached are pending and their descriptor readable.
    for (const RunLoop::TimerId id : timers)
        loop.RemoveTimer(id);
    log.clear();
    for (const char name : {'0', '1', '2'})
        loop.Post(work(name, 5));
    EXPECT_TRUE(loop.DispatchOnceUntil(clock->NowMs()));  // a deadline already there: the first runs all the same
    EXPECT_EQ(log, "0");
    EXPECT_EQ(loop.PendingPostCount(), 2u);
    pollfd wake{loop.Descriptors()[0], POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 1);
    EXPECT_TRUE(loop.DispatchOnce());  // unbounded: the rest
    EXPECT_EQ(log, "012");

    // A source that handles many items stops between them once the step's deadline has come.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int buffered = 5, handled = 0;
    // Nothing is ever written to the pipe, so its descriptor never becomes readable; only the
    // second callback, which reports buffered input, makes the source run.
    loop.AddSource(
        fds[0],
        [&] {
            // Testing after the work guarantees one item per call. With 3 ms an item and a 5 ms
            // bound, the check passes at 3 and stops at 6, so two items are handled.
            do {
                --buffered, ++handled;
                clock->Advance(3);
            } while (buffered > 0 && !loop.IsPastDeadline());
        },
        [&] { return buffered > 0; });
    EXPECT_TRUE(loop.DispatchOnceUntil(clock->NowMs() + 5));
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(loop.IsPastDeadline());  // outside a step
    EXPECT_TRUE(loop.DispatchOnce());     // unbounded: no deadline to pass
    EXPECT_EQ(handled, 5);
    // The source goes before its descriptor is closed; otherwise the loop would go on watching a
    // number that the system may hand out again.
    loop.RemoveSource(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

// Work that is always ready and always over the bound: each call runs one piece, and every timer and every
// kind of work gets its turn instead of the first one found.
TEST_F(ManualLoop, BoundedStepsTakeTurnsSoThatSlowWorkStarvesNothing) {
    std::string log;
    (void)loop.AddTimer(5, [&] {
        log += 'a';
        clock->Advance(10);
    });
    (void)loop.AddTimer(5, [&] {
        log += 'b';
        clock->Advance(10);
    });
    // A std::function gives the callback a name through which it can post itself again, so a post
    // is waiting at every step.
    std::function<void()> repost = [&] {
        log += 'p';
        clock->Advance(10);
        loop.Post(repost);
    };
    loop.Post(repost);
    clock->Advance(5);
    // Each piece takes 10 ms against a bound of 1 ms, so every call runs exactly one. Both timers
    // have a 5 ms period and are overdue again after any piece.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(loop.DispatchOnceUntil(clock->NowMs() + 1));
    // Posts alternate with timers, and the timers alternate among themselves: p, a, p, b, p, a.
    EXPECT_EQ(log, "papbpa");
}

TEST(RunLoop, SourceWithBufferedInputRunsWithoutWaiting) {
    RunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int buffered = 2, runs = 0;
    loop.AddSource(
        fds[0], [&] { ++runs, --buffered; }, [&] { return buffered > 0; });
    EXPECT_EQ(loop.NextTimeoutMs(), 0);
    loop.DispatchOnce(-1);  // would block forever if the buffered input were not seen
    loop.DispatchOnce(-1);
    EXPECT_EQ(runs, 2);
    loop.RemoveSource(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

// A device that logs what reaches it and fails on command.
class FakeDevice final : public PresentDevice {
public:
    Setup setup = Setup::Ready;
    int losses = 0;  // the next puts that fail
    std::vector<std::string> log;

    Setup PrepareSurface(int32_t w, int32_t h) override {
        log.push_back("prepare " + std::to_string(w) + "x" + std::to_string(h));
        return setup;
    }
    void DropSurface() override { log.push_back("drop"); }
    bool PutFast(const PixelView&, std::span<const Rect> rects) override {
        log.push_back("fast " + Describe(rects));
        // Fails while the count is above zero and uses one up each time: with losses at 1, the
        // first put fails and the second succeeds.
        return losses-- <= 0;
    }
    void PutPlain(const PixelView&, std::span<const Rect> rects) override {
        log.push_back("plain " + Describe(rects));
    }

    static std::string Describe(std::span<const Rect> rects) {
        std::string text;
        for (const Rect& r : rects) {
            text += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                    "x" + std::to_string(r.height) + ")";
        }
        return text;
    }
};

TEST(Presenter, RepeatsALostPutOnceWithTheWholeBuffer) {
    FakeDevice device;
    Presenter presenter(device);
    std::vector<uint8_t> pixels(4 * 8 * 4);
    const PixelView view{pixels.data(), 8, 4, 32};
    // The first put fails, so the surface is dropped and prepared anew. The repeat sends all 8x4
    // pixels because the dirty rects alone would not fill a new surface.
    device.losses = 1;
    const Rect dirty[] = {
        {1, 1, 2, 2}, {6, 2, 5, 5}, {20, 20, 1, 1}};  // the second runs off the edge, the third is outside
    presenter.Present(view, dirty);
    EXPECT_EQ(device.log, (std::vector<std::string>{"prepare 8x4", "fast (1,1 2x2)(6,2 2x2)", "drop",
                                                    "prepare 8x4", "fast (0,0 8x4)"}));
    EXPECT_TRUE(presenter.UsesFastPath());
}

TEST(Presenter, LostTwiceFallsBackToOnePlainPut) {
    FakeDevice device;
    Presenter presenter(device);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // Both the put and its one repeat fail, leaving the plain path for this frame. The second
    // Present shows that the fallback does not last: it prepares and puts fast again.
    device.losses = 2;
    presenter.Present({pixels.data(), 4, 4, 16}, {});
    EXPECT_EQ(device.log.back(), "plain (0,0 4x4)");
    device.log.clear();
    presenter.Present({pixels.data(), 4, 4, 16}, {});
    EXPECT_EQ(device.log, (std::vector<std::string>{"prepare 4x4", "fast (0,0 4x4)"}));
}

TEST(Presenter, WrongFormatPresentsPlainForGoodAFailedSetupOnlyOnce) {
    FakeDevice device;
    Presenter presenter(device);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    const PixelView view{pixels.data(), 4, 4, 16};
    device.setup = PresentDevice::Setup::Failed;
    presenter.Present(view, {});
    device.setup = PresentDevice::Setup::Ready;
    presenter.Present(view, {});
    EXPECT_EQ(device.log,
              (std::vector<std::string>{"prepare 4x4", "plain (0,0 4x4)", "prepare 4x4", "fast (0,0 4x4)"}));
    device.log.clear();
    // Unlike a failed setup, a wrong format is remembered: the last present goes straight to the
    // plain put without preparing, although the device would now report Ready.
    device.setup = PresentDevice::Setup::WrongFormat;
    presenter.Present(view, {});
    device.setup = PresentDevice::Setup::Ready;
    presenter.Present(view, {});
    EXPECT_EQ(device.log, (std::vector<std::string>{"prepare 4x4", "plain (0,0 4x4)", "plain (0,0 4x4)"}));
    EXPECT_FALSE(presenter.UsesFastPath());
}

}  // namespace
}  // namespace Windowing
