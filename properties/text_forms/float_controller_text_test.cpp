/*
 * Checks both ways of getting a float parameter from text against a small key-value tree built by
 * the fixture. A range text must yield a new parameter owned by the result, with or without a
 * context; a key path must yield the fixture's own parameter and no owner. Further tests cover
 * refused texts, the lifetime of an owned parameter, a German locale and generated texts.
 */
#include "properties/text_forms/float_controller_text.h"

#include <gtest/gtest.h>

#include <string>

#include "controller/memory_params.h"
#include "properties/text_forms/text_forms_test_support.h"

namespace {

// A key-value root holding "dsp.Tessaly.AMOUNT" (a float parameter) and "dsp.Tessaly.BYPASS" (a bool one).
class FloatControllerText : public ::testing::Test {
protected:
    // The maps receive the addresses of the fixture's members, so a lookup returns the member
    // itself and not a copy. The body runs after all members are constructed, although they are
    // declared below it.
    FloatControllerText() {
        tessaly["AMOUNT"] = static_cast<Controller::KVCObject*>(&amount);
        tessaly["BYPASS"] = static_cast<Controller::KVCObject*>(&bypass);
        dsp["Tessaly"] = static_cast<Controller::KeyValueCoding*>(&tessaly);
        root["dsp"] = static_cast<Controller::KeyValueCoding*>(&dsp);
    }

    Controller::FloatParamMemory amount{0.5f, {0.0f, 1.0f}, ""};
    Controller::BoolParamMemory bypass{false};
    Controller::KeyValueCodingMap tessaly;
    Controller::KeyValueCodingMap dsp;
    Controller::KeyValueCodingMap root;
};

struct RangeCase {
    const char* name;
    const char* text;
    float minimum;
    float maximum;
};

// Every row runs without a context and with one, and both must give the same result. For
// "range(100,0)" the parameter starts at 100 with minimum 100 and maximum 0, because the bounds
// are not sorted.
TEST_F(FloatControllerText, RangeTextMakesAParameterOfItsOwn) {
    const RangeCase cases[] = {
        {"plain", "range(0,100)", 0.0f, 100.0f},
        {"bounds in text order", "range(100,0)", 100.0f, 0.0f},
        {"text after the parenthesis ignored", "range(0,1)xyz", 0.0f, 1.0f},
        {"grammar numbers", "range(-.5,2.5e1)", -0.5f, 25.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Controller::KeyValueCoding* context : {static_cast<Controller::KeyValueCoding*>(nullptr),
                                                    static_cast<Controller::KeyValueCoding*>(&root)}) {
            const auto reference = Plexa::FloatControllerFromText(c.text, context);
            // Assertions, not expectations, guard the optionals and the owner: the lines after
            // them dereference these, so the test has to stop here.
            ASSERT_TRUE(reference.has_value());
            ASSERT_TRUE(reference->source.has_value());
            EXPECT_EQ(reference->source->text, c.text);
            ASSERT_NE(reference->source->owner, nullptr);
            EXPECT_EQ(reference->parameter, reference->source->owner.get());
            EXPECT_EQ(reference->parameter->GetValue(), c.minimum);
            EXPECT_EQ(reference->parameter->GetDefault(), c.minimum);
            EXPECT_EQ(reference->parameter->GetRange().min, c.minimum);
            EXPECT_EQ(reference->parameter->GetRange().max, c.maximum);
        }
    }
}

TEST_F(FloatControllerText, OtherTextsAreKeyPaths) {
    const auto reference = Plexa::FloatControllerFromText("dsp.Tessaly.AMOUNT", &root);
    ASSERT_TRUE(reference.has_value());
    // Compares addresses: the reference must point at the registered parameter, so that changes
    // through it reach the fixture's object.
    EXPECT_EQ(reference->parameter, &amount);
    ASSERT_TRUE(reference->source.has_value());
    EXPECT_EQ(reference->source->text, "dsp.Tessaly.AMOUNT");
    EXPECT_EQ(reference->source->owner, nullptr);

    const char* const unreadable[] = {
        "dsp.Tessaly.MISSING",  // unknown path
        "dsp.Tessaly.BYPASS",   // no float parameter
        "range(0, 100)",        // a blank is no number: a key path, which names nothing
        "range(0,100",         "Range(0,1)",
        "range(nan,1)",  // a non-finite bound would reach the parameter
        "range(0,inf)",        "",
    };
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Plexa::FloatControllerFromText(text, &root).has_value());
    }
    // The same path that resolved above gives nothing when there is no context to search.
    EXPECT_FALSE(Plexa::FloatControllerFromText("dsp.Tessaly.AMOUNT", nullptr).has_value());
}

TEST_F(FloatControllerText, OwnedParameterLivesWithTheKeptSource) {
    // Declared outside the block so that it outlives the reference. Copying the source shares
    // ownership of the parameter, which therefore survives the closing brace.
    Plexa::FloatControllerPropertyType::scratch_type kept;
    {
        const auto reference = Plexa::FloatControllerFromText("range(1,2)", nullptr);
        ASSERT_TRUE(reference.has_value());
        kept = *reference->source;
    }
    ASSERT_NE(kept.owner, nullptr);
    // 1.5 lies inside the range from 1 to 2, so the value read back does not depend on how limits
    // are applied.
    kept.owner->SetValue(1.5f);
    EXPECT_EQ(kept.owner->GetValue(), 1.5f);
}

TEST_F(FloatControllerText, IsUnchangedUnderAGermanNumericLocale) {
    // With a decimal comma in the locale, the comma must still separate the bounds and the point
    // must still belong to the numbers.
    const TextFormsTesting::GermanNumericLocale german;
    const auto reference = Plexa::FloatControllerFromText("range(0.5,1.5)", nullptr);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->parameter->GetRange().min, 0.5f);
    EXPECT_EQ(reference->parameter->GetRange().max, 1.5f);
}

TEST_F(FloatControllerText, SurvivesAnyText) {
    for (const std::string& text :
         TextFormsTesting::FuzzTexts({"range(0,100)", "range(-1e3,.5)xyz", "dsp.Tessaly.AMOUNT"}, 3000)) {
        // A generated text may be refused, but a result that is returned must carry a parameter.
        if (const auto reference = Plexa::FloatControllerFromText(text, &root)) {
            EXPECT_NE(reference->parameter, nullptr) << text;
        }
    }
}

}  // namespace
