#pragma once

// The canvas's table of named look values: colours, alphas, bools and integers, each kind its own map, so a
// colour X and an alpha X are two entries. Windows consult it before their built-in values; only the palette
// load and the palette editor write it. UI thread only (it has no lock).

#include <cstdint>
#include <map>
#include <optional>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

class Palette {
public:
    Palette() = default;
    virtual ~Palette() = default;
    Palette(const Palette&) = default;
    Palette& operator=(const Palette&) = default;

    /// Runs once on every copy the palette editor keeps as its defaults; nothing overrides it.
    virtual void CopiedAsDefaults() {}

    /// The colour entry of that name (the colour map only).
    [[nodiscard]] std::optional<Colour> GetEntry(const String& name) const;
    /// Inserts or overwrites the integer entry; without a value removes it (the integer map only).
    void SetEntry(const String& name, std::optional<int32_t> value);

    // Names order byte-wise (the text's less-than), case-sensitively.
    std::map<String, Colour> colours;  // 0xAARRGGBB
    std::map<String, uint8_t> alphas;
    std::map<String, bool> bools;
    std::map<String, int32_t> integers;
};

}  // namespace UI
