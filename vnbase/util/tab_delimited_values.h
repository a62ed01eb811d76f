// A small table written as text: one record per line, fields separated by TAB. The host-parameter map is read
// with it. Pure; callable from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {

struct TabDelimitedValues {
    uint32_t recordCount = 0;
    /// 1 + the TABs of the first line.
    uint32_t fieldsPerRecord = 0;
    /// All fields, record after record.
    std::vector<String> values;

    /// Throws Util::Exception::TabDelimitedValuesParse on a record that runs out of data. A record's last
    /// field runs to the line end (so it keeps surplus TABs); a short line takes its remaining fields from
    /// the next lines; CR and LF runs end a record alike. A field ends early at a NUL byte.
    [[nodiscard]] static TabDelimitedValues Parse(const uint8_t* bytes, uint64_t count);
};

}  // namespace Util
