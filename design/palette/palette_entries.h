#pragma once

// The palette editor's entries: one per palette name it lists, read from the palette when the editor is
// built, and the steps that keep entries and palette in step. Selection lives in the editor's list, so the
// steps take it as one flag per entry (an entry whose row is filtered out is not selected). Every value
// written into an entry is written into the palette in the same step. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "controller/memory_params.h"
#include "ui/core/window/palette.h"
#include "vnbase/util/string.h"

namespace UI {

enum class PaletteEntryKind : int32_t { Color = 0, Alpha = 1, Bool = 2, Int = 3 };

struct PaletteEntry {
    PaletteEntryKind kind = PaletteEntryKind::Color;
    String name;
    // Only the pair of the entry's kind is set.
    Colour color = 0;
    bool hasColor = false;
    uint8_t alpha = 0;
    bool hasAlpha = false;
    bool boolValue = false;
    bool hasBool = false;
    int32_t intValue = 0;
    bool hasInt = false;
    std::shared_ptr<Controller::FloatParamMemory> valueController{};  // alpha and integer entries
    std::shared_ptr<Controller::BoolParamMemory> boolController{};    // bool entries

    /// The entry's controller, its value and default the entry's: alphas 0 to 255, integers ±8388607
    /// (what a float holds exactly), bools; colour entries get none.
    void CreateControllers();
};

/// Every name of the palette once, sorted byte-wise: a name of several kinds keeps the first of colour,
/// alpha, bool, integer.
[[nodiscard]] std::vector<PaletteEntry> BuildPaletteEntries(const Palette& palette);

/// True when the name contains the search text, both ASCII lower-cased; an empty search matches all.
[[nodiscard]] bool MatchesPaletteSearch(const String& name, const String& search);

/// The controller's value into the entry and the palette: alphas and integers rounded half away from zero
/// (alphas clamped to 0..255). False for a colour entry, which has no controller (nothing changes).
bool StoreControllerValue(PaletteEntry& entry, Palette& palette);

/// Gives every selected colour entry the colour and writes it into the palette; answers their indices.
std::vector<size_t> ApplyColourToSelection(std::vector<PaletteEntry>& entries, const std::vector<bool>& selected,
                                           Colour colour, Palette& palette);

/// Puts the colours back (index order) into entries and palette.
void RestoreColours(std::vector<PaletteEntry>& entries, const std::map<size_t, Colour>& colours, Palette& palette);

/// A colour entry back to its colour in defaults (0 and no colour when defaults lack it), in the palette too.
void ResetColourEntry(PaletteEntry& entry, const Palette& defaults, Palette& palette);

/// What a selection holds: s selected entries, c of them with a colour, whose colours by index are the
/// ones a cancelled picker restores.
struct PaletteSelection {
    size_t selectedCount = 0;
    size_t colourCount = 0;
    std::map<size_t, Colour> colours;
};
[[nodiscard]] PaletteSelection SummariseSelection(const std::vector<PaletteEntry>& entries,
                                                  const std::vector<bool>& selected);

/// The flags with every entry added whose colour (all 32 bits) one of the selected colour entries has;
/// only entries with a row (shown) can become selected.
[[nodiscard]] std::vector<bool> SelectIdenticalColours(const std::vector<PaletteEntry>& entries,
                                                       const std::vector<bool>& selected,
                                                       const std::vector<bool>& shown);

/// "%1 colors selected" for two or more colour entries, else empty.
[[nodiscard]] String SelectedColoursText(size_t colourCount);
/// "0xRRGGBB", upper-case.
[[nodiscard]] String EyedropperColourText(Colour colour);

/// The distinct colours of the colour entries, most used first (ties in colour order).
[[nodiscard]] std::vector<Colour> SwatchColoursByUse(const std::vector<PaletteEntry>& entries);

/// Where Find looks, in order: the pixel under the cursor, then its eight neighbours column by column.
inline constexpr std::array<std::array<int32_t, 2>, 9> kFindOffsets{
    {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};

struct FindResult {
    std::vector<bool> selected;        // one per entry
    std::optional<size_t> shownEntry;  // the first matching entry with a row
    Colour colour = 0;                 // what the swatch shows, opaque
};
/// The first sample (kFindOffsets from x, y) whose red, green and blue equal those of an entry with a row
/// selects every such entry; alpha is ignored. No match: nothing selected, the colour under the cursor.
[[nodiscard]] FindResult FindEntriesByColour(const std::vector<PaletteEntry>& entries, const std::vector<bool>& shown,
                                             int32_t x, int32_t y,
                                             const std::function<Colour(int32_t, int32_t)>& pixelAt);

}  // namespace UI
