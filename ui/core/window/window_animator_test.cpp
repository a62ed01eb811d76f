/*
 * Exercises the animator's timing, id reuse, chaining and cancelling against a clock set by hand.
 * Each test builds its own fixture, starts animations and jumps the clock with At, which runs a
 * single Tick, so expected positions are plain ratios of elapsed time to duration. The `done`
 * counter separates the two ways an animation can go: ending it, or cancelling it by id, runs its
 * callback, while dropping it by tag or window does not.
 */
#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FrameFixture;

// Records the value at each notification, including the one StartValueAnimation sends before any
// tick.
class ValueWindow : public Window {
public:
    using Window::Window;
    void AnimatedValueChanged() override { seen.push_back(animatedValue); }
    std::vector<float> seen;
};

struct AnimatorFixture : FrameFixture {
    WindowAnimator& animator = frame->GetAnimator();
    // Rect lists left, right, top, bottom with inclusive edges, so this is a 10 x 10 window at the
    // origin.
    Window* w = Make(nullptr, "w", {0, 9, 0, 9});
    int done = 0;
    WindowAnimator::Callback Count() { return [this] { ++done; }; }
    // Takes milliseconds since `start`, not since the previous call, and does not tick for the
    // time in between: At(33) followed by At(200) is one late tick.
    void At(uint32_t ms) {
        platform.now = start + ms;
        animator.Tick();
    }
    uint32_t start = 1000;
    AnimatorFixture() { platform.now = start; }
};

TEST(WindowAnimator, GeometryMovesByRoundedStepsAndLandsExactlyOnce) {
    AnimatorFixture f;
    const uint32_t id = f.animator.StartAnimation(std::nullopt, f.w, 125, {0, 9, 0, 9}, {100, 109, 0, 9},
                                                  std::nullopt, f.Count());
    EXPECT_EQ(id, 1u);
    f.At(33);
    EXPECT_EQ(f.w->GetRect().left, 26);  // 100 x 33 / 125 = 26.4
    EXPECT_EQ(f.w->Width(), 10);
    // This tick comes 75 ms after the end. An unlimited ratio of 200 / 125 would put the left edge
    // at 160.
    f.At(200);
    EXPECT_EQ(f.w->GetRect().left, 100);
    // By now the entry is erased, so a further tick must not run the callback again.
    f.At(300);
    EXPECT_EQ(f.done, 1);
    EXPECT_FALSE(f.animator.IsRunning(id));
}

TEST(WindowAnimator, ZeroDurationOrDisabledPlacesAtOnce) {
    struct Case { const char* name; uint32_t duration; bool enabled, force; uint32_t expectedId; };
    const Case cases[] = {
        {"zero duration", 0, true, false, 0},
        {"disabled", 100, false, false, 0},
        {"disabled but forced", 100, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorFixture f;
        f.animator.enabled = c.enabled;
        const uint32_t id = f.animator.StartAnimation(7, f.w, c.duration, {0, 9, 0, 9}, {50, 59, 5, 14},
                                                      std::nullopt, f.Count(), c.force);
        EXPECT_EQ(id, c.expectedId);
        EXPECT_EQ(f.done, id == 0 ? 1 : 0);
        // A stored animation has only been put at its start rectangle, because no tick has run
        // yet.
        EXPECT_EQ(f.w->GetRect(), id == 0 ? (Rect{50, 59, 5, 14}) : (Rect{0, 9, 0, 9}));
    }
    AnimatorFixture f;
    // Passing std::nullopt means no callback, but an optional holding an empty function is still
    // called. The zero duration makes that happen inside StartAnimation itself.
    EXPECT_THROW((void)f.animator.StartAnimation(std::nullopt, f.w, 0, {}, {0, 9, 0, 9}, std::nullopt,
                                                 WindowAnimator::Callback{}),
                 std::bad_function_call);
}

TEST(WindowAnimator, ValuesRunFiveHundredMillisecondsWhateverTheSwitch) {
    AnimatorFixture f;
    f.animator.enabled = false;
    // Declared after the fixture, so it is destroyed while its frame still exists.
    ValueWindow v(f.frame.get(), nullptr, "v");
    f.animator.StartValueAnimation(1, &v, 255, 0);
    f.At(250);
    // One millisecond short of the end: the value is about 0.51 and the animation keeps running.
    f.At(499);
    f.At(600);
    // One value from the start and one from each of the three ticks.
    ASSERT_EQ(v.seen.size(), 4u);
    EXPECT_FLOAT_EQ(v.seen[0], 255.0f);
    EXPECT_FLOAT_EQ(v.seen[1], 127.5f);
    EXPECT_FLOAT_EQ(v.seen[3], 0.0f);
    EXPECT_EQ(f.animator.Count(), 0u);
}

TEST(WindowAnimator, IdsAreTheSmallestFreeOnes) {
    AnimatorFixture f;
    const Rect r{0, 9, 0, 9};
    EXPECT_EQ(f.animator.StartAnimation(std::nullopt, f.w, 10, r, r), 1u);
    EXPECT_EQ(f.animator.StartAnimation(std::nullopt, f.w, 20, r, r), 2u);
    // Ends the 10 ms animation but not the 20 ms one, leaving a gap at 1 while 2 is still taken.
    f.At(10);
    EXPECT_EQ(f.animator.StartAnimation(std::nullopt, f.w, 10, r, r), 1u);
    // Both remaining animations end, so numbering begins at 1 again.
    f.At(100);
    EXPECT_EQ(f.animator.StartAnimation(std::nullopt, f.w, 10, r, r), 1u);
}

TEST(WindowAnimator, FollowersStartWhenTheirPredecessorEndsAndRunTheirFullTime) {
    AnimatorFixture f;
    Window* other = f.Make(nullptr, "other", {0, 9, 0, 9});
    const uint32_t first = f.animator.StartAnimation(std::nullopt, f.w, 100, {0, 9, 0, 9}, {100, 109, 0, 9});
    f.animator.StartAnimation(std::nullopt, other, 100, {0, 9, 0, 9}, {0, 9, 100, 109}, first, f.Count());
    f.At(50);
    EXPECT_EQ(other->GetRect().top, 0);
    f.At(100);  // the first ends here; the follower starts now
    // The follower's start was reset at 100, so 50 of its 100 ms have passed. Counted from its
    // creation it would already have landed at 100.
    f.At(150);
    EXPECT_EQ(other->GetRect().top, 50);
    f.At(200);
    EXPECT_EQ(other->GetRect().top, 100);
    EXPECT_EQ(f.done, 1);
}

TEST(WindowAnimator, CancellingLeavesTheWindowWhereItIsAndRunsTheCallback) {
    AnimatorFixture f;
    const uint32_t id = f.animator.StartAnimation(std::nullopt, f.w, 100, {0, 9, 0, 9}, {100, 109, 0, 9},
                                                  std::nullopt, f.Count());
    f.At(40);
    // Cancelling by id makes no last step: the window keeps the 40 it reached, and the target of
    // 100 is never applied.
    f.animator.CancelAnimation(id);
    EXPECT_EQ(f.w->GetRect().left, 40);
    EXPECT_EQ(f.done, 1);
    f.At(200);
    EXPECT_EQ(f.w->GetRect().left, 40);
}

TEST(WindowAnimator, DroppingAnimationsDropsTheirFollowersWithoutCallbacks) {
    struct Case { const char* name; bool byTag; };
    for (const Case c : {Case{"by window", false}, Case{"by tag", true}}) {
        SCOPED_TRACE(c.name);
        AnimatorFixture f;
        Window* other = f.Make(nullptr, "other", {0, 9, 0, 9});
        const Rect r{0, 9, 0, 9};
        const uint32_t lead = f.animator.StartAnimation(5, f.w, 100, r, r, std::nullopt, f.Count());
        const uint32_t second = f.animator.StartAnimation(std::nullopt, other, 100, r, r, lead, f.Count());
        // Third link of the chain: it names `second`, not the lead, so it goes only if followers
        // of followers are removed too.
        f.animator.StartAnimation(std::nullopt, other, 100, r, r, second, f.Count());
        if (c.byTag) f.animator.CancelAnimationsWithTag(5);
        else delete f.w;
        EXPECT_EQ(f.animator.Count(), 0u);
        // A new animation that reuses the lead's id releases nobody.
        EXPECT_EQ(f.animator.StartAnimation(std::nullopt, other, 10, r, r), lead);
        f.At(50);
        // Neither the drop nor the end of the animation that took over the id has run one of the
        // three callbacks.
        EXPECT_EQ(f.done, 0);
    }
}

TEST(WindowAnimator, AnAfterNamingNoLiveAnimationDoesNotWait) {
    AnimatorFixture f;
    f.animator.StartAnimation(std::nullopt, f.w, 100, {0, 9, 0, 9}, {100, 109, 0, 9}, 42u);
    f.At(50);
    // Id 42 is not live, so the animation runs from its creation and is halfway after 50 of 100
    // ms.
    EXPECT_EQ(f.w->GetRect().left, 50);
}

TEST(WindowAnimator, RemovingFollowersEndsOnACycle) {
    AnimatorFixture f;
    const Rect r{0, 9, 0, 9};
    // 1 waits for 2 and 2 for 1: only possible by naming an id before it exists.
    f.animator.StartAnimation(9, f.w, 100, r, r, 2u);
    // Untagged, so cancelling tag 9 reaches it only as a follower of animation 1.
    f.animator.StartAnimation(std::nullopt, f.w, 100, r, r, 1u);
    f.animator.CancelAnimationsWithTag(9);
    EXPECT_EQ(f.animator.Count(), 0u);
}

TEST(WindowAnimator, TicksAcrossTheRollOverOfTheTickCount) {
    AnimatorFixture f;
    // 16 below the wrap to zero. Both values have to move together: StartAnimation reads the
    // platform clock, while At counts from `start`.
    f.start = 0xFFFFFFF0u;
    f.platform.now = f.start;
    f.animator.StartAnimation(std::nullopt, f.w, 100, {0, 9, 0, 9}, {100, 109, 0, 9}, std::nullopt, f.Count());
    f.At(50);  // the count has wrapped to 34
    EXPECT_EQ(f.w->GetRect().left, 50);
    f.At(100);
    EXPECT_EQ(f.done, 1);
}

TEST(WindowAnimator, ACallbackMayStartTheNextAnimation) {
    AnimatorFixture f;
    const Rect r{0, 9, 0, 9};
    uint32_t chained = 0;
    f.animator.StartAnimation(std::nullopt, f.w, 10, r, r, std::nullopt,
                              [&] { chained = f.animator.StartAnimation(std::nullopt, f.w, 10, r, {5, 14, 0, 9}); });
    f.At(10);
    // The finished animation still holds id 1 during its callback, so the new one gets 2, and
    // erasing 1 afterwards leaves it running.
    EXPECT_NE(chained, 0u);
    EXPECT_TRUE(f.animator.IsRunning(chained));
}

}  // namespace
}  // namespace UI
