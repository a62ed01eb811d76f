#pragma once

// Ready-made parameters that keep their value in memory: standalone settings and the editor's fallback
// controllers. Each is built with its storage, then given its range and default (whose signals fire before
// anything can be connected). UI thread only.

#include <cstdint>
#include <vector>

#include "controller/param_kinds.h"
#include "vnbase/util/string.h"

namespace Controller {

/// Starts at `value`, which is also its default.
class BoolParamMemory : public BoolParam {
public:
    explicit BoolParamMemory(bool value);
};

/// Starts at its default.
class FloatParamMemory : public FloatParam {
public:
    FloatParamMemory(float defaultValue, value_range<float> range, String unitText);

    [[nodiscard]] String GetUnitText() const override { return unitText; }

private:
    String unitText;
};

/// A choice between named values; the names belong to the range's values from its minimum upwards.
class EnumParamMemory : public EnumParam {
public:
    /// Values 0 .. count - 1 (the empty range when there are no names), starting at 0, default 0.
    explicit EnumParamMemory(std::vector<String> valueNames);
    /// Starts at its default. The names are kept only when there is one for every value of the range.
    EnumParamMemory(uint32_t defaultValue, value_range<uint32_t> range, std::vector<String> valueNames);

    /// The name of a value inside the range (asked virtually), or a null String.
    [[nodiscard]] String GetValueName(uint32_t value) const override;

private:
    std::vector<String> valueNames;
};

}  // namespace Controller
