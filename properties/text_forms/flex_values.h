#pragma once

// The layout lengths of the view toolkit: a length with its unit (the layout engine's unit numbering), and
// one length per edge, indexed by the engine's edge number. Plain values, copied whole.

#include <array>
#include <cstddef>

#include <yoga/Yoga.h>

#include "platform/flexlayout/flex_length.h"
#include "views/flex_enums.h"

namespace Plexa {

/// The toolkit's undefined length, 1e21; the engine's own undefined is NaN (see flex_length.h).
inline constexpr float kFlexUndefined = Platform::FlexLayout::kUndefinedLength;

struct FlexFloat {
    float value = 0.0f;
    YGUnit unit = YGUnitUndefined;

    /// Unit undefined, value 1e21.
    [[nodiscard]] static constexpr FlexFloat Undefined() noexcept {
        return {kFlexUndefined, YGUnitUndefined};
    }
    /// Auto carries the undefined value.
    [[nodiscard]] static constexpr FlexFloat Auto() noexcept { return {kFlexUndefined, YGUnitAuto}; }

    friend bool operator==(const FlexFloat&, const FlexFloat&) = default;
};

struct FlexEdgeValues {
    static constexpr std::size_t kEdgeCount = 9;

    /// Set when the unit is defined and the length is auto or has a value other than 1e21 (NaN counts).
    [[nodiscard]] static constexpr bool IsSet(const FlexFloat& length) noexcept {
        return length.unit != YGUnitUndefined &&
               (length.unit == YGUnitAuto || length.value != kFlexUndefined);
    }

    [[nodiscard]] FlexFloat& operator[](FlexEdge edge) noexcept {
        return edges[static_cast<std::size_t>(edge)];
    }
    [[nodiscard]] const FlexFloat& operator[](FlexEdge edge) const noexcept {
        return edges[static_cast<std::size_t>(edge)];
    }

    friend bool operator==(const FlexEdgeValues&, const FlexEdgeValues&) = default;

    std::array<FlexFloat, kEdgeCount> edges{};  // {0, undefined} each: unset
};

}  // namespace Plexa
