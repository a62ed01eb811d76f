/*
 * Fills numbered placeholders, %1 standing for the first argument, in one pass over the pattern;
 * inserted text is not scanned again, so an argument that holds %2 comes out unchanged.
 */
#include "ui/widgets/basic/text_template.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace UI {

String SubstituteArgs(const String& pattern, std::initializer_list<String> args) {
    const std::vector<String> arguments(args);
    const std::string& in = pattern.Utf8();
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] != '%' || i + 1 >= in.size() || in[i + 1] < '0' || in[i + 1] > '9') {
            out.push_back(in[i++]);
            continue;
        }
        // The whole run of digits is the number: %12 means argument 12, not argument 1 followed by
        // a 2.
        std::size_t end = i + 1;
        uint64_t index = 0;
        while (end < in.size() && in[end] >= '0' && in[end] <= '9') {
            // Saturate: a huge index names no argument rather than wrapping onto one.
            index = index > arguments.size() ? index : index * 10 + static_cast<uint64_t>(in[end] - '0');
            ++end;
        }
        if (index >= 1 && index <= arguments.size()) {
            out += arguments[index - 1].Utf8();
        } else {
            // %0, or a number past the last argument, stays in the output as written.
            out.append(in, i, end - i);
        }
        i = end;
    }
    return String(std::move(out));
}

}  // namespace UI
