/*
 * Exercises ParamView through a small widget that records the hook calls it receives. The fixture
 * publishes a float and a bool parameter on the canvas under key paths, and SetKeyPath writes the
 * view's property, whose changed signal makes the view look the path up and bind. The tests follow
 * a binding through its life: default controller, value forwarding, rebinding by path, gestures,
 * and destruction of either side. Parameters that count BeginEdit and EndEdit show whether a
 * gesture was closed properly.
 */
#include "ui/widgets/basic/param_view.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "controller/param_test_support.h"
#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Controller::Testing::CountingFloatParam;

// A widget that records what its view tells it.
template <class T>
class ViewWidget : public Window, public ParamView<T> {
public:
    // Window has to be the first base: the ParamView constructor adds a property to it and
    // connects to its signals, and the ParamView destructor still calls it.
    ViewWidget(Frame* frame, typename ParamView<T>::Param* controller = nullptr)
        : Window(frame, nullptr, "widget"), ParamView<T>(this, controller) {}
    // Counts bindings as well as refreshes, with or without a frame, whereas `values` grows on a
    // binding only while the window has one.
    int changes = 0;
    std::vector<T> values;

protected:
    void OnControllerChanged() override { ++changes; }
    void OnControllerValueChanged(T value) override { values.push_back(value); }
};

struct ParamViewTest : ::testing::Test {
    Testing::FrameFixture fixture;
    Frame* frame = fixture.frame.get();
    Controller::FloatParamMemory amount{0.25f, {0.0f, 1.0f}, String("%")};
    Controller::BoolParamMemory bypass{true};

    void SetUp() override {
        fixture.canvas->SetKeyValueChild("amount", static_cast<Controller::KVCObject*>(&amount));
        fixture.canvas->SetKeyValueChild("bypass", static_cast<Controller::KVCObject*>(&bypass));
    }
    template <class T>
    void SetKeyPath(ViewWidget<T>& w, const char* path) {
        // The write alone triggers the binding, through the property's changed signal. `template`
        // is needed because the type of w depends on T.
        ASSERT_TRUE(w.template SetProperty<String>(w.GetKeyPathPropertyName(), String(path)));
    }
};

TEST_F(ParamViewTest, DefaultControllersStartAtZeroInTheirStatedRanges) {
    ViewWidget<float> f(frame);
    ViewWidget<bool> b(frame);
    ViewWidget<unsigned int> e(frame);
    EXPECT_EQ(f.GetController()->GetValue(), 0.0f);
    EXPECT_EQ(f.GetController()->GetRange(), (Controller::value_range<float>{0.0f, 1.0f}));
    EXPECT_FALSE(f.GetController()->GetUnitText().IsNull());
    EXPECT_FALSE(b.GetController()->GetValue());
    EXPECT_EQ(e.GetController()->GetValue(), 0u);
    EXPECT_EQ(e.GetController()->GetRange(), (Controller::value_range<unsigned int>{0u, 0u}));
    // Construction does not reach the widget's hooks: its overrides are not in place yet.
    EXPECT_EQ(f.changes, 0);
    EXPECT_TRUE(f.values.empty());

    // Passing null always gives a fresh default, even over a default that was edited.
    f.GetController()->SetValue(0.7f);
    // The 0.7 goes away with the old default, since binding null creates a new controller and does
    // not reset the present one.
    f.SetController(nullptr);
    EXPECT_EQ(f.GetController()->GetValue(), 0.0f);
}

TEST_F(ParamViewTest, ForwardsValuesOnlyWhileTheWindowHasAFrame) {
    ViewWidget<float> w(frame, &amount);
    // The constructor bound `amount` without reaching the hooks, so it is bound again to get the
    // first value recorded. SetController also clears the key path, but an empty path returns
    // early and 0.25 arrives just once.
    w.SetController(&amount);
    EXPECT_EQ(w.values, (std::vector<float>{0.25f}));
    amount.SetValue(0.5f);
    amount.SetValue(0.75f);
    EXPECT_EQ(w.values, (std::vector<float>{0.25f, 0.5f, 0.75f}));

    ViewWidget<float> detached(nullptr, &amount);
    amount.SetValue(0.125f);
    EXPECT_TRUE(detached.values.empty());
    // The 0.125 set while detached was not queued; the view reads the controller's current value
    // when the frame changes.
    detached.SetFrame(frame);  // attaching pushes the current value once
    EXPECT_EQ(detached.values, (std::vector<float>{0.125f}));
}

struct KeyPathCase {
    const char* name;
    const char* path;
    bool rebinds;
};

const KeyPathCase kFloatKeyPathCases[] = {
    {"empty path keeps the code's controller", "", false},
    {"path naming nothing", "nothing.here", false},
    {"object of another class", "bypass", false},
    {"float parameter", "amount", true},
};

TEST_F(ParamViewTest, KeyPathBindsOnlyAControllerOfItsClass) {
    Controller::FloatParamMemory own{0.5f, {0.0f, 1.0f}, String("")};
    for (const auto& c : kFloatKeyPathCases) {
        SCOPED_TRACE(c.name);
        // A new widget for each case, so a binding made by one path cannot carry over to the next.
        ViewWidget<float> w(frame);
        w.SetController(&own);
        SetKeyPath(w, c.path);
        EXPECT_EQ(w.GetController(), c.rebinds ? static_cast<Controller::FloatParam*>(&amount) : &own);
    }
    ViewWidget<bool> b(frame);
    // The pointer itself is compared: falling back again would create a new default, so the same
    // address shows that the binding was left alone.
    auto* const fallback = b.GetController();
    SetKeyPath(b, "amount");  // a float path means nothing to a bool view
    EXPECT_EQ(b.GetController(), fallback);
    SetKeyPath(b, "bypass");
    EXPECT_EQ(b.GetController(), &bypass);
}

TEST_F(ParamViewTest, KeyPathToTheBoundControllerRebindsAndEndsTheGesture) {
    CountingFloatParam counted{0.5f, {0.0f, 1.0f}};
    fixture.canvas->SetKeyValueChild("counted", static_cast<Controller::KVCObject*>(&counted));
    ViewWidget<float> w(frame);
    SetKeyPath(w, "counted");
    w.GrabController();
    const int changesBefore = w.changes;
    // Writing an unchanged path must still raise the changed signal. Binding the same controller
    // then drops the grab, which gives the one EndEdit, and opens no new gesture.
    SetKeyPath(w, "counted");
    EXPECT_EQ(w.changes, changesBefore + 1);
    EXPECT_EQ(counted.begins, 1);
    EXPECT_EQ(counted.ends, 1);
}

TEST_F(ParamViewTest, PrefixNamesTheKeyPathPropertyWithoutASeparator) {
    ViewWidget<float> w(frame);
    // Registers a further property under the prefixed name; the one without prefix stays on the
    // window, but the view now reads its path from the new name.
    w.SetKeyPathPropertyPrefix(String("Lower "));
    EXPECT_EQ(w.GetKeyPathPropertyName(), String("Lower Controller Key Path"));
    // Tests that the property exists, not that its text is non-empty.
    EXPECT_TRUE(w.GetProperty<String>("Lower Controller Key Path"));
    SetKeyPath(w, "amount");
    EXPECT_EQ(w.GetController(), &amount);
    // The property's filter offers only paths that resolve to the view's class.
    const auto* entry = w.FindProperty("Lower Controller Key Path");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->second.valueFilter(std::any(static_cast<Controller::KVCObject*>(&amount))));
    // `bypass` is a KVCObject as well, but the cast to the float parameter class fails, and the
    // filter does not go on to try it as a plain value.
    EXPECT_FALSE(entry->second.valueFilter(std::any(static_cast<Controller::KVCObject*>(&bypass))));
}

TEST_F(ParamViewTest, GesturesBracketBeginAndEndEditOnTheController) {
    {
        SCOPED_TRACE("two grabs, one release");
        CountingFloatParam counted{0.5f, {0.0f, 1.0f}};
        ViewWidget<float> w(frame, &counted);
        w.GrabController();
        w.GrabController();
        // The second grab opens before the first closes, and brackets nest: the host sees one gesture.
        EXPECT_EQ(counted.begins, 1);
        EXPECT_EQ(counted.ends, 0);
        w.ReleaseGrab();
        EXPECT_EQ(counted.begins, 1);
        EXPECT_EQ(counted.ends, 1);
    }
    {
        SCOPED_TRACE("widget destroyed mid-gesture");
        CountingFloatParam counted{0.5f, {0.0f, 1.0f}};
        auto w = std::make_unique<ViewWidget<float>>(frame, &counted);
        w->GrabController();
        // The parameter outlives the widget here, so the view's destructor can still close the
        // gesture on it.
        w.reset();
        EXPECT_EQ(counted.begins, 1);
        EXPECT_EQ(counted.ends, 1);
    }
}

TEST_F(ParamViewTest, AControllerDestroyedFirstLeavesTheViewOnAFreshDefault) {
    ViewWidget<float> w(frame);
    {
        auto counted = std::make_unique<CountingFloatParam>(0.5f, Controller::value_range<float>{0.0f, 1.0f});
        w.SetController(counted.get());
        w.GrabController();
        // The grab learns of the destruction before the view does, because GrabController
        // reconnects the view's own watch after each new grab. The view then drops the grab and
        // binds a new default.
        counted.reset();  // mid-gesture: the dead controller gets no EndEdit
    }
    ASSERT_NE(w.GetController(), nullptr);
    EXPECT_EQ(w.GetController()->GetValue(), 0.0f);
    // Shows that the replacement is connected too: its change reaches the widget, and the grab
    // below works on it.
    w.GetController()->SetValue(0.5f);
    EXPECT_EQ(w.values.back(), 0.5f);
    w.GrabController();
    w.ReleaseGrab();
}

}  // namespace
}  // namespace UI
