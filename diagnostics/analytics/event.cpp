#include "diagnostics/analytics/event.h"

#include <utility>

#include "diagnostics/analytics/calendar_clock.h"

namespace Analytics::v1 {
namespace {

// The rules an event answers for by itself, without its nested event.
bool OwnRulesHold(const Event& event) {
    if (event.action.IsEmpty()) return false;
    if (event.formatVersion == 0) return false;
    if (event.label && std::holds_alternative<String>(event.value)) return false;
    return true;
}

const Event* NestedOf(const Event* event) {
    if (event == nullptr) return nullptr;
    const auto* nested = std::get_if<std::shared_ptr<Event>>(&event->value);
    return nested ? nested->get() : nullptr;
}

}  // namespace

Event::Event(String category, String action, EventValue value, std::optional<String> label)
    : Event(std::move(category), std::move(action), std::move(value), std::move(label),
            SystemCalendarClock()) {}

Event::Event(String category, String action, EventValue value, std::optional<String> label,
             const CalendarClock& clock)
    : category(std::move(category)),
      action(std::move(action)),
      value(std::move(value)),
      customDimensions{{kTimeStampDimension, FormatUtcTimeStamp(clock.SecondsSince1970())}},
      label(std::move(label)) {}

void Event::SetCustomDimension(uint32_t index, const String& text) {
    customDimensions[index] = text;
}

bool Event::IsValid() const {
    // A walk down the chain rather than recursion, so that a long chain cannot exhaust the stack. The runner
    // moves two links for each of the walker's one; it catches up with the walker only when the chain loops,
    // and such a chain has no end whose validity could decide.
    const Event* runner = this;
    for (const Event* walker = this;;) {
        if (!OwnRulesHold(*walker)) return false;
        const auto* nested = std::get_if<std::shared_ptr<Event>>(&walker->value);
        if (nested == nullptr) return true;
        if (*nested == nullptr) return false;
        walker = nested->get();
        runner = NestedOf(NestedOf(runner));
        if (runner == walker) return false;
    }
}

}  // namespace Analytics::v1
