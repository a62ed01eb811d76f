/*
 * Turns a palette's maps of colours, alphas, bools and integers into one sorted list of entries,
 * and carries edits of an entry back into the palette. BuildPaletteEntries runs first, since the
 * indices and flag vectors the other functions take refer to the list it returns. For a picker,
 * SummariseSelection remembers the old colours, ApplyColourToSelection overwrites them, and
 * RestoreColours undoes the edit from that memory. Nothing is kept between calls: the caller holds
 * entries, flags and palette, and a flag vector needs one flag per entry because it is indexed
 * without a check.
 */
#include "design/palette/palette_entries.h"

#include <algorithm>
#include <set>

#include "properties/classic_value_types.h"

namespace UI {

namespace {

// Colours are 0xAARRGGBB: the low 24 bits are red, green and blue, and the top byte is alpha, 255
// being opaque.
constexpr Colour kRgbMask = 0x00FFFFFFu;
constexpr Colour kOpaque = 0xFF000000u;
// The integers a float parameter holds exactly.
constexpr float kIntLimit = 8388607.0f;

// Bytes of 0x80 and up pass unchanged, so multi-byte UTF-8 characters stay whole and only A to Z
// are folded.
String AsciiLower(const String& text) {
    std::string bytes = text.Utf8();
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return String(bytes);
}

}  // namespace

void PaletteEntry::CreateControllers() {
    switch (kind) {
        case PaletteEntryKind::Color: break;
        case PaletteEntryKind::Alpha:
            valueController = std::make_shared<Controller::FloatParamMemory>(
                float(alpha), Controller::value_range<float>{0.0f, 255.0f}, String(""));
            break;
        case PaletteEntryKind::Bool: boolController = std::make_shared<Controller::BoolParamMemory>(boolValue); break;
        case PaletteEntryKind::Int:
            valueController = std::make_shared<Controller::FloatParamMemory>(
                float(intValue), Controller::value_range<float>{-kIntLimit, kIntLimit}, String(""));
            break;
    }
}

std::vector<PaletteEntry> BuildPaletteEntries(const Palette& palette) {
    std::vector<PaletteEntry> entries;
    std::set<String> seen;
    // Kinds in this order, so a name of several kinds keeps the first.
    const auto add = [&](PaletteEntry entry) {
        // insert reports false for a name already listed, so the later kind is dropped before it
        // gets a controller.
        if (!seen.insert(entry.name).second) return;
        entry.CreateControllers();
        entries.push_back(std::move(entry));
    };
    for (const auto& [name, colour] : palette.colours)
        add({.kind = PaletteEntryKind::Color, .name = name, .color = colour, .hasColor = true});
    for (const auto& [name, alpha] : palette.alphas)
        add({.kind = PaletteEntryKind::Alpha, .name = name, .alpha = alpha, .hasAlpha = true});
    for (const auto& [name, value] : palette.bools)
        add({.kind = PaletteEntryKind::Bool, .name = name, .boolValue = value, .hasBool = true});
    for (const auto& [name, value] : palette.integers)
        add({.kind = PaletteEntryKind::Int, .name = name, .intValue = value, .hasInt = true});
    // The maps were appended kind by kind, so the names still need one common order; being unique,
    // they leave no ties.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PaletteEntry& a, const PaletteEntry& b) { return a.name < b.name; });
    return entries;
}

bool MatchesPaletteSearch(const String& name, const String& search) {
    if (search.IsEmpty()) return true;
    return AsciiLower(name).Find(AsciiLower(search)).has_value();
}

bool StoreControllerValue(PaletteEntry& entry, Palette& palette) {
    switch (entry.kind) {
        case PaletteEntryKind::Color: return false;
        case PaletteEntryKind::Alpha:
            // Rounding comes first and the clamp before the cast: 255.6 becomes 256, then 255,
            // where a bare cast to uint8_t would wrap 256 to 0.
            entry.alpha = static_cast<uint8_t>(std::clamp(RoundHalfAway(entry.valueController->GetValue()), 0, 255));
            entry.hasAlpha = true;
            palette.alphas[entry.name] = entry.alpha;
            return true;
        case PaletteEntryKind::Bool:
            entry.boolValue = entry.boolController->GetValue();
            entry.hasBool = true;
            palette.bools[entry.name] = entry.boolValue;
            return true;
        case PaletteEntryKind::Int:
            entry.intValue = RoundHalfAway(entry.valueController->GetValue());
            entry.hasInt = true;
            palette.SetEntry(entry.name, entry.intValue);
            return true;
    }
    return false;
}

std::vector<size_t> ApplyColourToSelection(std::vector<PaletteEntry>& entries, const std::vector<bool>& selected,
                                           Colour colour, Palette& palette) {
    std::vector<size_t> changed;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i] || !entries[i].hasColor) continue;
        entries[i].color = colour;
        palette.colours[entries[i].name] = colour;
        changed.push_back(i);
    }
    return changed;
}

void RestoreColours(std::vector<PaletteEntry>& entries, const std::map<size_t, Colour>& colours, Palette& palette) {
    for (const auto& [index, colour] : colours) {
        // An index past the end is skipped, so colours remembered from a longer list cannot write
        // outside this one.
        if (index >= entries.size()) continue;
        entries[index].color = colour;
        // ResetColourEntry may have cleared the flag; without it the entry would be left out of
        // later colour edits.
        entries[index].hasColor = true;
        palette.colours[entries[index].name] = colour;
    }
}

void ResetColourEntry(PaletteEntry& entry, const Palette& defaults, Palette& palette) {
    const auto colour = defaults.GetEntry(entry.name);
    entry.color = colour.value_or(0);
    entry.hasColor = colour.has_value();
    // The name is written even when the defaults lack it, so it stays in the palette as 0, while
    // the cleared hasColor keeps the entry out of ApplyColourToSelection and FindEntriesByColour.
    palette.colours[entry.name] = entry.color;
}

PaletteSelection SummariseSelection(const std::vector<PaletteEntry>& entries, const std::vector<bool>& selected) {
    PaletteSelection summary;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        ++summary.selectedCount;
        if (!entries[i].hasColor) continue;
        ++summary.colourCount;
        summary.colours[i] = entries[i].color;
    }
    return summary;
}

std::vector<bool> SelectIdenticalColours(const std::vector<PaletteEntry>& entries, const std::vector<bool>& selected,
                                         const std::vector<bool>& shown) {
    std::set<Colour> colours;
    for (size_t i = 0; i < entries.size(); ++i)
        if (selected[i] && entries[i].hasColor) colours.insert(entries[i].color);
    // Starting from a copy keeps what is already selected, with or without a row. An entry added
    // below has one of the colours already gathered, so it can bring in no new ones and a single
    // pass is enough.
    std::vector<bool> result = selected;
    for (size_t i = 0; i < entries.size(); ++i)
        if (shown[i] && entries[i].hasColor && colours.contains(entries[i].color)) result[i] = true;
    return result;
}

String SelectedColoursText(size_t colourCount) {
    if (colourCount < 2) return String("");
    return String("%1 colors selected").Arg(static_cast<unsigned>(colourCount));
}

String EyedropperColourText(Colour colour) { return String("0x") + ColorToString(colour | kOpaque, false); }

std::vector<Colour> SwatchColoursByUse(const std::vector<PaletteEntry>& entries) {
    std::map<Colour, size_t> uses;
    for (const PaletteEntry& entry : entries)
        if (entry.hasColor) ++uses[entry.color];
    std::vector<std::pair<Colour, size_t>> ordered(uses.begin(), uses.end());
    // The map hands the colours over in ascending order and the stable sort keeps that order among
    // equal counts.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Colour> colours;
    for (const auto& [colour, count] : ordered) colours.push_back(colour);
    return colours;
}

FindResult FindEntriesByColour(const std::vector<PaletteEntry>& entries, const std::vector<bool>& shown, int32_t x,
                               int32_t y, const std::function<Colour(int32_t, int32_t)>& pixelAt) {
    FindResult result{std::vector<bool>(entries.size(), false), std::nullopt, pixelAt(x, y) | kOpaque};
    // From (10, 20) the samples run (10, 20), (9, 19), (9, 20) and on to (11, 21), so a match at
    // (9, 20) beats one at (11, 21).
    for (const auto& [dx, dy] : kFindOffsets) {
        const Colour sample = pixelAt(x + dx, y + dy) | kOpaque;
        std::vector<bool> selected(entries.size(), false);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].hasColor || (entries[i].color & kRgbMask) != (sample & kRgbMask)) continue;
            result.colour = sample;
            // An entry without a row cannot be selected in the list.
            if (!shown[i]) continue;
            selected[i] = true;
            // Only the lowest matching index is kept, which in a list from BuildPaletteEntries is
            // the first name in sort order.
            if (!result.shownEntry) result.shownEntry = i;
        }
        if (result.shownEntry) {
            result.selected = std::move(selected);
            break;
        }
    }
    return result;
}

}  // namespace UI
