/*
 * Tests the layout section in two ways, and the selection text and row columns besides. FakeWindow
 * objects with plain fields drive the description, key and save-target logic without a frame. The
 * LayoutFiles fixture builds a real canvas, frame and window tree over a scratch folder, so that
 * saves and loads go through files on disk. Its windows start with a key on Top only, which makes
 * saves from below climb to it.
 */
#include "design/property_editor/layout_section.h"

#include <span>
#include <typeindex>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "design/property_editor/editor_selection.h"

#include "ui/core/native/scripted_platform_test_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace EditorFixtures {
struct Knob {};
}  // namespace EditorFixtures

namespace {

using Tamsel::DesignInterface;
namespace Section = UI::LayoutSection;
namespace Sel = UI::EditorSelection;

// A window's layout side as the test sets it; keys are checked as real windows check them.
class FakeWindow final : public DesignInterface {
public:
    // The parent is kept as a raw pointer, so a test declares parents before children and they are
    // destroyed after them.
    explicit FakeWindow(const char* name, FakeWindow* parent = nullptr)
        : DesignInterface(nullptr), name(name), parent(parent) {}

    String GetName() const override { return name; }
    std::type_index GetTypeInfo() const override { return typeid(EditorFixtures::Knob); }
    DesignInterface* GetParent() const override { return parent; }
    std::optional<String> GetLayoutKey() const override { return key; }
    // Keeps the contract CommitKey relies on: false means the key is unchanged. An empty text is
    // accepted and leaves no key at all, not an empty one, since SaveTarget and Describe ask only
    // whether the optional holds a value.
    bool SetLayoutKey(String text) override {
        if (text.IsEmpty()) {
            key.reset();
            return true;
        }
        if (!UI::IsValidLayoutKey(text)) return false;
        key = text;
        return true;
    }
    int32_t GetDesignRole() const override { return role; }
    void SetDesignRole(int32_t value) override { role = value; }
    bool IsCreatedDynamically() const override { return dynamic; }

    String name;
    FakeWindow* parent;
    std::optional<String> key;
    int32_t role = 0;
    bool dynamic = false;
};

TEST(LayoutSection, DescribesTheEditedWindows) {
    FakeWindow root("Root"), other("Other");
    FakeWindow keyed("Keyed", &root), plain("Plain", &root), stranger("Stranger", &other);
    keyed.key = String("K");
    keyed.role = 2;
    keyed.dynamic = true;

    {
        SCOPED_TRACE("none");
        const Section::State s = Section::Describe({});
        EXPECT_EQ(s.saveTooltip, "No Window selected");
        EXPECT_FALSE(s.parentEnabled || s.keyEnabled || s.loadEnabled || s.reparentShown);
    }
    {
        SCOPED_TRACE("one with a key, made from a layout");
        DesignInterface* edited[] = {&keyed};
        const Section::State s = Section::Describe(edited);
        EXPECT_EQ(s.parentCaption, "Select Parent: Root");
        EXPECT_EQ(s.keyText, "K");
        EXPECT_TRUE(s.loadEnabled && s.layoutKeySet && s.reparentEnabled);
        EXPECT_EQ(s.saveTooltip, "Save Layout File");
        EXPECT_EQ(s.originText, "Dynamic layout: Save children separately : Created From Layout");
        EXPECT_EQ(s.reparentTooltip, "Reparent the chosen windows");
    }
    {
        SCOPED_TRACE("top level without a key");
        // Root has a null parent, which still counts as one agreed parent: the button names
        // "none", and the save tooltip asks for a key.
        DesignInterface* edited[] = {&root};
        const Section::State s = Section::Describe(edited);
        EXPECT_EQ(s.parentCaption, "Select Parent: none");
        EXPECT_FALSE(s.loadEnabled || s.layoutKeySet || s.reparentEnabled);
        EXPECT_EQ(s.saveTooltip, "Set Layout Key to save layout file");
        EXPECT_EQ(s.originText, "Dynamic layout: Save");
    }
    {
        SCOPED_TRACE("two parents, two origins");
        // keyed has role 2 below Root, stranger role 0 below Other, so both agreement checks fail.
        // The first window's key "K" must not show up for such a selection, hence the empty
        // keyText.
        DesignInterface* edited[] = {&keyed, &stranger};
        const Section::State s = Section::Describe(edited);
        EXPECT_EQ(s.parentCaption, "Multiple parents");
        EXPECT_EQ(s.keyText, "");
        EXPECT_FALSE(s.parentEnabled || s.keyEnabled || s.layoutKeySet || s.reparentEnabled);
        EXPECT_EQ(s.saveTooltip, "Cannot Save layout with multiple windows selected");
        EXPECT_EQ(s.originText, "Multiple dynamic layouts");
        EXPECT_TRUE(s.originTooltip.IsEmpty());
    }
    {
        SCOPED_TRACE("one parent, two origins");
        // Parent and origin are judged separately: both windows are below Root, but their roles 2
        // and 0 differ.
        DesignInterface* edited[] = {&keyed, &plain};
        EXPECT_EQ(Section::Describe(edited).parentCaption, "Select Parent: Root");
        EXPECT_EQ(Section::Describe(edited).originText, "Multiple dynamic layouts");
    }
}

TEST(LayoutSection, SaveButtonNeedsAFolderAndAKey) {
    struct Case {
        bool folder, key;
        bool enabled;
        const char* tooltip;
    };
    // The second case shows that the given tooltip passes through even when the button is disabled
    // for want of a key. In the third the folder hint replaces it, although the key is set.
    const Case cases[] = {
        {true, true, true, "Save Layout File"},
        {true, false, false, "Save Layout File"},
        {false, true, false, "Set Resource Override Folder to specify where to save layout files"},
    };
    for (const Case& c : cases) {
        const Section::SaveButton b = Section::DescribeSaveButton(c.folder, c.key, "Save Layout File");
        EXPECT_EQ(b.enabled, c.enabled);
        EXPECT_EQ(b.tooltip, c.tooltip);
    }
    // Role 4 is the last of five entries; 5 and -1 lie just outside and give an empty text instead
    // of an index past the table.
    EXPECT_EQ(Section::OriginText(4), "No save");
    EXPECT_EQ(Section::OriginText(5), "");
    EXPECT_EQ(Section::OriginTooltip(-1), "");
}

TEST(LayoutSection, ChosenFileGivesItsKey) {
    struct Case {
        const char* name;
        const char* chosen;
        const char* media;
        const char* key;
    };
    // The paths run against the root "/o/res/" and the layout folder "UI/Layout".
    // "/o/res/Other/K.layout" lies below the root but not in the layout folder, so it loses just
    // the root and the ending and gives "Other/K". With the media folder "media", the "Media" in
    // the path still matches, and the text after it gives "K".
    const Case cases[] = {
        {"in the layout folder", "/o/res/UI/Layout/K.layout", "", "K"},
        {"in a sub-folder", "/o/res/UI/Layout/panels/K.layout", "", "panels/K"},
        {"root matched ignoring case", "/O/Res/UI/Layout/K.layout", "", "K"},
        {"below the root, beside the layouts", "/o/res/Other/K.layout", "", "Other/K"},
        {"outside stays absolute", "/elsewhere/K.layout", "", "/elsewhere/K"},
        {"outside after the media folder", "/elsewhere/Media/K.layout", "media", "K"},
        {"other ending kept", "/o/res/UI/Layout/K.txt", "", "K.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Section::KeyFromChosenFile(c.chosen, "/o/res/", c.media, "UI/Layout"), c.key);
    }
}

TEST(LayoutSection, CommittingAKeySetsTheOrigin) {
    FakeWindow window("W");
    window.role = 1;
    ASSERT_TRUE(Section::CommitKey(window, "K"));
    EXPECT_EQ(window.key, String("K"));
    EXPECT_EQ(window.role, 2);
    ASSERT_TRUE(Section::CommitKey(window, ""));
    EXPECT_FALSE(window.key);
    EXPECT_EQ(window.role, 0);

    // An absolute key (a file chosen outside the override folder) is refused with a reason.
    window.role = 1;
    // The window has no key and role 1 here; both must stay so, as CommitKey sets the role only
    // after the key was taken.
    const auto refused = Section::CommitKey(window, "/elsewhere/K");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Find("/elsewhere/K"));
    EXPECT_FALSE(window.key);
    EXPECT_EQ(window.role, 1);
}

TEST(LayoutSection, SaveWritesTheNearestAncestorWithAKey) {
    FakeWindow top("Top"), middle("Middle", &top), leaf("Leaf", &middle);
    EXPECT_EQ(Section::SaveTarget(leaf), nullptr);
    // Keys are added one at a time: leaf alone is its own target, a key on top takes over from it,
    // and one on middle then wins because the walk upwards meets it first.
    leaf.key = String("L");
    EXPECT_EQ(Section::SaveTarget(leaf), &leaf);
    top.key = String("T");
    EXPECT_EQ(Section::SaveTarget(leaf), &top);
    middle.key = String("M");
    EXPECT_EQ(Section::SaveTarget(leaf), &middle);
}

// ---- the selection line and the row columns ----------------------------------------------------------

TEST(EditorSelection, NamesTheSelection) {
    FakeWindow a("A"), b("B"), c("C");
    EXPECT_EQ(Sel::SelectionText({}), "No windows selected");
    DesignInterface* one[] = {&a};
    EXPECT_EQ(Sel::SelectionText(one), "A  (Type: EditorFixtures::Knob)");
    EXPECT_TRUE(Sel::SelectionItems(one).empty());

    DesignInterface* three[] = {&a, &b, &c};
    EXPECT_EQ(Sel::SelectionText(three), "");
    EXPECT_EQ(Sel::SelectionItems(three), (std::vector<String>{"All selected windows (3)", "A", "B", "C"}));
    EXPECT_EQ(Sel::ClassName(typeid(int)), "int");
}

TEST(EditorSelection, ComboPickDecidesTheEditedWindows) {
    FakeWindow a("A"), b("B"), c("C");
    DesignInterface* three[] = {&a, &b, &c};
    DesignInterface* one[] = {&b};
    struct Case {
        const char* name;
        std::span<DesignInterface* const> selection;
        std::optional<uint32_t> picked;
        std::vector<DesignInterface*> edited;
    };
    // Pick 2 with one window names an entry that does not exist there; b is still returned, so a
    // pick left from a larger selection has no effect.
    const Case cases[] = {
        {"none", {}, std::nullopt, {}},
        {"one ignores the combo box", one, 2u, {&b}},
        {"all", three, 0u, {&a, &b, &c}},
        {"the third name", three, 3u, {&c}},
        {"no valid pick", three, std::nullopt, {&a}},
        {"pick past the list", three, 4u, {&a}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Sel::EditedWindows(k.selection, k.picked), k.edited);
    }
}

TEST(EditorSelection, RowColumnsFollowTheWidestTextsWithinTheView) {
    Sel::RowMeasures m;
    m.labelTexts = {30, 70};
    m.serializedTexts = {20, 90};
    m.serializedCombos = {120};
    m.variableCombos = {40};
    // L = 75, V = 125, R = 50, H = 20, C = 15, ">" 16, "$" 16.
    const Sel::RowColumns wide = Sel::PlaceRows(m, 400, true, 15, 16, 16);
    // The widest entry of each group sets its column: 70 becomes 75 for the labels, and the value
    // column follows the combo box's 120, not the text's 90, giving 125.
    EXPECT_EQ(wide.labelWidth, 75);
    EXPECT_EQ(wide.valueWidth, 125);
    EXPECT_EQ(wide.variableWidth, 50);
    EXPECT_EQ(wide.liveWidth, 125);
    EXPECT_EQ(wide.contentWidth, 307 + 125) << "the whole row, live column included";
    EXPECT_EQ(wide.valueX, 74);
    EXPECT_EQ(wide.clearX, 198);
    EXPECT_EQ(wide.variableX, 214);
    EXPECT_EQ(wide.toolX, 270);
    EXPECT_EQ(wide.valueReporterX, 291);
    EXPECT_EQ(wide.liveX, 307);

    // A narrow view limits the value column; no tools leave a 4-pixel column.
    const Sel::RowColumns narrow = Sel::PlaceRows(m, 150, false, 15, 16, 16);
    EXPECT_EQ(narrow.valueWidth, 150 - 75 - 4);
    const Sel::RowColumns empty = Sel::PlaceRows({}, 400, false, 15, 16, 16);
    EXPECT_EQ(empty.labelWidth, 50);
    EXPECT_EQ(empty.valueWidth, 50);
}

// ---- layout files over real windows ----------------------------------------------------------------------

// A frame whose canvas writes layout files below "res/UI/Layout" in a scratch folder: Top (key "Top") holds
// Panel, which holds Leaf.
class LayoutFiles : public ::testing::Test {
protected:
    LayoutFiles() {
        setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
        std::filesystem::create_directories(scratch.Root() / "res/UI/Layout");
        canvas = std::make_shared<UI::Canvas>("Layout", 1, String(), String("UI/Layout"), false,
                                              UI::StringWidthCacheOptions{}, &resources);
        // The override path is the scratch "res" folder; with the canvas's "UI/Layout" the key
        // "Top" becomes res/UI/Layout/Top.layout.
        UI::SetResourceOverridePath(resources, String(scratch.PathOf("res").Utf8()));
        frame = std::make_unique<UI::Frame>(canvas.get(), UI::Point{0, 0}, UI::Rect{0, 199, 0, 199});
        top = new UI::Window(frame.get(), nullptr, "Top");
        top->SetGeometry(0, 0, 200, 200);
        panel = new UI::Window(frame.get(), top, "Panel");
        panel->SetGeometry(10, 20, 50, 40);
        leaf = new UI::Window(frame.get(), panel, "Leaf");
        leaf->SetGeometry(1, 2, 10, 10);
        panel->layoutSaveMode = UI::LayoutSaveMode::Save;
        leaf->layoutSaveMode = UI::LayoutSaveMode::Save;
        EXPECT_TRUE(top->GetDesignInterface()->SetLayoutKey("Top"));
    }
    // The frame was given a raw pointer to the canvas, so it goes first, before the members and
    // while the variable is still set.
    ~LayoutFiles() override {
        frame.reset();
        unsetenv("VN_REGISTRY_DIR");
    }

    ScratchFolder scratch;
    UI::Native::ScriptedPlatform platform;
    // The canvas gets the address of this member, so it is declared before the canvas and
    // destroyed after it.
    Util::EmbeddedResources resources;
    std::shared_ptr<UI::Canvas> canvas;
    std::unique_ptr<UI::Frame> frame;
    UI::Window* top = nullptr;
    UI::Window* panel = nullptr;
    UI::Window* leaf = nullptr;
};

TEST_F(LayoutFiles, SaveWritesTheKeyedAncestorsFileAndLoadReadsItBack) {
    // Leaf and Panel have no key, so SaveTarget climbs to Top, and Leaf is written inside Top's
    // file, not into one of its own.
    DesignInterface* edited[] = {leaf->GetDesignInterface()};
    ASSERT_EQ(Section::SaveLayout(edited), Section::FileOutcome::Done);
    const std::string text = scratch.Contents("res/UI/Layout/Top.layout");
    EXPECT_NE(text.find("Leaf"), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);  // every line ends in CR LF
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "res/UI/Layout/Leaf.layout"));

    // Moved away from (1, 2) first: without this, a reload that did nothing would pass as well.
    leaf->SetGeometry(30, 30, 10, 10);
    DesignInterface* reload[] = {top->GetDesignInterface()};
    ASSERT_EQ(Section::LoadLayout(reload), Section::FileOutcome::Done);
    EXPECT_EQ(leaf->GetRect().left, 1);
    EXPECT_EQ(leaf->GetRect().top, 2);

    // Both windows share Top as a target, yet two edited windows count as nothing to do, and not
    // as an error.
    DesignInterface* two[] = {leaf->GetDesignInterface(), panel->GetDesignInterface()};
    EXPECT_EQ(Section::SaveLayout(two), Section::FileOutcome::Nothing);
    EXPECT_EQ(Section::LoadLayout(two), Section::FileOutcome::Nothing);
}

TEST_F(LayoutFiles, FailuresSaySoAndLeaveTheWindows) {
    // The key is valid, but no res/UI/Layout/Missing.layout was ever written, so the reload has no
    // file to read.
    ASSERT_TRUE(panel->GetDesignInterface()->SetLayoutKey("Missing"));
    DesignInterface* edited[] = {panel->GetDesignInterface()};
    const auto loaded = Section::LoadLayout(edited);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().Find("Missing"));
    // Rect lists left, right, top, bottom with inclusive edges: SetGeometry(10, 20, 50, 40) gives
    // right 10 + 50 - 1 = 59 and bottom 20 + 40 - 1 = 59.
    EXPECT_EQ(panel->GetRect(), (UI::Rect{10, 59, 20, 59}));
    EXPECT_EQ(leaf->GetParent(), panel);

    // Without an override folder nothing can be written, and the editor hears why.
    UI::SetResourceOverridePath(resources, String(""));
    const auto saved = Section::SaveLayout(edited);
    ASSERT_FALSE(saved);
    // Panel's own key is "Missing", but the save goes to its keyed ancestor, so the message names
    // "Top".
    EXPECT_TRUE(saved.error().Find("Top"));
}

}  // namespace
