// Live design's overlay drawn over a 24 × 16 frame into a memory context and compared with pictures worked
// out by hand; each picture is also kept as a PNG (each pixel an 8 × 8 block) for a person to look at.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "design/live/live_design_test_support.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/memory_draw_context.h"
#include "platform/windowing/x11/xvfb_test_support.h"

namespace UI {
namespace {

using Testing::LiveDesignFixture;

// A memory context that also notes the texts drawn on it.
struct Picture : OffscreenMemoryDrawContext {
    // At scale 1 a frame coordinate is a pixel, and the default 24 × 16 is the size ExpectPicture
    // insists on; a test that needs more room passes its own size.
    explicit Picture(Size size = {24, 16}) : OffscreenMemoryDrawContext("Overlay") { SetSize(size, 1.0f); }
    void DrawText(TextDrawer& font, const Point& position, const String& text, uint32_t colour,
                  uint8_t alpha) override {
        // Noted first and then passed on, so a test can check a label's wording exactly and still
        // find its pixels in the picture.
        texts.push_back(text.Utf8());
        OffscreenMemoryDrawContext::DrawText(font, position, text, colour, alpha);
    }
    // Alpha is forced to full, so a comparison judges the colour alone, whatever the drawing left
    // in the top byte. x and y are not checked against the size.
    [[nodiscard]] uint32_t At(int x, int y) const {
        const auto bits = GetBitmap();
        return bits->Bits()[y * bits->Stride() + x] | 0xFF000000u;
    }
    std::vector<std::string> texts;
};

// An unlisted letter gives 0, which At can't return because it sets the alpha byte, so a typing
// slip in an expected picture fails instead of passing.
uint32_t ColourOf(char c) {
    switch (c) {
        case 'Y': return 0xFFFFFF00;
        case 'C': return 0xFF00FFFF;
        case 'R': return 0xFFFF0000;
        case 'W': return 0xFFFFFFFF;
        case 'G': return 0xFF898989;
        case '.': return 0xFF000000;
        default: return 0;
    }
}

// The write's result is dropped, so a picture that can't be saved doesn't fail the test.
void Keep(const Picture& picture, const std::string& name) {
    constexpr int kZoom = 8;
    const auto snapshot = picture.Snapshot();
    const int w = snapshot->size.width, h = snapshot->size.height;
    std::vector<uint32_t> zoomed(std::size_t(w * kZoom) * std::size_t(h * kZoom));
    for (std::size_t i = 0; i < zoomed.size(); ++i) {
        // Both divisions by kZoom drop the remainder, which repeats a pixel over its block. With w
        // 24 a zoomed row holds 192 pixels, so i = 1545 is column 9 of row 8 and shows pixel (1,
        // 1).
        const int x = int(i % std::size_t(w * kZoom)) / kZoom, y = int(i / std::size_t(w * kZoom)) / kZoom;
        zoomed[i] = snapshot->pixels[std::size_t(y) * w + x];
    }
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / (name + ".png"), zoomed,
                                          w * kZoom, h * kZoom);
}

// Each row one line of the picture; a letter names the colour, '?' leaves a pixel unchecked.
void ExpectPicture(const Picture& picture, const std::vector<const char*>& rows) {
    // The ASSERTs leave this helper only: the calling test goes on and still keeps its picture for
    // a look at what went wrong.
    ASSERT_EQ(rows.size(), 16u);
    for (int y = 0; y < 16; ++y) {
        ASSERT_EQ(std::strlen(rows[y]), 24u) << "row " << y;
        for (int x = 0; x < 24; ++x) {
            if (rows[y][x] == '?') continue;
            EXPECT_EQ(picture.At(x, y), ColourOf(rows[y][x])) << x << "," << y;
        }
    }
}

class LiveDesignOverlay : public LiveDesignFixture {
protected:
    // Rects are given as left, right, top, bottom with both ends included, so this frame is 24 ×
    // 16 like the default picture. The mode is on before a test's body starts.
    LiveDesignOverlay() : LiveDesignFixture({0, 23, 0, 15}) { TurnOn(); }
};

TEST_F(LiveDesignOverlay, ASelectedWindowGetsAFrameOutsideItAndEightHandlesInItsColour) {
    struct Case {
        const char* name;
        int role;
        bool dynamic;
        char colour;
    };
    const Case cases[] = {
        {"from the layout", 3, false, 'Y'},
        {"made at run time", 3, true, 'C'},
        {"auxiliary", 4, false, 'R'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is 14 × 10, and its frame runs one pixel outside on each side. Three 5-pixel
        // tabs in 16 columns take 3..7, 9..13 and 14..18, which leaves column 8 as the single gap;
        // in the 12 rows they take 2..6, 6..10 and 9..13 and overlap.
        Window* w = Make(nullptr, "w", {4, 17, 3, 12});
        D(w)->SetDesignRole(c.role);
        D(w)->SetCreatedDynamically(c.dynamic);
        Design().SelectOnly(D(w));
        Picture picture;
        Design().DrawOverlay(picture);
        // The outer rect 3..18 by 2..13, centre (11, 8): corner tabs 5 × 5, side tabs centred on it.
        std::vector<std::string> rows = {
            "........................", "........................", "...YYYYYYYYYYYYYYYY.....",
            "...YYYYY.YYYYYYYYYY.....", "...YYYYY.YYYYYYYYYY.....", "...YYYYY.YYYYYYYYYY.....",
            "...YYYYY.YYYYYYYYYY.....", "...YYYYY......YYYYY.....", "...YYYYY......YYYYY.....",
            "...YYYYY.YYYYYYYYYY.....", "...YYYYY.YYYYYYYYYY.....", "...YYYYY.YYYYYYYYYY.....",
            "...YYYYY.YYYYYYYYYY.....", "...YYYYYYYYYYYYYYYY.....", "........................",
            "........................"};
        std::vector<const char*> expected;
        for (auto& row : rows) {
            for (char& ch : row)
                if (ch == 'Y') ch = c.colour;
            // expected points into the strings of rows, so the letters are swapped before this and
            // rows must outlive the check unchanged.
            expected.push_back(row.c_str());
        }
        ExpectPicture(picture, expected);
        Keep(picture, std::string("live_design_selection_") + c.colour);
        // The next case puts its window on the same rect, so this one leaves both the selection
        // and the frame first.
        Design().ClearSelection();
        delete w;
    }
}

TEST_F(LiveDesignOverlay, GuidesAreWhiteLinesSelectedOnesCyanWithTabsAtBothEnds) {
    Design().guides[0] = {5};
    Design().guides[1] = {8};
    // Selections hold indexes into guides, not positions: 0 means the guide at y 8. Its tabs are 5
    // × 5, rows 6..10 at columns 0..4 and 19..23, and its line covers the white one where they
    // cross.
    Design().selectedGuides[1] = {0};
    Picture picture;
    Design().DrawOverlay(picture);
    const std::vector<const char*> expected = {
        ".....W..................", ".....W..................", ".....W..................",
        ".....W..................", ".....W..................", ".....W..................",
        "CCCCCW.............CCCCC", "CCCCCW.............CCCCC", "CCCCCCCCCCCCCCCCCCCCCCCC",
        "CCCCCW.............CCCCC", "CCCCCW.............CCCCC", ".....W..................",
        ".....W..................", ".....W..................", ".....W..................",
        ".....W.................."};
    ExpectPicture(picture, expected);
    Keep(picture, "live_design_guides");
}

TEST_F(LiveDesignOverlay, TheGuideImageLiesUnderTheCursorLines) {
    auto image = DIBits::Create({3, 2});
    for (int i = 0; i < 6; ++i) image->pixels[i] = 0xFFFFFFFF;
    Design().SetGuideImage(image);
    // The pointer is placed first, because the lines asked for by the key run through column 10
    // and row 5, where it stands.
    Mouse(Windowing::EventType::MouseMove, {10, 5});
    Press('I');  // the cursor lines through the pointer
    Picture picture;
    Design().DrawOverlay(picture);
    // White at the image's alpha 51 over black is 0x333333 ('?' here, checked below).
    const std::vector<const char*> expected = {
        "???.......W.............", "???.......W.............", "..........W.............",
        "..........W.............", "..........W.............", "WWWWWWWWWWWWWWWWWWWWWWWW",
        "..........W.............", "..........W.............", "..........W.............",
        "..........W.............", "..........W.............", "..........W.............",
        "..........W.............", "..........W.............", "..........W.............",
        "..........W............."};
    ExpectPicture(picture, expected);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(picture.At(x, 1), 0xFF333333u) << x;
    Keep(picture, "live_design_guide_image_cursor_lines");
    Design().SetGuideImage(nullptr);
    // The cursor lines may still be drawn here; they miss (0, 0), so black there shows that the
    // image is gone.
    Picture without;
    Design().DrawOverlay(without);
    EXPECT_EQ(without.At(0, 0), 0xFF000000u);
}

TEST_F(LiveDesignOverlay, DesignGridsStepByTheRoundedSizeWhateverTheRegistryHolds) {
    struct Case {
        const char* name;
        float size;
        int step;
    };
    const Case cases[] = {{"4.5", 4.5f, 5}, {"4.4", 4.4f, 4}, {"0 from the registry", 0.0f, 4}};
    Util::ConfigFile store(String(DesignSettings::kKey));
    (void)store.SetBool(String(DesignSettings::kShowDesignGridsOnWindow), true);
    (void)store.SetBool(DesignSettings::ShowDesignGridName(1), false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.SetFloat(DesignSettings::RulerSizeName(0, 0), c.size);
        store.SetFloat(DesignSettings::RulerSizeName(0, 1), c.size);
        // Read as the mode turns on.
        canvas->design.toggled = false;
        // The switch off needs a call of its own: with the flag put back before the controller
        // looked, it would see no change and keep the sizes of the previous case.
        Design().UpdateActiveState();
        canvas->design.toggled = true;
        Design().UpdateActiveState();
        Picture picture;
        Design().DrawOverlay(picture);
        // Row 1 and column 1 lie between grid lines for steps 4, 5 and 8, so each scan meets just
        // the lines that cross it: along the row at step 5 these are 0, 5, 10, 15 and 20.
        for (int x = 0; x < 24; ++x) EXPECT_EQ(picture.At(x, 1), ColourOf(x % c.step == 0 ? 'G' : '.')) << x;
        for (int y = 0; y < 16; ++y) EXPECT_EQ(picture.At(1, y), ColourOf(y % c.step == 0 ? 'G' : '.')) << y;
        Keep(picture, std::string("live_design_grid_") + std::to_string(c.step));
    }
    // With the design aid's pixel zoom, its parameters count at once, without the mode turning on again.
    DesignSettings::PixelZoomSettings zoom(store);
    aid->zoom = &zoom;
    zoom.gridSize[0][0]->SetValue(8.0f);
    zoom.gridSize[0][1]->SetValue(8.0f);
    Picture picture;
    Design().DrawOverlay(picture);
    for (int x = 0; x < 24; ++x) EXPECT_EQ(picture.At(x, 1), ColourOf(x % 8 == 0 ? 'G' : '.')) << x;
    // zoom is a local of this test, so the aid must let go of it before it is destroyed.
    aid->zoom = nullptr;
}

TEST_F(LiveDesignOverlay, TheRubberBandIsLabelledWithItsSizeOnlyWhenLargerThanAPixel) {
    struct Case {
        const char* name;
        Point to;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"one pixel", {3, 3}, {}},
        {"1 x 2", {3, 4}, {"1 x 2"}},
        {"6 x 4", {8, 6}, {"6 x 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A press with Alt down starts the band. Both corner pixels count: from 3 to 8 is 6
        // columns and from 3 to 6 is 4 rows, hence 6 x 4.
        Mouse(Windowing::EventType::LButtonDown, {3, 3}, {Testing::Vk::kAlt});
        Mouse(Windowing::EventType::MouseMove, c.to, {Testing::Vk::kAlt});
        Picture picture;
        Design().DrawOverlay(picture);
        EXPECT_EQ(picture.texts, c.texts);
        EXPECT_EQ(picture.At(3, 3), 0xFFC8C8C8u);  // the outline's corner
        EXPECT_EQ(picture.At(c.to.x, c.to.y), 0xFFC8C8C8u);
        if (c.texts.empty()) {
            EXPECT_EQ(picture.At(3, 5), 0xFF000000u);  // no label box under the band
        }
        Keep(picture, std::string("live_design_band_") + std::to_string(c.to.x) + "_" + std::to_string(c.to.y));
        Mouse(Windowing::EventType::LButtonUp, c.to);
    }
}

TEST_F(LiveDesignFixture, AChangeOfTheAidsGridSettingsRepaintsTheWholeFrame) {
    Util::ConfigFile store(String(DesignSettings::kKey));
    DesignSettings::PixelZoomSettings zoom(store);
    aid->zoom = &zoom;
    TurnOn();
    // The full paint empties the dirty list; without that the rect expected below could be left
    // over from turning the mode on.
    frame->Paint(true);
    ASSERT_TRUE(frame->GetDirtyRects().empty());
    zoom.gridOpacity.SetValue(100.0f);
    EXPECT_EQ(frame->GetDirtyRects(), (std::vector<Rect>{frame->GetFrameRect()}));
    aid->zoom = nullptr;
}

// Ctrl held on a press makes that window the anchor: the others' alignments with it show as green marks
// across the gap, the first labelled with the gap's width.
TEST_F(LiveDesignFixture, MeasurementsMarkAlignmentsWithTheAnchorAndLabelTheGap) {
    Window* a = Make(nullptr, "a", {20, 59, 20, 39});
    Window* b = Make(nullptr, "b", {100, 139, 20, 39});
    TurnOn();
    Design().AddToSelection(D(b), false);
    Mouse(Windowing::EventType::LButtonDown, {30, 30}, {Testing::Vk::kControl});
    ASSERT_EQ(Design().GetAnchorWindow(), D(a));
    Picture picture({200, 100});
    Design().DrawOverlay(picture);
    // Same top (20), centre (30) and bottom (39): lines from x 99 to 60, the gap 40 pixels wide.
    for (int y : {20, 30, 39}) EXPECT_EQ(picture.At(80, y), 0xFF00FF00u) << y;
    // Row 25 lies between two marks, so black here shows three separate lines and not a filled
    // block.
    EXPECT_EQ(picture.At(80, 25), 0xFF000000u);
    EXPECT_EQ(picture.texts, (std::vector<std::string>{"40"}));
    Keep(picture, "live_design_measurements");
    Mouse(Windowing::EventType::LButtonUp, {30, 30});
    EXPECT_EQ(Design().GetAnchorWindow(), nullptr);
}

}  // namespace
}  // namespace UI
