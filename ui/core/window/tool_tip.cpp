/*
 * Splits a tool tip's text at line feeds, then has the derived look size the window and repaints
 * it.
 */
#include "ui/core/window/tool_tip.h"

#include <string>

namespace UI {

void ToolTip::SetText(const String& newText) {
    if (newText == text && newText.IsNull() == text.IsNull()) return;
    text = newText;
    lines.clear();
    const std::string bytes = text.Utf8();
    if (!bytes.empty()) {
        std::size_t start = 0;
        // A line is added before the end is tested, so "a\n" gives "a" and a null line.
        while (true) {
            const std::size_t end = bytes.find('\n', start);
            const std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
            lines.push_back(line.empty() ? String() : String(line));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    UpdateSize();
    Invalidate();
}

}  // namespace UI
