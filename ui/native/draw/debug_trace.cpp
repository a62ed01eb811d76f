/*
 * Hands each trace text to one process-wide function, created on first use, and drops it while
 * that function is empty.
 */
#include "ui/native/draw/debug_trace.h"

namespace UI {

namespace {
std::function<void(const String&)>& Sink() {
    static std::function<void(const String&)> sink;
    return sink;
}
}  // namespace

void DebugTrace(const String& text) {
    if (auto& sink = Sink()) sink(text);
}

void SetDebugTraceSink(std::function<void(const String&)> sink) {
    Sink() = std::move(sink);
}

}  // namespace UI
