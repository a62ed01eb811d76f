/*
 * Drives a real PropertyEditor through its widgets' own signals and in-place entries, then
 * compares the result on the windows, in the rows and, in one test, in the painted pixels. Canvas,
 * design aid and editor live for the whole suite, while the host window and its four windows are
 * made anew for each test. A typical test stores values through the serializer, selects windows
 * through the aid, which makes the editor rebuild its rows, and then acts on a row looked up by
 * property name. Anything left on the shared canvas, aid or menu presenter reaches the next test,
 * so the fixture clears the selection, folder and frame, and a test that changes the stylesheet
 * resets it itself.
 */
#include "design/property_editor/property_editor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controller/config_file.h"
#include "controller/key_value_coding.h"
#include "design/aid/design_aid.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "properties/property_holder.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/menus/scripted_menu_presenter.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/check_box_layout_test_support.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/colour/colour_picker.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"
// Xlib's macros last.
#include "platform/windowing/x11/xvfb_test_support.h"

namespace UI {
namespace {

/// The next open-file dialog answers `answer` ("" cancels).
class OneFileAnswer final : public Native::FileDialogProvider {
public:
    // SetInstance hands back the provider it replaces, and the destructor puts that one back. Two
    // of these may therefore nest, as long as they die in reverse order, which scoped objects do.
    explicit OneFileAnswer(std::string answer) : answer(std::move(answer)), previous(SetInstance(this)) {}
    ~OneFileAnswer() override { SetInstance(previous); }
    std::optional<Native::FileDialogAnswer> Run(const Native::FileDialogRequest&) override {
        // An empty optional is how a cancelled dialog reaches the caller; a dialog that was
        // accepted returns a list of paths, here with one entry.
        if (answer.empty()) return std::nullopt;
        return Native::FileDialogAnswer{{FilePath(String(answer))}, 0};
    }

private:
    std::string answer;
    Native::FileDialogProvider* previous;
};

/// The headless back end, settings in a scratch hive and one design aid with its property editor for the
/// whole suite (its 96 rows are costly to make under the sanitizers); each test gets a new host window with
/// live design on, holding A (A1, A2) and B.
class PropertyEditorFixture : public ::testing::Test {
protected:
    struct Suite {
        // The menu presenter and the settings must be in place before any test opens its host
        // window: the fixture reads the stored enable flag when it switches live design on, and
        // without it the editor would have no active design to follow.
        Suite() {
            session.Factory().SetMenuPresenter(&menus);
            canvas = std::make_shared<Canvas>("Design", 1, String(), String("UI/Layout"), false,
                                              StringWidthCacheOptions{}, &resources);
            aidHost = InstallDesignAid(*canvas);
            InstallPropertyEditor();
            Util::ConfigFile store(String(DesignSettings::kKey));
            (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
        }
        // Tears down in reverse order of set-up: the aid's host goes before the canvas it was
        // installed on. The factory is reset because it is not owned by the suite. The presenter
        // is detached here because `menus` is declared after `session` and so is destroyed first,
        // which would leave the session's factory with a dangling pointer.
        ~Suite() {
            aidHost.reset();
            canvas.reset();
            SetPropertyEditorFactory({});
            session.Factory().SetMenuPresenter(nullptr);
            // The overload with an error code reports a failed removal instead of throwing, which
            // inside a destructor would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(hive, ignored);
        }
        // Named after the process, so test processes running side by side never share one.
        const std::filesystem::path hive =
            std::filesystem::temp_directory_path() / ("vn_" + std::to_string(getpid()) + "_property_editor");
        // Takes the hive path, so it must stay declared after `hive`; members are initialised in
        // the order of declaration.
        Native::Testing::HeadlessHostSession session{hive};
        Native::ScriptedMenuPresenter menus;
        // The canvas is given this object's address, so it is declared before the canvas and
        // outlives it.
        Util::EmbeddedResources resources;
        std::shared_ptr<Canvas> canvas;
        std::shared_ptr<DesignAidHost> aidHost;
    };
    // Runs once before the first test of the suite. The fixture's reference members read through
    // `suite`, so no fixture object can be made before this.
    static void SetUpTestSuite() { suite = new Suite; }
    static void TearDownTestSuite() {
        delete suite;
        suite = nullptr;
    }

    PropertyEditorFixture() {
        // The factory returns a pointer to the base host window; ownership moves through release()
        // into a pointer of the headless back end's type, which the fixture needs for GetFrame and
        // Open.
        host.reset(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Main"), nullptr, nullptr).release()));
        frame = host->GetFrame();
        frame->paintEnabled = true;
        // Raw pointers on purpose: the window tree owns these, and they die with the host. A test
        // that deletes one itself should also null its pointer here.
        a = new Window(frame, nullptr, String("A"));
        a1 = new Window(frame, a, String("A1"));
        a2 = new Window(frame, a, String("A2"));
        b = new Window(frame, nullptr, String("B"));
        host->Open(nullptr, nullptr, String("Main"), {300, 499, 200, 299}, true,
                   Native::HostWindowOptions{.popup = true}, false);
        Dispatch();
        // Live design becomes active in three steps: read the stored enable flag, set the canvas
        // toggle, then let UpdateActiveState work from both. Updating earlier would act on the old
        // flag or toggle.
        auto& design = static_cast<LiveDesign&>(frame->GetDesign());
        design.ReadRuntimeDesignSettings();
        canvas->design.toggled = true;
        design.UpdateActiveState();
        Aid().ShowPropertyEditor();
        // The aid hands out a general window, so the cast checks that the installed factory really
        // made a PropertyEditor. On a mismatch `editor` is null, which the first test asserts
        // against.
        editor = dynamic_cast<PropertyEditor*>(Aid().GetPropertyEditor());
        // The presenter is shared by the suite; clearing its record lets a test count its own
        // menus from zero.
        suite->menus.shown.clear();
    }
    ~PropertyEditorFixture() override {
        // The aid and its editor survive this test, so they must let go of the windows and the
        // frame before the host destroys them. The last Dispatch handles events the closing leaves
        // behind, so that the next test does not receive them.
        Aid().SetSelection({});
        Aid().SetResourceFolder(String());
        Aid().SetFrame(nullptr);
        host.reset();
        Dispatch();
    }

    void Dispatch() { suite->session.Dispatch(); }
    [[nodiscard]] DesignAid& Aid() { return *aidHost->Aid(); }
    // Hands the aid design interfaces in the given order. The order matters: the first window
    // decides which properties can appear as rows, and the names in the combo box follow it.
    void Select(std::vector<Window*> windows) {
        std::vector<Tamsel::DesignInterface*> objects;
        for (Window* w : windows) objects.push_back(w->GetDesignInterface());
        Aid().SetSelection(objects);
    }
    /// The shown row of that property; fails the test when there is none.
    [[nodiscard]] uint32_t RowOf(const char* name) const {
        // The index found here is also the index for editor->Row(). It holds until the next
        // rebuild, as another selection can put a different property on the same row.
        const auto names = editor->RowNames();
        for (uint32_t r = 0; r < names.size(); ++r)
            if (names[r] == name) return r;
        // ADD_FAILURE records the failure without leaving the test, so the caller goes on with row
        // 0 and later expectations may fail as a consequence.
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    [[nodiscard]] bool HasRow(const char* name) const {
        for (const String& n : editor->RowNames())
            if (n == name) return true;
        return false;
    }
    /// Opens the edit's in-place entry as the user would; `whileTyping` runs before the text is accepted.
    static void Type(SimpleEdit& edit, const char* text, const std::function<void()>& whileTyping = {}) {
        // Replaces the edit's in-place entry with a scripted one: the text goes back through the
        // `entry` reference, and returning true means the user accepted it. The value then travels
        // the editor's normal commit path, including its check for a changed selection, which a
        // direct call to ApplySerializedValue would not show to be wired up.
        edit.inPlaceEditor = [&](Frame&, const Point&, String& entry, int32_t, const String&, int32_t) {
            if (whileTyping) whileTyping();
            entry = String(text);
            return true;
        };
        edit.BeginEdit();
    }
    /// Sets the stored value, as a stylesheet or layout file would.
    void Store(Window* w, const char* name, const char* type, const char* text) {
        // A value written this way counts as stored, so its row shows the clear button. An ASSERT
        // inside a helper leaves just the helper; the test itself continues after a failure.
        ASSERT_TRUE(canvas->GetSerializer().DeserializeProperty(*w, String(name), String(type), String(text)).Succeeded());
    }
    [[nodiscard]] bool Shown(const Window* widget) const { return editor->IsShownInRows(*widget); }
    // "?" stands for a property that is missing or not a string, which keeps that case apart from
    // an empty tooltip.
    [[nodiscard]] static std::string ToolTipOf(const Window* w) {
        return w->GetProperty<String>("ToolTip").value_or(String("?")).Utf8();
    }

    static inline Suite* suite = nullptr;
    ScratchFolder scratch;
    Native::PlatformSupportFactoryHeadless& factory = suite->session.Factory();
    Native::ScriptedMenuPresenter& menus = suite->menus;
    // Obtained from `factory`, so it must stay declared after it.
    Windowing::HeadlessWindowSystem& system = factory.Headless();
    // A reference to the suite's shared pointer, not a copy, so a fixture adds no owner and the
    // suite's destructor really releases the canvas.
    std::shared_ptr<Canvas>& canvas = suite->canvas;
    std::shared_ptr<DesignAidHost>& aidHost = suite->aidHost;
    std::unique_ptr<Native::LayerHostWindow> host;
    Frame* frame = nullptr;
    Window *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
    PropertyEditor* editor = nullptr;
};

TEST_F(PropertyEditorFixture, SelectionLineNamesTheSelectionAndPicksTheEditedWindows) {
    ASSERT_NE(editor, nullptr);
    Store(a, "ToolTip", "String", "ay");
    Store(b, "ToolTip", "String", "bee");
    struct Case {
        const char* name;
        std::vector<Window*> selection;
        std::string text;  // empty: the combo box shows instead
        std::vector<std::string> items;
        std::string toolTipRow;
    };
    // An empty `text` sends a case down the combo box branch. In the third case A holds "ay", B
    // holds "bee" and nothing was stored on A1, so the tooltip row must show the mixed text
    // instead of one window's value.
    const Case cases[] = {
        {"none", {}, "No windows selected", {}, ""},
        {"one", {a1}, "A1  (Type: UI::Window)", {}, ""},
        {"three", {a, a1, b}, "", {"All selected windows (3)", "A", "A1", "B"}, "[\xE2\x80\xA6]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selection);
        EXPECT_EQ(editor->GetEditedWindows().size(), c.selection.size());
        EXPECT_EQ(editor->SelectedWindowText().IsVisible(), !c.text.empty());
        EXPECT_EQ(editor->SelectedWindowsComboBox().IsVisible(), c.text.empty());
        if (!c.text.empty()) {
            EXPECT_EQ(editor->SelectedWindowText().GetText().Utf8(), c.text);
        } else {
            std::vector<std::string> items;
            for (const String& item : editor->SelectedWindowsComboBox().GetItems()) items.push_back(item.Utf8());
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(editor->Row(RowOf("ToolTip")).serializedEdit->GetText().Utf8(), c.toolTipRow);
        }
        EXPECT_EQ(editor->RowNames().empty(), c.selection.empty());
        // With no window selected there are no rows either, yet the no-properties notice stays
        // hidden: the selection line already says why the list is empty.
        EXPECT_FALSE(editor->NoPropertiesText().IsVisible());
    }
    // Picking the third name edits that window alone.
    editor->Row(RowOf("Color")).swatch->clickedSignal.Emit();
    ASSERT_TRUE(editor->IsColorPicking());
    // Item 0 stands for the whole selection, so item n is selection entry n - 1: item 3 is entry
    // 2, which is B.
    editor->SelectedWindowsComboBox().SelectItemByUser(3);
    EXPECT_FALSE(editor->IsColorPicking()) << "a colour picked for all three must not land on B alone";
    ASSERT_EQ(editor->GetEditedWindows().size(), 1u);
    EXPECT_EQ(editor->GetEditedWindows()[0], b->GetDesignInterface());
    EXPECT_EQ(editor->Row(RowOf("ToolTip")).serializedEdit->GetText(), "bee");
}

TEST_F(PropertyEditorFixture, RowsAreTheSharedPropertiesWithMixedValuesNeverApplied) {
    Store(a, "Color", "Color", "102030");
    Store(b, "Color", "Color", "405060");
    (void)b->AddProperty<String>("Only", "String", String("b"));
    // Selected after the extra property was added, because the rows are filled from the windows'
    // properties at rebuild time. "Only" exists on B alone, so it is not shared.
    Select({a, b});
    EXPECT_FALSE(HasRow("Only")) << "a property the first window lacks";
    // The widgets are made once, so this reference stays valid across rebuilds. It follows the row
    // number, though, not the property: it means "Color" just as long as that property keeps its
    // row.
    const PropertyEditor::RowWidgets& color = editor->Row(RowOf("Color"));
    EXPECT_EQ(color.label->GetText(), "Color (Color)");
    EXPECT_EQ(color.serializedEdit->GetText(), PropertyRows::kMixedText);
    EXPECT_TRUE(Shown(color.serializedEdit));
    EXPECT_FALSE(Shown(color.serializedCombo));
    EXPECT_TRUE(editor->HasToolColumn());

    // Accepting the mixed text unchanged must count as no edit. Taken as a value, it would be sent
    // to both windows and could overwrite their differing colours.
    Type(*color.serializedEdit, "[\xE2\x80\xA6]");
    // Six digits were stored, and the colour reads back opaque: "102030" becomes 0xFF102030.
    EXPECT_EQ(a->GetColor(), 0xFF102030u);
    EXPECT_EQ(b->GetColor(), 0xFF405060u);
    EXPECT_TRUE(Shown(color.clear)) << "stored by the fixture, so overridden";
    EXPECT_EQ(a->GetColor(), 0xFF102030u) << "nothing was applied, so nothing is overridden";

    // An enumeration shows its names in the combo box, the current one selected.
    const PropertyEditor::RowWidgets& cursor = editor->Row(RowOf("Cursor"));
    EXPECT_TRUE(Shown(cursor.serializedCombo));
    EXPECT_FALSE(Shown(cursor.serializedEdit));
    ASSERT_TRUE(cursor.serializedCombo->GetSelection().has_value());
    const std::vector<String> names = cursor.serializedCombo->GetItems();
    ASSERT_GE(names.size(), 2u);
    // Differing values: the mixed text and no item; one window again: its item, not the stale mixed text.
    Store(a, "Cursor", "Cursor", names[0].Utf8().c_str());
    Store(b, "Cursor", "Cursor", names[1].Utf8().c_str());
    // The values were written past the editor, so the selection is set again to rebuild the rows
    // from them.
    Select({a, b});
    EXPECT_FALSE(cursor.serializedCombo->GetSelection().has_value());
    EXPECT_EQ(cursor.serializedCombo->GetDisplayText(), PropertyRows::kMixedText);
    Select({b});
    EXPECT_EQ(cursor.serializedCombo->GetDisplayText(), names[1]);

    // Rows past the shown ones are empty and hidden.
    const PropertyEditor::RowWidgets& past = editor->Row(uint32_t(editor->RowNames().size()));
    // RowNames().size() is the index of the first row the rebuild left unfilled. This needs fewer
    // than 96 shown rows, since there is no widget set beyond index 95.
    EXPECT_TRUE(past.label->GetText().IsEmpty());
    EXPECT_FALSE(Shown(past.label) || Shown(past.variableCombo) || Shown(past.liveEdit));
    EXPECT_FALSE(past.label->IsVisible());
}

TEST_F(PropertyEditorFixture, ASelectionSharingMoreThan96PropertiesShows96Rows) {
    // A hundred added properties exceed the 96 widget rows even before the window's own are
    // counted, so the rebuild has to stop at the limit and not index past the array.
    for (int i = 0; i < 100; ++i) (void)a->AddProperty<String>(String::Format("P{:03}", i), "String", String("x"));
    Select({a});
    ASSERT_EQ(editor->RowNames().size(), 96u);
    EXPECT_TRUE(Shown(editor->Row(95).label));
    // Rows are 19 pixels apart, so the full list is 19 * 96 = 1824 pixels high, with nothing
    // reserved for the properties that did not fit.
    EXPECT_EQ(editor->PropertiesScrollView().GetContentSize().height, 19 * 96);
}

TEST_F(PropertyEditorFixture, EditsReachTheWindowOrChangeNothingAndClearKeepsUndefinedOverrides) {
    Select({a});
    const uint32_t tip = RowOf("ToolTip");
    const PropertyEditor::RowWidgets& w = editor->Row(tip);
    EXPECT_FALSE(Shown(w.clear));
    Type(*w.serializedEdit, "hello");
    EXPECT_EQ(ToolTipOf(a), "hello");
    EXPECT_TRUE(Shown(w.clear)) << "a serialized edit overrides";
    // The live column is refreshed along with the stored one, because a stored edit also changes
    // the current value.
    EXPECT_EQ(w.liveEdit->GetText(), "hello");

    // The stylesheet has no tooltip: clearing leaves the row overridden.
    w.clear->clickedSignal.Emit();
    EXPECT_EQ(ToolTipOf(a), "hello");
    EXPECT_TRUE(Shown(editor->Row(RowOf("ToolTip")).clear));

    // Text the type cannot read changes nothing, and the row shows the real value again.
    const PropertyEditor::RowWidgets& alpha = editor->Row(RowOf("Alpha"));
    // The failed conversion must also refresh the row; otherwise the rejected text would stay in
    // the edit while the window still holds 255.
    Type(*alpha.serializedEdit, "not a number");
    EXPECT_EQ(a->GetOwnAlpha(), 255u);
    EXPECT_EQ(alpha.serializedEdit->GetText(), "255");

    // A live edit changes the current value only.
    Type(*editor->Row(RowOf("Alpha")).liveEdit, "128");
    EXPECT_EQ(a->GetOwnAlpha(), 128u);
    EXPECT_FALSE(Shown(editor->Row(RowOf("Alpha")).clear));
}

TEST_F(PropertyEditorFixture, VariableChoiceBindsTheRowAndNoneUnbindsIt) {
    ASSERT_NE(canvas->GetStyleSheet(), nullptr);
    // The variable must be in the sheet before the selection is made, since the combo box gets its
    // items during the rebuild.
    ASSERT_TRUE(canvas->GetStyleSheet()
                    ->AddPropertiesFromJSONString(R"({"Variables": {"tip": "from sheet"}, "Classes": []})", &canvas->GetSerializer())
                    .has_value());
    Select({a});
    const PropertyEditor::RowWidgets& w = editor->Row(RowOf("ToolTip"));
    // Two items: the entry for no variable at index 0, then "tip" at index 1. The selections below
    // rely on those positions.
    ASSERT_EQ(w.variableCombo->GetItems().size(), 2u);
    EXPECT_EQ(w.variableCombo->GetItems()[0], PropertyRows::kNoVariableText);
    EXPECT_EQ(w.variableCombo->GetSelection(), std::optional<unsigned>(0));

    w.variableCombo->SelectItemByUser(1);
    EXPECT_EQ(ToolTipOf(a), "from sheet");
    EXPECT_EQ(w.serializedEdit->GetText(), "from sheet");
    // While bound, the row's value comes from the variable, so typing or clearing here would
    // conflict with the binding; both controls are disabled, not hidden.
    EXPECT_FALSE(w.serializedEdit->IsEnabled() || w.clear->IsEnabled()) << "a bound row edits through its variable";
    EXPECT_FALSE(Shown(w.valueReporter));
    EXPECT_EQ(w.variableCombo->GetSelection(), std::optional<unsigned>(1));

    // Choosing item 0 removes the binding and gives the row its direct controls back.
    w.variableCombo->SelectItemByUser(0);
    EXPECT_TRUE(w.serializedEdit->IsEnabled());
    EXPECT_TRUE(Shown(w.valueReporter));
    EXPECT_EQ(w.variableCombo->GetSelection(), std::optional<unsigned>(0));
    canvas->CreateStyleSheet();  // the suite's next tests start without variables
}

TEST_F(PropertyEditorFixture, ChosenImageIsStoredRelativeToTheOverrideFolder) {
    const std::filesystem::path root = std::filesystem::path(scratch.Root()) / "override";
    std::filesystem::create_directories(root / "img");
    // Set before the dialog runs, because the chosen path is made relative to this folder at that
    // moment. The folder is passed with a trailing "/".
    Aid().SetResourceFolder(String(root.string() + "/"));
    (void)a->AddProperty<String>("Picture", "Image", String(""));
    Select({a});
    const uint32_t row = RowOf("Picture");
    ASSERT_TRUE(Shown(editor->Row(row).browse));
    {
        // Lives in its own block so that the provider it replaced is back before the second answer
        // is installed.
        OneFileAnswer cancelled("");
        editor->Row(row).browse->clickedSignal.Emit();
        EXPECT_EQ(a->GetProperty<String>("Picture").value_or(String("?")), "") << "a cancelled dialog changes nothing";
    }
    OneFileAnswer chosen((root / "img" / "knob.png").string());
    editor->Row(row).browse->clickedSignal.Emit();
    // The root with its slash is cut from the chosen path: "<root>/img/knob.png" leaves
    // "img/knob.png". The image file is never created, so the choice is stored without being
    // opened successfully.
    EXPECT_EQ(a->GetProperty<String>("Picture").value_or(String("?")), "img/knob.png");
    EXPECT_EQ(editor->Row(RowOf("Picture")).serializedEdit->GetText(), "img/knob.png");
}

TEST_F(PropertyEditorFixture, TextTypedWhileTheSelectionChangedIsDropped) {
    Select({a});
    // The entry starts with A selected and ends with B selected. The editor compares the edited
    // windows with those it remembered at the start and drops the text when they differ; without
    // that, "typed" would land on B, which the user never meant to edit.
    Type(*editor->Row(RowOf("ToolTip")).serializedEdit, "typed", [&] { Select({b}); });
    EXPECT_EQ(ToolTipOf(a), "");
    EXPECT_EQ(ToolTipOf(b), "");
    // The row now belongs to B and shows B's empty tooltip, so the dropped text must not linger in
    // the widget either.
    EXPECT_EQ(editor->Row(RowOf("ToolTip")).serializedEdit->GetText(), "");
}

TEST_F(PropertyEditorFixture, ColourPickingWritesOnlyToTheRowItWasOpenedOn) {
    Store(a, "Color", "Color", "102030");
    Store(b, "Color", "Color", "405060");
    Select({a});
    ColorPicker* picker = editor->GetColorPicker();
    ASSERT_NE(picker, nullptr);
    editor->Row(RowOf("Color")).swatch->clickedSignal.Emit();
    ASSERT_TRUE(editor->IsColorPicking());
    EXPECT_TRUE(editor->GetColorPickerHost()->IsVisible());
    EXPECT_EQ(picker->GetColor(), 0xFF102030u) << "the picker starts from the swatch";
    // Moving the picker to the swatch's colour makes it report a change. The editor ignores that
    // echo, so opening does not count as a pick.
    EXPECT_EQ(a->GetColor(), 0xFF102030u) << "opening writes nothing";

    // A pick is applied at once as a preview: window, text and swatch all follow before the user
    // accepts. The opaque colour 0xFF112233 is shown as "112233", without its alpha digits.
    picker->ApplyColor(0xFF112233u, true);
    EXPECT_EQ(a->GetColor(), 0xFF112233u);
    EXPECT_EQ(editor->Row(RowOf("Color")).serializedEdit->GetText(), "112233");
    EXPECT_EQ(editor->Row(RowOf("Color")).swatch->GetFillColor(), 0xFF112233u);

    // Cancelling puts the colour from before back.
    picker->rejected.Emit();
    EXPECT_EQ(a->GetColor(), 0xFF102030u);
    EXPECT_FALSE(editor->IsColorPicking());

    // The selection changes while the picker is open: later picks reach no window.
    editor->Row(RowOf("Color")).swatch->clickedSignal.Emit();
    // Changing the selection ends the session, so the pick and the accept that follow find no row
    // to write to. Both windows are checked: A must not keep receiving colours, and B must not
    // inherit the session.
    Select({b});
    picker->ApplyColor(0xFF778899u, true);
    picker->accepted.Emit();
    EXPECT_EQ(a->GetColor(), 0xFF102030u);
    EXPECT_EQ(b->GetColor(), 0xFF405060u);
    EXPECT_FALSE(editor->IsColorPicking());
}

TEST_F(PropertyEditorFixture, KeyPathMenuOffersWhatThePropertyAcceptsAndAppliesTheChoice) {
    // The canvas outlives this test, and keeps a key's first value: the nested map lives as long.
    static Controller::KeyValueCodingMap inner;
    // One number and one string, so that the filter set below has something to accept and
    // something to reject inside the nested map.
    inner["depth"] = std::any(4);
    inner["name"] = std::any(String("no"));
    canvas->SetKeyValueChild(String("gain"), std::any(3));
    canvas->SetKeyValueChild(String("inner"), std::any(static_cast<Controller::KeyValueCoding*>(&inner)));
    auto target = a->AddProperty("Target", "KeyPath", std::any(String("")), std::any());
    // The filter accepts int values alone. Of the canvas's children, "gain" (3) passes directly,
    // and "inner" is offered because its "depth" (4) passes, while "name" holds a string.
    target.entry->valueFilter = [](const std::any& v) { return v.type() == typeid(int); };
    Select({a});

    // A key-path property without a test of its own accepts nothing: an empty menu that applies nothing.
    const uint32_t unfiltered = RowOf("Enable/Disable Controller");
    EXPECT_TRUE(Shown(editor->Row(unfiltered).keyPath));
    // Makes the scripted presenter close the next menu without a choice; the menu is still
    // recorded in `shown`.
    menus.Dismiss();
    editor->Row(unfiltered).keyPath->clickedSignal.Emit();
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_TRUE(menus.shown[0].texts.empty());
    EXPECT_EQ(a->GetProperty<String>("Enable/Disable Controller").value_or(String("?")), "");

    // Sets the scripted choice before the click, as the menu runs inside the signal. "depth" sits
    // in the submenu of "inner", so the applied path joins both keys with a dot: "inner.depth".
    menus.Choose(String("depth"));
    editor->Row(RowOf("Target")).keyPath->clickedSignal.Emit();
    ASSERT_EQ(menus.shown.size(), 2u);
    // `texts` holds the top level of the menu, so "depth" itself does not appear here.
    EXPECT_EQ(menus.shown[1].texts, (std::vector<String>{"gain", "inner"})) << "\"name\" holds no number";
    EXPECT_EQ(a->GetProperty<String>("Target").value_or(String("?")), "inner.depth");
    EXPECT_EQ(editor->Row(RowOf("Target")).serializedEdit->GetText(), "inner.depth");
}

TEST_F(PropertyEditorFixture, LayoutSectionFollowsTheEditedWindowsAndItsKey) {
    const std::filesystem::path root = std::filesystem::path(scratch.Root()) / "override";
    std::filesystem::create_directories(root / "UI" / "Layout");
    Select({a1});
    EXPECT_EQ(editor->ParentButton().GetCaptionText(), "Select Parent: A");
    // A window the program made, not a layout file, cannot be reparented.
    EXPECT_TRUE(editor->ReparentButton().IsVisible());
    EXPECT_FALSE(editor->ReparentButton().IsEnabled());
    EXPECT_EQ(editor->ReparentButton().GetToolTip(), "Select one or more dynamically created windows to reparent them");
    EXPECT_FALSE(editor->LoadLayoutButton().IsEnabled());
    EXPECT_FALSE(editor->SaveLayoutButton().IsEnabled());
    EXPECT_EQ(editor->SaveLayoutButton().GetToolTip(),
              "Set Resource Override Folder to specify where to save layout files");

    Aid().SetResourceFolder(String(root.string() + "/"));
    // Committing a key does two things: it stores the key on the window and changes its design
    // role. With the override folder set as well, loading and saving become possible; either one
    // alone is not enough.
    Type(editor->LayoutKeyEdit(), "K");
    EXPECT_EQ(a1->GetDesignInterface()->GetLayoutKey().value_or(String("")), "K");
    EXPECT_EQ(a1->GetDesignInterface()->GetDesignRole(), 2);
    EXPECT_TRUE(editor->LoadLayoutButton().IsEnabled());
    EXPECT_TRUE(editor->SaveLayoutButton().IsEnabled());
    EXPECT_EQ(editor->SaveLayoutButton().GetToolTip(), "Save Layout File");
    // Saving writes the key's file; loading a file that is not there says so and changes nothing.
    a1->SetGeometry(5, 6, 70, 20);
    editor->SaveLayoutButton().clickedSignal.Emit();
    EXPECT_TRUE(std::filesystem::exists(root / "UI" / "Layout" / "K.layout"));
    // Removes the file just saved, so that the load below fails on a valid key and a valid folder.
    std::filesystem::remove(root / "UI" / "Layout" / "K.layout");
    editor->LoadLayoutButton().clickedSignal.Emit();
    EXPECT_NE(Aid().GetStatusText().Utf8().find("\"K\""), std::string::npos) << Aid().GetStatusText().Utf8();
    // The rectangle is given as left, right, top, bottom with inclusive ends: x 5 and width 70
    // give 5 + 70 - 1 = 74, y 6 and height 20 give 6 + 20 - 1 = 25.
    EXPECT_EQ(a1->GetRect(), (Rect{5, 74, 6, 25}));

    // An empty entry removes the key altogether instead of storing an empty one, and the design
    // role goes back to 0.
    Type(editor->LayoutKeyEdit(), "");
    EXPECT_FALSE(a1->GetDesignInterface()->GetLayoutKey().has_value());
    EXPECT_EQ(a1->GetDesignInterface()->GetDesignRole(), 0);
    EXPECT_FALSE(editor->LoadLayoutButton().IsEnabled() || editor->SaveLayoutButton().IsEnabled());

    {
        // The key is the chosen path without the layout folder and the extension:
        // "UI/Layout/K2.layout" under the override folder becomes "K2". The file does not have to
        // exist.
        OneFileAnswer chosen((root / "UI" / "Layout" / "K2.layout").string());
        editor->LayoutBrowseButton().clickedSignal.Emit();
        EXPECT_EQ(a1->GetDesignInterface()->GetLayoutKey().value_or(String("")), "K2");
        EXPECT_EQ(editor->LayoutKeyEdit().GetText(), "K2");
    }
    {
        // Outside the override folder the key stays absolute, which the window refuses, with a message.
        OneFileAnswer chosen((std::filesystem::path(scratch.Root()) / "elsewhere.layout").string());
        editor->LayoutBrowseButton().clickedSignal.Emit();
        EXPECT_EQ(a1->GetDesignInterface()->GetLayoutKey().value_or(String("")), "K2");
        EXPECT_EQ(editor->LayoutKeyEdit().GetText(), "K2");
        EXPECT_NE(Aid().GetStatusText().Utf8().find("elsewhere"), std::string::npos);
    }

    Select({a1, b});
    // A1 sits in A and B is at the top level, so there is no single parent to select. The key edit
    // is disabled too, since a key belongs to one window.
    EXPECT_EQ(editor->ParentButton().GetCaptionText(), "Multiple parents");
    EXPECT_FALSE(editor->ParentButton().IsEnabled() || editor->LayoutKeyEdit().IsEnabled());
    Select({a});
    EXPECT_EQ(editor->ParentButton().GetCaptionText(), "Select Parent: none");

    Select({a2});
    // Selecting the parent goes through the aid, so its selection changes and not just what the
    // editor displays.
    editor->ParentButton().clickedSignal.Emit();
    ASSERT_EQ(Aid().GetSelection().size(), 1u);
    EXPECT_EQ(Aid().GetSelection()[0], a->GetDesignInterface());
}

TEST_F(PropertyEditorFixture, RowsFollowTheWidthInColumnsMeasuredFromTheirTexts) {
    Select({a});
    auto& window = *static_cast<Native::LayerHostWindow*>(Aid().GetPropertyEditorHost());
    Dispatch();
    EXPECT_EQ(window.GetTitle().Utf8(), "Property Editor");
    EXPECT_EQ(window.GetMinWidth(), std::optional<uint32_t>(200));
    // Sizes the editor directly, not its host, so the numbers below do not depend on the host
    // window's own size.
    editor->SetSize(700, 400);
    ASSERT_EQ(editor->Width(), 700);
    const ScrollView& view = editor->PropertiesScrollView();
    EXPECT_EQ(view.Width(), 680);
    EXPECT_EQ(view.GetRect().bottom, editor->Height() - 11);

    const PropertyEditor::RowWidgets& first = editor->Row(0);
    const int32_t labelWidth = first.label->Width();
    EXPECT_GE(labelWidth, 50);
    // Columns abut: the value column starts one pixel inside the label's, the live one after the "$" button.
    for (uint32_t r = 0; r < editor->RowNames().size(); ++r) {
        SCOPED_TRACE(editor->RowNames()[r].Utf8());
        const PropertyEditor::RowWidgets& w = editor->Row(r);
        EXPECT_EQ(w.label->Width(), labelWidth);
        EXPECT_EQ(editor->RowPosition(*w.label), (Point{0, 19 * int32_t(r)}));
        // Neighbouring cells share a one-pixel border. With a label 100 wide the edit starts at
        // 99, and if that edit is 150 wide the clear button starts at 99 + 150 - 1 = 248.
        EXPECT_EQ(editor->RowPosition(*w.serializedEdit).x, labelWidth - 1);
        EXPECT_EQ(editor->RowPosition(*w.liveEdit).x,
                  editor->RowPosition(*w.valueReporter).x + w.valueReporter->Width());
        EXPECT_EQ(editor->RowPosition(*w.clear).x, labelWidth - 1 + w.serializedEdit->Width() - 1);
    }
    // The title's last line is directly above the view's first, with neither gap nor overlap.
    EXPECT_EQ(editor->SerializedTitle().GetRect().bottom, view.GetRect().top - 1);
    EXPECT_EQ(editor->SerializedTitle().GetRect().left, first.serializedEdit->GetRect().left + 20);
}

}  // namespace
}  // namespace UI

namespace UI {
namespace {

// At its first size the rows of a window show both columns whole; narrower, the whole row still scrolls into
// view.
TEST_F(PropertyEditorFixture, PictureShowsTheRowsOfTheSelectedWindow) {
    Store(a, "Color", "Color", "FF0000");
    Select({a});
    auto& window = *static_cast<Native::LayerHostWindow*>(Aid().GetPropertyEditorHost());
    Dispatch();
    // Invalidates the whole frame and paints it at once, so the pixels read below show the current
    // rows and not an earlier state.
    window.GetFrame()->Invalidate(nullptr, window.GetFrame()->GetFrameRect(), true);
    window.GetFrame()->Paint(true);
    Dispatch();
    const Windowing::Rect client = system.GetGeometry(window.WindowId());
    EXPECT_EQ(client.width, 640);
    EXPECT_EQ(client.height, 480);
    const ScrollView& view = editor->PropertiesScrollView();
    // Finds the rightmost end of the visible live widgets, in scroll content coordinates. A row
    // uses either its edit or its combo box, so both are looked at and the hidden one is skipped.
    const auto rowEnd = [&] {
        int32_t end = 0;
        for (uint32_t r = 0; r < editor->RowNames().size(); ++r)
            for (const Window* w : {static_cast<const Window*>(editor->Row(r).liveEdit),
                                    static_cast<const Window*>(editor->Row(r).liveCombo)})
                if (w->IsVisible()) end = std::max(end, editor->RowPosition(*w).x + w->Width());
        return end;
    };
    EXPECT_LE(rowEnd(), view.GetContentSize().width);
    EXPECT_LE(view.GetContentSize().width, view.Width() - 12) << "no scrolling sideways at the first size";
    EXPECT_EQ(Testing::WidgetLayoutFaults(*editor, {&view}), std::vector<std::string>{});
    const std::vector<uint32_t> pixels = system.ReadPixels(window.WindowId(), {0, 0, client.width, client.height});
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "property_editor.png", pixels,
                                          client.width, client.height);
    // The pixels come row by row, so a point lies at y * width + x.
    const auto at = [&](int32_t x, int32_t y) { return pixels[std::size_t(y) * std::size_t(client.width) + std::size_t(x)]; };
    EXPECT_EQ(at(3, 3), 0xFFDDDDDDu) << "the margin on the tool's own background";

    // The swatch of the "Color" row is filled with the stored colour.
    const Rect swatch = editor->Row(RowOf("Color")).swatch->GetFrameRect();
    // Samples the middle of the swatch, clear of its border; "FF0000" is stored without alpha and
    // painted opaque.
    EXPECT_EQ(at((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2), 0xFFFF0000u);
    // Labels are disabled edits drawn at full strength: their text reaches pure black, not a dimmed grey.
    const Rect label = editor->Row(0).label->GetFrameRect();
    uint32_t darkest = 0xFFu;
    // Scans the label's inside, leaving out its border, for the smallest lowest colour byte. Text
    // in a dimmed grey would never bring that byte down to 0.
    for (int32_t y = label.top + 2; y < label.bottom - 1; ++y)
        for (int32_t x = label.left + 2; x < label.right - 1; ++x) darkest = std::min(darkest, at(x, y) & 0xFFu);
    EXPECT_EQ(darkest, 0u);
    // Only the overridden "Color" row has its clear button; the row above shows the background there.
    const Rect clear = editor->Row(RowOf("Color")).clear->GetFrameRect();
    EXPECT_NE(at(clear.left + 3, clear.top + 3), 0xFFDDDDDDu);
    // One row is 19 pixels, so this looks at nearly the same spot in the row above, where the
    // hidden clear button must leave plain background.
    EXPECT_EQ(at(clear.left + 3, clear.top - 19 + 4), 0xFFDDDDDDu);

    // At 300 pixels the row no longer fits. The content has to stay wide enough for the live
    // column and exceed the view's width, or that column could not be reached by scrolling.
    window.SetGeometry(100, 100, 300, 300);
    Dispatch();
    EXPECT_LE(rowEnd(), view.GetContentSize().width) << "the live column scrolls into view";
    EXPECT_GT(view.GetContentSize().width, view.Width());
}

}  // namespace
}  // namespace UI
namespace UI {
namespace {

// Live design forgets a window that dies, but the aid's selection kept it, and the next rebuild read freed
// memory (ASan).
TEST_F(PropertyEditorFixture, AWindowThatDiesLeavesTheSelection) {
    Select({a1, b});
    // Deletes the window directly, as a program might while it is selected. No Dispatch follows,
    // so the selection and the selection line must already be right when the destructor returns.
    delete b;
    b = nullptr;
    ASSERT_EQ(Aid().GetSelection().size(), 1u);
    EXPECT_EQ(Aid().GetSelection()[0], a1->GetDesignInterface());
    EXPECT_EQ(editor->SelectedWindowText().GetText().Utf8(), "A1  (Type: UI::Window)");
    Select({a2});
    delete a2;
    a2 = nullptr;
    EXPECT_TRUE(Aid().GetSelection().empty());
    EXPECT_EQ(editor->SelectedWindowText().GetText().Utf8(), "No windows selected");
    // Forces one more rebuild after the last selected window has died; a pointer still kept
    // anywhere in the selection would be read here.
    Aid().LayoutChanged.Emit();
    EXPECT_TRUE(editor->RowNames().empty());
}

}  // namespace
}  // namespace UI
