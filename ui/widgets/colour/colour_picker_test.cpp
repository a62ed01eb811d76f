/*
 * Drives the picker as a user or a caller would and checks colours, texts, markers and layout
 * against numbers worked out by hand. The first fixture puts a bare picker of 400 x 300 on a test
 * frame, which gives a field of 290 x 290 with marker positions from 0 to 289, and records the
 * signals it emits. Since the channels report one by one, several tests compare only the last
 * entry of a record. The second fixture runs the tool window on a headless host to check hiding,
 * closing and the saved placement.
 */
#include "ui/widgets/colour/colour_picker.h"
#include "ui/widgets/colour/colour_picker_window.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/radio_button.h"
#include "ui/widgets/colour/colour_gradients.h"
#include "ui/widgets/colour/rgba_slider.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/numeric/numeric_test_support.h"

namespace UI {
namespace {

// The picker is a member of the derived fixture, so it is destroyed before the frame it was built
// on, which comes from a base.
struct PickerTest : ::testing::Test, Testing::NumericFixture {
    std::unique_ptr<ColorPicker> picker;
    std::vector<unsigned> updated, edited;
    int accepts = 0, rejects = 0;

    explicit PickerTest(std::vector<Colour> swatches = {0xFFFF8000u, 0x80123456u}) {
        picker = std::make_unique<ColorPicker>(frame, std::move(swatches));
        picker->SetGeometry(0, 0, 400, 300);
        // The signals are connected after construction and sizing, so updated and edited start
        // empty whatever the first layout emits.
        picker->colorUpdated.Connect(root, [this](unsigned c) { updated.push_back(c); });
        picker->colorEdited.Connect(root, [this](unsigned c) { edited.push_back(c); });
        picker->accepted.Connect(root, [this] { ++accepts; });
        picker->rejected.Connect(root, [this] { ++rejects; });
    }
    void Forget() {
        updated.clear();
        edited.clear();
    }
    [[nodiscard]] std::string Edits() const {
        return picker->ColourEdit().GetText().Utf8() + "/" + picker->AlphaEdit().GetText().Utf8();
    }
    [[nodiscard]] std::string AxisLabels() const {
        std::string s;
        for (int k = 0; k < 3; ++k) s += picker->AxisButton(k).GetLabel().GetText().Utf8() + (k < 2 ? "|" : "");
        return s;
    }
    static Rect Geometry(const Window& w) { return w.GetRect(); }
};

TEST_F(PickerTest, StartsBlackOpaqueWithTheControlsInLine) {
    EXPECT_EQ(picker->GetColor(), ColorPicker::kInitialColour);
    EXPECT_EQ(Edits(), "000000/FF");
    EXPECT_EQ(AxisLabels(), "Hue: 0\xC2\xB0|Saturation: 0%|Value: 0%");
    EXPECT_TRUE(picker->Field().IsVisible());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(picker->ChannelGroup(i).IsVisible());
    EXPECT_EQ(picker->ChannelGroup(2).GetName(), String("RGBASliderGroup 2"));
    EXPECT_EQ(picker->CheckerCell(0).GetColor(), RGBASlider::kCheckerDark);
    EXPECT_EQ(picker->CheckerCell(1).GetColor(), RGBASlider::kCheckerLight);
    EXPECT_EQ(picker->CheckerCell(10).GetColor(), RGBASlider::kCheckerLight);  // rows alternate too
    EXPECT_EQ(picker->CheckerCell(99).GetName(), String("Checker 99"));
    // An alpha of FF is left out of the item text; 0x80 follows the digits after a dot.
    EXPECT_EQ(picker->SwatchList().GetItems(), (std::vector<String>{String("FF8000"), String("123456.80")}));
}

TEST_F(PickerTest, LayoutAtTheDefaultSize) {
    // Rect lists left, right, top and bottom with inclusive edges: 290 pixels from 5 end at 294.
    EXPECT_EQ(Geometry(picker->Field()), (Rect{5, 294, 5, 294}));
    EXPECT_EQ(Geometry(picker->Strip()), (Rect{299, 313, 5, 294}));
    EXPECT_EQ(Geometry(picker->SwatchBox()), (Rect{318, 377, 5, 64}));
    // Cell 11 is row 1, column 1: 318 + 6 = 324 across and 5 + 6 = 11 down.
    EXPECT_EQ(Geometry(picker->CheckerCell(11)), (Rect{324, 329, 11, 16}));
    EXPECT_EQ(Geometry(picker->ChannelGroup(0)), (Rect{30, 249, 72, 96}));
    EXPECT_EQ(Geometry(picker->ChannelGroup(1)), (Rect{30, 249, 112, 136}));  // 16 below the previous bottom
    EXPECT_EQ(Geometry(picker->ColourEdit()), (Rect{323, 382, 75, 92}));
    EXPECT_EQ(Geometry(picker->AlphaEdit()), (Rect{362, 381, 94, 111}));
    EXPECT_EQ(picker->AlphaLabel().GetRect().left, 325);
    EXPECT_EQ(picker->AlphaLabel().GetRect().top, 96);
    EXPECT_EQ(picker->AxisButton(0).GetRect().top, 117);
    for (int k = 1; k < 3; ++k) {  // stacked at the heights that fit their labels, without overlapping
        const Rect& previous = picker->AxisButton(k - 1).GetRect();
        // Resized leaves 2 after the button's height; as bottom is the last pixel inside, that
        // comes to bottom + 3.
        EXPECT_EQ(picker->AxisButton(k).GetRect().top, previous.bottom + 3);
    }
    EXPECT_EQ(picker->AcceptButton().GetRect(), (Rect{323, 392, 250, 269}));
    EXPECT_EQ(picker->CancelButton().GetRect().top, 272);
    EXPECT_EQ(picker->Field().GetMarkerPosition(), (Point{0, 0}));
}

TEST_F(PickerTest, TheHSVNoteNeedsMoreThan325PixelsAndPushesTheSwatchListDown) {
    // Read before resizing: the stack of buttons is laid out from the top and does not depend on
    // the picker's height.
    const int32_t lastButtonBottom = picker->AxisButton(2).GetRect().bottom;
    picker->SetSize(400, 325);
    EXPECT_FALSE(picker->HSVNote().IsVisible());
    EXPECT_EQ(picker->SwatchList().GetRect().top, lastButtonBottom + 25);
    picker->SetSize(400, 326);
    ASSERT_TRUE(picker->HSVNote().IsVisible());
    EXPECT_EQ(picker->HSVNote().GetRect().top, lastButtonBottom + 5);
    EXPECT_EQ(picker->SwatchList().GetRect().top, picker->HSVNote().GetRect().bottom + 25);
    EXPECT_EQ(picker->ModeList().GetRect().top, picker->SwatchList().GetRect().bottom + 6);
}

// One commit of the colour edit: both texts as they stand at that moment, and the 0xAARRGGBB
// colour expected from them.
struct CommitCase {
    const char* name;
    const char* colourText;
    const char* alphaText;
    Colour colour;
};

const CommitCase kCommitCases[] = {
    {"six digits take the alpha edit", "FF8000", "80", 0x80FF8000u},
    {"nine characters carry their own alpha", "FF8000.40", "80", 0x40FF8000u},
    {"with a hash", "#FF8000", "C0", 0xC0FF8000u},
    // Ten bytes: the length test fails, so the alpha edit's alpha wins over the text's.
    {"hash and alpha take the alpha edit", "#FF8000.40", "80", 0x80FF8000u},
    {"an alpha that is no number keeps the text's", "00FF00", "xy", 0xFF00FF00u},
};

TEST_F(PickerTest, CommittedTextSetsTheColour) {
    for (const auto& c : kCommitCases) {
        SCOPED_TRACE(c.name);
        // Opaque black differs from each expected colour, so every commit is a real change;
        // ApplyColor emits nothing for the colour already set.
        picker->SetColor(0xFF000000u);
        Forget();
        // SetText only fills the edit; the commit comes from SetTextByUser below, when the picker
        // reads both texts.
        picker->AlphaEdit().SetText(String(c.alphaText));
        picker->ColourEdit().SetTextByUser(String(c.colourText));
        EXPECT_EQ(picker->GetColor(), c.colour);
        ASSERT_FALSE(edited.empty());
        // Earlier reports may differ. For 80FF8000 the channels give FFFF0000, FFFF8000 and
        // 80FF8000, then ApplyColor reports 80FF8000 once more.
        EXPECT_EQ(edited.back(), c.colour);
    }
}

TEST_F(PickerTest, TextThatIsNoColourRestoresBothEditsAndChangesNothing) {
    // The marker sits on row 24, which stands for hue 24/289. Written back to the channels, that
    // would give a green of 6 x 24/289 x 255 = 127.06, so 7F instead of 80, and the checks below
    // would fail.
    picker->SetColor(0x80FF8000u);  // its hue, 30.12 degrees, lies between two strip rows
    // Two letters, four digits, eight digits without a dot, and six characters that are not all
    // hexadecimal.
    for (const char* bad : {"zz", "FF80", "FF8000FF", "GG8000"}) {
        SCOPED_TRACE(bad);
        Forget();
        picker->AlphaEdit().SetText(String("12"));
        picker->ColourEdit().SetTextByUser(String(bad));
        EXPECT_EQ(picker->GetColor(), 0x80FF8000u);
        EXPECT_EQ(Edits(), "FF8000/80");
        EXPECT_TRUE(edited.empty());
    }
}

TEST_F(PickerTest, SetColorReportsEachChannelChangeAsTheUsers) {
    picker->SetColor(0xFF000000u);  // the current colour: nothing at all
    EXPECT_TRUE(updated.empty());
    picker->SetColor(0xFFFF0000u);
    // Green, blue and alpha keep their values and report nothing, which leaves the single entry.
    EXPECT_EQ(edited, (std::vector<unsigned>{0xFFFF0000u}));  // from the red channel, not from SetColor
    EXPECT_EQ(updated.back(), 0xFFFF0000u);
    EXPECT_EQ(AxisLabels(), "Hue: 0\xC2\xB0|Saturation: 100%|Value: 100%");
    EXPECT_EQ(Edits(), "FF0000/FF");
    Forget();
    picker->SetColor(0xFF00FF00u);  // red goes first: the black in between is reported too
    EXPECT_EQ(edited, (std::vector<unsigned>{0xFF000000u, 0xFF00FF00u}));
    // The hue kept is that of strip row 96: 96/289 x 360 = 119.58, shown without decimals as 120.
    EXPECT_EQ(AxisLabels(), "Hue: 120\xC2\xB0|Saturation: 100%|Value: 100%");
    EXPECT_EQ(picker->SwatchBox().GetColor(), 0xFF00FF00u);
}

TEST_F(PickerTest, ChannelChangesMoveTheMarkersAndTheControlsFollow) {
    picker->ChannelParam(0).SetValue(255.0f);
    EXPECT_EQ(edited, (std::vector<unsigned>{0xFFFF0000u}));
    EXPECT_EQ(picker->Field().GetMarkerPosition(), (Point{289, 289}));  // S 1, V 1
    EXPECT_EQ(picker->Strip().GetMarkerPosition(), 0);                  // hue 0
    // Each slider holds the whole colour, not just its own channel, so the green one follows a
    // change of red.
    EXPECT_EQ(picker->ChannelGroup(1).GetRGBASlider().displayColour, 0xFFFF0000u);
    EXPECT_EQ(Edits(), "FF0000/FF");
    picker->ChannelParam(3).SetValue(300.0f);  // clamped to the channel's range
    picker->ChannelParam(3).SetValue(64.0f);
    EXPECT_EQ(picker->GetColor(), 0x40FF0000u);
    EXPECT_EQ(picker->SwatchBox().GetOwnAlpha(), 0x40);
    EXPECT_EQ(Edits(), "FF0000/40");
}

TEST_F(PickerTest, DraggingTheStripAppliesTheHueAsTheUsers) {
    // Starting from S = V = 1 lets the hue alone decide the result; from black, any hue would
    // still give black.
    picker->SetColor(0xFFFF0000u);
    Forget();
    // Hue 1/3 (green) lies on row 289 / 3 = 96.33 -> 96, i.e. y = 289 - 96 = 193 in the strip.
    const Point p = picker->Strip().GetFrameOrigin() + Point{7, 193};
    Press(p);
    Release(p);
    ASSERT_FALSE(edited.empty());
    // HSV(96/289, 1, 1) = (1.76, 255, 0), so red rounds to 2; the hue of that 8-bit colour, 0.33203, then
    // puts the marker back on row 95, and the field follows it.
    EXPECT_EQ(picker->GetColor(), 0xFF02FF00u);
    EXPECT_EQ(edited.back(), 0xFF02FF00u);
    // 289 x 0.332 = 95.95, and the strip keeps the whole part.
    EXPECT_EQ(picker->Strip().GetMarkerPosition(), 95);
    // The dragged 96/289 reaches the field first; then the channels move the strip again, and its
    // last signal leaves 95/289 there.
    EXPECT_DOUBLE_EQ(picker->Field().fixedComponent, 95.0 / 289.0);
    EXPECT_EQ(Edits(), "02FF00/FF");
}

TEST_F(PickerTest, SwatchesApplyTheirColourUnlessItIsCurrent) {
    picker->SwatchList().SelectItemByUser(1);
    EXPECT_EQ(picker->GetColor(), 0x80123456u);
    EXPECT_EQ(edited.back(), 0x80123456u);
    Forget();
    picker->SwatchList().SelectItemByUser(1);  // the current colour: nothing, and the selection stays
    EXPECT_TRUE(updated.empty());
    EXPECT_EQ(picker->SwatchList().GetSelection(), std::optional<unsigned>(1u));
    // 0x80123456 becomes 0x80003456, which no longer equals swatch 1.
    picker->ChannelParam(0).SetValue(0.0f);  // the colour leaves the swatch: the selection goes
    EXPECT_EQ(picker->SwatchList().GetSelection(), std::nullopt);
}

TEST_F(PickerTest, SlidersModeSwapsTheFieldForTheChannelGroups) {
    picker->ModeList().SelectItemByUser(1);
    EXPECT_FALSE(picker->Field().IsVisible());
    // The strip stays in both modes; only the field and the channel groups trade places.
    EXPECT_TRUE(picker->Strip().IsVisible());
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(picker->ChannelGroup(i).IsVisible());
        EXPECT_TRUE(picker->ChannelGroup(i).GetSlider()->GetReadout().IsVisible());
    }
    picker->ModeList().SelectItemByUser(0);
    EXPECT_TRUE(picker->Field().IsVisible());
    EXPECT_FALSE(picker->ChannelGroup(0).GetSlider()->GetReadout().IsVisible());
}

TEST_F(PickerTest, TheSaturationAxisPutsHueAndValueOnTheField) {
    // Maximum 128 and minimum 32 give s = 96/128 = 0.75; with red the largest, h = (64 - 32) / 96
    // / 6 = 1/18.
    picker->SetColor(0xFF804020u);  // h 1/18 (20 degrees), s 0.75, v 128/255
    Forget();
    RadioButton& saturation = picker->AxisButton(1);
    const Point p = saturation.GetFrameOrigin() + Point{2, 2};
    Press(p);
    Release(p);
    EXPECT_EQ(picker->GetAxis(), 1u);
    EXPECT_FALSE(picker->AxisButton(0).IsChecked());
    EXPECT_EQ(picker->Strip().axis, 1);
    EXPECT_EQ(picker->Field().axis, 1);
    // S as the field rounded it to a column when the colour was set: 289 x 0.75 = 216.75 -> 217.
    EXPECT_EQ(picker->Strip().GetMarkerPosition(), 217);
    EXPECT_EQ(picker->Field().GetMarkerPosition(), (Point{16, 145}));  // 289/18 = 16.06; 289 x 128/255 = 145.06
    EXPECT_EQ(picker->GetColor(), 0xFF804020u);  // moving the axis changes no colour
    EXPECT_TRUE(edited.empty());
}

TEST_F(PickerTest, AcceptAndCancelReport) {
    // Unequal counts, one and two, would expose swapped signals.
    picker->AcceptButton().Click();
    picker->CancelButton().Click();
    picker->CancelButton().Click();
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(rejects, 2);
}

// The whole picker for a person to look at (VN_DRAW_PICTURES), in both modes, with what must show.
TEST_F(PickerTest, GalleryShowsTheColourOverTheCheckerboard) {
    picker->SetColor(0xFF3080C0u);
    for (const float scale : Testing::kScales) {
        for (const unsigned mode : {0u, 1u}) {
            picker->ModeList().SelectItemByUser(mode);
            Testing::Picture p({400, 300}, scale);
            DrawWindow(p, picker.get());
            Testing::Save(p, std::string("colour-picker-") + (mode == 0 ? "gradient" : "sliders") +
                                 Testing::ScaleName(scale), 2);
            const auto pixels = p.Pixels();
            // Maps a point of the 400 x 300 layout to the row-major pixels of the scaled picture:
            // at scale 2, (330, 20) is row 40, column 660 of an 800-wide image.
            const auto at = [&](int32_t x, int32_t y) {
                return pixels[std::size_t(RoundHalfAway(float(y) * scale)) * std::size_t(400 * scale) +
                              std::size_t(RoundHalfAway(float(x) * scale))];
            };
            EXPECT_EQ(at(330, 20), 0xFF3080C0u);  // the opaque swatch hides the checkerboard
            // The point (150, 150) lies in the field, which is hidden in sliders mode, so it is
            // checked in gradient mode alone.
            if (mode == 0) {
                EXPECT_EQ(at(150, 150) >> 24, 0xFFu);
            }
        }
    }
    picker->SetColor(0x003080C0u);  // fully transparent: the checkerboard shows through
    Testing::Picture p({400, 300}, 1.0f);
    DrawWindow(p, picker.get());
    Testing::Save(p, "colour-picker-transparent@1x", 2);
    const auto pixels = p.Pixels();
    // Cells are 6 wide from the box's corner (318, 5): (320, 20) is cell 20, (326, 20) cell 21.
    EXPECT_EQ(pixels[20 * 400 + 320], RGBASlider::kCheckerDark);
    // The row is (20 - 5) / 6 = 2, so cell 20 gives (20 + 2) % 2 = 0, dark, and cell 21 gives 1,
    // light.
    EXPECT_EQ(pixels[20 * 400 + 326], RGBASlider::kCheckerLight);
}

// ---- the tool window, on the headless back end --------------------------------------------------------------

struct PickerWindowTest : ::testing::Test {
    // Declared first because members are initialised in this order: the scratch registry must be
    // in use before the session and the canvas exist.
    bool scratchRegistry = Testing::FrameFixture::UseScratchRegistry();
    Native::Testing::HeadlessHostSession session;
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("Test");

    void Dispatch() { session.Dispatch(); }
    // Casting to a reference throws std::bad_cast when the host is of another type, so a wrong
    // back end fails the test at once.
    static Windowing::WindowId Id(const ColorPickerWindow& w) {
        return dynamic_cast<Native::LayerHostWindow&>(*w.host).WindowId();
    }
};

TEST_F(PickerWindowTest, AHiddenToolWindowThatOnlyHidesAndKeepsItsPlace) {
    Rect moved;
    {
        // The inner scope ends the first window's life before the second is created, so the second
        // can take its place only from what was saved.
        ColorPickerWindow w = CreateColorPicker(*canvas, {0xFFFF0000u});
        ASSERT_TRUE(w.host);
        ASSERT_NE(w.picker, nullptr);
        EXPECT_EQ(w.host->GetName(), String(kColorPickerHostName));
        EXPECT_EQ(w.host->GetFrame()->GetRootWindow(), w.picker);
        EXPECT_TRUE(w.host->GetOptions().toolWindow);
        EXPECT_FALSE(w.host->GetOptions().maximizeBox);
        EXPECT_EQ(system.GetTitle(Id(w)), "Choose Color");
        EXPECT_FALSE(system.IsVisible(Id(w)));
        EXPECT_EQ(system.SizeLimitsOf(Id(w)).minWidth, 300);
        EXPECT_EQ(system.SizeLimitsOf(Id(w)).minHeight, 300);
        EXPECT_EQ(w.picker->Width(), 400);
        EXPECT_EQ(w.picker->Height(), 300);
        EXPECT_EQ(w.picker->SwatchList().GetItems().size(), 1u);

        // Accept, the close box and Cancel are each tried on a visible window. Showing the same
        // host again in between proves that it was hidden and not destroyed.
        w.host->Show(true);
        EXPECT_TRUE(system.IsVisible(Id(w)));
        w.picker->AcceptButton().Click();
        EXPECT_FALSE(system.IsVisible(Id(w)));
        w.host->Show(true);
        system.InjectClose(Id(w));  // the close box
        Dispatch();
        EXPECT_FALSE(system.IsVisible(Id(w)));
        ASSERT_TRUE(w.host->GetFrame() != nullptr);  // still there, only hidden
        w.host->Show(true);
        w.picker->CancelButton().Click();
        EXPECT_FALSE(system.IsVisible(Id(w)));

        w.host->SetGeometry(240, 180, 420, 330);
        moved = w.host->GetNormalGeometry();
        EXPECT_EQ(UI::Width(moved), 420);  // not the default 400 x 300 any more
        w.host->Destroy();  // saves the placement
    }
    // An empty swatch list is allowed, and the restored placement does not depend on it.
    ColorPickerWindow again = CreateColorPicker(*canvas, {});
    ASSERT_TRUE(again.host);
    EXPECT_EQ(again.host->GetGeometry(), moved);
}

}  // namespace
}  // namespace UI
