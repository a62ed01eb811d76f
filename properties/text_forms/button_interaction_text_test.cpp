/*
 * Reads button texts against a small in-memory key-value tree and checks what comes back: the
 * kind, the kept source and the objects pointed at. The main table runs each readable text through
 * ParseButtonInteraction and then writes it again from the kept source, so reader and writer are
 * held to one another. Other tests use the interactions themselves, to switch an enumeration or
 * call a function, and look at the effect on the registered objects. GoogleTest builds the fixture
 * anew for each test, so no change carries over.
 */
#include "properties/text_forms/button_interaction_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "controller/memory_params.h"
#include "properties/text_forms/text_forms_test_support.h"

namespace {

// A key-value root with a bool parameter, an enumeration parameter and two functions (one empty), and
// beside them a value of another type.
class ButtonInteractionText : public ::testing::Test {
protected:
    // The maps hold addresses of this fixture's own members, so a reading must not be used after
    // the fixture is gone. The casts choose the pointer type that is stored: the interface, not
    // the concrete memory class.
    ButtonInteractionText() {
        tessaly["BYPASS"] = static_cast<Controller::KVCObject*>(&bypass);
        // Differs from the key above by its trailing blank alone; a reader that trimmed the path
        // would find the wrong parameter.
        tessaly["BYPASS "] = static_cast<Controller::KVCObject*>(&bypassWithBlank);
        tessaly["MODE"] = static_cast<Controller::KVCObject*>(&mode);
        dsp["Tessaly"] = static_cast<Controller::KeyValueCoding*>(&tessaly);
        root["dsp"] = static_cast<Controller::KeyValueCoding*>(&dsp);
        root[""] = static_cast<Controller::KVCObject*>(&unnamed);
        // Stored without a cast: a push path needs a value holding exactly a
        // std::function<void()>*, which this address is.
        root["reset"] = &reset;
        root["empty"] = &empty;
        root["count"] = 3;
    }

    Controller::BoolParamMemory bypass{false};
    Controller::BoolParamMemory bypassWithBlank{false};
    Controller::BoolParamMemory unnamed{true};
    // The texts select value 2; the radio test relies on the parameter starting at some other
    // value.
    Controller::EnumParamMemory mode{std::vector<String>{"A", "B", "C"}};
    int resets = 0;
    std::function<void()> reset = [this] { ++resets; };
    std::function<void()> empty;
    Controller::KeyValueCodingMap tessaly;
    Controller::KeyValueCodingMap dsp;
    Controller::KeyValueCodingMap root;
};

// One text and what it must give. `kind` is the variant index of the interaction, or empty when
// the text must not read; `keyPath` is then null and not looked at.
struct ButtonReadCase {
    const char* name;
    const char* text;
    std::optional<std::size_t> kind;
    const char* keyPath;
};

// The refused cases include paths that exist but name the wrong type, such as a radio over a bool,
// so finding an object is not enough.
TEST_F(ButtonInteractionText, ReadsPrefixAndKeyPath) {
    const ButtonReadCase cases[] = {
        {"toggle", "toggle: dsp.Tessaly.BYPASS", 0, "dsp.Tessaly.BYPASS"},
        {"momentary", "momentary: dsp.Tessaly.BYPASS", 1, "dsp.Tessaly.BYPASS"},
        {"radio", "radio: 2@dsp.Tessaly.MODE", 2, "dsp.Tessaly.MODE"},
        {"push", "push: reset", 3, "reset"},
        {"empty path is looked up too", "toggle: ", 0, ""},
        {"trailing blank belongs to the path", "toggle: dsp.Tessaly.BYPASS ", 0, "dsp.Tessaly.BYPASS "},
        {"radio over a bool parameter", "radio: 2@dsp.Tessaly.BYPASS", std::nullopt, nullptr},
        {"toggle over an enumeration", "toggle: dsp.Tessaly.MODE", std::nullopt, nullptr},
        {"push over another value", "push: count", std::nullopt, nullptr},
        {"unknown path", "toggle: dsp.Tessaly.MISSING", std::nullopt, nullptr},
        {"prefix is case-sensitive", "Toggle: x", std::nullopt, nullptr},
        {"blank after the colon needed", "toggle:dsp.Tessaly.BYPASS", std::nullopt, nullptr},
        {"radio without digits", "radio: @dsp.Tessaly.MODE", std::nullopt, nullptr},
        {"radio with a sign", "radio: -1@dsp.Tessaly.MODE", std::nullopt, nullptr},
        {"radio with a blank before @", "radio: 2 @dsp.Tessaly.MODE", std::nullopt, nullptr},
        {"radio without @", "radio: 2dsp.Tessaly.MODE", std::nullopt, nullptr},
        {"radio value beyond 32 bits", "radio: 4294967296@dsp.Tessaly.MODE", std::nullopt, nullptr},
        {"empty", "", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = Plexa::ParseButtonInteraction(c.text, &root);
        // Guards the dereferences below. A mismatch ends the whole test, so the cases after it do
        // not run.
        ASSERT_EQ(reading.has_value(), c.kind.has_value());
        if (!reading) continue;
        EXPECT_EQ(reading->interaction.index(), *c.kind);
        EXPECT_EQ(reading->source.text, c.keyPath);
        EXPECT_EQ(reading->source.radio.has_value(), *c.kind == 2);
        // The text written from the kept source is the text read.
        EXPECT_EQ(Plexa::ButtonInteractionToString(reading->interaction.index(), reading->source),
                  String(c.text));
    }
}

// The table above compares paths only; here the addresses show that the path led to the right
// object, also for two keys that differ by one blank.
TEST_F(ButtonInteractionText, PointsAtTheRegisteredObjects) {
    const auto toggle = Plexa::ParseButtonInteraction("toggle: dsp.Tessaly.BYPASS", &root);
    ASSERT_TRUE(toggle.has_value());
    EXPECT_EQ(std::get<Plexa::ButtonInteraction::Toggle>(toggle->interaction).parameter, &bypass);
    const auto blank = Plexa::ParseButtonInteraction("toggle: dsp.Tessaly.BYPASS ", &root);
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(std::get<Plexa::ButtonInteraction::Toggle>(blank->interaction).parameter, &bypassWithBlank);
    const auto unnamedToggle = Plexa::ParseButtonInteraction("momentary: ", &root);
    ASSERT_TRUE(unnamedToggle.has_value());
    EXPECT_EQ(std::get<Plexa::ButtonInteraction::Momentary>(unnamedToggle->interaction).parameter, &unnamed);
}

// The interaction holds a plain pointer to the adapter, while the source holds its owner. Whoever
// keeps the interaction must keep the source too.
TEST_F(ButtonInteractionText, RadioSelectsItsValueThroughAnAdapterTheSourceOwns) {
    Plexa::ButtonInteractionPropertyType::scratch_type kept;
    Controller::BoolParam* button = nullptr;
    {
        const auto radio = Plexa::ParseButtonInteraction("radio: 2@dsp.Tessaly.MODE", &root);
        ASSERT_TRUE(radio.has_value());
        kept = radio->source;
        // At the end of this block the reading is destroyed, and `kept` alone keeps the adapter
        // behind `button` alive.
        button = std::get<Plexa::ButtonInteraction::Radio>(radio->interaction).parameter;
    }
    ASSERT_TRUE(kept.radio.has_value());
    EXPECT_EQ(kept.radio->value, 2u);
    EXPECT_EQ(kept.radio->owner.get(), button);
    EXPECT_FALSE(button->GetValue());
    // Writing true stores the radio's value, 2, in the enumeration; the adapter then reads true
    // because the enumeration holds that value.
    button->SetValue(true);
    EXPECT_EQ(mode.GetValue(), 2u);
    EXPECT_TRUE(button->GetValue());
    button->SetValue(false);  // no value to write for false
    EXPECT_EQ(mode.GetValue(), 2u);
}

TEST_F(ButtonInteractionText, PushCallsTheRegisteredFunctionAndToleratesAnEmptyOne) {
    const auto push = Plexa::ParseButtonInteraction("push: reset", &root);
    ASSERT_TRUE(push.has_value());
    // A reference into `push`, which therefore has to outlive the calls below.
    const auto& action = std::get<Plexa::ButtonInteraction::PushButton>(push->interaction).action;
    action();
    action();
    EXPECT_EQ(resets, 2);
    reset = [this] { resets += 10; };  // the action calls what is registered now
    // Two calls gave 2, and the replaced function adds 10, giving 12. An action holding a copy of
    // the first function would give 3.
    action();
    EXPECT_EQ(resets, 12);

    const auto emptyPush = Plexa::ParseButtonInteraction("push: empty", &root);
    ASSERT_TRUE(emptyPush.has_value());
    // Calling an empty std::function throws std::bad_function_call, so the action has to test it
    // first.
    EXPECT_NO_THROW(std::get<Plexa::ButtonInteraction::PushButton>(emptyPush->interaction).action());
}

// These texts all read with the fixture's root in the tests above, so the null context is the sole
// reason for refusal.
TEST_F(ButtonInteractionText, NeedsAContext) {
    for (const char* text : {"toggle: dsp.Tessaly.BYPASS", "radio: 2@dsp.Tessaly.MODE", "push: reset"}) {
        EXPECT_FALSE(Plexa::ParseButtonInteraction(text, nullptr).has_value()) << text;
    }
}

// The writer needs no key-value root, hence no fixture. Kinds run from 0 to 3, so 4 is the first
// unknown one; kind 1 shows that the same source is good enough where no radio part is needed.
TEST(ButtonInteractionToString, NeedsTheRadioPartForRadio) {
    const Plexa::ButtonInteractionPropertyType::scratch_type source{"path", std::nullopt};
    EXPECT_EQ(Plexa::ButtonInteractionToString(2, source), std::nullopt);
    EXPECT_EQ(Plexa::ButtonInteractionToString(4, source), std::nullopt);
    EXPECT_EQ(Plexa::ButtonInteractionToString(1, source), String("momentary: path"));
}

TEST_F(ButtonInteractionText, SurvivesAnyText) {
    for (const std::string& text : TextFormsTesting::FuzzTexts(
             {"toggle: dsp.Tessaly.BYPASS", "radio: 2@dsp.Tessaly.MODE", "push: reset", "momentary: "},
             5000)) {
        // Whatever reads must also be writable. Unlike the table, this does not ask for the same
        // text back.
        if (const auto reading = Plexa::ParseButtonInteraction(text, &root)) {
            EXPECT_TRUE(
                Plexa::ButtonInteractionToString(reading->interaction.index(), reading->source).has_value());
        }
    }
}

}  // namespace
