/*
 * Runs the window tree and the window maker in a headless window system, each made by its
 * installed factory and shown through the design aid. The fixture builds one main frame with five
 * named windows and turns live design on before a tool is shown. Tests then act on the aid, the
 * tools' controls or the windows, and check rows, selections, saved settings and drawn pixels. The
 * objects depend on each other, so the fixture takes down the host window first, then the design
 * aid, then the canvas.
 */
#include "design/window_tree/window_tree.h"

#include "design/window_tree/window_maker.h"
#include "design/window_tree/example_window_item.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/check_box_layout_test_support.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/native/text/font.h"
#include "ui/core/window/design_interface.h"
#include <filesystem>
#include <typeindex>

#include "platform/windowing/x11/xvfb_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "design/aid/design_aid.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/lists/tree_list.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "ui/widgets/lists/tree_list_item.h"
#include "controller/config_file.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

/// The headless back end, settings in a scratch hive, live design on in one host window holding
/// A (A1 (A11), A2) and B, and the window tree shown through the design aid.
class WindowTreeFixture : public ::testing::Test {
protected:
    WindowTreeFixture() {
        canvas = std::make_shared<Canvas>("Design", 1, String(), String("UI/Layout"), false,
                                          StringWidthCacheOptions{}, &resources);
        // The aid is installed on the canvas before the main host window is created from that same
        // canvas.
        aidHost = InstallDesignAid(*canvas);
        // The factory's result is released and taken over under its concrete type, whose window id
        // the tests need to read geometry and pixels; from here on this fixture owns the host.
        host.reset(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Main"), nullptr, nullptr).release()));
        frame = host->GetFrame();
        frame->paintEnabled = true;
        // Plain pointers for the tests to name the windows by; the teardown resets the host and
        // does not delete them one by one. The hierarchy is A (A1 (A11), A2) and B, so pre-order
        // is A A1 A11 A2 B.
        a = new Window(frame, nullptr, String("A"));
        a1 = new Window(frame, a, String("A1"));
        a11 = new Window(frame, a1, String("A11"));
        a2 = new Window(frame, a, String("A2"));
        b = new Window(frame, nullptr, String("B"));
        host->Open(nullptr, nullptr, String("Main"), {300, 499, 200, 299}, true,
                   Native::HostWindowOptions{.popup = true}, false);
        Dispatch();
        InstallWindowTree();
        InstallWindowMaker();
    }
    ~WindowTreeFixture() override {
        // The host goes first, so that live design lets go of the design aid before the aid's own
        // host is reset. Doing this again after a test has already reset them is harmless.
        host.reset();
        aidHost.reset();
        canvas.reset();
        Dispatch();
        // The factories are set through free functions and would outlive this fixture, so they are
        // emptied for the next test.
        SetWindowTreeFactory({});
        SetWindowMakerFactory({});
    }

    /// Live design on in the main frame, then the tree shown.
    WindowTree& ShowTree() {
        TurnOn();
        aidHost->ShowWindowTree();
        auto* tree = dynamic_cast<WindowTree*>(aidHost->Aid()->GetWindowTree());
        EXPECT_NE(tree, nullptr);
        return *tree;
    }
    WindowMaker& ShowMaker() {
        TurnOn();
        aidHost->ShowWindowMaker();
        auto* maker = dynamic_cast<WindowMaker*>(aidHost->Aid()->GetWindowMaker());
        EXPECT_NE(maker, nullptr);
        return *maker;
    }
    void TurnOn() {
        // The order counts: the setting is stored before the design reads it, and the toggle is
        // set before the active state is worked out from it. A test that shows both tools comes
        // through here twice.
        Util::ConfigFile store(String(DesignSettings::kKey));
        (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
        auto& design = static_cast<LiveDesign&>(frame->GetDesign());
        design.ReadRuntimeDesignSettings();
        canvas->design.toggled = true;
        design.UpdateActiveState();
        EXPECT_TRUE(design.IsActive());
    }
    [[nodiscard]] LiveDesign& Design() { return static_cast<LiveDesign&>(frame->GetDesign()); }
    void Dispatch() { session.Dispatch(); }
    // Joins the node texts with spaces. A name may hold spaces itself: "Runtime Design Mouse Proxy
    // Window" in the expected strings is one node, not five.
    static std::string Names(const std::vector<std::shared_ptr<TreeNode>>& nodes) {
        std::string out;
        for (const auto& n : nodes) out += (out.empty() ? "" : " ") + n->text.Utf8();
        return out;
    }
    // Goes through all nodes, also those under closed rows, so the result is in tree order
    // whatever order the selection was made in.
    static std::string Selected(const TreeList& list) {
        std::string out;
        for (const auto& n : list.CollectAllNodes())
            if (n->selected) out += (out.empty() ? "" : " ") + n->text.Utf8();
        return out;
    }
    [[nodiscard]] DesignAid& Aid() { return *aidHost->Aid(); }

    // Declared in the order of dependence: the session needs the scratch folder's root, and the
    // factory and system references come from the session. Members are destroyed in reverse, so
    // the session outlasts the canvas and the hosts.
    ScratchFolder scratch;
    Native::Testing::HeadlessHostSession session{scratch.Root()};
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    Util::EmbeddedResources resources;
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<DesignAidHost> aidHost;
    std::unique_ptr<Native::LayerHostWindow> host;
    Frame* frame = nullptr;
    Window *a = nullptr, *a1 = nullptr, *a11 = nullptr, *a2 = nullptr, *b = nullptr;
};

TEST_F(WindowTreeFixture, RowsFollowTheDesignedFrameInPreOrderWithTheirStateColours) {
    // The states are set before the tree is shown, so the colours checked below come from its
    // first build.
    a2->Hide();
    b->SetEnabled(false);
    WindowTree& tree = ShowTree();
    // Live design's own mouse proxy is one of the frame's top-level windows, so it has a row too.
    EXPECT_EQ(Names(tree.GetTreeList().CollectAllNodes()), "Runtime Design Mouse Proxy Window A A1 A11 A2 B");
    // The five windows of the fixture and the mouse proxy.
    EXPECT_EQ(tree.Rows().Size(), 6u);
    const auto& items = tree.GetTreeList().GetItems();
    // The row map's ids are the tree list's own, so they index its items directly.
    EXPECT_EQ(items.at(tree.Rows().RowOf(a2->GetDesignInterface()))->GetColor(), WindowTreeRows::kHiddenColor);
    EXPECT_EQ(items.at(tree.Rows().RowOf(b->GetDesignInterface()))->GetColor(), WindowTreeRows::kDisabledColor);
    EXPECT_EQ(tree.GetFrame()->backgroundColor, 0xFFFFFEFFu);

    Aid().SetFrame(nullptr);  // no live-design frame: the tree empties
    EXPECT_TRUE(tree.GetTreeList().CollectAllNodes().empty());
    EXPECT_EQ(tree.Rows().Size(), 0u);
}

// At their first sizes both tools show every control whole: nothing overlaps, nothing runs past the window.
TEST_F(WindowTreeFixture, ToolWindowShowsTheTreeOnItsOwnBackground) {
    WindowTree& tree = ShowTree();
    auto& window = *static_cast<Native::LayerHostWindow*>(Aid().GetWindowTreeHost());
    Dispatch();
    const Windowing::Rect client = system.GetGeometry(window.WindowId());
    const std::vector<uint32_t> pixels = system.ReadPixels(window.WindowId(), {0, 0, client.width, client.height});
    // The picture is written for people to look at. Its result is dropped on purpose, so the
    // checks below rest on the pixels in memory.
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "window_tree.png", pixels,
                                          client.width, client.height);
    EXPECT_EQ(client.width, 720);
    EXPECT_EQ(client.height, 400);
    EXPECT_EQ(window.GetTitle().Utf8(), "Window Tree");
    EXPECT_EQ(window.GetMinWidth(), std::optional<uint32_t>(320));
    // The pixels are stored row by row, so at a width of 720 the point (5, 5) is entry 5 * 720 + 5
    // = 3605.
    EXPECT_EQ(pixels[5 * client.width + 5], 0xFFFFFEFFu) << "the margin left of the tree list";
    // The rows lie under their connector lines by design.
    EXPECT_EQ(Testing::WidgetLayoutFaults(tree, {tree.GetTreeList().GetScrollView()}), std::vector<std::string>{});

    WindowMaker& maker = ShowMaker();
    auto& makerWindow = *static_cast<Native::LayerHostWindow*>(Aid().GetWindowMakerHost());
    Dispatch();
    const Windowing::Rect makerClient = system.GetGeometry(makerWindow.WindowId());
    EXPECT_EQ(makerClient.width, 360);
    EXPECT_EQ(makerClient.height, 400);
    (void)Windowing::Testing::WriteRgbPng(
        std::filesystem::path(VN_SCREENSHOT_DIR) / "window_maker.png",
        system.ReadPixels(makerWindow.WindowId(), {0, 0, makerClient.width, makerClient.height}), makerClient.width,
        makerClient.height);
    EXPECT_EQ(Testing::WidgetLayoutFaults(maker), std::vector<std::string>{});
    // The parent text changes with the maker's state, so the layout is checked again with each of
    // these two texts put in directly.
    for (const char* text : {WindowMakerState::kNoTypesText, "No parent (select one window to use it as a parent)"}) {
        (void)maker.FindChild(String("Parent Text"))->SetProperty<String>("Text", String(text));
        EXPECT_EQ(Testing::WidgetLayoutFaults(maker), std::vector<std::string>{}) << text;
    }
}

TEST_F(WindowTreeFixture, RowSelectionAndDesignSelectionFollowEachOther) {
    WindowTree& tree = ShowTree();
    // Given as A2, A11, yet read back as A11 A2.
    Aid().SetSelection({a2->GetDesignInterface(), a11->GetDesignInterface()});
    EXPECT_EQ(Selected(tree.GetTreeList()), "A11 A2") << "rows in tree order";
    // Stepping (through the aid, as its options menu and live design's 9 and 0 keys do) moves one row and
    // the design selection follows; at the last row it stays.
    Aid().SetSelection({a2->GetDesignInterface()});
    // True steps forward and false steps back. B follows A2 in pre-order and is the last row, so
    // the second step forward has nowhere to go.
    Aid().SelectInWindowTree(true);
    // Stops the test here if the selection is empty, since the next line reads its first entry.
    ASSERT_EQ(Aid().GetSelection().size(), 1u);
    EXPECT_EQ(Aid().GetSelection()[0], b->GetDesignInterface());
    Aid().SelectInWindowTree(true);
    EXPECT_EQ(Selected(tree.GetTreeList()), "B");
    EXPECT_EQ(Aid().GetSelection()[0], b->GetDesignInterface());
    Aid().SelectInWindowTree(false);
    EXPECT_EQ(Selected(tree.GetTreeList()), "A2");
}

TEST_F(WindowTreeFixture, RemovedWindowTakesItsSubtreeRowsAndMapEntries) {
    WindowTree& tree = ShowTree();
    const uint32_t bRow = tree.Rows().RowOf(b->GetDesignInterface());
    // The row has to go while the window still exists, because the window is what names the row.
    // Rows of A1 and A11 are dropped, leaving four of six.
    tree.RemoveWindowRow(a1);
    delete a1;  // the objects below are gone too; nothing may still point at them
    EXPECT_EQ(Names(tree.GetTreeList().CollectAllNodes()), "Runtime Design Mouse Proxy Window A A2 B");
    EXPECT_EQ(tree.Rows().Size(), 4u);
    EXPECT_EQ(tree.Rows().RowOf(b->GetDesignInterface()), bRow) << "ids kept";
    // Clears the fixture's pointer to the deleted window and passes null in the same call; the
    // count stays at four.
    tree.RemoveWindowRow(a1 = nullptr);  // nothing
    EXPECT_EQ(tree.Rows().Size(), 4u);
}

TEST_F(WindowTreeFixture, SelectedRowsOpenAndCloseAndTheAidsRemovalSignalReachesTheTree) {
    WindowTree& tree = ShowTree();
    Aid().SetSelection({a->GetDesignInterface()});
    Aid().ShowChildrenInWindowTree(false);  // as the options menu and live design's - key do
    EXPECT_EQ(Names(tree.GetTreeList().CollectVisibleNodes()), "Runtime Design Mouse Proxy Window A B");
    // Only the selected row opens: A1 and A2 show again, but A11 stays out of sight because A1
    // itself is still closed.
    Aid().ShowChildrenInWindowTree(true);
    EXPECT_EQ(Names(tree.GetTreeList().CollectVisibleNodes()), "Runtime Design Mouse Proxy Window A A1 A2 B");
    // Only the signal is sent and the window itself stays alive, so A11 can still be asked for its
    // design interface below. A and the three rows under it go, which leaves two of six.
    Aid().WindowRemoved.Emit(a);
    EXPECT_EQ(Names(tree.GetTreeList().CollectAllNodes()), "Runtime Design Mouse Proxy Window B");
    EXPECT_EQ(tree.Rows().RowOf(a11->GetDesignInterface()), 0u);
    EXPECT_EQ(tree.Rows().Size(), 2u);
}

TEST_F(WindowTreeFixture, LineageSwitchIsSavedAndEmptiesAndDisablesTheSearch) {
    WindowTree& tree = ShowTree();
    tree.SearchEdit().SetTextByUser(String("a1"));
    // The proxy's name has no capital B, so a hit could only come from row B.
    EXPECT_EQ(Names(tree.GetTreeList().CollectVisibleNodes()).find("B"), std::string::npos);
    // Checking the box runs the lineage switch, which empties both the edit and the tree list's
    // filter text. If the list kept its text, the name filter would go on working beside the
    // lineage filter.
    tree.SelectionOnlyCheckBox().SetChecked(true);
    EXPECT_TRUE(tree.SearchEdit().GetText().IsEmpty());
    EXPECT_TRUE(tree.GetTreeList().GetFilterText().IsEmpty());
    EXPECT_FALSE(tree.SearchEdit().IsEnabled());
    EXPECT_TRUE(tree.GetTreeList().selectedOnly);
    tree.SelectionOnlyCheckBox().SetChecked(false);
    EXPECT_TRUE(tree.SearchEdit().IsEnabled());
    // The switch is written as the tree goes, for the next session.
    tree.SelectionOnlyCheckBox().SetChecked(true);
    host.reset();  // live design lets go of the design aid, which destroys its tools
    aidHost.reset();
    // The canvas is kept alive for this read. The fallback is false, so true can only come from
    // the value saved when the tree was destroyed.
    EXPECT_TRUE(canvas->GetSettings().GetBool(String(WindowTree::kShowSelectionOnly), false));
}

// Gives "box" a type index of its own, while "Box" is registered under that of int, so the two
// types differ in both name and index.
struct Boxed {};

TEST_F(WindowTreeFixture, MakerWithoutTypesSaysSoAndTakesNoName) {
    // No type has been registered on this canvas, which is the state under test; the other maker
    // tests call RegisterBoxTypes before showing the maker.
    WindowMaker& maker = ShowMaker();
    EXPECT_EQ(maker.ParentText().GetText().Utf8(), WindowMakerState::kNoTypesText);
    EXPECT_FALSE(maker.NameEdit().IsEnabled());
    EXPECT_FALSE(maker.CreateButton().IsEnabled());
    EXPECT_TRUE(maker.ExampleItems().empty());
    EXPECT_EQ(maker.GetFrame()->backgroundColor, 0xFFCCCCCDu);
}

// Two types whose instances are 30 x 60 windows, "box" and "Box" (registered in that order).
void RegisterBoxTypes(Canvas& canvas) {
    // A failed ASSERT_TRUE returns without a value, so this helper has to stay a void function.
    for (const char* type : {"box", "Box"})
        ASSERT_TRUE(canvas.GetWindowFactory().Register(
            type,
            [](Frame& f, Tamsel::DesignInterface* parent, const String& name) -> Tamsel::DesignInterface* {
                // A null parent makes a top-level window of the frame.
                auto* w = new Window(&f, parent != nullptr ? parent->GetWindow() : nullptr, name);
                w->SetGeometry(0, 0, 30, 60);
                return w->GetDesignInterface();
            },
            std::type_index(type[0] == 'b' ? typeid(Boxed) : typeid(int))));
}

TEST_F(WindowTreeFixture, MakerPlacesUnderTheSelectedParentAndDropsThePlacementWhenTheParentGoes) {
    RegisterBoxTypes(*canvas);
    WindowMaker& maker = ShowMaker();
    // The list is sorted, not in order of registration: capital B comes before small b, so index 0
    // is "Box" and index 1 is "box".
    EXPECT_EQ(maker.TypeComboBox().GetItems(), (std::vector<String>{String("Box"), String("box")}));
    ASSERT_EQ(maker.ExampleItems().size(), 2u);
    EXPECT_TRUE(maker.ExampleItems()[0]->IsHighlighted());
    ASSERT_NE(maker.ExampleItems()[0]->GetExampleWindow(), nullptr);
    // The registered window is 60 high and is brought down to 25. The item around it is 10 higher,
    // which gives 35.
    EXPECT_EQ(maker.ExampleItems()[0]->GetExampleWindow()->Height(), 25) << "kept within 100 x 25";
    EXPECT_EQ(maker.ExampleItems()[0]->Height(), 35);

    // Sends the item's signal directly in place of a mouse click. The type becomes "box", which is
    // why the prompt further down reads "new box".
    maker.ExampleItems()[1]->clicked.Emit(maker.ExampleItems()[1]);
    EXPECT_EQ(maker.TypeComboBox().GetSelection(), std::optional<unsigned>(1u));
    EXPECT_FALSE(maker.ExampleItems()[0]->IsHighlighted());

    Aid().SetSelection({a1->GetDesignInterface()});
    EXPECT_EQ(maker.ParentText().GetText().Utf8(), "Parent: A1");
    maker.NameEdit().SetTextByUser(String("w1"));
    ASSERT_TRUE(maker.CreateButton().IsEnabled());
    // While the placement waits for its click the name edit is locked, and live design holds A1 as
    // the parent the new window will get.
    maker.Create();
    EXPECT_EQ(maker.ParentText().GetText().Utf8(), "Click to place the new box 'w1'");
    EXPECT_FALSE(maker.NameEdit().IsEnabled());
    EXPECT_EQ(Design().placementParent, a1->GetDesignInterface());

    // The signal alone ends the placement, as A1 is not destroyed here. The maker must forget the
    // parent at this point, since in real use the window is about to go.
    Aid().WindowRemoved.Emit(a1);  // the parent leaves: the placement ends without placing
    EXPECT_FALSE(Design().GetPrompt().has_value());
    EXPECT_EQ(maker.State().GetParent(), nullptr);
    EXPECT_TRUE(maker.TypeComboBox().IsEnabled());
    EXPECT_FALSE(maker.CreateButton().IsEnabled()) << "a new name first";
}

// The canvas has no widget factories, so the type list opens only in the popup the maker makes itself.
TEST_F(WindowTreeFixture, MakerTypeListOpensItsOwnPopupWhoseChoiceSelectsTheExample) {
    RegisterBoxTypes(*canvas);
    WindowMaker& maker = ShowMaker();
    ComboBox& combo = maker.TypeComboBox();
    ComboBoxPopup* popup = combo.GetPopup();
    // The popup is there before the box is first pressed.
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), String("Windows ComboBox Popup"));
    EXPECT_EQ(combo.GetLabel()->GetColor(), 0xFF000000u);
    // A press and a release at the same point inside the box make up the click that opens the
    // list.
    combo.MouseDown({5, 5}, 0);
    combo.MouseUp({5, 5}, 0);
    ASSERT_TRUE(popup->IsOpen());
    Dispatch();
    // Designed, the popup's frame would hold the design aid that holds the maker that holds the popup.
    EXPECT_FALSE(popup->GetFrame()->GetDesign().IsActive());
    // One box-high row per type, as wide as the box (the names are narrower), the selected row hovered.
    ASSERT_EQ(popup->GetRect(), (Rect{0, 179, 0, 35}));
    Font& font = *canvas->GetFont(0u);
    // The expected picture is built in painting order. The highlight comes after border and
    // background and covers the first row, 0 to 17, over the full width.
    Testing::ExpectDrawn(*popup, Testing::kWhite, [&](Testing::Picture& p) {
        p.FillRect({0, 179, 0, 35}, 0, ComboBoxPopup::kBorder, 255);
        p.FillRect({1, 178, 1, 34}, 1, ComboBoxPopup::kBackground, 255);
        p.FillRect({0, 179, 0, 17}, 1, ComboBoxPopup::kHighlight, 255);
        // Centres a line of text in an 18-high row: a line height of 14 would give y = 2, and 18 +
        // 2 = 20 for the second row.
        const int32_t y = (18 - font.GetLineHeight()) / 2;
        p.DrawText(font, {4, y}, "Box", ComboBoxPopup::kTextColour, 255);
        p.DrawText(font, {4, 18 + y}, "box", ComboBoxPopup::kTextColour, 255);
    }, "window-maker-popup");
    // The popup has a host window of its own, so its size and pixels are read from there and not
    // from the maker's window.
    auto& popupHost = *static_cast<Native::LayerHostWindow*>(combo.GetPopupHost());
    const Windowing::Rect shown = system.GetGeometry(popupHost.WindowId());
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "window_maker_popup.png",
                                          system.ReadPixels(popupHost.WindowId(), {0, 0, shown.width, shown.height}),
                                          shown.width, shown.height);

    // At y = 23 the point lies in the second row, which spans 18 to 35. The choice closes the
    // popup and passes through the combo box to the maker's current type and its highlighted
    // example.
    popup->ChooseAt({5, 18 + 5});  // the second row
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(combo.GetSelection(), std::optional<unsigned>(1u));
    EXPECT_EQ(maker.State().GetCurrentType().Utf8(), "box");
    EXPECT_FALSE(maker.ExampleItems()[0]->IsHighlighted());
    EXPECT_TRUE(maker.ExampleItems()[1]->IsHighlighted());
}

}  // namespace
}  // namespace UI
