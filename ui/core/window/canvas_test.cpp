/*
 * Tests the canvas from outside, through its fonts, key values, resource override, style sheet and
 * palette, and last the UI code scope, which needs no canvas. The style sheet tests follow one
 * path: a JSON file goes into a scratch folder, the registry entry for the canvas's name points at
 * that folder, and a canvas built afterwards styles windows by their class. The order matters,
 * because the entry has to be there before the canvas with that name is constructed.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ui/native/draw/debug_trace.h"
#include "ui/native/text/font.h"
#include "vnbase/util/scratch_folder_test_support.h"
#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FrameFixture;

// The canvas reads and writes the GUI settings; each test gets a registry of its own.
class CanvasTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so scratch.Root() is usable here, and a canvas made
    // in a test body already finds the variable set.
    CanvasTest() { setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1); }
    ~CanvasTest() override { unsetenv("VN_REGISTRY_DIR"); }

    /// An override folder holding UI/StyleSheet.json with `json`.
    std::filesystem::path StyleSheetFolder(const std::string& json) {
        // A second call in the same test writes over the same file and returns the same folder;
        // the reload test relies on that.
        scratch.Put("resources/UI/StyleSheet.json", json);
        return scratch.Root() / "resources";
    }

    ScratchFolder scratch;
    Native::ScriptedPlatform platform;
};

TEST_F(CanvasTest, FontsFallBackToFontZeroAndTheFirstFrameMakesArialEleven) {
    Canvas canvas("fonts");
    EXPECT_EQ(canvas.GetFont(std::nullopt), nullptr);
    Frame frame(&canvas, {}, {0, 9, 0, 9});
    Font* zero = canvas.GetFont(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->GetDescription().faceName, "Arial");
    EXPECT_EQ(zero->GetDescription().size, 11.0f);
    // Pointers are compared, not descriptions: ids 1 and 2 must give the very object that id 0
    // gives.
    EXPECT_EQ(canvas.GetFont(1), zero);
    EXPECT_EQ(canvas.GetFont(2), zero);
    EXPECT_EQ(canvas.GetFont(77), zero);  // unregistered: font 0
    Frame second(&canvas, {}, {0, 9, 0, 9});
    EXPECT_EQ(canvas.GetFont(0), zero);  // only the first frame makes them
}

TEST_F(CanvasTest, FallbackFontsAreMadeOncePerClassAndOnlyForThreeClasses) {
    Canvas canvas("fallback");
    canvas.LoadFallbackFont(3);
    EXPECT_EQ(canvas.GetFallbackFont(std::optional<uint32_t>()), canvas.GetFallbackFont(std::optional<uint32_t>(0)));
    Font* first = canvas.GetFallbackFont(std::optional<uint32_t>(1));
    // The pointer was fetched before this explicit load and is not null, so class 1 already has
    // its font; loading again must keep that object, so that pointers handed out earlier stay
    // current.
    canvas.LoadFallbackFont(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(canvas.GetFallbackFont(std::optional<uint32_t>(1)), first);
    EXPECT_EQ(first->GetDescription().faceName, "New Gulim");
    EXPECT_EQ(first->GetDescription().fallbackFaceName, "Arial");
    EXPECT_EQ(first->GetDescription().size, 12.0f);
    EXPECT_EQ(canvas.GetFallbackFont(int32_t{3}), nullptr);
}

TEST_F(CanvasTest, KeyValueChildrenKeepTheirFirstValue) {
    Canvas canvas("kv");
    canvas.SetKeyValueChild("dsp", std::any(1));
    // The later value is dropped, so "dsp" still reads 1 below. The any_cast needs the exact
    // stored type and throws on another one.
    canvas.SetKeyValueChild("dsp", std::any(2));
    canvas.SetKeyValueChild("meter", std::any(3));
    EXPECT_EQ(std::any_cast<int>(canvas.ValueForKey("dsp")), 1);
    EXPECT_FALSE(canvas.ValueForKey("none").has_value());
    EXPECT_EQ(canvas.GetKeyMap(), (std::set<String>{"dsp", "meter"}));
    Frame frame(&canvas, {}, {0, 9, 0, 9});
    EXPECT_EQ(std::any_cast<int>(frame.ValueForKey("meter")), 3);  // frames answer through the canvas
}

TEST_F(CanvasTest, TheOverridePathLivesUnderItsCanvasNameAndAnEmptyOneIsNoOverride) {
    // Declared ahead of the canvas, which keeps a plain pointer to it and does not own it, so the
    // resources outlive the canvas.
    Util::EmbeddedResources resources;
    {
        Canvas canvas("Editor", 1, String(), String("UI/Layout"), false, {}, &resources);
        canvas.GetResourceOverridePath().SetValue(String("/tmp/somewhere"));
        EXPECT_TRUE(HasResourceOverride(resources));
        EXPECT_EQ(canvas.GetSettings().GetString("ResourceOverridePath.Editor", ""), "/tmp/somewhere");
        canvas.GetResourceOverridePath().SetValue(String(""));
        // The resources still count a blank folder as an override; the canvas does not.
        EXPECT_TRUE(resources.IsOverrideEnabled());
        EXPECT_FALSE(HasResourceOverride(resources));
    }
    Util::EmbeddedResources fresh;
    // Same registry as above, but only the key ending in "Editor" was written, so a canvas named
    // "Other" finds no path.
    Canvas untouched("Other", 1, String(), String("UI/Layout"), false, {}, &fresh);
    EXPECT_FALSE(HasResourceOverride(fresh));
}

TEST_F(CanvasTest, TheStyleSheetStylesWindowsAndAMalformedOneLeavesDefaults) {
    struct Case { const char* name; std::string json; int width; bool error; };
    // In "malformed" a good class comes before the stray 7, yet the width stays 10: one bad entry
    // rejects the whole sheet, not just itself.
    const Case cases[] = {
        {"styled", R"({"Classes": [{"ClassName": "big", "Properties": [
             {"PropertyName": "Width", "PropertyType": "Int", "Value": "40"}]}]})", 40, false},
        {"malformed", R"({"Classes": [{"ClassName": "big", "Properties": [
             {"PropertyName": "Width", "PropertyType": "Int", "Value": "40"}]}, 7]})", 10, true},
        {"cut off", R"({"Classes": [{"ClassName": "big")", 10, true},
    };
    std::vector<String> trace;
    SetDebugTraceSink([&trace](const String& text) { trace.push_back(text); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        Util::EmbeddedResources resources;
        // The part of the key after the dot must equal the name given to the canvas on the next
        // line.
        Util::ConfigFile(Canvas::kSettingsPath).SetString("ResourceOverridePath.styles", StyleSheetFolder(c.json).string());
        Canvas canvas("styles", 1, String(), String("UI/Layout"), false, {}, &resources);
        EXPECT_EQ(canvas.GetStyleSheetError().IsEmpty(), !c.error);
        EXPECT_EQ(trace.size(), c.error ? 1u : 0u);  // told to the debug trace, shown to nobody
        Frame frame(&canvas, {}, {0, 99, 0, 99});
        Window window(&frame, nullptr, "w");
        // The window is on the stack, so its parent must not delete it. Being declared after the
        // frame, it is also destroyed first.
        window.ownedByParent = false;
        // The class is set before Width exists, so the style has to reach a property added later:
        // "styled" reads 40 instead of the default 10.
        window.SetProperty<Util::PropertyHolder::ClassList>("Class", String("big"));
        (void)window.AddProperty<int>("Width", "Int", 10);
        EXPECT_EQ(window.GetProperty<int>("Width"), c.width);
    }
    // The sink holds a reference to the local trace, so it is replaced before trace goes out of
    // scope.
    SetDebugTraceSink({});
}

TEST_F(CanvasTest, ReloadingTheStyleSheetRestylesEveryWindowOfEveryFrame) {
    const auto sheet = [](int width) {
        return R"({"Classes": [{"ClassName": "big", "Properties": [{"PropertyName": "Width", "PropertyType": "Int", "Value": ")" +
               std::to_string(width) + R"("}]}]})";
    };
    Util::EmbeddedResources resources;
    Util::ConfigFile(Canvas::kSettingsPath).SetString("ResourceOverridePath.reload", StyleSheetFolder(sheet(40)).string());
    Canvas canvas("reload", 1, String(), String("UI/Layout"), false, {}, &resources);
    Frame frame(&canvas, {}, {0, 99, 0, 99});
    auto* top = new Window(&frame, nullptr, "top");
    // "middle" gets no class, so the reload has to pass through an unstyled window to reach
    // "deep".
    auto* deep = new Window(&frame, new Window(&frame, top, "middle"), "deep");
    for (Window* w : {top, deep}) {
        w->SetProperty<Util::PropertyHolder::ClassList>("Class", String("big"));
        (void)w->AddProperty<int>("Width", "Int", 10);
    }
    // Both writes can fall within the same second, which would leave the stamp unchanged and the
    // widths at 40; hence the push of five seconds.
    const auto rewritten = StyleSheetFolder(sheet(70)) / "UI" / "StyleSheet.json";
    // The resources re-read a file when its time stamp (in seconds) moves.
    std::filesystem::last_write_time(rewritten, std::filesystem::last_write_time(rewritten) + std::chrono::seconds(5));
    canvas.ReloadStyleSheet();
    EXPECT_EQ(top->GetProperty<int>("Width"), 70);
    EXPECT_EQ(deep->GetProperty<int>("Width"), 70);
}

TEST_F(CanvasTest, PaletteEntriesAreListedByKindInNameOrder) {
    Canvas canvas("palette");
    canvas.SetPaletteColor("b", 0xFF0000);
    canvas.SetPaletteColor("a", 0x00FF00);
    canvas.SetPaletteAlpha("x", 7);
    // Unlike key value children, a palette entry takes the latest value: 7 becomes 9.
    canvas.SetPaletteAlpha("x", 9);
    canvas.SetPaletteBool("on", true);
    // Setting nullopt removes the entry, so "on" is no longer listed below.
    canvas.SetPaletteBool("on", std::nullopt);
    std::vector<String> colours, bools;
    canvas.GetPaletteColorEntries(colours);
    canvas.GetPaletteBoolEntries(bools);
    EXPECT_EQ(colours, (std::vector<String>{"a", "b"}));
    EXPECT_TRUE(bools.empty());
    EXPECT_EQ(canvas.GetPaletteAlpha("x"), 9);
    EXPECT_EQ(canvas.GetPaletteAlpha("y"), std::nullopt);
}

class CountingToken : public CanvasUICodeToken {
public:
    void BeginUICode() override { ++begins; }
    void EndUICode() override { ++ends; }
    int begins = 0, ends = 0;
};

TEST(CanvasUICodeScope, OnlyTheOutermostScopeBeginsAndEnds) {
    auto token = std::make_shared<CountingToken>();
    {
        const CanvasUICodeScope outer(token);
        // Raises the use count from 1 to 2 without a second BeginUICode. At the closing brace the
        // inner scope goes first, 2 to 1, and the outer one then brings it to 0, which calls
        // EndUICode once.
        const CanvasUICodeScope inner(token);
        EXPECT_EQ(token->GetUseCount(), 2);
        EXPECT_EQ(token->ends, 0);
    }
    // A scope without a token is allowed and does nothing.
    const CanvasUICodeScope none(nullptr);
    EXPECT_EQ(token->begins, 1);
    EXPECT_EQ(token->ends, 1);
    EXPECT_EQ(token->GetUseCount(), 0);
}

}  // namespace
}  // namespace UI
