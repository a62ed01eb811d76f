/*
 * Builds parameters over in-memory storage and maps enumeration values to names. The storage
 * receives the starting value directly, so that value passes no filter; the range set afterwards
 * clamps later writes only.
 */
#include "controller/memory_params.h"

#include <memory>
#include <utility>

#include "controller/param_storage.h"

namespace Controller {

namespace {

// 64 bits: the full 32-bit range holds 2^32 values.
uint64_t ValueCount(const value_range<uint32_t>& range) {
    // Widened before the arithmetic, so the + 1 cannot wrap; {2, 4} gives 3.
    return range.IsEmpty() ? 0 : uint64_t{range.max} - range.min + 1;
}

value_range<uint32_t> RangeForNames(const std::vector<String>& names) {
    // With no names, size() - 1 would wrap to the largest value; the default range stays empty
    // instead.
    if (names.empty()) return {};
    return {0, static_cast<uint32_t>(names.size() - 1)};
}

}  // namespace

BoolParamMemory::BoolParamMemory(bool value) : BoolParam(std::make_unique<ParamMemoryStorage<bool>>(value)) {
    SetRange({false, true});
    SetDefault(value);
}

FloatParamMemory::FloatParamMemory(float defaultValue, value_range<float> range, String unitText)
    : FloatParam(std::make_unique<ParamMemoryStorage<float>>(defaultValue)), unitText(std::move(unitText)) {
    SetRange(range);
    SetDefault(defaultValue);
}

EnumParamMemory::EnumParamMemory(std::vector<String> names)
    : EnumParam(std::make_unique<ParamMemoryStorage<uint32_t>>(0)), valueNames(std::move(names)) {
    SetRange(RangeForNames(valueNames));
    SetDefault(0);
}

EnumParamMemory::EnumParamMemory(uint32_t defaultValue, value_range<uint32_t> range,
                                 std::vector<String> names)
    : EnumParam(std::make_unique<ParamMemoryStorage<uint32_t>>(defaultValue)) {
    // The range {1, 3} has three values, so two names are dropped rather than matched to the wrong
    // values.
    if (names.size() == ValueCount(range)) valueNames = std::move(names);
    SetRange(range);
    SetDefault(defaultValue);
}

String EnumParamMemory::GetValueName(uint32_t value) const {
    const value_range<uint32_t> range = GetRange();
    // The lower test also keeps the subtraction below from wrapping.
    if (value < range.min || value > range.max) return {};
    const uint32_t index = value - range.min;
    return index < valueNames.size() ? valueNames[index] : String();
}

}  // namespace Controller
