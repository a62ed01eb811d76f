#pragma once

// The four parameter kinds the system binds controls to. Everything derived from them (ready-made
// parameters, element controllers, persistent parameters, adapters) overrides single operations.

#include <cstdint>
#include <memory>

#include "controller/param.h"
#include "vnbase/util/string.h"

namespace Controller {

/// Range false..true from the start.
class BoolParam : public DefaultParam<bool> {
public:
    explicit BoolParam(std::unique_ptr<ParamStorage<bool>> storage = nullptr);
};

class FloatParam : public DefaultParam<float> {
public:
    explicit FloatParam(std::unique_ptr<ParamStorage<float>> storage = nullptr)
        : DefaultParam<float>(std::move(storage)) {}

    /// The text shown after the value; empty (not null) here.
    [[nodiscard]] virtual String GetUnitText() const;
    /// The attribute the host receives with the parameter; false here.
    [[nodiscard]] virtual bool GetHostFlag() const { return false; }
    /// True when the range's minimum stands for minus infinity (a level control's "-Inf"); false here.
    [[nodiscard]] virtual bool MinimumIsMinusInfinity() const { return false; }
};

/// An index into a list of choices.
class EnumParam : public DefaultParam<uint32_t> {
public:
    explicit EnumParam(std::unique_ptr<ParamStorage<uint32_t>> storage = nullptr)
        : DefaultParam<uint32_t>(std::move(storage)) {}

    /// The display name of a value; here the value in decimal.
    [[nodiscard]] virtual String GetValueName(uint32_t value) const;
};

class StringParam : public DefaultParam<String> {
public:
    explicit StringParam(std::unique_ptr<ParamStorage<String>> storage = nullptr)
        : DefaultParam<String>(std::move(storage)) {}
};

}  // namespace Controller
