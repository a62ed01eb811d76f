/*
 * Checks the accessibility rules one window at a time, then the server tree built over a whole
 * frame of windows. One fake window plays each control: a test sets its public fields, calls a
 * rule or a server, and compares the result code, the out parameter and what the fake recorded.
 * The rules tests run tables of kinds against free functions and need no root. The tree tests
 * build a root over the frame and find servers by window id; a control added later has no server
 * until a sync runs.
 */
#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/a11y/accessibility_server.h"

namespace UI::Native {
namespace {

using K = AccessibleKind;

/// One window of any kind, answering what the test sets and recording what it is asked to do.
class Widget : public Window, public AccessibleWidget {
public:
    // Rect lists left, right, top, bottom with inclusive edges, hence the + 1: the default {0, 9,
    // 0, 9} becomes a 10 by 10 window at 0, 0. Hit tests at an edge depend on this.
    Widget(Frame* frame, Window* parent, const char* name, K kind, Rect r = {0, 9, 0, 9})
        : Window(frame, parent, name), kind(kind) {
        SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    }
    K GetAccessibleKind() const override { return kind; }
    String GetAccessibleLabel() const override { return label; }
    String GetAccessibleText() const override { return text; }
    bool IsChecked() const override { return checked; }
    bool IsPressed() const override { return pressed; }
    int32_t GetButtonMode() const override { return mode; }
    Rect GetHitRect() const override { return hit; }
    double GetValue() const override { return value; }
    double GetMinimum() const override { return minimum; }
    double GetMaximum() const override { return maximum; }
    uint32_t GetAccessiblePosition() const override { return position; }
    uint32_t GetAccessiblePositionCount() const override { return positions; }
    std::vector<String> GetAccessibleItems() const override { return items; }
    std::optional<size_t> GetAccessibleSelection() const override { return selected; }
    bool AllowsMultipleSelection() const override { return multiple; }
    bool IsItemSelected(size_t i) const override { return marks.contains(i); }
    std::optional<size_t> GetAccessibleHoverIndex() const override { return hover; }
    // Rows are 10 high with inclusive edges, counted from the window's own top; i is not checked,
    // so the caller has to refuse an index past the items. For a list at top 0, item 2 covers 20
    // to 29.
    Rect GetItemFrameRect(size_t i) const override {
        const Rect r = GetFrameRect();
        const int32_t top = r.top + static_cast<int32_t>(i) * 10;
        return {r.left, r.right, top, top + 9};
    }
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> handler) override {
        return changed.Connect(tracker, std::move(handler));
    }
    void PerformClick() override { ++clicks; }
    // The ByUser setters only store the value. They do not emit changed, so a test that wants a
    // value event has to emit it by hand.
    void SetTextByUser(const String& t) override { text = t; }
    void SetValueByUser(float v) override { value = v; }
    void SetPositionByUser(uint32_t p) override { position = p; }
    bool SelectAccessibleItem(size_t i) override {
        selected = i;
        return true;
    }
    void SetChecked(bool c) override { checked = c; }
    void ChooseItem(size_t i) override { chosen.push_back(i); }

    K kind;
    String label = "", text = "";
    bool checked = false, pressed = false, multiple = false;
    int32_t mode = 0;
    // With inclusive edges this rect is empty (-1 - 0 + 1 = 0), meaning no separate hit area. The
    // slider in the tree test keeps this default and is still hit at a point inside its frame.
    Rect hit{0, -1, 0, -1};
    double value = 0, minimum = 0, maximum = 0;
    uint32_t position = 0, positions = 0;
    std::vector<String> items;
    std::optional<size_t> selected, hover;
    std::set<size_t> marks;
    Signal<> changed;
    int clicks = 0;
    std::vector<size_t> chosen;
};

// Each row gives an object name, an accessible label and the expected result. The suffix match
// ignores case and needs the space before the word, and each word is cut at most once, so "Bypass
// Button Button" keeps one "Button". Labels are set just for a radio button and a slider group,
// the two kinds whose rule reads them.
TEST(AccessibilityRules, NamesCutTheirTypeWord) {
    struct Case { K kind; const char* name; const char* label; const char* expected; };
    const Case cases[] = {
        {K::PushButton, "Bypass PushButton", "", "Bypass"},
        {K::PushButton, "Bypass Button Button", "", "Bypass Button"},
        {K::PushButton, "Bypass", "", "Bypass"},
        {K::PushButton, "Bypass pushbutton", "", "Bypass"},
        {K::RadioButton, "Option 3 RadioButton", "Stereo", "Stereo"},
        {K::CheckBox, "Link Button", "", "Link"},
        {K::OtherButton, "Resize Button", "", "Resize"},
        {K::SliderGroup, "Mix SliderGroup", "", "Mix"},
        {K::SliderGroup, "Mix SliderGroup", "Wet", "Wet"},
        {K::SliderGroup, "Gain Slider SliderGroup", "", "Gain Slider"},  // ends in " SliderGroup", not " Slider"
        {K::Slider, "Amount Slider", "", "Amount"},
        {K::Slider, "Amount slider", "", "Amount"},
        {K::Edit, "Name Text Edit", "", "Name"},
        {K::ListBox, "Presets ListBox", "", "Presets"},
        {K::Text, "Title Label", "", "Title"},
        {K::ComboBox, "Mode ComboBox", "", "Mode"},
        {K::ComboBoxPopup, "Mode Popup", "", "Mode Popup"},
        {K::OtherWindow, "Panel Button", "", "Panel Button"},
    };
    Testing::FrameFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Widget w(f.frame.get(), nullptr, c.name, c.kind);
        w.label = c.label;
        EXPECT_EQ(AccessibleName(&w, "title"), c.expected);
    }
    EXPECT_EQ(AccessibleName(nullptr, "Tessaly"), "Tessaly");
}

// Every kind gets the same full set of fields, so a row shows which field the rule picks: "-6.0"
// comes from value for the slider group, "3" from position for the slider, and "High Pass" from
// item 1 for the list box. An empty optional means the kind has no value or action at all, which
// differs from an empty string.
TEST(AccessibilityRules, RolesValuesShortcutsAndActionsByKind) {
    struct Case { K kind; int32_t role; std::optional<const char*> value; bool enter; std::optional<const char*> action; };
    const Case cases[] = {
        {K::Edit, 0x2A, "typed", true, "Edit"},
        {K::CheckBox, 0x2C, "1", true, "Press"},
        {K::RadioButton, 0x2B, std::nullopt, false, "Press"},
        {K::PushButton, 0x2B, "typed", true, "Press"},
        {K::OtherButton, 0x2B, std::nullopt, false, "Press"},
        {K::SliderGroup, 0x33, "-6.0", true, "Edit"},
        {K::Slider, 0x33, "3", true, "Edit"},
        {K::ListBox, 0x21, "High Pass", false, std::nullopt},
        {K::ComboBox, 0x2E, "High Pass", true, "Expand"},
        {K::ComboBoxPopup, 0x21, std::nullopt, false, std::nullopt},
        {K::Text, 0x29, "typed", false, std::nullopt},
        {K::OtherWindow, 0x0A, std::nullopt, false, std::nullopt},
    };
    Testing::FrameFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Widget w(f.frame.get(), nullptr, "w", c.kind);
        w.text = "typed";
        w.checked = true;
        w.value = -6, w.minimum = -60, w.maximum = 12;
        w.position = 3, w.positions = 10;
        w.items = {"Low Pass", "High Pass"};
        w.selected = 1;
        EXPECT_EQ(AccessibleRole(&w), c.role);
        const auto value = AccessibleValue(&w);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value, *c.value);
        }
        String shortcut;
        EXPECT_EQ(AccessibleShortcut(&w, shortcut), c.enter ? kOk : kFalse);
        EXPECT_EQ(shortcut.IsNull(), !c.enter);
        const auto action = AccessibleDefaultAction(&w);
        ASSERT_EQ(action.has_value(), c.action.has_value());
        if (action) {
            EXPECT_EQ(*action, *c.action);
        }
        // Edit, slider and combo box kinds name an action yet cannot perform it here. The click
        // count shows that a button kind was clicked exactly once and that no other kind was
        // clicked.
        EXPECT_EQ(DoAccessibleDefaultAction(&w), IsButtonKind(c.kind) ? kOk : kMemberNotFound);
        EXPECT_EQ(w.clicks, IsButtonKind(c.kind) ? 1 : 0);
    }
    Widget none(f.frame.get(), nullptr, "list", K::ListBox);
    EXPECT_EQ(AccessibleValue(&none), String("No selection"));
    Widget group(f.frame.get(), nullptr, "g", K::SliderGroup);
    group.value = -6, group.minimum = -60, group.maximum = 12;
    // Id -14 asks for the lower end of the range and -15 for the upper. Range ends use the default
    // number format, so -60 reads "-60.000000", while the current value in the table has one
    // decimal.
    EXPECT_EQ(AccessibleRangeValue(&group, -14), "-60.000000");
    EXPECT_EQ(AccessibleRangeValue(&group, -15), "12.000000");
    Widget slider(f.frame.get(), nullptr, "s", K::Slider);
    // With 10 positions the range text runs from "0" to "10": the upper end is the count itself,
    // not the last index 9.
    slider.positions = 10;
    EXPECT_EQ(AccessibleRangeValue(&slider, -14), "0");
    EXPECT_EQ(AccessibleRangeValue(&slider, -15), "10");
    EXPECT_EQ(AccessibleRangeValue(&none, -15), "");
    EXPECT_EQ(AccessibleRole(nullptr), 0x0F);
    String shortcut;
    EXPECT_EQ(AccessibleShortcut(nullptr, shortcut), kFail);
}

TEST(AccessibilityRules, StateBits) {
    Testing::FrameFixture f;
    Widget panel(f.frame.get(), nullptr, "panel", K::OtherWindow);
    Widget latching(f.frame.get(), &panel, "b", K::PushButton);
    latching.mode = 1;
    latching.Hide();
    latching.SetEnabled(false);
    // Latching reports pressed even when it is not (kept as stated), with invisible and read-only.
    EXPECT_EQ(AccessibleState(&latching, f.frame.get()), 0x8048);
    Widget toggle(f.frame.get(), &panel, "t", K::PushButton);
    toggle.mode = 3;
    EXPECT_EQ(AccessibleState(&toggle, f.frame.get()), kStateFocusable);
    toggle.pressed = true;
    EXPECT_EQ(AccessibleState(&toggle, f.frame.get()), kStateFocusable | kStatePressed);
    Widget check(f.frame.get(), &panel, "c", K::CheckBox);
    check.checked = true;
    // Mode 1 alone would report pressed, but a checked check box takes the checked branch first,
    // so the pressed bit must stay off.
    check.mode = 1;
    EXPECT_EQ(AccessibleState(&check, f.frame.get()), kStateFocusable | kStateChecked);
    panel.Hide();
    EXPECT_EQ(AccessibleState(&check, f.frame.get()), kStateInvisible | kStateFocusable | kStateChecked);  // a hidden ancestor
    EXPECT_EQ(AccessibleState(&panel, f.frame.get()), kStateInvisible);  // containers are not focusable
    panel.Show();
    Widget group(f.frame.get(), &panel, "g", K::SliderGroup);
    Widget slider(f.frame.get(), &group, "s", K::Slider);
    // Focus sits on the inner slider, yet the group is reported as focused, because a slider's
    // focus moves up to its parent. The slider must then not carry the focused bit, or two windows
    // would claim the focus.
    f.frame->SetFocus(&slider);
    EXPECT_EQ(GetAccessibleFocus(f.frame.get()), &group);
    EXPECT_EQ(AccessibleState(&group, f.frame.get()), kStateFocusable | kStateFocused);
    EXPECT_EQ(AccessibleState(&slider, f.frame.get()), kStateFocusable);
    EXPECT_EQ(AccessibleState(nullptr, f.frame.get()), 0);
}

// Rows pair accepted and refused texts. A check box ignores case but does not trim, so "TRUE"
// passes and " true" fails; a combo box accepts part of an item's text; a slider needs an unsigned
// number; an empty text is a valid value for an edit.
TEST(AccessibilityRules, WrittenValues) {
    struct Case { K kind; const char* text; ResultCode result; };
    const Case cases[] = {
        {K::CheckBox, "TRUE", kOk}, {K::CheckBox, "false", kOk}, {K::CheckBox, "yes", kInvalidArg},
        {K::CheckBox, " true", kInvalidArg}, {K::ComboBox, "pass", kOk}, {K::ComboBox, "band", kInvalidArg},
        {K::Slider, "7", kOk}, {K::Slider, "-1", kInvalidArg}, {K::SliderGroup, "-3.5", kOk},
        {K::SliderGroup, "loud", kInvalidArg}, {K::Edit, "", kOk}, {K::Text, "x", kInvalidArg},
        {K::PushButton, "x", kInvalidArg},
    };
    Testing::FrameFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(static_cast<int>(c.kind)));
        Widget w(f.frame.get(), nullptr, "w", c.kind);
        w.items = {"Low Pass", "High Pass"};
        w.text = "old";
        EXPECT_EQ(PutAccessibleValue(&w, c.text), c.result);
        if (c.kind == K::CheckBox) {
            EXPECT_EQ(w.checked, c.result == kOk && String(c.text).ToLower() == "true");
        }
        if (c.kind == K::ComboBox) {
            // "pass" occurs in both items and the first match wins, so index 0 is expected. "band"
            // occurs in neither and must leave the selection unset.
            EXPECT_EQ(w.selected, c.result == kOk ? std::optional<size_t>(0) : std::nullopt);
        }
    }
    Widget slider(f.frame.get(), nullptr, "s", K::Slider);
    EXPECT_EQ(PutAccessibleValue(&slider, "7"), kOk);
    EXPECT_EQ(slider.position, 7u);
    Widget group(f.frame.get(), nullptr, "g", K::SliderGroup);
    EXPECT_EQ(PutAccessibleValue(&group, "-3.5"), kOk);
    // -3.5 has an exact float form, so passing through the float parameter loses nothing. A value
    // such as 0.1 would not compare equal here.
    EXPECT_DOUBLE_EQ(group.value, -3.5);
}

// ---- the tree -----------------------------------------------------------------------------------------------

struct TreeFixture : Testing::FrameFixture {
    // Counts how often the root asked for a sync. The callback does not run one, so tests call
    // Sync themselves where they need it.
    int posts = 0;
    std::vector<std::pair<uint32_t, int32_t>> events;
    std::shared_ptr<AccessibilityServerRootInProcess> root;
    // Windows that exist by now have servers as soon as this returns, without a separate Sync. The
    // callbacks capture this, so the fixture must not move while the root can still call them.
    void MakeRoot() {
        root = AccessibilityServerRootInProcess::Create(
            *frame, [this] { ++posts; }, [this](uint32_t e, int32_t id) { events.push_back({e, id}); },
            [] { return String("Tessaly"); });
    }
    // Runs before the members and the base fixture's frame are destroyed, so the root detaches
    // while both still exist. The check covers a test that has dropped the root itself.
    ~TreeFixture() {
        if (root) root->DetachAll();
    }
    std::shared_ptr<AccessibilityServer> ServerOf(Window* w) { return root->ServerForId(root->IdFor(w)); }
};

TEST(AccessibilityTree, AWindowLeavingAfterTheRootWasLetGoEndsTheTreeCleanly) {
    TreeFixture f;
    auto* slider = new Widget(f.frame.get(), nullptr, "Gain Slider", K::Slider, {10, 49, 10, 29});
    f.MakeRoot();
    ASSERT_TRUE(f.ServerOf(slider));
    f.root.reset();  // only the tree still holds the root
    delete slider;   // its removal drops that last hold while the root's own handler runs
}

TEST(AccessibilityTree, MirrorsControlsAndPrunesEmptyContainers) {
    TreeFixture f;
    auto* box = new Widget(f.frame.get(), nullptr, "box", K::OtherWindow, {0, 99, 0, 99});
    auto* empty = new Widget(f.frame.get(), box, "empty", K::OtherWindow, {0, 9, 0, 9});
    auto* slider = new Widget(f.frame.get(), box, "Gain Slider", K::Slider, {10, 49, 10, 29});
    new Widget(f.frame.get(), slider, "readout", K::Text);  // inside a control: no server
    auto* button = new Widget(f.frame.get(), box, "Bypass PushButton", K::PushButton, {60, 89, 10, 29});
    button->hit = {5, 9, 5, 9};
    f.MakeRoot();
    (void)empty;

    int32_t count = -1;
    ASSERT_EQ(f.root->GetChildCount(&count), kOk);
    ASSERT_EQ(count, 1);
    const auto boxServer = f.ServerOf(box);
    ASSERT_TRUE(boxServer);
    ASSERT_EQ(boxServer->Children().size(), 2u);  // the empty container went in the same sync
    EXPECT_EQ(boxServer->Children()[0]->GetWindow(), slider);
    EXPECT_TRUE(f.ServerOf(slider)->Children().empty());

    // Positive ids name children for get_accChild only.
    std::shared_ptr<AccessibilityServer> child;
    // Child numbers start at 1, so 2 is the button, the second child left after pruning.
    EXPECT_EQ(boxServer->GetChild(Variant::Id(2), &child), kOk);
    EXPECT_EQ(child->GetWindow(), button);
    String name;
    // The same positive 2 is refused here: outside GetChild, another window is named by its id
    // from IdFor, which is negative.
    EXPECT_EQ(boxServer->GetName(Variant::Id(2), &name), kInvalidArg);
    EXPECT_EQ(f.root->GetName(Variant::Id(f.root->IdFor(button)), &name), kOk);
    EXPECT_EQ(name, "Bypass");
    EXPECT_EQ(f.root->GetName(Variant::Self(), &name), kOk);
    EXPECT_EQ(name, "Tessaly");
    EXPECT_EQ(f.root->GetName(Variant{Variant::Type::Text, 0, nullptr}, &name), kInvalidArg);
    EXPECT_EQ(f.root->GetName(Variant::Self(), nullptr), kInvalidArg);
    EXPECT_EQ(f.root->GetName(Variant::Id(-99999), &name), kInvalidArg);

    Variant v;
    EXPECT_EQ(f.root->GetRole(Variant::Self(), &v), kOk);
    EXPECT_EQ(v.i4, 0x0F);
    EXPECT_EQ(f.root->GetState(Variant::Self(), &v), kOk);
    EXPECT_EQ(v.i4, 0);
    EXPECT_EQ(f.root->GetKeyboardShortcut(Variant::Self(), &name), kFail);
    EXPECT_EQ(f.root->GetValue(Variant::Self(), &name), kFalse);
    // The variable is reused from earlier calls, so a null string shows that the out parameter was
    // cleared and not just left alone.
    EXPECT_TRUE(name.IsNull());
    std::shared_ptr<AccessibilityServer> parent;
    EXPECT_EQ(boxServer->GetParent(&parent), kOk);
    EXPECT_EQ(parent, f.root);

    // Hit tests: a child's rect (the button's hit rect inside it), the bare frame, outside.
    EXPECT_EQ(boxServer->HitTest(20, 20, &v), kOk);
    EXPECT_EQ(v.type, Variant::Type::Dispatch);
    EXPECT_EQ(v.dispatch->GetWindow(), slider);
    EXPECT_EQ(boxServer->HitTest(62, 12, &v), kOk);  // in the button, outside its hit rect
    EXPECT_EQ(v.type, Variant::Type::I4);
    // A point inside the box that misses its children belongs to the box, which answers with its
    // own id and not with an object.
    EXPECT_EQ(v.i4, kChildSelf);
    EXPECT_EQ(boxServer->HitTest(66, 16, &v), kOk);
    EXPECT_EQ(v.dispatch->GetWindow(), button);
    EXPECT_EQ(boxServer->HitTest(100, 5, &v), kFalse);
    EXPECT_EQ(v.type, Variant::Type::Empty);
    ScreenLocation where;
    EXPECT_EQ(f.root->Location(&where, Variant::Id(f.root->IdFor(button))), kOk);
    // Location uses the hit rect too: left 60 + 5, top 10 + 5, and width and height 9 - 5 + 1 = 5.
    EXPECT_EQ((std::array<int32_t, 4>{where.left, where.top, where.width, where.height}), (std::array<int32_t, 4>{65, 15, 5, 5}));
    EXPECT_EQ(f.root->Navigate(1, Variant::Self(), &v), kMemberNotFound);
    EXPECT_EQ(f.root->PutName(Variant::Self(), "x"), kNotImplemented);
}

TEST(AccessibilityTree, ADestroyedWindowsServerFailsUntilReleasedAndDropsOut) {
    TreeFixture f;
    auto* box = new Widget(f.frame.get(), nullptr, "box", K::OtherWindow, {0, 99, 0, 99});
    auto* edit = new Widget(f.frame.get(), box, "Name Edit", K::Edit);
    f.MakeRoot();
    const int32_t id = f.root->IdFor(edit);
    EXPECT_LT(id, 0);
    EXPECT_NE(id, f.root->IdFor(box));
    // Holding the pointer keeps the server object alive after its window is deleted, as an
    // accessibility client may do. Each call on it must then fail and must not reach for the
    // window.
    const std::shared_ptr<AccessibilityServer> held = f.ServerOf(edit);
    ASSERT_TRUE(held);
    delete edit;
    int32_t count = 0;
    String text;
    Variant v;
    EXPECT_EQ(held->GetChildCount(&count), kFail);
    EXPECT_EQ(held->GetName(Variant::Self(), &text), kFail);
    // The result is kFail with another id as well, so the lost window decides the outcome and not
    // the argument.
    EXPECT_EQ(held->GetName(Variant::Id(-13), &text), kFail);
    EXPECT_EQ(held->GetRole(Variant::Self(), &v), kFail);
    EXPECT_EQ(held->HitTest(0, 0, &v), kFail);
    EXPECT_EQ(held->Select(0, Variant::Self()), kFail);
    EXPECT_EQ(f.root->GetName(Variant::Id(id), &text), kInvalidArg);  // no longer registered
    // The box is empty now: the next sync removes it too.
    f.root->Sync();
    EXPECT_EQ(f.root->GetChildCount(&count), kOk);
    EXPECT_EQ(count, 0);
    // A new window never gets the id of a window that is gone.
    auto* next = new Widget(f.frame.get(), box, "Next Edit", K::Edit);
    EXPECT_NE(f.root->IdFor(next), id);
}

TEST(AccessibilityTree, SyncRequestsPostAtMostOnceIn3000Ms) {
    struct Case { const char* name; uint32_t start; };
    // Near the 32-bit wrap of the millisecond clock the interval holds all the same.
    for (const Case& c : {Case{"from zero", 0}, Case{"across the wrap", 0xFFFFFC00u}}) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        // The clock is set before the root exists, so a time the root notes starts from here.
        // Start 0 also shows that a first request at time 0 still posts, which a last-post time
        // beginning at 0 would block.
        f.platform.now = c.start;
        f.MakeRoot();
        auto* box = new Widget(f.frame.get(), nullptr, "box", K::OtherWindow, {0, 99, 0, 99});
        f.root->RequestSync(box);
        EXPECT_EQ(f.posts, 0);  // containers post nothing
        std::vector<Widget*> controls;
        // Requests fall at 0, 100 and so on up to 900 ms after the start. The first one posts and
        // the other nine land inside its 3000 ms interval.
        for (int i = 0; i < 10; ++i) {
            controls.push_back(new Widget(f.frame.get(), box, "b", K::PushButton));
            f.root->RequestSync(controls.back());
            f.platform.Advance(100);
        }
        EXPECT_EQ(f.posts, 1);
        // Running the sync neither ends the interval nor restarts it: the request at 1000 ms is
        // still dropped, and the one at 3000 ms posts.
        f.root->Sync();
        f.platform.now = c.start + 1000;
        auto* late = new Widget(f.frame.get(), box, "late", K::CheckBox);
        f.root->RequestSync(late);  // dropped, and not remembered
        EXPECT_EQ(f.posts, 1);
        EXPECT_FALSE(f.ServerOf(late));
        // Exactly 3000 ms after the first post is late enough. In the wrap case 0xFFFFFC00 + 3000
        // becomes 1976; unsigned subtraction of the two times still gives 3000, while comparing
        // them directly would put the new time before the old one.
        f.platform.now = c.start + 3000;
        f.root->RequestSync(late);
        EXPECT_EQ(f.posts, 2);
        f.root->Sync();
        EXPECT_TRUE(f.ServerOf(late));
        f.root->RequestSync(nullptr);
        EXPECT_EQ(f.posts, 2);
    }
}

TEST(AccessibilityTree, FocusAndValueEventsNameTheReportedWindow) {
    TreeFixture f;
    auto* box = new Widget(f.frame.get(), nullptr, "box", K::OtherWindow, {0, 99, 0, 99});
    auto* group = new Widget(f.frame.get(), box, "Mix SliderGroup", K::SliderGroup);
    auto* slider = new Widget(f.frame.get(), group, "Mix Slider", K::Slider);
    f.MakeRoot();
    f.frame->SetFocus(slider);
    // The slider is passed in, but the event must carry the group's id, in line with where
    // GetAccessibleFocus puts a slider's focus.
    f.root->FocusChanged(slider);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0], (std::pair<uint32_t, int32_t>{kEventObjectFocus, f.root->IdFor(group)}));
    Variant v;
    // A server answers for itself and its direct children: the group says self, the box hands out
    // the group as an object, and the root, two levels above the group, reports nothing.
    EXPECT_EQ(f.ServerOf(group)->GetFocus(&v), kOk);
    EXPECT_EQ(v.type, Variant::Type::I4);
    EXPECT_EQ(v.i4, kChildSelf);
    EXPECT_EQ(f.ServerOf(box)->GetFocus(&v), kOk);
    EXPECT_EQ(v.dispatch, f.ServerOf(group));
    EXPECT_EQ(f.root->GetFocus(&v), kOk);
    EXPECT_EQ(v.type, Variant::Type::Empty);
    group->changed.Emit();
    EXPECT_EQ(f.events.back(), (std::pair<uint32_t, int32_t>{kEventObjectValueChange, f.root->IdFor(group)}));
}

TEST(AccessibilityTree, ListBoxAndPopupItems) {
    TreeFixture f;
    auto* box = new Widget(f.frame.get(), nullptr, "box", K::OtherWindow, {0, 99, 0, 99});
    auto* list = new Widget(f.frame.get(), box, "Presets ListBox", K::ListBox, {0, 49, 0, 59});
    list->items = {"a", "b", "c", "d", "e", "f"};
    new Widget(f.frame.get(), list, "row", K::Text);  // keeps the list box from being pruned
    auto* popup = new Widget(f.frame.get(), box, "Mode Popup", K::ComboBoxPopup, {50, 99, 0, 29});
    popup->items = {"Low Pass", "High Pass", "Band Pass"};
    new Widget(f.frame.get(), popup, "row", K::Text);
    f.MakeRoot();
    const auto listServer = f.ServerOf(list);
    const auto popupServer = f.ServerOf(popup);
    ASSERT_TRUE(listServer && popupServer);

    Variant v;
    list->multiple = true;
    // Items are marked so that the refusal below comes from multiple selection itself and not from
    // having nothing selected.
    list->marks = {1, 3};
    EXPECT_EQ(listServer->GetSelection(&v), kMemberNotFound);
    EXPECT_EQ(v.type, Variant::Type::Empty);
    list->multiple = false;
    list->selected = 4;
    EXPECT_EQ(listServer->GetSelection(&v), kOk);
    EXPECT_EQ(v.i4, 5);
    list->selected.reset();
    EXPECT_EQ(listServer->GetSelection(&v), kOk);
    EXPECT_EQ(v.type, Variant::Type::Empty);

    int32_t count = 0;
    EXPECT_EQ(listServer->GetChildCount(&count), kOk);
    // The count is the six items, not the one child window that keeps the list in the tree. Item
    // ids are the index plus one, so they run from 1 to 6.
    EXPECT_EQ(count, 6);
    String text;
    EXPECT_EQ(listServer->GetName(Variant::Id(2), &text), kOk);
    EXPECT_EQ(text, "b");
    // Name and state tolerate an id past the last item, giving an empty name and plain selectable,
    // while Location below refuses id 7.
    EXPECT_EQ(listServer->GetName(Variant::Id(9), &text), kOk);
    EXPECT_EQ(text, "");
    EXPECT_EQ(listServer->GetRole(Variant::Id(2), &v), kOk);
    EXPECT_EQ(v.i4, 0x22);
    list->selected = 1;
    EXPECT_EQ(listServer->GetState(Variant::Id(2), &v), kOk);
    EXPECT_EQ(v.i4, kStateSelectable | kStateSelected);
    EXPECT_EQ(listServer->GetState(Variant::Id(40), &v), kOk);
    EXPECT_EQ(v.i4, kStateSelectable);
    std::shared_ptr<AccessibilityServer> child;
    // Items have no server object of their own, so the caller stays with the list's server and
    // passes the item id.
    EXPECT_EQ(listServer->GetChild(Variant::Id(1), &child), kFalse);
    EXPECT_EQ(listServer->HitTest(5, 25, &v), kOk);  // rows are 10 high
    EXPECT_EQ(v.i4, 3);
    ScreenLocation where;
    EXPECT_EQ(listServer->Location(&where, Variant::Id(7)), kInvalidArg);

    // AccessibleValue gives nothing for a popup. Its server answers value and selection from the
    // hovered item, so both depend on hover and not on selected.
    EXPECT_EQ(popupServer->GetValue(Variant::Self(), &text), kFalse);
    EXPECT_TRUE(text.IsNull());
    popup->hover = 1;
    EXPECT_EQ(popupServer->GetValue(Variant::Self(), &text), kOk);
    EXPECT_EQ(text, "High Pass");
    EXPECT_EQ(popupServer->GetSelection(&v), kOk);
    EXPECT_EQ(v.i4, 2);
    EXPECT_EQ(popupServer->GetDefaultAction(Variant::Id(3), &text), kOk);
    EXPECT_EQ(text, "Select");
    EXPECT_EQ(popupServer->DoDefaultAction(Variant::Id(3)), kOk);
    // Self chooses the hovered item, index 1, while an id chooses index id - 1, so 3 gave 2. Id 4
    // is past the three items and must choose nothing, which leaves the record at {2, 1}.
    EXPECT_EQ(popupServer->DoDefaultAction(Variant::Self()), kOk);
    EXPECT_EQ(popupServer->DoDefaultAction(Variant::Id(4)), kInvalidArg);
    EXPECT_EQ(popup->chosen, (std::vector<size_t>{2, 1}));
}

}  // namespace
}  // namespace UI::Native
