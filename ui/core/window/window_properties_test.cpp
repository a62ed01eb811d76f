/*
 * Changes the common window properties through setters, bindings and the serializer, then checks
 * the cached fields and the enabled state that follow from them. Each test gets a new fixture with
 * a frame and one window that counts its change hooks. The counts tell a mere property signal from
 * a real change of the cached value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "controller/memory_params.h"
#include "properties/property_test_support.h"
#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FrameFixture;

class CountingWindow : public Window {
public:
    using Window::Window;
    void ColorChanged() override { ++colorChanges; }
    void AlphaChanged() override { ++alphaChanges; }
    int colorChanges = 0;
    int alphaChanges = 0;
};

struct WindowProperties : ::testing::Test {
    FrameFixture f;
    // Must stay below `f`: members are built in order of declaration, and this window needs the
    // frame.
    CountingWindow* w = new CountingWindow(f.frame.get(), nullptr, "W");
};

TEST_F(WindowProperties, ColourAndAlphaReachTheCachedValues) {
    const Window alone(nullptr, nullptr, "alone");
    EXPECT_EQ(alone.GetColor(), 0x010101U);
    // A window in a frame starts with one of the frame's default colours, while the one without a
    // frame has a fixed colour.
    EXPECT_EQ(w->GetColor(), f.frame->defaultColors[2]);

    Util::Testing::EmitCounter colourSignals(w->GetPropertyChangedSignal("Color"));
    EXPECT_TRUE(w->SetProperty<unsigned>("Color", w->GetColor()));  // the same colour still emits
    EXPECT_EQ(colourSignals.count, 1);
    // The signal arrived, but UpdateColor saw the colour it already had and stopped before the
    // hook.
    EXPECT_EQ(w->colorChanges, 0);
    w->SetColor(0xFF123456U);
    EXPECT_EQ(w->color, 0xFF123456U);
    EXPECT_EQ(w->colorChanges, 1);

    EXPECT_TRUE(w->SetProperty<unsigned>("Alpha", 300));
    EXPECT_EQ(w->GetProperty<unsigned>("Alpha").Value(), 300U);
    // The property keeps 300 while the cache takes the low eight bits: 300 - 256 = 44. Under an
    // inherited 255 the effective alpha is the same 44.
    EXPECT_EQ(w->GetOwnAlpha(), 44);
    EXPECT_EQ(w->GetEffectiveAlpha(), 44);
    EXPECT_EQ(w->alphaChanges, 1);
    w->SetAlpha(44);  // the own alpha it already has
    // The property did move from 300 to 44, but the cached alpha was 44 already, so the hook stays
    // quiet.
    EXPECT_EQ(w->alphaChanges, 1);
}

TEST_F(WindowProperties, TheEnabledStateFollowsOneBoundParameter) {
    Controller::BoolParamMemory first{false};
    Controller::BoolParamMemory second{false};
    f.canvas->SetKeyValueChild("first", std::any(static_cast<Controller::KVCObject*>(&first)));
    f.canvas->SetKeyValueChild("second", std::any(static_cast<Controller::KVCObject*>(&second)));
    const auto bind = [&](const char* path) {
        (void)w->SetProperty<String>("Enable/Disable Controller", path);
    };

    bind("first");
    EXPECT_FALSE(w->IsEnabled());  // false disables at once
    (void)w->SetProperty<bool>("Invert Enable/Disable Controller", true);
    // No parameter changed here: the switch alone makes the binding apply false again, now
    // inverted.
    EXPECT_TRUE(w->IsEnabled());
    first.SetValue(true);
    EXPECT_FALSE(w->IsEnabled());

    bind("second");  // second is false, inverted: enabled
    EXPECT_TRUE(w->IsEnabled());
    first.SetValue(false);  // the earlier parameter no longer drives it
    EXPECT_TRUE(w->IsEnabled());
    second.SetValue(true);
    EXPECT_FALSE(w->IsEnabled());

    bind("missing");  // resolves to nothing: the state is left alone, and neither parameter drives it
    second.SetValue(false);
    // With the switch still on, a parameter that still drove the window would have enabled it by
    // turning false.
    EXPECT_FALSE(w->IsEnabled());
}

TEST_F(WindowProperties, AnEarlierParameterGoingLeavesTheNewBindingsInvertLink) {
    // Held on the heap so that it can be destroyed in the middle of the test, while `second` lives
    // on.
    auto first = std::make_unique<Controller::BoolParamMemory>(false);
    Controller::BoolParamMemory second{true};
    f.canvas->SetKeyValueChild("first", std::any(static_cast<Controller::KVCObject*>(first.get())));
    f.canvas->SetKeyValueChild("second", std::any(static_cast<Controller::KVCObject*>(&second)));
    (void)w->SetProperty<String>("Enable/Disable Controller", "first");
    (void)w->SetProperty<String>("Enable/Disable Controller", "second");
    first.reset();
    EXPECT_TRUE(w->IsEnabled());
    (void)w->SetProperty<bool>("Invert Enable/Disable Controller", true);
    // Had the link to the destruction of `first` survived the second binding, it would have cut
    // the switch's connection and the window would still be enabled.
    EXPECT_FALSE(w->IsEnabled());  // second still drives it, inverted
}

TEST_F(WindowProperties, CursorTextsAndBindings) {
    Util::PropertySerializer& serializer = f.canvas->GetSerializer();
    struct CursorCase {
        const char* text;
        std::optional<int> shape;
    };
    // The numbers are positions in the cursor name list. Case is ignored, but spaces, longer words
    // and the empty text are refused.
    const CursorCase cases[] = {
        {"Hand", 2},        {"hAND", 2},    {" Hand", std::nullopt}, {"Hand ", std::nullopt},
        {"arrow ne-sw", 4}, {"Custom", 21}, {"Hands", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = serializer.DeserializeValue("Cursor", c.text);
        ASSERT_EQ(read.has_value(), c.shape.has_value());
        if (read) {
            EXPECT_EQ(static_cast<int>(std::any_cast<Cursor::CursorShape>(read->value)), *c.shape);
        }
    }
    EXPECT_EQ(serializer.SerializeValue("Cursor", std::any(Cursor::CursorShape::MagicWand), {}),
              String("Magic Wand"));

    Util::Testing::TestReporter<Cursor::CursorShape> reporter(Cursor::CursorShape::Hand);
    f.canvas->SetKeyValueChild("cursor", std::any(static_cast<Controller::KVCObject*>(&reporter)));
    // The text binds the property to the reporter found under "cursor", so the reporter's present
    // value arrives at once and later ones follow.
    ASSERT_TRUE(serializer.DeserializeProperty(*w, "Cursor", "Cursor", "$react(cursor)").Succeeded());
    EXPECT_TRUE(w->hasOwnCursor);
    ASSERT_NE(w->cursor, nullptr);
    EXPECT_EQ(w->cursor->GetShape(), Cursor::CursorShape::Hand);
    reporter.Set(Cursor::CursorShape::Arrow);
    EXPECT_EQ(w->cursor, nullptr);  // the arrow is no stored cursor
    w->ResetCursor();
    // The arrow from the reporter had emptied the stored cursor but left the flag on; only the
    // reset clears it.
    EXPECT_FALSE(w->hasOwnCursor);
}

TEST_F(WindowProperties, TipsHelpKeysAndSaveSwitches) {
    Window* source = f.Make(nullptr, "Source", {0, 9, 0, 9});
    EXPECT_FALSE(w->HasToolTip());
    source->SetToolTip("from the source");
    w->toolTipSource = source;
    // The window's own tip is empty, so this text can come only from the source.
    EXPECT_EQ(w->GetToolTip(), "from the source");
    EXPECT_TRUE(w->HasToolTip());

    (void)w->SetProperty<String>("HelpLayoutKey", "Help/Main");
    EXPECT_TRUE(w->hasHelpLayoutKey);
    EXPECT_EQ(w->helpLayoutKey, "Help/Main");

    (void)w->SetProperty<bool>("SaveWidth", true);  // set explicitly: stays
    w->ClearSaveSize();
    EXPECT_EQ(w->GetProperty<bool>("SaveWidth"), true);
    // Nobody set this switch, so it still followed the stylesheet and was turned off.
    EXPECT_EQ(w->GetProperty<bool>("SaveHeight"), false);
}

}  // namespace
}  // namespace UI
