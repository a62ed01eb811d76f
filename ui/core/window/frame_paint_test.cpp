/*
 * Paints small frames into real offscreen bitmaps and compares the pixels with a reference drawn
 * by hand from the same primitives. The layer tests attach a recording animation layer instead and
 * check which uploads, positions, depths and visibility changes reach it. Both kinds build on one
 * fixture, which swaps the frame's context for a real one before a test makes its windows. The
 * visualizer's mode is global state, so tests that set it put it back to 0 at the end of its use.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame_layers.h"
#include "ui/core/window/overlay_window.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/hot_draw.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

namespace UI {
namespace {

using Testing::FrameFixture;
using Testing::ProbeWindow;

// A 40 x 30 frame painting into a real offscreen context; the windows fill their own rect with their colour
// at their effective alpha.
struct PaintFixture : FrameFixture {
    OffscreenMemoryDrawContext screen{"screen"};

    // The base fixture has already attached the frame to its own recording context, so the frame
    // is detached and attached again to draw into the real bitmap.
    explicit PaintFixture(float scale) : FrameFixture({0, 39, 0, 29}) {
        host.scale = scale;
        frame->AttachToHost(nullptr, nullptr);
        frame->AttachToHost(native, &screen);
    }
    ProbeWindow* Coloured(Window* parent, const char* name, Rect r, Colour colour) {
        ProbeWindow* w = Make(parent, name, r);
        w->color = colour;
        return w;
    }
};

// The reference: the same primitives, called by hand with the rects and alphas worked out on paper.
struct Reference {
    OffscreenMemoryDrawContext dc{"reference"};
    Reference(float scale) {
        dc.SetSize({40, 30}, scale);
        Fill({0, 39, 0, 29}, 0x000000, 255);  // the frame's background
    }
    // The clip equals the filled rect, so each call affects its own pixels and no others. Rects
    // are left, right, top, bottom with the last pixel included.
    void Fill(Rect r, Colour colour, uint8_t alpha) {
        dc.SetClipRect(r);
        dc.FillRect(r, 1, colour, alpha);
    }
};

// Compares by row and column because the two snapshots may have different strides. A failed ASSERT
// leaves this helper but not the calling test.
void ExpectSamePixels(const OffscreenMemoryDrawContext& painted, const OffscreenMemoryDrawContext& expected) {
    const auto a = painted.Snapshot(), b = expected.Snapshot();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size, b->size);
    int differing = 0;
    for (int32_t y = 0; y < a->size.height; ++y)
        for (int32_t x = 0; x < a->size.width; ++x)
            if (a->pixels[y * a->stride + x] != b->pixels[y * b->stride + x] && differing++ < 5)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << a->pixels[y * a->stride + x]
                              << " != " << b->pixels[y * b->stride + x];
    EXPECT_EQ(differing, 0);
}

// With VN_PNG_DIR set, the painted picture goes to a PNG there, to be looked at.
void WritePng(const OffscreenMemoryDrawContext& dc, const std::string& name) {
    const char* folder = std::getenv("VN_PNG_DIR");
    if (folder == nullptr) return;
    const auto shot = dc.Snapshot();
    Bmp::Bitmap bitmap(static_cast<uint32_t>(shot->size.width), static_cast<uint32_t>(shot->size.height));
    for (int32_t y = 0; y < shot->size.height; ++y)
        for (int32_t x = 0; x < shot->size.width; ++x) {
            // Pixels are packed as alpha, red, green, blue from the top byte down; alpha is left
            // out of the picture.
            const uint32_t p = shot->pixels[y * shot->stride + x];
            bitmap.redRows[y][x] = static_cast<float>((p >> 16) & 0xFF);
            bitmap.greenRows[y][x] = static_cast<float>((p >> 8) & 0xFF);
            bitmap.blueRows[y][x] = static_cast<float>(p & 0xFF);
        }
    (void)EncodePNG(String(std::string(folder) + "/" + name + ".png"), bitmap, false, PngEncodeOptions{});
}

class FramePaintAtScale : public ::testing::TestWithParam<float> {};

// Each rect is given in its parent's coordinates, so the reference needs the sums. The group
// starts at (20, 12) and is cut at the root's last column, 39. The faint box at (2, 2) inside it
// starts at (22, 14). The hidden window and the one with group alpha 0 must take their children
// with them, so neither appears in the reference.
TEST_P(FramePaintAtScale, NestedAlphasClippedAndHiddenWindowsMatchTheReference) {
    const float scale = GetParam();
    PaintFixture f(scale);
    ProbeWindow* root = f.Coloured(nullptr, "root", {0, 39, 0, 29}, 0x204060);
    ProbeWindow* a = f.Coloured(root, "a", {5, 24, 5, 14}, 0xFF0000);
    a->SetOwnAlpha(128);
    ProbeWindow* group = f.Coloured(root, "group", {20, 49, 12, 26}, 0x00FF00);  // runs past the root's edge
    group->SetGroupAlpha(128);
    ProbeWindow* faint = f.Coloured(group, "faint", {2, 11, 2, 6}, 0x0000FF);
    faint->SetOwnAlpha(128);  // inherited 128 + own 128 gives effective 1
    ProbeWindow* hidden = f.Coloured(root, "hidden", {0, 9, 20, 29}, 0xFFFFFF);
    f.Coloured(hidden, "underHidden", {0, 4, 0, 4}, 0xFFFF00);
    hidden->Hide();
    ProbeWindow* gone = f.Coloured(root, "gone", {30, 39, 0, 9}, 0xFFFFFF);
    f.Coloured(gone, "underGone", {0, 4, 0, 4}, 0xFFFF00);
    gone->SetGroupAlpha(0);
    f.frame->Paint(true);

    Reference ref(scale);
    ref.Fill({0, 39, 0, 29}, 0x204060, 255);
    ref.Fill({5, 24, 5, 14}, 0xFF0000, 128);
    ref.Fill({20, 39, 12, 26}, 0x00FF00, 128);
    // Alpha 1 comes from 128 + 128 - 255, the group's alpha passed down combined with the window's
    // own.
    ref.Fill({22, 31, 14, 18}, 0x0000FF, 1);
    ExpectSamePixels(f.screen, ref.dc);
    WritePng(f.screen, "frame_paint_scale_" + std::to_string(static_cast<int>(scale)));
}

TEST_P(FramePaintAtScale, APartialRepaintTouchesOnlyTheDirtyRect) {
    const float scale = GetParam();
    PaintFixture f(scale);
    ProbeWindow* root = f.Coloured(nullptr, "root", {0, 39, 0, 29}, 0x101010);
    ProbeWindow* box = f.Coloured(root, "box", {10, 19, 10, 19}, 0x808080);
    f.frame->Paint(true);
    box->color = 0xFFFFFF;
    root->color = 0x00FF00;  // changed but not invalidated: must stay as painted outside the dirty rect
    // The rect is in the box's coordinates; with the box at (10, 10) it becomes {10, 14, 10, 19}
    // in the frame.
    box->Invalidate(Rect{0, 4, 0, 9});
    f.frame->Paint(true);

    Reference ref(scale);
    ref.Fill({0, 39, 0, 29}, 0x101010, 255);
    ref.Fill({10, 19, 10, 19}, 0x808080, 255);
    // Inside the dirty rect the root is drawn again in its new green and then covered by the white
    // box, while columns 15 to 19 of the box keep the old grey.
    ref.Fill({10, 14, 10, 19}, 0x00FF00, 255);
    ref.Fill({10, 14, 10, 19}, 0xFFFFFF, 255);
    ExpectSamePixels(f.screen, ref.dc);
}

INSTANTIATE_TEST_SUITE_P(Scales, FramePaintAtScale, ::testing::Values(1.0f, 2.0f));

TEST(FramePaint, TheVisualizerRepaintsOnceWithoutMarksWhenSwitchedThenMarks) {
    PaintFixture f(1.0f);
    f.Coloured(nullptr, "root", {0, 39, 0, 29}, 0x000080);
    f.frame->Paint(true);
    // Changing the mode makes the recorded state differ, so the next paint must redraw the whole
    // frame although a 5 x 5 corner is invalidated.
    HotdrawMode.store(3);
    f.frame->Invalidate(nullptr, {0, 4, 0, 4}, true);
    f.frame->Paint(true);  // switched on: the whole frame, no marks
    const auto clean = f.screen.Snapshot();
    EXPECT_EQ(clean->pixels[0], 0xFF000080u);
    // Column 39 of row 29 is the frame's last pixel, far outside the invalidated corner.
    EXPECT_EQ(clean->pixels[39 + 29 * clean->stride], 0xFF000080u);
    f.frame->Invalidate(nullptr, {0, 4, 0, 4}, true);
    f.frame->Paint(true);
    const auto marked = f.screen.Snapshot();
    // Reset as soon as the marked picture is taken, because the mode is global and would mark the
    // paints of later tests.
    HotdrawMode.store(0);
    const uint32_t mark = marked->pixels[0];
    // The mask keeps alpha, green and blue and drops red, which varies from one mark to the next.
    EXPECT_EQ(mark & 0xFF00FFFFu, 0xFF000000u);  // an opaque red, no green or blue
    EXPECT_GE((mark >> 16) & 0xFF, 50u);
    EXPECT_EQ(marked->pixels[5], 0xFF000080u);  // only the dirty rect is marked
}

// A window that says it draws into a layer of its own but has none: its repaints must not be lost.
class LayerlessWindow : public ProbeWindow {
public:
    using ProbeWindow::ProbeWindow;
    // Names itself as the layer window without being registered, so the layer lookup fails and the
    // frame has to fall back to marking the background.
    Window* GetLayerWindow() override { return this; }
};

TEST(FramePaint, AnInvalidationFromALayerWithoutAnEntryStillRepaintsTheBackground) {
    PaintFixture f(1.0f);
    auto* w = new LayerlessWindow(f.frame.get(), nullptr, "layerless", &f.log);
    w->SetGeometry(0, 0, 10, 10);
    w->color = 0x00FF00;
    f.frame->Paint(true);
    // Clears earlier requests so that the count below belongs to the single invalidation that
    // follows.
    f.host.updateRequests = 0;
    w->color = 0xFF0000;
    w->Invalidate();
    EXPECT_EQ(f.host.updateRequests, 1);
    f.frame->Paint(true);
    EXPECT_EQ(f.screen.Snapshot()->pixels[0], 0xFFFF0000u);
}

class FilledOverlay : public OverlayWindow {
public:
    using OverlayWindow::OverlayWindow;
    // Half-transparent on purpose: blue 255 at alpha 128 over cleared pixels leaves 0x80 in both
    // channels, which shows that the upload is premultiplied.
    void DrawLayer(DrawContext& dc) override { dc.FillRect(GetLocalRect(), 1, 0x0000FF, alpha); }
    uint8_t alpha = 128;
};

struct LayerFixture : PaintFixture {
    Testing::RecordingAnimationLayer layer;
    ProbeWindow* root;
    // The base constructor attached the frame before the host had an animation layer, so it is
    // attached once more to pick the layer up.
    explicit LayerFixture(float scale) : PaintFixture(scale) {
        host.animationLayer = &layer;
        frame->AttachToHost(nullptr, nullptr);
        frame->AttachToHost(native, &screen);
        root = Coloured(nullptr, "root", {0, 39, 0, 29}, 0x202020);
    }
};

// The first paint sends all 40 x 30 units as 80 x 60 device pixels. After that, the 5 x 2 rect at
// (4, 2) goes as a piece, recorded as x, y, width, height and doubled to 8, 4, 10, 4.
TEST(FrameLayers, TheBackgroundGoesWholeOnceThenInRepaintedPieces) {
    LayerFixture f(2.0f);
    EXPECT_EQ(f.layer.renderer, &f.frame->GetAnimationRenderer());
    f.frame->Paint(true);
    EXPECT_EQ(f.layer.backgrounds, (std::vector<Size>{{80, 60}}));
    EXPECT_TRUE(f.layer.partialBackgrounds.empty());
    f.frame->Invalidate(nullptr, {4, 8, 2, 3}, true);
    f.frame->Paint(true);
    EXPECT_EQ(f.layer.partialBackgrounds, (std::vector<std::array<int32_t, 4>>{{8, 4, 10, 4}}));
}

TEST(FrameLayers, AnOverlayShowsAfterItsFirstUploadAndThenTakesPartialUpdates) {
    LayerFixture f(1.0f);
    auto* overlay = new FilledOverlay(f.frame.get(), "overlay");
    overlay->SetGeometry(10, 5, 10, 8);
    f.frame->Paint(true);
    ASSERT_EQ(f.layer.liveOverlays, 1);
    auto* recorded = f.layer.overlays.back();
    EXPECT_EQ(recorded->fullUploads, (std::vector<Size>{{10, 8}}));
    EXPECT_EQ(recorded->visible, true);
    EXPECT_EQ(recorded->position.x, 10.0f);
    EXPECT_EQ(recorded->firstPixel, 0x80000080u);  // blue at half alpha, premultiplied
    // The overlay's own content never reaches the background.
    EXPECT_EQ(f.screen.Snapshot()->pixels[10 + 5 * f.screen.Snapshot()->stride], 0xFF202020u);
    // Four columns by two rows in the overlay's coordinates, and now that a full image exists,
    // just these are sent.
    overlay->Invalidate(Rect{0, 3, 0, 1});
    f.frame->Paint(true);
    EXPECT_EQ(recorded->partials, (std::vector<std::array<int32_t, 4>>{{0, 0, 4, 2}}));
    // Hiding reaches the overlay without a paint, while showing waits for the next paint to upload
    // content first.
    overlay->Hide();
    EXPECT_EQ(recorded->visible, false);
    overlay->Show();
    f.frame->Paint(true);
    EXPECT_EQ(recorded->visible, true);
    // Depth goes straight to the overlay, with no paint in between.
    overlay->SetZOrder(3.5f);
    EXPECT_EQ(recorded->zOrder, 3.5f);
    delete overlay;
    EXPECT_EQ(f.layer.liveOverlays, 0);  // the layer went with its window
}

TEST(FrameLayers, AnOverlayDrawsItsChildrenIntoItsLayerByDefault) {
    LayerFixture f(1.0f);
    auto* overlay = new OverlayWindow(f.frame.get(), "overlay");
    overlay->SetGeometry(10, 5, 10, 8);
    // The handle fills the overlay, so the first uploaded pixel is green if children are placed
    // relative to the overlay's corner and not the frame's.
    f.Coloured(overlay, "handle", {0, 9, 0, 7}, 0x00FF00);  // in the overlay's coordinates
    f.frame->Paint(true);
    ASSERT_EQ(f.layer.liveOverlays, 1);
    EXPECT_EQ(f.layer.overlays.back()->firstPixel, 0xFF00FF00u);
    // The handle is in the layer only, never in the background.
    EXPECT_EQ(f.screen.Snapshot()->pixels[10 + 5 * f.screen.Snapshot()->stride], 0xFF202020u);
}

TEST(FrameLayers, AMovedOverlayGetsItsLayerThenTheHookThenItsDepth) {
    LayerFixture f(1.0f);
    Testing::RecordingAnimationLayer otherLayer;
    Testing::RecordingHostWindow otherHost;
    otherHost.animationLayer = &otherLayer;
    OffscreenMemoryDrawContext otherScreen{"other screen"};
    // Declared after its host and context, so it is destroyed before them.
    Frame other(f.canvas.get(), Point{0, 0}, Rect{0, 39, 0, 29});
    other.hostWindow = &otherHost;
    other.AttachToHost(f.native, &otherScreen);
    struct Recording : OverlayWindow {
        using OverlayWindow::OverlayWindow;
        // Reads the layer pointer without a check, so the test has to set it before the window
        // moves to the other frame.
        void LayerCreated() override {
            // The new frame's layer exists already, and has not had the depth yet.
            seen.push_back(layer->liveOverlays == 1 && layer->overlays.back()->zOrder == 0.0f);
        }
        Testing::RecordingAnimationLayer* layer = nullptr;
        std::vector<bool> seen;
    };
    auto* overlay = new Recording(f.frame.get(), "overlay");
    overlay->layer = &otherLayer;
    overlay->SetGeometry(0, 0, 4, 4);
    overlay->SetZOrder(7.0f);
    EXPECT_TRUE(overlay->seen.empty());  // the constructor's layer calls no hook
    std::vector<bool> shown;
    overlay->EffectiveVisibilityChangedSignal.Connect(*overlay, [&shown](const bool& v) { shown.push_back(v); });
    // Hiding and showing must each signal once, in that order.
    overlay->Hide();
    overlay->Show();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    overlay->SetFrame(&other);
    // One entry means the hook ran once, and true means it found the new layer still at depth 0.
    EXPECT_EQ(overlay->seen, (std::vector<bool>{true}));
    ASSERT_EQ(otherLayer.liveOverlays, 1);
    EXPECT_EQ(otherLayer.overlays.back()->zOrder, 7.0f);  // the depth came along
    delete overlay;
}

TEST(FrameLayers, TheRenderPatternSkipsFramesWhenRenderingIsSlow) {
    struct Case { float rate, seconds; int32_t length; };
    // Worked out as rate * seconds / 0.3, rounded up and held within 1 to 6: 60 * 0.004 gives 0.8
    // and so 1, 120 * 0.004 gives 1.6 and so 2, and 60 * 1.0 gives 200, cut to 6.
    const Case cases[] = {{60, 0.012f, 3}, {60, 0.004f, 1}, {60, 0.0f, 1}, {60, 1.0f, 6}, {120, 0.004f, 2}};
    for (const auto& c : cases) EXPECT_EQ(RenderPatternLength(c.rate, c.seconds), c.length) << c.rate << " " << c.seconds;
    ExponentialSmoother smoother{true, 0, 0.5f};
    EXPECT_EQ(smoother.Step(8), 8.0f);  // the first sample is taken as it is
    EXPECT_EQ(smoother.Step(0), 4.0f);
    LayerFixture f(1.0f);
    f.frame->GetAnimationRenderer().Render(1 / 60.0f);
    EXPECT_EQ(f.frame->GetAnimationRenderer().GetPattern(), std::vector<bool>{true});
}

TEST(FramePaint, TheVisualizerReadsCapsLockAndThePointerThroughThePlatform) {
    PaintFixture f(1.0f);
    struct Case { uint32_t mode; std::optional<Point> pointer; bool capsLock; bool active; };
    // Mode 0 stays off whatever the input, mode 1 follows Caps Lock, mode 2 wants the pointer in
    // the 20 x 20 corner at the screen's origin, and mode 3 is on regardless. Positions 19 and 20
    // test the corner's edge.
    const Case cases[] = {
        {0, Point{0, 0}, true, false},
        {1, Point{500, 500}, true, true},
        {1, Point{0, 0}, false, false},
        {2, Point{19, 19}, false, true},
        {2, Point{20, 0}, false, false},
        {2, Point{-1, 5}, false, false},  // left of the screen: outside the corner
        {2, std::nullopt, false, true},   // a failed pointer query counts as active
        {3, Point{300, 300}, false, true},
    };
    for (const auto& c : cases) {
        HotdrawMode.store(c.mode);
        f.platform.cursorScreen = c.pointer;
        f.platform.capsLock = c.capsLock;
        EXPECT_EQ(HotDrawActive(), c.active) << c.mode;
    }
    HotdrawMode.store(0);
}

TEST(FramePaint, TheVisualizersColourIsAnOpaqueRedFromTheSharedGenerator) {
    SeedHotDrawColours(1);  // x = 214013 + 2531011 = 2745024, k = 41: red 91
    EXPECT_EQ(Frame::RandomHotDrawColor(), 0xFF5B0000u);
    // Seeding again restarts the sequence, so the second function must give the same first colour.
    SeedHotDrawColours(1);
    EXPECT_EQ(NextHotDrawColour(), 0xFF5B0000u);  // one generator for the frame and the text marks
}

TEST(FramePaint, CaptureTakesTheFramesPixelsAtItsScale) {
    PaintFixture f(2.0f);
    f.Coloured(nullptr, "root", {0, 39, 0, 29}, 0x336699);
    f.frame->Paint(true);
    // Asked for in frame units: 10 x 5 units at scale 2 come back as 20 x 10 pixels.
    const auto shot = CaptureFramePixels(*f.frame, {0, 9, 0, 4});
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size, (Size{20, 10}));
    EXPECT_EQ(shot->pixels[0], 0xFF336699u);
}

}  // namespace
}  // namespace UI
