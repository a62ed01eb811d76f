/*
 * Checks the pulse timer against a simulated clock: the tests add recording clients, move time on
 * in small steps and compare the state, the level and the last update received. The expected times
 * rest on phases of 500 ms. Beyond the plain cycle they cover joining late, stopping and
 * restarting, and destruction in either order.
 */
#include "ui/widgets/basic/pulse_overlay_timer.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

// Keeps the updates in order of arrival, so a test can look at the latest one.
struct Recorder : PulseOverlayTimerClient {
    void PulseOverlayUpdate(int32_t state, uint8_t level) override { updates.emplace_back(state, level); }
    std::vector<std::pair<int32_t, uint8_t>> updates;
};

struct PulseTest : ::testing::Test {
    Testing::FrameFixture fixture;
    // Declared after the fixture, so it is destroyed first, while the frame whose animator its
    // destructor uses still exists.
    std::unique_ptr<PulseOverlayTimer> timer =
        std::make_unique<PulseOverlayTimer>(fixture.frame.get(), "Pulse Overlay Timer");

    /// Runs the animator in 10 ms steps up to `ms` after the start of the test.
    void RunTo(uint32_t ms) {
        // The target is absolute, so a second call runs only the remainder: RunTo(700) after
        // RunTo(200) advances 500 ms.
        while (fixture.platform.now < ms) {
            fixture.platform.Advance(10);
            fixture.frame->GetAnimator().Tick();
        }
    }
};

TEST_F(PulseTest, StartingDarkHoldsThenRisesHoldsAndFallsFiveHundredMillisecondsEach) {
    Recorder client;
    timer->AddClient(&client, true);
    struct Sample {
        uint32_t ms;
        int32_t state;
        int minLevel, maxLevel;
    };
    // The phases change at 500, 1000, 1500, 2000 and 2500 ms. The ramps are sampled halfway, at
    // about 127; a 10 ms step moves the level by about 5, hence the band of 120 to 135.
    const Sample samples[] = {
        {250, PulseOverlayTimer::DarkHold, 0, 0},     {490, PulseOverlayTimer::DarkHold, 0, 0},
        {750, PulseOverlayTimer::FadeIn, 120, 135},   {1250, PulseOverlayTimer::BrightHold, 255, 255},
        {1750, PulseOverlayTimer::FadeOut, 120, 135}, {2250, PulseOverlayTimer::DarkHold, 0, 0},
        {2750, PulseOverlayTimer::FadeIn, 120, 135},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.ms);
        RunTo(s.ms);
        EXPECT_EQ(timer->GetState(), s.state);
        EXPECT_GE(timer->GetLevelFor(&client), s.minLevel);
        EXPECT_LE(timer->GetLevelFor(&client), s.maxLevel);
        ASSERT_FALSE(client.updates.empty());
        EXPECT_EQ(client.updates.back(), std::make_pair(s.state, timer->GetLevel()));
    }
}

TEST_F(PulseTest, ALateJoinerIsBrightUntilTheNextFadeOut) {
    Recorder first;
    Recorder late;
    timer->AddClient(&first, true);
    RunTo(200);  // dark hold
    timer->AddClient(&late, false);
    RunTo(700);  // fading in
    EXPECT_EQ(timer->GetLevelFor(&late), 255);
    EXPECT_EQ(late.updates.back(), std::make_pair(int32_t{PulseOverlayTimer::BrightHold}, uint8_t{255}));
    // 200 ms into the rise the first client is at about 102.
    EXPECT_LT(timer->GetLevelFor(&first), 255);
    RunTo(1700);  // the fade out brings it into step
    EXPECT_EQ(timer->GetLevelFor(&late), timer->GetLevelFor(&first));
    EXPECT_EQ(late.updates.back(), first.updates.back());
}

TEST_F(PulseTest, TheLastClientLeavingCancelsTheCycleAndAReturnRestartsIt) {
    Recorder client;
    timer->AddClient(&client, false);
    timer->AddClient(&client, false);  // listed once: one removal empties the list
    RunTo(300);
    timer->RemoveClient(&client);
    EXPECT_EQ(timer->GetState(), PulseOverlayTimer::Stopped);
    EXPECT_EQ(timer->GetLevelFor(&client), 0);
    EXPECT_EQ(fixture.frame->GetAnimator().Count(), 0u);
    timer->AddClient(&client, false);
    EXPECT_EQ(timer->GetState(), PulseOverlayTimer::BrightHold);
    EXPECT_EQ(timer->GetLevel(), 255);
}

TEST_F(PulseTest, TimerAndClientsMayDieInEitherOrder) {
    {
        Recorder client;
        timer->AddClient(&client, false);
        RunTo(100);
    }  // the client leaves on its own
    EXPECT_EQ(timer->GetState(), PulseOverlayTimer::Stopped);
    // Ticks on after the client's death, when an update to it would reach a destroyed object.
    RunTo(800);

    Recorder survivor;
    timer->AddClient(&survivor, false);
    EXPECT_EQ(survivor.GetPulseTimer(), timer.get());
    timer.reset();  // detaches the client and stops the animation calling back
    EXPECT_EQ(survivor.GetPulseTimer(), nullptr);
    EXPECT_EQ(fixture.frame->GetAnimator().Count(), 0u);
    // Runs on without the timer, so a callback left in the animator would be called here.
    RunTo(1600);
}

}  // namespace
}  // namespace UI
