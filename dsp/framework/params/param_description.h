#pragma once

// How the rest of the system treats one element parameter: where its value is saved, its unit text and two
// attributes handed to the host. Filled on the UI side while the parameter is registered; read-only after.

#include <cstdint>

#include "vnbase/util/string.h"

namespace DSP {

struct ParamDescription {
    /// Where the value is saved.
    enum Storage : uint32_t {
        kStorageInstanceState = 0,  // the element records of the instance state
        kStorageRegistry = 1,       // the product's registry settings
        kStorageNowhere = 2,        // derived from other parameters
    };
    /// The role number that means "no particular role"; 0 to 24 are host roles (0 is bypass).
    static constexpr int kNoHostRole = 25;

    uint32_t storage = kStorageInstanceState;
    String unitText;  // null when the parameter shows no unit
    bool hostFlag = false;
    int hostRole = kNoHostRole;

    /// The description every empty parameter handle reports: {0, null text, false, 25}. Never written.
    [[nodiscard]] static const ParamDescription& Empty() noexcept {
        static const ParamDescription empty;
        return empty;
    }
};

}  // namespace DSP
