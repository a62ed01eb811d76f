/*
 * Converts layout lengths, single or per edge, to text and back. The two grammar classes match one
 * item at a given position and move that position only on success, which lets the callers try one
 * form after another. FlexEdgeValuesToText picks between shorthand and named edges by comparing
 * sets of edges, and FlexEdgeValuesFromText collects both forms in one loop. Both take the meaning
 * of a shorthand from ShorthandEdges, so the order of its edges must stay the same for writing and
 * reading.
 */
#include "properties/text_forms/flex_text.h"

#include <array>
#include <bitset>
#include <vector>

#include "properties/text_forms/number_text.h"
#include "vnbase/util/string.h"

namespace Plexa {
namespace {

struct EdgeName {
    FlexEdge edge;
    std::string_view name;
};

// Edge order: the declaration order of FlexEdge, not the order of its values.
constexpr std::array<EdgeName, FlexEdgeValues::kEdgeCount> kEdgeNames = {{
    {FlexEdge::Top, "top"},
    {FlexEdge::Right, "right"},
    {FlexEdge::Bottom, "bottom"},
    {FlexEdge::Left, "left"},
    {FlexEdge::Start, "start"},
    {FlexEdge::End, "end"},
    {FlexEdge::Vertical, "vertical"},
    {FlexEdge::Horizontal, "horizontal"},
    {FlexEdge::All, "all"},
}};

// The enumerator's own value is the bit index, so it must be below kEdgeCount; std::bitset does
// not check the index in operator[].
std::size_t EdgeBit(FlexEdge edge) {
    return static_cast<std::size_t>(edge);
}

// The edges a shorthand group of `count` lengths gives, in the order of its lengths.
std::vector<FlexEdge> ShorthandEdges(std::size_t count) {
    switch (count) {
        case 1:
            return {FlexEdge::All};
        case 2:
            return {FlexEdge::Vertical, FlexEdge::Horizontal};
        case 3:
            return {FlexEdge::Top, FlexEdge::Horizontal, FlexEdge::Bottom};
        case 4:
            return {FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom, FlexEdge::Left};
        default:
            // No shorthand has this many lengths.
            return {};
    }
}

}  // namespace

std::optional<FlexFloat> FlexFloatGrammar::Parse(std::string_view text, std::size_t& position) {
    // Works on a copy, so that a failed match leaves the caller's position alone.
    std::size_t at = position;
    if (const std::optional<float> number = ScanGrammarFloat(text, at)) {
        if (at < text.size() && text[at] == '%') {
            position = at + 1;
            return FlexFloat{*number, YGUnitPercent};
        }
        (void)ScanLiteral(text, at, "px");
        // "px" is optional, so its result is dropped: "12" and "12px" both give 12 points, the
        // latter with two more characters consumed.
        position = at;
        return FlexFloat{*number, YGUnitPoint};
    }
    if (ScanLiteral(text, at, "auto")) {
        position = at;
        return FlexFloat::Auto();
    }
    return std::nullopt;
}

std::optional<std::pair<FlexEdge, FlexFloat>> FlexEdgeGrammar::Parse(std::string_view text,
                                                                     std::size_t& position) {
    for (const EdgeName& entry : kEdgeNames) {
        // Each name starts again from the caller's position, as an earlier name may have matched
        // in part.
        std::size_t at = position;
        if (!ScanLiteral(text, at, entry.name) || !ScanLiteral(text, at, "(")) continue;
        const std::optional<FlexFloat> length = FlexFloatGrammar::Parse(text, at);
        if (!length || !ScanLiteral(text, at, ")")) continue;
        position = at;
        return std::pair{entry.edge, *length};
    }
    return std::nullopt;
}

std::string FlexFloatToText(FlexFloat length) {
    // Comes before the unit, so 0% is written as "0" and reads back as zero points. An auto length
    // is written "auto" only if its value is not 0.
    if (length.value == 0.0f) return "0";
    // The shortest text that reads back to the same float: six significant digits ("{:g}") would write
    // 1234567 as "1.23457e+06" and read back 1234570.
    switch (length.unit) {
        case YGUnitPoint:
            return String::Format("{}px", length.value).ToStdString();
        case YGUnitPercent:
            return String::Format("{}%", length.value).ToStdString();
        case YGUnitAuto:
            return "auto";
        case YGUnitUndefined:
        case YGUnitMaxContent:  // units the toolkit never writes
        case YGUnitFitContent:
        case YGUnitStretch:
            return "";
    }
    return "";  // a unit number the engine does not know
}

std::optional<FlexFloat> FlexFloatFromText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t position = 0;
    // The end position is not looked at, so "12pt" reads as 12 points.
    return FlexFloatGrammar::Parse(text, position);
}

std::string FlexEdgeValuesToText(const FlexEdgeValues& values) {
    std::bitset<FlexEdgeValues::kEdgeCount> set;
    for (const EdgeName& entry : kEdgeNames)
        set[EdgeBit(entry.edge)] = FlexEdgeValues::IsSet(values[entry.edge]);
    // The form depends only on which edges are set.
    for (std::size_t count = 1; count <= 4; ++count) {
        // The sets must be equal, not merely overlap. Top, Right, Bottom and Left give four
        // lengths even if all are the same; with Start set as well, no shorthand fits and the
        // names are written.
        const std::vector<FlexEdge> edges = ShorthandEdges(count);
        std::bitset<FlexEdgeValues::kEdgeCount> shorthand;
        for (const FlexEdge edge : edges)
            shorthand[EdgeBit(edge)] = true;
        if (set != shorthand) continue;
        // `count` is at least 1 here, so there is a first edge.
        std::string text = FlexFloatToText(values[edges.front()]);
        for (std::size_t i = 1; i < edges.size(); ++i)
            text += ' ' + FlexFloatToText(values[edges[i]]);
        return text;
    }
    std::string text;
    for (const EdgeName& entry : kEdgeNames) {
        if (!set[EdgeBit(entry.edge)]) continue;
        if (!text.empty()) text += ' ';
        text += String::Format("{}({})", entry.name, FlexFloatToText(values[entry.edge])).ToStdString();
    }
    return text;
}

std::optional<FlexEdgeValues> FlexEdgeValuesFromText(const std::string& text) {
    FlexEdgeValues values;
    std::bitset<FlexEdgeValues::kEdgeCount> given;
    // Refuses an edge that already has a length. Only the very same edge counts: "all(5px)
    // top(3px)" reads, while "5px top(1px) 6px" gives All twice and does not.
    auto give = [&](FlexEdge edge, FlexFloat length) {
        if (given[EdgeBit(edge)]) return false;
        given[EdgeBit(edge)] = true;
        values[edge] = length;
        return true;
    };
    std::size_t position = 0;
    // Each pass consumes an item or a group, or leaves the loop, so it comes to an end.
    while (position < text.size()) {
        SkipAsciiSpace(text, position);
        if (const auto item = FlexEdgeGrammar::Parse(text, position)) {
            SkipAsciiSpace(text, position);
            if (!give(item->first, item->second)) return std::nullopt;
            continue;
        }
        // A shorthand group: lengths, each after any white space, none needed between two.
        std::vector<FlexFloat> lengths;
        while (true) {
            // Another copy: white space is consumed here only when a length follows it.
            std::size_t at = position;
            SkipAsciiSpace(text, at);
            const std::optional<FlexFloat> length = FlexFloatGrammar::Parse(text, at);
            if (!length) break;
            lengths.push_back(*length);
            position = at;
            // A fifth length refuses the whole text at once, instead of starting a second group.
            if (lengths.size() > 4) return std::nullopt;
        }
        // Neither form reads here. What was collected so far is the result: "5px junk" gives All
        // 5px.
        if (lengths.empty()) break;
        SkipAsciiSpace(text, position);
        // One to four lengths, so there are as many edges as lengths and the shared index is in
        // range. "10px 20px 30px" gives Top 10, Horizontal 20 and Bottom 30.
        const std::vector<FlexEdge> edges = ShorthandEdges(lengths.size());
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (!give(edges[i], lengths[i])) return std::nullopt;
        }
    }
    return values;
}

}  // namespace Plexa
