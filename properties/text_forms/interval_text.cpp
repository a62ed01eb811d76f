/*
 * Both readers share one helper that splits the text and converts two fields, and then judge the
 * order of the pair: the plain reader refuses one that does not rise, the directional reader
 * stores the ends sorted and keeps the order in the flag. The writers go the other way through the
 * trimmed number form, so digits past the fifth decimal are lost.
 */
#include "properties/text_forms/interval_text.h"

#include <utility>
#include <vector>

#include "properties/text_forms/number_text.h"

namespace Plexa {
namespace {

// Two blank-separated numbers, in text order.
std::optional<std::pair<float, float>> ReadNumberPair(const String& text) {
    const std::vector<String> fields = SplitValueText(text);
    if (fields.size() != 2) return std::nullopt;
    const std::optional<float> first = fields[0].ToFloat();
    const std::optional<float> second = fields[1].ToFloat();
    if (!first || !second) return std::nullopt;
    return std::pair{*first, *second};
}

}  // namespace

String FloatIntervalToText(const Controller::value_range<float>& interval) {
    return String("%1 %2").Arg(FormatFloatTrimmed(interval.min)).Arg(FormatFloatTrimmed(interval.max));
}

std::optional<Controller::value_range<float>> FloatIntervalFromText(const String& text) {
    const auto pair = ReadNumberPair(text);
    // Written as a negated '>' so that a NaN end is refused too: a comparison with NaN is false.
    if (!pair || !(pair->second > pair->first)) return std::nullopt;
    return Controller::value_range<float>{pair->first, pair->second};
}

String DirectionalFloatIntervalToText(const DirectionalFloatInterval& interval) {
    const bool descending = interval.descending != 0;
    const float first = descending ? interval.maximum : interval.minimum;
    const float second = descending ? interval.minimum : interval.maximum;
    // The template's placeholders are numbered 2 and 3; Arg fills the lowest first.
    return String("%2 %3").Arg(FormatFloatTrimmed(first)).Arg(FormatFloatTrimmed(second));
}

std::optional<DirectionalFloatInterval> DirectionalFloatIntervalFromText(const String& text) {
    const auto pair = ReadNumberPair(text);
    if (!pair) return std::nullopt;
    if (pair->second > pair->first) return DirectionalFloatInterval{0, pair->first, pair->second};
    // Equal ends land here as well: '3 3' gives {1, 3, 3}, and '5 1' gives {1, 1, 5}.
    return DirectionalFloatInterval{1, pair->second, pair->first};
}

}  // namespace Plexa
