/*
 * Turns tab-separated text into a flat list of fields in one forward pass. The first line alone
 * fixes the number of fields; each record then reads all but its last field up to a TAB and the
 * last up to a line end. Malformed input throws, so the caller gets no partial table.
 */
#include "vnbase/util/tab_delimited_values.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "vnbase/util/exception.h"

namespace Util {

namespace {

constexpr const char* kTsvSourceFile = "vnbase/util/tabdelimitedvalues";

bool IsLineEnd(uint8_t byte) {
    return byte == '\r' || byte == '\n';
}

String FieldText(const uint8_t* begin, const uint8_t* end) {
    const auto* text = reinterpret_cast<const char*>(begin);
    const size_t length = static_cast<size_t>(end - begin);
    return String(std::string_view(text, strnlen(text, length)));
}

}  // namespace

TabDelimitedValues TabDelimitedValues::Parse(const uint8_t* bytes, uint64_t count) {
    TabDelimitedValues table;
    if (bytes == nullptr || count == 0) return table;
    const uint8_t* const end = bytes + count;

    const uint8_t* const firstLineEnd = std::find_if(bytes, end, IsLineEnd);
    table.fieldsPerRecord = 1 + static_cast<uint32_t>(std::count(bytes, firstLineEnd, uint8_t{'\t'}));

    const uint8_t* read = bytes;
    uint32_t fieldIndex = 0;
    while (read < end) {
        ++fieldIndex;
        if (fieldIndex < table.fieldsPerRecord) {
            const uint8_t* const tab = std::find(read, end, uint8_t{'\t'});
            if (tab == end)
                ::Exception::Throw<Exception::TabDelimitedValuesParse>("Expected tab, hit end of data",
                                                                       kTsvSourceFile);
            table.values.push_back(FieldText(read, tab));
            read = tab + 1;
        } else {
            const uint8_t* const lineEnd = std::find_if(read, end, IsLineEnd);
            table.values.push_back(FieldText(read, lineEnd));
            // Skips the whole run of CR and LF, so blank lines after a record add no records.
            read = std::find_if_not(lineEnd, end, IsLineEnd);
            ++table.recordCount;
            fieldIndex = 0;
        }
    }
    // Reached when the data stops right after a TAB: with three fields, "d\t" as last record
    // leaves fieldIndex at 1.
    if (fieldIndex != 0)
        ::Exception::Throw<Exception::TabDelimitedValuesParse>(
            "Last record did not contain the right amount of fields", kTsvSourceFile);
    return table;
}

}  // namespace Util
