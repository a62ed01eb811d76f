#pragma once

// A bool parameter that is true while an enumeration parameter holds one value: a radio-style button
// bound to one choice. Writing true selects that value; writing false selects the false value when there is
// one and otherwise does nothing. The enumeration parameter must outlive the adapter. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "controller/grab_param.h"
#include "controller/param_kinds.h"

namespace Controller {

class EnumToBool : public BoolParam {
public:
    EnumToBool(EnumParam* enumParam, uint32_t trueValue, std::optional<uint32_t> falseValue = {});

    /// That of the enumeration.
    [[nodiscard]] std::any GetDescriptor() const override { return enumParam->GetDescriptor(); }

protected:
    void StoreValue(const bool& value) override;
    [[nodiscard]] bool LoadValue() const override { return enumParam->GetValue() == trueValue; }
    // A gesture on the button is a gesture on the enumeration.
    void BeginEdit() override { grab = GrabParam<uint32_t>(*enumParam); }
    void EndEdit() override { grab.reset(); }

private:
    EnumParam* enumParam;
    uint32_t trueValue;
    std::optional<uint32_t> falseValue;
    std::shared_ptr<GrabbedParamHandle<uint32_t>> grab;
};

}  // namespace Controller
