#include "ui/core/window/palette.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "controller/config_file.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/native/scripted_platform_test_support.h"
#include "ui/core/window/canvas.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

constexpr const char* kEnable = "Palette/CustomPaletteEnable";
constexpr const char* kKey = "Palette";

// A registry of its own per test, the canvas's settings key and a canvas whose palette starts empty.
class PaletteStore : public ::testing::Test {
protected:
    PaletteStore() { setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1); }
    ~PaletteStore() override { unsetenv("VN_REGISTRY_DIR"); }

    bool Load() { return canvas.LoadPalette(settings, kEnable, kKey); }
    void Save() { canvas.SavePalette(settings, kEnable, kKey); }
    void Clear() { Canvas::ClearSavedPalette(settings, kEnable, kKey); }
    std::vector<String> SavedNames() {
        std::vector<String> names;
        settings.GetValueNames(names, kKey);
        return names;
    }
    Palette& palette() { return canvas.GetPalette(); }

    ScratchFolder scratch;
    Native::ScriptedPlatform platform;
    Util::ConfigFile settings{Canvas::kSettingsPath};
    Canvas canvas{"palette"};
};

TEST_F(PaletteStore, KindsAreSeparateMapsInByteOrder) {
    palette().colours["a"] = 0xFF000001u;
    palette().colours["B"] = 0xFF000002u;
    palette().alphas["OnlyAlpha"] = 7;
    canvas.SetPaletteInt("n", 5);
    canvas.SetPaletteInt("n", -5);
    canvas.SetPaletteInt("gone", 1);
    canvas.SetPaletteInt("gone", std::nullopt);
    canvas.SetPaletteInt("never", std::nullopt);  // removing what is not there changes nothing

    std::vector<String> colours, integers;
    canvas.GetPaletteColorEntries(colours);
    canvas.GetPaletteIntEntries(integers);
    EXPECT_EQ(colours, (std::vector<String>{"B", "a"}));  // upper-case B sorts before lower-case a
    EXPECT_EQ(integers, (std::vector<String>{"n"}));
    EXPECT_EQ(palette().integers.at("n"), -5);
    EXPECT_EQ(palette().GetEntry("a"), 0xFF000001u);
    EXPECT_EQ(palette().GetEntry("OnlyAlpha"), std::nullopt);  // GetEntry reads colours only

    // The editor's defaults are a copy that later edits do not reach.
    Palette defaults = palette();
    defaults.CopiedAsDefaults();
    palette().colours["a"] = 0xFF123456u;
    EXPECT_EQ(defaults.GetEntry("a"), 0xFF000001u);
}

TEST_F(PaletteStore, SaveWritesEachKindInItsRegistryForm) {
    palette().colours["SliderColor"] = 0xFFBBBBBBu;
    palette().colours["Half"] = 0x80BBBBBBu;
    palette().alphas["Fade"] = 200;
    palette().bools["Flat"] = true;
    palette().bools["Round"] = false;
    palette().integers["Minus"] = -1;
    palette().colours["a/b"] = 0xFF010203u;
    Save();

    EXPECT_TRUE(settings.GetBool(kEnable, false));
    EXPECT_EQ(settings.GetString("Palette/Color.SliderColor", ""), "#BBBBBB");
    EXPECT_EQ(settings.GetString("Palette/Color.Half", ""), "#BBBBBB.80");
    EXPECT_EQ(settings.GetInt("Palette/Alpha.Fade", 0), 200);
    EXPECT_EQ(settings.GetInt("Palette/Bool.Flat", 7), 1);
    EXPECT_EQ(settings.GetInt("Palette/Bool.Round", 7), 0);
    EXPECT_EQ(settings.GetUInt("Palette/Int.Minus", 0), 0xFFFFFFFFu);
    // A "/" in a name stays inside the one value instead of making a sub-key.
    EXPECT_EQ(settings.GetString("Palette/Color.a\\/b", ""), "#010203");
    std::vector<String> subKeys;
    settings.GetSubKeyNames(subKeys, kKey);
    EXPECT_TRUE(subKeys.empty());

    // Saving never deletes: a name gone from the palette keeps its value.
    palette().colours.erase("Half");
    Save();
    EXPECT_EQ(settings.GetString("Palette/Color.Half", ""), "#BBBBBB.80");
}

TEST_F(PaletteStore, LoadNeedsTheEnableValue) {
    settings.SetString("Palette/Color.SliderColor", "#112233");
    for (const bool writeZero : {false, true}) {
        SCOPED_TRACE(writeZero ? "enable 0" : "enable absent");
        if (writeZero) settings.SetBool(kEnable, false);
        EXPECT_FALSE(Load());
        EXPECT_TRUE(palette().colours.empty());
        EXPECT_TRUE(platform.cursorsSet.empty());  // nothing read, no wait cursor
    }
}

TEST_F(PaletteStore, LoadMergesWhatParsesAndSkipsTheRest) {
    settings.SetBool(kEnable, true);
    settings.SetString("Palette/Color.SliderColor", "#BBBBBB");
    settings.SetString("Palette/Color.Half", "#BBBBBB.80");
    settings.SetString("Palette/Color.", "#010203");        // only the prefix: a colour with a null name
    settings.SetString("Palette/Color.Short", "#BBBBB");    // five digits: skipped
    settings.SetString("Palette/Color.Junk", "green");
    settings.SetInt("Palette/Color.Number", 5);             // a DWORD where text belongs: skipped
    settings.SetString("Palette/color.lower", "#445566");   // the prefix differs in case: not an entry
    settings.SetInt("Palette/Alpha.Wide", 300);             // keeps its low 8 bits
    settings.SetString("Palette/Alpha.Text", "12");         // text where a DWORD belongs: skipped
    settings.SetBool("Palette/Bool.Off", false);
    settings.SetUInt("Palette/Int.Minus", 0xFFFFFFFFu);
    settings.SetString("Palette/Other", "kept");
    palette().colours["OnlyHere"] = 0xFF00FF00u;
    palette().colours["SliderColor"] = 0xFF000000u;

    EXPECT_TRUE(Load());

    const std::map<String, Colour> colours{
        {String(), 0xFF010203u}, {"Half", 0x80BBBBBBu}, {"OnlyHere", 0xFF00FF00u}, {"SliderColor", 0xFFBBBBBBu}};
    EXPECT_EQ(palette().colours, colours);
    EXPECT_TRUE(palette().colours.begin()->first.IsEmpty());
    EXPECT_EQ(palette().alphas, (std::map<String, uint8_t>{{"Wide", 44}}));
    EXPECT_EQ(palette().bools, (std::map<String, bool>{{"Off", false}}));
    EXPECT_EQ(palette().integers, (std::map<String, int32_t>{{"Minus", -1}}));
    // The wait cursor for the load, then the arrow again.
    ASSERT_EQ(platform.cursorsSet.size(), 2u);
    EXPECT_EQ(platform.cursorsSet[0], CursorSpec(Cursor::CursorShape::Hourglass).GetNativeCursor());
    EXPECT_EQ(platform.cursorsSet[1], CursorSpec().GetNativeCursor());
}

TEST_F(PaletteStore, LoadWithOnlyForeignValuesFindsNothing) {
    settings.SetBool(kEnable, true);
    settings.SetString("Palette/color.lower", "#445566");
    EXPECT_FALSE(Load());
    EXPECT_TRUE(palette().colours.empty());
}

TEST_F(PaletteStore, SaveClearLoadRoundTrip) {
    palette().colours["SliderColor"] = 0xFFBBBBBBu;
    palette().colours["a/b"] = 0x80010203u;
    palette().alphas["Fade"] = 0;
    palette().bools["Flat"] = true;
    palette().integers["Minus"] = -1;
    const Palette saved = palette();
    Save();

    Canvas fresh("fresh");
    EXPECT_TRUE(fresh.LoadPalette(settings, kEnable, kKey));
    EXPECT_EQ(fresh.GetPalette().colours, saved.colours);
    EXPECT_EQ(fresh.GetPalette().alphas, saved.alphas);
    EXPECT_EQ(fresh.GetPalette().bools, saved.bools);
    EXPECT_EQ(fresh.GetPalette().integers, saved.integers);

    settings.SetString("Palette/color.lower", "#445566");
    Clear();
    EXPECT_EQ(settings.GetInt(kEnable, 7), 0);
    // Only the foreign value and the enable value are left.
    EXPECT_EQ(SavedNames(), (std::vector<String>{"CustomPaletteEnable", "color.lower"}));

    Canvas afterClear("after clear");
    EXPECT_FALSE(afterClear.LoadPalette(settings, kEnable, kKey));
    EXPECT_TRUE(afterClear.GetPalette().colours.empty());

    Save();
    EXPECT_EQ(settings.GetInt(kEnable, 7), 1);
}

}  // namespace
}  // namespace UI
