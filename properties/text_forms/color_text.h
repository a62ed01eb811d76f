#pragma once

// Text form of a colour: six hexadecimal digits "rrggbb", followed by a blank and the alpha when it is below
// 1 ('ff8000 0.5'). The reader also takes "#rrggbb", "rrggbb.aa" (hexadecimal alpha), "rrggbb, 0.5" and four
// comma-separated numbers ('1, 0.5, 0, 0.25'). A colour written where the decimal separator is ',' reads
// back. Free, reentrant functions; a text that does not read gives no value.

#include <optional>
#include <string>

#include "properties/text_forms/color.h"

namespace Plexa {

/// Components times 255, rounded half away from zero, low eight bits, two lower-case digits each; alpha
/// below 1 with one significant digit and the program's decimal separator.
[[nodiscard]] std::string ColorToText(const Color& color);

[[nodiscard]] std::optional<Color> ColorFromText(const std::string& text);

}  // namespace Plexa
