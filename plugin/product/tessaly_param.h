#pragma once

// The product element's parameters. Their names are the parameter keys: the element registers SOLO to
// HUMANIZE under them, and the editor finds its controls by them ("dsp.Tessaly.AMOUNT"). WAVE_XY is an
// enumerator but no registered parameter.

#include <cstdint>

#include "vnbase/util/smart_enum.h"

VN_SMART_ENUM(TessalyParam, int32_t, SOLO, BYPASS, AMOUNT, WIDTH, HUMANIZE, WAVE_XY);

/// The key of a parameter ("SOLO" for 0); nullptr for a value that is no enumerator. Any thread.
[[nodiscard]] inline const char* TessalyParamName(int32_t value) noexcept {
    return TessalyParam::NameOf(value);
}
