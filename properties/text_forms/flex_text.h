#pragma once

// Text forms of layout lengths: "12px" (or "12"), "50%", "auto", "0"; and of per-edge lengths in the usual
// one-to-four-value shorthand ('5px 10px') or by edge name ('top(10px) left(5%)'). Free, reentrant
// functions; a text that does not read gives no value.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "properties/text_forms/flex_values.h"

namespace Plexa {

/// A length at a position, with no white space skipped: a grammar number directly followed by '%'
/// (percent), a number with an optional "px" (point), or "auto".
struct FlexFloatGrammar {
    /// Moves `position` past the match; on no match nothing moves.
    [[nodiscard]] static std::optional<FlexFloat> Parse(std::string_view text, std::size_t& position);
};

/// An edge length at a position: "top(", "right(", "bottom(", "left(", "start(", "end(", "vertical(",
/// "horizontal(" or "all(", a length, ")", with no white space inside.
struct FlexEdgeGrammar {
    [[nodiscard]] static std::optional<std::pair<FlexEdge, FlexFloat>> Parse(std::string_view text,
                                                                             std::size_t& position);
};

/// "0" for a zero value whatever the unit; else "{:g}px", "{:g}%", "auto", or "" for an undefined unit.
[[nodiscard]] std::string FlexFloatToText(FlexFloat length);
/// The grammar from the first character; what follows the match is ignored. Empty text: no value.
[[nodiscard]] std::optional<FlexFloat> FlexFloatFromText(const std::string& text);

/// The shorthand when the set edges are exactly All; Vertical and Horizontal; Top, Horizontal and Bottom;
/// or Top, Right, Bottom and Left. Otherwise every set edge by name in edge order; "" when none is set.
[[nodiscard]] std::string FlexEdgeValuesToText(const FlexEdgeValues& values);
/// Edge items and shorthand groups in any order until neither reads (the rest is ignored); an edge given
/// twice, or a group of five or more lengths, makes the text unreadable.
[[nodiscard]] std::optional<FlexEdgeValues> FlexEdgeValuesFromText(const std::string& text);

}  // namespace Plexa
