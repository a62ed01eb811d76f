// Text -> value -> text for every codec: the texts the writers produce read back to values that write the
// same text, under a German numeric locale as well.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "properties/text_forms/basic_text.h"
#include "properties/text_forms/color_text.h"
#include "properties/text_forms/flex_text.h"
#include "properties/text_forms/geometry_text.h"
#include "properties/text_forms/interval_text.h"
#include "properties/text_forms/text_forms_test_support.h"
#include "properties/text_forms/typeface_text.h"
#include "vnbase/util/user_decimal_separator.h"

namespace {

using Rewrite = std::function<std::optional<std::string>(const std::string&)>;

// The view points into the String's own text, so it must not be used after that String is gone.
std::string_view View(const String& text) {
    return text.Utf8();
}
// The overload for standard strings lets one Codec template serve writers of either return type.
std::string_view View(const std::string& text) {
    return text;
}

// Reads with `read` and writes what it read with `write`; none when the text does not read.
template <class Read, class Write>
Rewrite Codec(Read read, Write write) {
    // Both callables are captured by copy, because the returned function outlives the parameters
    // of Codec.
    return [read, write](const std::string& text) -> std::optional<std::string> {
        const auto value = read(text);
        if (!value) return std::nullopt;
        // The view is copied into a string within the same expression, while the writer's
        // temporary result still exists. Keeping the view and copying it on a later line would
        // leave it dangling.
        return std::string(View(write(*value)));
    };
}

struct RoundTripCase {
    const char* codec;
    Rewrite rewrite;
    std::vector<const char*> texts;
};

TEST(TextForms, CanonicalTextsComeBackUnchanged) {
    // Each text must already be in the form its writer produces. '1.50 2' would make a valid float
    // interval but come back as '1.5 2'. '0.00001 0.00002' uses the last decimal that the interval
    // writer keeps, and '3 3' works for the directional interval because equal ends are written
    // the same in either order.
    const RoundTripCase cases[] = {
        {"typeface",
         Codec([](const std::string& t) { return Plexa::TypefaceFromText(t); }, Plexa::TypefaceToText),
         {"12.0pt serif", "italic bold 12.0pt \"UI/Roboto-Regular.ttf\"", "10.5pt monospace sans-serif",
          "italic 14.0pt \"Times New Roman\" Arial", "bold 0.25pt x"}},
        {"float interval",
         Codec([](const std::string& t) { return Plexa::FloatIntervalFromText(t); },
               Plexa::FloatIntervalToText),
         {"0 1", "-0.5 100", "0.00001 0.00002"}},
        {"directional interval",
         Codec([](const std::string& t) { return Plexa::DirectionalFloatIntervalFromText(t); },
               Plexa::DirectionalFloatIntervalToText),
         {"5 1", "1 5", "3 3", "-2.5 0"}},
        {"colour",
         Codec(Plexa::ColorFromText, Plexa::ColorToText),
         {"ff0000", "0080ff", "ff8000 0.5", "000000 0.04", "123456 0.1", "123456 0.953"}},
        {"flex length",
         Codec(Plexa::FlexFloatFromText, Plexa::FlexFloatToText),
         {"12px", "12.5px", "1234567px", "1e+21px", "50%", "auto", "0", "-3px"}},
        {"edge values",
         Codec(Plexa::FlexEdgeValuesFromText, Plexa::FlexEdgeValuesToText),
         {"", "10px", "5px 10px", "1px 2px 3px", "1px 2px 3px 4px", "top(1px) left(2px)",
          "top(10px) left(5%)", "vertical(0) all(auto)", "start(1px) end(2%)"}},
        {"point", Codec(Plexa::PointFromText, Plexa::PointToText), {"10 20.5", "-1 0"}},
        {"size", Codec(Plexa::SizeFromText, Plexa::SizeToText), {"300 40", "0.25 1"}},
        {"rectangle",
         Codec(Plexa::RectFromText, Plexa::RectToText),
         {"10.000000 20.000000 300.000000 40.000000", "-1.500000 0.000000 2.250000 3.000000"}},
        {"corner radii", Codec(Plexa::Float4DimFromText, Plexa::Float4DimToText), {"2.5", "1 2 3 4", "0"}},
        {"int", Codec(Plexa::IntFromText, Plexa::IntToText), {"-12", "0", "2147483647", "-2147483648"}},
        {"float", Codec(Plexa::FloatFromText, Plexa::FloatToText), {"0.5", "-3", "100", "0.12346"}},
        {"bool", Codec(Plexa::BoolFromText, Plexa::BoolToText), {"true", "false"}},
    };
    // Both guards stand until the test ends, so the reads and writes in the loop run under them.
    // Building the table before them does no harm: it only stores the codecs and their texts.
    const TextFormsTesting::GermanNumericLocale german;
    const Util::ScopedDecimalSeparatorOverride separator('.');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        for (const char* text : c.texts) {
            // Nested inside the codec's trace, so a failure names both the codec and the text.
            SCOPED_TRACE(text);
            // Comparing optionals makes a text that does not read a plain mismatch, with no need
            // to test for a value first.
            EXPECT_EQ(c.rewrite(text), std::optional<std::string>(text));
        }
    }
}

}  // namespace
