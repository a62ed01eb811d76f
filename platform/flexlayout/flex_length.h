#pragma once

// The view toolkit's convention for layout lengths, kept by its values, stylesheets and layout files: an
// undefined length is stored as 1e21, and any magnitude of 1e9 or more, or NaN, counts as undefined. The
// engine itself uses NaN for undefined and would lay out 1e21 as that many points, so only the node boundary
// (flex_node.h) converts between the two.

namespace Platform::FlexLayout {

/// The undefined length as the toolkit stores it.
inline constexpr float kUndefinedLength = 1e21f;

/// True for NaN, ±infinity and any magnitude of 1e9 or more.
[[nodiscard]] constexpr bool IsUndefinedLength(float value) noexcept {
    return !(value < 1e9f && value > -1e9f);
}

}  // namespace Platform::FlexLayout
