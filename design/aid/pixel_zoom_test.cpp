/*
 * Drives a real pixel zoom on the headless back end and checks what it stores, where it puts its
 * controls, which frame it samples and what it paints. The fixture opens a source host window and
 * a second one holding the zoom, both on one canvas; tests write colours straight into the source
 * frame's bitmap, place the pointer and read back the pixels of an offscreen paint. Building
 * another zoom destroys the previous one but keeps the canvas, so stored settings carry over while
 * pointers into the old zoom do not. Some tests also write PNG pictures for a person to look at.
 */
#include "design/aid/pixel_zoom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "design/aid/design_aid.h"
#include "design/aid/frame_screenshot.h"
#include "design/live/design_settings.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/png_codec.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/host_window_support.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/menus/scripted_menu_presenter.h"
#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "vnbase/util/clipboard.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/file.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

// What a painted pixel holds where neither picture, outline nor text covers it; the hint and disc
// tests compare against it.
constexpr uint32_t kBackground = 0xFFEEEEEE;

/// The headless back end, settings in a scratch hive, a 200 x 100 source host window at (300, 200) and a
/// pixel zoom as the root of a host window of its own, as in the design aid.
class PixelZoomFixture : public ::testing::Test {
protected:
    // The canvas comes first because both host windows are created from its raw pointer.
    PixelZoomFixture() {
        canvas = std::make_shared<Canvas>("Zoom", 1, String(), String("UI/Layout"), false, StringWidthCacheOptions{},
                                          &resources);
        // A braced Rect is left, right, top, bottom with the last column and row included, so 300
        // to 499 is 200 columns and 200 to 299 is 100 rows.
        source = OpenHost("Source", {300, 499, 200, 299});
        MakeZoom(250, 330);
    }
    // The hosts go before the canvas they were created from, and the zoom, owned by its host's
    // frame, still has a canvas when it stops watching frames. The last dispatch handles what the
    // closing windows left queued.
    ~PixelZoomFixture() override {
        zoomHost.reset();
        source.reset();
        canvas.reset();
        Dispatch();
    }

    std::unique_ptr<Native::LayerHostWindow> OpenHost(const char* name, Rect rect) {
        // The headless factory is taken to make LayerHostWindow objects, so the cast is unchecked;
        // release() hands the one ownership over to the new pointer.
        std::unique_ptr<Native::LayerHostWindow> made(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String(name), nullptr, nullptr).release()));
        made->GetFrame()->paintEnabled = true;
        made->Open(nullptr, nullptr, String(name), rect, true, Native::HostWindowOptions{.popup = true}, false);
        Dispatch();
        return made;
    }
    /// A new zoom (the old one and its host go first), w x h client pixels at (0, 600).
    void MakeZoom(int32_t w, int32_t h) {
        // Destroys the old zoom with its frame. References taken earlier from Parameters() or a
        // control dangle from here on, so tests must fetch them again through the new zoom.
        zoomHost.reset();
        zoomHost = OpenHost("Zoom", Rect::FromXYWH(0, 600, w, h));
        // A suspended live design keeps this frame from being offered as its own source, which
        // would make the zoom magnify itself.
        zoomHost->GetFrame()->GetDesign().suppressed = true;  // as the design aid's frame
        zoom = new PixelZoom(zoomHost->GetFrame(), nullptr);
        // From here the frame owns the zoom; the fixture's pointer only observes it and is never
        // deleted.
        zoomHost->GetFrame()->SetRootWindow(zoom);
        zoom->SetGeometry(0, 0, w, h);
    }
    void Dispatch() { session.Dispatch(); }
    /// Source pixel (x, y) of the source frame's picture.
    void SetSourcePixel(int32_t x, int32_t y, uint32_t colour) {
        // Writes past all drawing code into the bitmap the zoom samples. Stride() counts pixels,
        // not bytes, since it is added to a pixel pointer.
        Native::DIBSection& bitmap = *static_cast<BaseMemoryDrawContext*>(source->GetFrame()->GetDrawContext())->GetBitmap();
        bitmap.Bits()[y * bitmap.Stride() + x] = colour;
    }
    /// Paints the zoom into a fresh context of its size and returns the pixels row by row.
    std::vector<uint32_t> Paint() {
        dc.SetSize({zoom->Width(), zoom->Height()}, 1.0f);
        zoom->Draw(dc);
        const auto& bitmap = *dc.GetBitmap();
        std::vector<uint32_t> out;
        // A bitmap row may be longer than the zoom is wide, so only Width() pixels of each are
        // copied. Pixel (x, y) of the result is therefore at y * Width() + x.
        for (int32_t y = 0; y < zoom->Height(); ++y)
            out.insert(out.end(), bitmap.Bits() + y * bitmap.Stride(), bitmap.Bits() + y * bitmap.Stride() + zoom->Width());
        return out;
    }
    // Width and height come from the current zoom, so the pixels must have been painted since the
    // last MakeZoom. The result of the write is dropped: a picture that can't be saved fails no
    // test.
    void Keep(const std::vector<uint32_t>& pixels, const char* name) const {
        std::filesystem::create_directories(VN_SCREENSHOT_DIR);
        (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / name, pixels, zoom->Width(),
                                              zoom->Height());
    }
    [[nodiscard]] Frame* SourceFrame() const { return source->GetFrame(); }

    // Declared before the session that keeps its files there, so the folder is destroyed after it.
    // The two references below point into the session and need it to come first as well.
    ScratchFolder scratch;
    Native::Testing::HeadlessHostSession session{scratch.Root()};
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    // The canvas holds the address of this, so it stands before the canvas and outlives it.
    Util::EmbeddedResources resources;
    std::shared_ptr<Canvas> canvas;
    std::unique_ptr<Native::LayerHostWindow> source;
    std::unique_ptr<Native::LayerHostWindow> zoomHost;
    PixelZoom* zoom = nullptr;  // owned by its frame
    OffscreenMemoryDrawContext dc{"zoom"};
};

TEST_F(PixelZoomFixture, FreshSettingsAreTheDefaultsAndEditsComeBackOnTheNextRun) {
    // Valid only until MakeZoom below destroys this zoom; the second half of the test reads the
    // new zoom's settings through q.
    DesignSettings::PixelZoomSettings& p = *zoom->Parameters();
    EXPECT_FLOAT_EQ(p.zoomFactor.GetValue(), 8.0f);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_FLOAT_EQ(p.gridSize[g][0]->GetValue(), 10.0f);
        EXPECT_FLOAT_EQ(p.gridSize[g][1]->GetValue(), 10.0f);
        EXPECT_TRUE(p.linkDimensions[g]->GetValue());
        EXPECT_TRUE(p.showDesignGrid[g]->GetValue());
    }
    EXPECT_FLOAT_EQ(p.gridOpacity.GetValue(), 255.0f);
    EXPECT_FALSE(p.showPixelGrid.GetValue());
    EXPECT_FALSE(p.showGridsOnWindow.GetValue());
    EXPECT_FALSE(zoom->IsFrozen());

    // Linked, a cell-size slider moves both sizes of its grid; unlinked, only its own.
    zoom->SizeSlider(0, 0).GetController()->SetValue(16.0f);
    EXPECT_FLOAT_EQ(p.gridSize[0][1]->GetValue(), 16.0f);
    // Only the second grid is unlinked. The first stays linked, so the second run must bring back
    // 16 on both of its axes but 32 and 20 here.
    zoom->LinkBox(1).Toggle();
    EXPECT_FALSE(p.linkDimensions[1]->GetValue());
    zoom->SizeSlider(1, 1).GetController()->SetValue(20.0f);
    EXPECT_FLOAT_EQ(p.gridSize[1][0]->GetValue(), 10.0f);
    EXPECT_FLOAT_EQ(p.gridSize[1][1]->GetValue(), 20.0f);
    zoom->SizeSlider(1, 0).GetController()->SetValue(40.0f);
    EXPECT_FLOAT_EQ(p.gridSize[1][0]->GetValue(), 32.0f) << "kept in range";
    zoom->ZoomSlider().GetController()->SetValue(12.0f);
    zoom->OpacitySlider().GetController()->SetValue(100.0f);
    zoom->PixelGridBox().Toggle();
    zoom->OnWindowBox().Toggle();
    zoom->ShowGridBox(0).Toggle();
    // Frozen by its box just before the zoom is replaced, so that the new zoom's thawed state
    // shows the switch did not travel with the stored settings.
    zoom->FreezeBox().Toggle();
    EXPECT_TRUE(zoom->IsFrozen()) << "the box drives the switch";

    // The new zoom sits on the same canvas and so reads the same store; every value changed above
    // has to come back from there.
    MakeZoom(250, 330);
    DesignSettings::PixelZoomSettings& q = *zoom->Parameters();
    EXPECT_FLOAT_EQ(q.zoomFactor.GetValue(), 12.0f);
    EXPECT_FLOAT_EQ(q.gridSize[0][0]->GetValue(), 16.0f);
    EXPECT_FLOAT_EQ(q.gridSize[0][1]->GetValue(), 16.0f);
    EXPECT_FLOAT_EQ(q.gridSize[1][0]->GetValue(), 32.0f);
    EXPECT_FLOAT_EQ(q.gridSize[1][1]->GetValue(), 20.0f);
    EXPECT_FALSE(q.linkDimensions[1]->GetValue());
    EXPECT_FLOAT_EQ(q.gridOpacity.GetValue(), 100.0f);
    EXPECT_TRUE(q.showPixelGrid.GetValue());
    EXPECT_TRUE(q.showGridsOnWindow.GetValue());
    EXPECT_FALSE(q.showDesignGrid[0]->GetValue());
    EXPECT_FALSE(zoom->IsFrozen()) << "the freeze switch is never stored";
    EXPECT_EQ(zoom->PaintSettings().gridAlpha, 100);
}

TEST_F(PixelZoomFixture, TheControlsAreNamedLabelledAndTraversedInOrder) {
    struct Named {
        Window* window;
        const char* name;
        const char* label;
    };
    // The link boxes count grids from 0 in their names, the other controls from 1. The label with
    // \x10 is split into two literals because a hex escape takes all the hex digits after it and
    // would swallow the D and e of Design.
    const Named named[] = {
        {&zoom->ZoomSlider(), "Zoom Factor Slider", "Zoom factor"},
        {&zoom->SizeSlider(0, 0), "Design Grid 1 Dim 0 Size Slider", "Design Grid #1 X Size"},
        {&zoom->SizeSlider(1, 1), "Design Grid 2 Dim 1 Size Slider", "Design Grid #2 Y Size"},
        {&zoom->LinkBox(0), "Link Grid 0 Dimensions CheckBox", "Link"},
        {&zoom->ShowGridBox(1), "Show Design Grid 2 CheckBox", "Show \x10" "Design Grid 2"},
        {&zoom->OpacitySlider(), "Design Grid Opacity Slider", "Design Grid Opacity"},
        {&zoom->PixelGridBox(), "Show Pixel Grid CheckBox", "Show Pixel Grid"},
        {&zoom->OnWindowBox(), "Show Pixel Grid On Window CheckBox", "Show Grid In Main Window"},
        {&zoom->FreezeBox(), "Freeze CheckBox", "Freeze Loupe (alt+F)"},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.window->GetName().Utf8(), n.name);
        // Sliders and check boxes keep their label in different places, so the cast picks how to
        // read it. An entry that was neither would have only its name checked.
        if (auto* slider = dynamic_cast<SimpleSliderGroup*>(n.window)) {
            EXPECT_EQ(slider->GetLabel().Utf8(), n.label);
        }
        if (auto* box = dynamic_cast<CheckBox*>(n.window)) {
            EXPECT_EQ(box->GetLabel().GetText().Utf8(), n.label);
        }
    }
    EXPECT_EQ(zoom->ZoomSlider().GetUnitLabel()->GetText().Utf8(), "x");
    EXPECT_EQ(zoom->SizeSlider(0, 1).GetUnitLabel()->GetText().Utf8(), "px");
    EXPECT_EQ(zoom->FreezeBox().GetLabel().GetToolTip().Utf8(),
              "When frozen, click in the zoom view to see colors and coordinates.\nClick and drag to measure.");

    std::vector<Window*> order;
    // The controls are appended to what the list already holds, so it starts empty for the
    // comparison.
    zoom->AppendTabOrder(order);
    const std::vector<Window*> expected{&zoom->ZoomSlider(),    &zoom->SizeSlider(0, 0), &zoom->SizeSlider(0, 1),
                                        &zoom->SizeSlider(1, 0), &zoom->SizeSlider(1, 1), &zoom->OpacitySlider(),
                                        &zoom->FreezeBox(),      &zoom->PixelGridBox(),   &zoom->ShowGridBox(0),
                                        &zoom->ShowGridBox(1)};
    EXPECT_EQ(order, expected);
}

TEST_F(PixelZoomFixture, LayoutPlacesTheControlsBelowThePicture) {
    struct LayoutCase {
        const char* name;
        int32_t w, h, sliderWidth;
    };
    // The slider width is W - 145 held within 0 to 190: 400 gives 255 and so 190, 250 gives 105,
    // and 120 gives -25 and so 0.
    const LayoutCase cases[] = {
        {"wide: 190 at most", 400, 330, 190},
        {"design aid width", 250, 330, 105},
        {"narrow: never below 0", 120, 330, 0},  // W - 145 would be negative
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeZoom(c.w, c.h);
        const int32_t H = c.h, sw = c.sliderWidth;
        EXPECT_EQ(zoom->ZoomSlider().GetRect(), (Rect::FromXYWH(220, H - 217, sw, 14)));
        EXPECT_EQ(zoom->SizeSlider(0, 0).GetRect(), (Rect::FromXYWH(5, H - 167, sw, 14)));
        // The bottom row belongs to the rectangle: 14 rows from H - 167 end at H - 154. At H = 330
        // the first slider takes rows 163 to 176, the second starts at 196 and ends at 209, and
        // the next grid's first slider starts at 233.
        EXPECT_EQ(zoom->SizeSlider(0, 1).GetRect().top, H - 154 + 20);  // below at gap g: top = bottom + g
        EXPECT_EQ(zoom->SizeSlider(1, 0).GetRect().top, H - 154 + 20 + 13 + 24);
        EXPECT_EQ(zoom->SizeSlider(1, 1).GetRect().top, zoom->SizeSlider(1, 0).GetRect().bottom + 20);
        EXPECT_EQ(zoom->OpacitySlider().GetRect().top, zoom->SizeSlider(1, 1).GetRect().bottom + 24);
        // A box of 10 by 10 in the gap between the grid's two sliders, just right of them: at
        // slider width 105 it covers columns 114 to 123.
        EXPECT_EQ(zoom->LinkBox(1).GetRect(), (Rect{5 + sw + 4, 5 + sw + 13, zoom->SizeSlider(1, 0).GetRect().bottom + 5,
                                                     zoom->SizeSlider(1, 0).GetRect().bottom + 14}));
        const CheckBox& onWindow = zoom->OnWindowBox();
        // The column's left edge follows from the on-window box, whose label is the widest, so its
        // text must end at W - 2. The loop below then holds the other boxes to the same left edge.
        EXPECT_EQ(zoom->FreezeBox().GetRect().left, c.w - 2 - (onWindow.GetLabel().GetRect().right - onWindow.GetRect().left));
        // H - 86, or higher by what the column's last label would reach past the bottom.
        const int32_t column = zoom->ShowGridBox(1).GetLabel().GetRect().bottom - zoom->FreezeBox().GetRect().top;
        EXPECT_EQ(zoom->FreezeBox().GetRect().top, std::min(H - 86, H - 1 - column));
        EXPECT_EQ(onWindow.GetLabel().GetRect().right, c.w - 2) << "the widest label ends two short of the edge";
        const Window* above = &zoom->FreezeBox();
        for (const Window* box : {static_cast<const Window*>(&zoom->PixelGridBox()), static_cast<const Window*>(&onWindow),
                                  static_cast<const Window*>(&zoom->ShowGridBox(0)), static_cast<const Window*>(&zoom->ShowGridBox(1))}) {
            // Height() - 1 steps from a box's top to its last row and 5 is the gap, the same way
            // of counting as for the sliders. Comparing whole rectangles also checks that all five
            // boxes are equal in size.
            EXPECT_EQ(box->GetRect(), Offset(above->GetRect(), {0, above->Height() - 1 + 5})) << box->GetName().Utf8();
            above = box;
        }
    }
}

TEST_F(PixelZoomFixture, FramesAreOfferedOnPointerEntryAndOnShowAndDroppedWhenDestroyed) {
    EXPECT_EQ(zoom->GetSourceFrame(), nullptr);
    // The position is relative to the source window. Injecting only queues the event; the zoom
    // hears of the entry when it is dispatched.
    system.InjectMouse(source->WindowId(), Windowing::EventType::MouseMove, {5, 5});
    Dispatch();
    EXPECT_EQ(zoom->GetSourceFrame(), SourceFrame()) << "the first move inside offers the frame";

    // The zoom's own frame has its live design suspended: never offered.
    system.InjectMouse(zoomHost->WindowId(), Windowing::EventType::MouseMove, {5, 5});
    Dispatch();
    EXPECT_EQ(zoom->GetSourceFrame(), SourceFrame());

    // Frozen, an entered frame waits; thawing samples it.
    auto other = OpenHost("Other", {600, 699, 200, 299});
    zoom->SetFrozen(true);
    system.InjectMouse(other->WindowId(), Windowing::EventType::MouseMove, {5, 5});
    Dispatch();
    EXPECT_EQ(zoom->GetSourceFrame(), SourceFrame());
    zoom->ToggleFreeze();
    EXPECT_EQ(zoom->GetSourceFrame(), other->GetFrame());

    // Shown, the design aid offers the frames the pointer is in.
    zoom->SetSourceFrame(nullptr);
    // Source was entered earlier and still counts as having the pointer inside. Clearing the flag
    // here leaves it the one frame that qualifies, as the zoom's own is suspended.
    other->GetFrame()->pointerInside = false;
    zoom->OfferFramesUnderPointer();
    EXPECT_EQ(zoom->GetSourceFrame(), SourceFrame());

    // A frame's destructor drops it, frozen or not.
    zoom->SetFrozen(true);
    // Offered while frozen, this frame only becomes the pending one. Its destruction clears the
    // pending slot and leaves the current source alone, so the thaw has nothing to take over.
    zoom->SetSourceFrame(other->GetFrame());
    other.reset();
    zoom->SetFrozen(false);
    EXPECT_EQ(zoom->GetSourceFrame(), SourceFrame()) << "the destroyed pending frame is forgotten";
    zoom->SetFrozen(true);
    // This time the current source itself dies while the view is frozen. It must be let go at
    // once, since the next paint would otherwise read a destroyed frame.
    source.reset();
    EXPECT_EQ(zoom->GetSourceFrame(), nullptr);
    Paint();
    EXPECT_EQ(zoom->LastPainted(), ZoomPainted::Background);
}

TEST_F(PixelZoomFixture, TheDesignAidOffersTheFrameUnderThePointerWhenShownAndForgetsADestroyedOne) {
    // Brings a second pixel zoom onto the canvas beside the fixture's own, each with its own
    // source and its own watch.
    DesignAidHost aidHost(*canvas);
    ASSERT_NE(aidHost.Aid(), nullptr);
    DesignAid& aid = *aidHost.Aid();
    PixelZoom& aidZoom = aid.GetPixelZoomWindow();
    EXPECT_EQ(aidHost.GetPixelZoom(), aidZoom.Parameters()) << "the overlay's grids follow the zoom's own settings";
    // No mouse event has been injected in this test, so the flag is set by hand; showing the
    // design aid has to find the frame from it alone.
    SourceFrame()->pointerInside = true;
    aidHost.Show();
    EXPECT_EQ(aidZoom.GetSourceFrame(), SourceFrame());
    aid.SetFrame(SourceFrame());

    // For a person to look at: the zoom at the top of a 250 x 550 design aid, over a colour ramp.
    for (int32_t x = 0; x < 200; ++x)
        for (int32_t y = 0; y < 100; ++y) SetSourcePixel(x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y * 2) << 8 | 0x60u);
    // Pointer positions are on the screen: with the source window at (300, 200), this is source
    // pixel (20, 10).
    system.SetPointer({320, 210});
    Frame& aidFrame = *aidHost.HostWindow()->GetFrame();
    // The whole frame is marked for repainting, because writing into the source's bitmap tells the
    // design aid's frame nothing.
    aidFrame.Invalidate(nullptr, aidFrame.GetFrameRect(), true);
    aidFrame.Paint(true);
    ASSERT_EQ(aidZoom.LastPainted(), ZoomPainted::Picture);
    const Native::DIBSection& shown = *static_cast<BaseMemoryDrawContext*>(aidFrame.GetDrawContext())->GetBitmap();
    std::vector<uint32_t> kept;
    for (int32_t y = 0; y < shown.GetSize().height; ++y)
        kept.insert(kept.end(), shown.Bits() + y * shown.Stride(), shown.Bits() + y * shown.Stride() + shown.GetSize().width);
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "design_aid_zoom.png", kept,
                                          shown.GetSize().width, shown.GetSize().height);

    // Both watchers hear of it: the design aid's zoom and this one.
    zoom->SetSourceFrame(SourceFrame());
    // One destruction has to reach three holders: the design aid's designed frame, its zoom's
    // source and the fixture zoom's source.
    source.reset();
    EXPECT_EQ(aid.GetDesignFrame(), nullptr);
    EXPECT_EQ(aidZoom.GetSourceFrame(), nullptr);
    EXPECT_EQ(zoom->GetSourceFrame(), nullptr);
}

TEST_F(PixelZoomFixture, TooSmallAZoomShowsTheTwoHintLinesCentred) {
    // 120 - 234 is negative, so no row of cells fits at any zoom. The hint must appear although a
    // source is set.
    MakeZoom(200, 120);
    zoom->SetSourceFrame(SourceFrame());
    const std::vector<uint32_t> pixels = Paint();
    ASSERT_EQ(zoom->LastPainted(), ZoomPainted::Hint);
    Keep(pixels, "pixel_zoom_hint.png");
    // Inked rows: two bands, one above and one below the middle, each about 7 rows off it.
    std::vector<int32_t> inked;
    // Stops at a row's first inked pixel, so each row is listed once and the averages below depend
    // on where the rows are, not on how much ink they hold.
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (pixels[y * 200 + x] != kBackground) {
                inked.push_back(y);
                break;
            }
    ASSERT_FALSE(inked.empty());
    double upper = 0, lower = 0;
    int nu = 0, nl = 0;
    for (int32_t y : inked) (y < 60 ? (upper += y, ++nu) : (lower += y, ++nl));
    // Both counts are divisors below, and a zero would also mean that one of the two lines is
    // missing.
    ASSERT_GT(nu, 0);
    ASSERT_GT(nl, 0);
    EXPECT_NEAR(upper / nu, 60 - 7, 3.0);
    EXPECT_NEAR(lower / nl, 60 + 7, 3.0);
    EXPECT_TRUE(zoom->ZoomSlider().IsVisible()) << "the controls are not drawn, not hidden";
}

// 16 x 242 at zoom 8: one cell, the picture at (4, 2)-(11, 9). A right click in the top-right corner
// switches to discs: the cell's centre keeps the colour, its corners show the background.
TEST_F(PixelZoomFixture, TheTopRightCornerSwitchesBetweenBlocksAndDiscs) {
    // At zoom 8, (16 - 8) / 8 and (242 - 234) / 8 give one cell. Its 8 by 8 picture starts at x =
    // (16 - 8) / 2 = 4 and y = (242 - 230 - 8) / 2 = 2.
    MakeZoom(16, 242);
    // The design grids are on by default and their lines could cover the few pixels compared here.
    for (auto& shown : zoom->Parameters()->showDesignGrid) shown->SetValue(false);
    SetSourcePixel(2, 1, 0xFF0AB0FF);
    // On the source this is pixel (2, 1), the one just coloured.
    system.SetPointer({302, 201});
    zoom->SetSourceFrame(SourceFrame());
    std::vector<uint32_t> pixels = Paint();
    ASSERT_EQ(zoom->View().ViewRect(), (Rect{4, 11, 2, 9}));
    // Captures the vector by reference, so after the second paint it reads the new pixels. The 16
    // is the zoom's width.
    const auto at = [&](int32_t x, int32_t y) { return pixels[y * 16 + x]; };
    EXPECT_EQ(at(5, 3), 0xFF0AB0FFu) << "a block fills the cell inside its outline";

    struct Click {
        Point p;
        bool flips;
    };
    // The corner is columns 11 to 15 and rows 0 to 5. (10, 0) is one column too far left and (15,
    // 6) one row too low, while (11, 5) is within those bounds but belongs to the picture, which
    // comes first.
    const Click clicks[] = {{{11, 5}, false}, {{10, 0}, false}, {{15, 6}, false}, {{11, 0}, true}, {{15, 5}, true}};
    bool circles = false;
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        const bool handled = zoom->RightMouseDown(c.p, 0);
        if (c.flips) circles = !circles;
        EXPECT_EQ(zoom->IsCircleMode(), circles);
        if (c.flips) {
            EXPECT_FALSE(handled);
        }
    }
    // The two switching clicks cancel out, so one more is needed to paint discs; the assertion
    // after this one makes that click itself.
    ASSERT_FALSE(zoom->IsCircleMode());
    ASSERT_FALSE(zoom->RightMouseDown({15, 0}, 0));
    pixels = Paint();
    // A disc of radius 3.5 centred at (8.5, 6.5), pixel (8, 6)'s centre: its middle is the colour, the
    // cell's corner inside the outline the background, a pixel on its rim a blend.
    EXPECT_EQ(at(8, 6), 0xFF0AB0FFu);
    EXPECT_EQ(at(7, 5), 0xFF0AB0FFu);
    // The point of this pixel nearest the centre is (6, 4), 2.5 away on both axes and so 3.54 in
    // all, just outside the radius of 3.5.
    EXPECT_EQ(at(5, 3), kBackground);
    EXPECT_EQ(at(4, 2), 0xFFFFFFFFu) << "the picked cell's outline stays";
    const uint32_t edge = at(5, 6);  // 3 pixels left of the centre: about half covered
    EXPECT_NE(edge, 0xFF0AB0FFu);
    EXPECT_NE(edge, kBackground);
}

/// Answers the save dialog with one path.
class OneAnswerDialog final : public Native::FileDialogProvider {
public:
    // Members are initialised in the order they are declared, so the path is ready before the
    // object is installed as the provider. The provider it replaces is kept and put back by the
    // destructor.
    explicit OneAnswerDialog(std::string path) : path(std::move(path)), previous(SetInstance(this)) {}
    ~OneAnswerDialog() override { SetInstance(previous); }
    std::optional<Native::FileDialogAnswer> Run(const Native::FileDialogRequest&) override {
        // The request is ignored and the path goes back as given, without an extension being added
        // here.
        return Native::FileDialogAnswer{{FilePath(path)}, 0};
    }

private:
    std::string path;
    FileDialogProvider* previous;
};

// 40 x 250 at zoom 8: 4 x 2 cells, the picture at (4, 2)-(35, 17) in the zoom's frame.
TEST_F(PixelZoomFixture, TheZoomAreaIsCopiedAsABitmapAndSavedAsAPng) {
    // (40 - 8) / 8 = 4 columns and (250 - 234) / 8 = 2 rows make a picture of 32 by 16 pixels.
    MakeZoom(40, 250);
    for (auto& shown : zoom->Parameters()->showDesignGrid) shown->SetValue(false);
    // Red grows with the column and blue with the row, so all eight cells differ and a swapped or
    // shifted cell can't go unnoticed.
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 2; ++y) SetSourcePixel(x, y, 0xFF000000u | (0x40u * x) << 16 | (0x80u * y));
    // Source pixel (0, 0). Centring four columns on it would start at -2, so the rectangle moves
    // to start at 0 and the pointer's cell becomes the top-left one.
    system.SetPointer({300, 200});
    zoom->SetSourceFrame(SourceFrame());
    (void)Paint();
    ASSERT_EQ(zoom->View().ViewRect(), (Rect{4, 35, 2, 17}));
    // What a person sees in the picture: 8 x 8 blocks, the pointer's (top-left) cell outlined white inside
    // and black around.
    const auto expected = [](int32_t x, int32_t y) -> uint32_t {
        const int32_t cx = x / 8, cy = y / 8;
        if (cx == 0 && cy == 0 && (x == 0 || y == 0 || x == 7 || y == 7)) return 0xFFFFFFFF;  // inner outline
        // Grown by 1, the outer outline runs from -1 to 8 on both axes. Its left and top sides
        // fall outside the picture, so only column 8 and row 8 are seen.
        if ((x == 8 && y <= 8) || (y == 8 && x <= 8)) return 0xFF000000;  // the outer one, grown by 1
        return 0xFF000000u | (0x40u * cx) << 16 | (0x80u * cy);
    };

    Native::ScriptedMenuPresenter menus;
    factory.SetMenuPresenter(&menus);
    // The choice has to be scripted before the click, because the menu is shown and answered
    // inside RightMouseDown.
    menus.Choose(String("Copy zoom area to clipboard"));
    EXPECT_TRUE(zoom->RightMouseDown({20, 10}, 0));
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].texts,
              (std::vector<String>{String("Copy zoom area to clipboard"), String("Save zoom area as a PNG")}));
    const std::vector<uint8_t> dib = Util::Clipboard::GetData(nullptr, Native::kClipboardFormatDib, 1u << 20);
    // A 40-byte bitmap header, then 32 by 16 pixels of 4 bytes with no padding: 2088 bytes.
    ASSERT_EQ(dib.size(), 40u + 32u * 16u * 4u);
    // Joins four bytes, lowest first, into one number; offsets 4 and 8 of the header hold the
    // width and the height.
    const auto word = [&](std::size_t at) { return int32_t(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24); };
    EXPECT_EQ(word(4), 32);
    EXPECT_EQ(word(8), 16) << "positive height: rows bottom first";
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            // Rows are stored bottom first, so the picture's row 0 is stored row 15 and starts at
            // byte 40 + 15 * 32 * 4 = 1960. The alpha byte is forced to full on this side, which
            // leaves only the colours to compare.
            const uint32_t got = uint32_t(word(40 + (std::size_t(15 - y) * 32 + x) * 4)) | 0xFF000000u;
            ASSERT_EQ(got, expected(x, y)) << x << ", " << y;
        }

    // Given without an extension; the file is then looked for under the same name with .png, which
    // the save has to add.
    const std::string shot = (scratch.Root() / "zoom").string();
    OneAnswerDialog dialog(shot);
    menus.Choose(String("Save zoom area as a PNG"));
    EXPECT_TRUE(zoom->RightMouseDown({20, 10}, 0));
    const auto bytes = Util::ReadWholeFile(FilePath((shot + ".png").c_str()));
    ASSERT_TRUE(bytes);
    const std::shared_ptr<DIBits> saved = DecodePNG(uint32_t(bytes->size()), bytes->data(), 0.0f);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->size, (Size{32, 16}));
    // Unlike the clipboard bitmap, the decoded picture has its top row first, so y needs no
    // turning round here.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(saved->pixels[std::size_t(y) * saved->stride + x] | 0xFF000000u, expected(x, y)) << x << ", " << y;
    // The factory was given only the address of the local presenter, so it is taken back before
    // that object goes out of scope.
    factory.SetMenuPresenter(nullptr);

    // For a person to look at: the whole zoom with its controls over a colour ramp, in blocks and in discs.
    MakeZoom(250, 330);
    zoom->Parameters()->showPixelGrid.SetValue(true);
    // At zoom 8 this size shows 30 by 12 cells, and around source pixel (10, 5) they start at (0,
    // 0), so the 40 by 20 ramp fills the whole picture. The factors 6 and 12 keep the largest
    // values, 234 and 228, within a byte.
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t y = 0; y < 20; ++y) SetSourcePixel(x, y, 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 12) << 8 | 0x80u);
    zoom->SetSourceFrame(SourceFrame());
    system.SetPointer({310, 205});
    Keep(Paint(), "pixel_zoom_controls.png");
    EXPECT_EQ(zoom->LastPainted(), ZoomPainted::Picture);
    (void)zoom->RightMouseDown({249, 0}, 0);
    ASSERT_TRUE(zoom->IsCircleMode());
    Keep(Paint(), "pixel_zoom_discs.png");
}

}  // namespace
}  // namespace UI
