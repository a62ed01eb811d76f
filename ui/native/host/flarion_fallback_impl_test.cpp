/*
 * Drives the software animation layer without a window. The fixture gives it a fake host whose
 * bitmap is a plain vector, a clock that reads a settable number, and a timer factory that merely
 * stores the callback, so a test decides when a background arrives and when a timer period passes.
 * Drawing is checked by reading the host's pixels after a background update, invalidation by the
 * rectangles the host has recorded after a tick. The last test needs none of this and calls the
 * wrapping region copy on a small buffer.
 */
#include "ui/native/host/flarion_fallback_impl.h"

#include <vector>

#include <gtest/gtest.h>

namespace UI::Native {
namespace {

using Flarion::FlarionInterface;
using Flarion::PixelBuffer;

PixelBuffer Solid(int32_t width, int32_t height, uint32_t colour) {
    PixelBuffer buffer = PixelBuffer::Allocate(width, height);
    std::fill_n(buffer.pixels, width * height, colour);
    return buffer;
}

// One row of distinct pixels, so that a horizontal shift shows in the order they come out.
PixelBuffer Row(std::vector<uint32_t> pixels) {
    PixelBuffer buffer = PixelBuffer::Allocate(static_cast<int32_t>(pixels.size()), 1);
    std::copy(pixels.begin(), pixels.end(), buffer.pixels);
    return buffer;
}

class FakeHost : public FlarionFallbackHost {
public:
    std::optional<Bitmap> GetBitmap() override {
        if (!hasBitmap)
            return std::nullopt;
        // Lends the vector's own storage with a stride equal to the width, so At() sees at once
        // what the layer draws.
        return Bitmap{pixels.data(), width, height, width};
    }
    bool HasFrame() override { return true; }
    float GetDisplayScale() override { return 1.0f; }
    void Invalidate(const Rect& area) override { invalidated.push_back(area); }

    uint32_t At(int32_t x, int32_t y) const { return pixels[y * width + x]; }

    int32_t width = 40;
    int32_t height = 10;
    bool hasBitmap = true;
    // 400 is 40 x 10: width, height and this size have to change together.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(400, 0xFF000000u);
    std::vector<Rect> invalidated;
};

class ScriptedRenderer : public FlarionInterface::AnimationRenderer {
public:
    // Ignores the elapsed time and moves the scripted frames out, so a test fills next again
    // before a tick that should bring changes.
    Flarion::FrameSet Render(float) override { return std::move(next); }
    Flarion::FrameSet next;
};

class Fallback : public ::testing::Test {
protected:
    // The layer's constructor calls the factory, which writes timerTick and timerPeriod. The
    // returned token is a dummy: no real timer runs, and a test calls timerTick itself.
    Fallback()
        : layer(30.0f, host, [this](std::function<void()> tick, float period) {
              timerTick = std::move(tick);
              timerPeriod = period;
              return std::shared_ptr<void>(std::make_shared<int>(0));
          }, [this] { return now; }) {}

    // The layer does not copy these pixels into the host's bitmap; it only draws its layers there.
    // A test that needs a fresh bitmap resets host.pixels itself.
    void Background() { layer.UpdateBackground(Solid(host.width, host.height, 0xFF000000u)); }

    double now = 1.0;
    FakeHost host;
    std::function<void()> timerTick;
    float timerPeriod = 0.0f;
    // Declared last, so it is built after the clock value, the host and the timer slots it uses,
    // and destroyed before them.
    FlarionFallbackImpl layer;
};

TEST_F(Fallback, IsASoftwareLayerAtThirtyFramesPerSecond) {
    EXPECT_FALSE(layer.IsAccelerated());
    EXPECT_EQ(layer.GetFrameRate(), 30.0f);
    EXPECT_EQ(layer.GetCurrentFrameRate(), 30.0f);
    // 1000 / 30 is 33.33 ms, rounded to 33 ms and passed on as 0.033 s.
    EXPECT_FLOAT_EQ(timerPeriod, 0.033f);
}

TEST_F(Fallback, PlacesOverlaysRoundedAndRaisedToTheBitmap) {
    struct Case {
        const char* name;
        float x;
        bool visible;
        bool hasBitmap;
        int32_t firstWhite;  // -1: nothing drawn
        int32_t lastWhite;
    };
    // The overlay is 4 pixels wide. 10.4 rounds to 10 and covers 10 to 13; -12.6 rounds to -13 and
    // is raised to 0, which moves the overlay whole instead of cutting it, so 0 to 3 are white; at
    // 38 only 38 and 39 fit into the 40 columns.
    const Case cases[] = {
        {"inside", 10.4f, true, true, 10, 13},
        {"rounded half away, then raised to 0", -12.6f, true, true, 0, 3},
        {"cut at the right edge", 38.0f, true, true, 38, 39},
        {"right of the bitmap", 40.0f, true, true, -1, -1},
        {"hidden", 10.0f, false, true, -1, -1},
        {"no bitmap to draw into", 10.0f, true, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the white pixels of the case before would still be there.
        host.pixels.assign(400, 0xFF000000u);
        host.hasBitmap = c.hasBitmap;
        // The handle lives for one case; the next one expects nothing of this overlay in the
        // bitmap.
        auto overlay = layer.CreateOverlay();
        overlay->Update({Solid(4, 2, 0xFFFFFFFFu), FlarionInterface::Position{c.x, 3.0f}, c.visible, {}, {}});
        EXPECT_EQ(host.At(10, 3), 0xFF000000u) << "an update alone draws nothing";
        Background();
        for (int32_t x = 0; x < host.width; ++x) {
            const bool white = c.firstWhite >= 0 && x >= c.firstWhite && x <= c.lastWhite;
            ASSERT_EQ(host.At(x, 3), white ? 0xFFFFFFFFu : 0xFF000000u) << "x " << x;
            // The row just above the overlay, which starts at y = 3, has to stay untouched.
            ASSERT_EQ(host.At(x, 2), 0xFF000000u);
        }
    }
    // Updates and backgrounds alone invalidate nothing; no tick has run here.
    EXPECT_TRUE(host.invalidated.empty());
}

TEST_F(Fallback, DrawsAnimationsUnderOverlaysOfEqualZAndLowerZFirst) {
    auto overlay = layer.CreateOverlay();
    auto animation = layer.CreateAnimation();
    overlay->Update({Solid(2, 1, 0xFF0000FFu), {}, {}, {}, {}});
    animation->Update({Solid(2, 1, 0xFF00FF00u), {}, {}, {}, {}});
    Background();
    EXPECT_EQ(host.At(0, 0), 0xFF0000FFu);
    // Both layers started at the default z of 0, where the overlay won. At -1 it is drawn first
    // and the animation covers it.
    overlay->Update({{}, {}, {}, -1.0f, {}});
    Background();
    EXPECT_EQ(host.At(0, 0), 0xFF00FF00u);
}

TEST_F(Fallback, ShowsTheContentFromItsScrollOriginWrappingAround) {
    auto overlay = layer.CreateOverlay();
    overlay->Update({Row({0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}), FlarionInterface::Position{5, 0}, {},
                     {}, Point{1, 0}});
    Background();
    // With a scroll origin of 1 the second content pixel comes first at x = 5, and the first one
    // wraps around to x = 8.
    const std::vector<uint32_t> shown{host.At(5, 0), host.At(6, 0), host.At(7, 0), host.At(8, 0)};
    EXPECT_EQ(shown, (std::vector<uint32_t>{0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000001u}));
}

TEST_F(Fallback, InvalidatesTheOldAndTheCurrentAreaOfAMovedAnimation) {
    ScriptedRenderer renderer;
    layer.SetAnimationRenderer(&renderer);
    auto animation = layer.CreateAnimation();
    auto hidden = layer.CreateAnimation();
    animation->Update({Solid(5, 5, 0xFFFFFFFFu), FlarionInterface::Position{10, 10}, {}, {}, {}});
    hidden->Update({Solid(5, 5, 0xFFFFFFFFu), FlarionInterface::Position{0, 0}, false, {}, {}});
    timerTick();
    EXPECT_TRUE(host.invalidated.empty()) << "no frame, nothing changed";

    // The keys are the animations' ids, counted from 0 in order of creation: 0 is the visible one,
    // 1 the hidden one.
    renderer.next[0].position = FlarionInterface::Position{20, 10};
    renderer.next[1].position = FlarionInterface::Position{30, 0};
    timerTick();
    // Rectangles are left, right, top, bottom with both ends included: 5 pixels from 20 reach 24.
    // The new area comes before the old one, and the hidden animation adds none although it moved
    // too.
    EXPECT_EQ(host.invalidated, (std::vector<Rect>{{20, 24, 10, 14}, {10, 14, 10, 14}}));

    host.invalidated.clear();
    timerTick();
    EXPECT_EQ(host.invalidated, (std::vector<Rect>{{20, 24, 10, 14}})) << "again until the next background";
    host.invalidated.clear();
    // A background takes up the pending change, so the tick after it has nothing to invalidate.
    Background();
    timerTick();
    EXPECT_TRUE(host.invalidated.empty());
}

TEST(CopyRegionWrapped, WrapsAtTheEdgesAndCutsWhatLiesBeforeTheBuffer) {
    struct Case {
        const char* name;
        int32_t width, height;
        Point target;
        std::vector<uint32_t> expected;  // the 4 x 2 buffer afterwards, row by row
    };
    // The region's pixels are 1, 2, 3 / 4, 5, 6; the buffer starts at 0.
    const Case cases[] = {
        {"inside", 3, 2, {0, 0}, {1, 2, 3, 0, 4, 5, 6, 0}},
        {"across the right and bottom edges", 3, 2, {2, 1}, {6, 0, 4, 5, 3, 0, 1, 2}},
        {"left of the buffer", 3, 2, {-2, 0}, {3, 0, 0, 0, 6, 0, 0, 0}},
        {"above the buffer", 3, 2, {0, -1}, {4, 5, 6, 0, 0, 0, 0, 0}},
        {"wholly outside", 3, 2, {-5, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"past the right edge", 3, 2, {4, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Across both edges with target (2, 1): pixels 1 and 2 land on columns 2 and 3 of the lower
    // row and 3 wraps to column 0; the region's second row wraps to the top, with 4 and 5 at
    // columns 2 and 3 and 6 at column 0. With target x = -2 the first two columns are cut, not
    // wrapped, so 3 and 6 land on column 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer = PixelBuffer::Allocate(4, 2);
        Flarion::RegionUpdate region{PixelBuffer::Allocate(c.width, c.height), c.target};
        for (int32_t i = 0; i < c.width * c.height; ++i)
            region.buffer.pixels[i] = static_cast<uint32_t>(i + 1);
        CopyRegionWrapped(buffer, region);
        EXPECT_EQ(std::vector<uint32_t>(buffer.pixels, buffer.pixels + 8), c.expected);
    }
}

}  // namespace
}  // namespace UI::Native
