#pragma once

// One usage event as the analytics post it: category, action, a value of one of six kinds, an optional
// label and numbered custom dimensions, stamped with the UTC time when it is made. A value type, copied when
// it is queued; a nested event is shared by the copies. Built and read on any thread but the audio thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "vnbase/util/string.h"

namespace Analytics {

class CalendarClock;

namespace v1 {

class Event;

/// The kinds in this order (the order is the kind number): signed, unsigned, float, text, bool, nested event.
using EventValue = std::variant<int32_t, uint32_t, float, String, bool, std::shared_ptr<Event>>;

/// What the hit reports; other stored values are never sent.
enum class HitType : int32_t {
    Event = 0,
    ScreenView = 1,
};

class Event {
public:
    /// Dimension that holds the UTC time stamp.
    static constexpr uint32_t kTimeStampDimension = 10;

    /// An event hit of format version 1 whose only dimension is the current UTC time stamp.
    Event(String category, String action, EventValue value, std::optional<String> label = std::nullopt);
    /// The same, stamped with the given clock's time.
    Event(String category, String action, EventValue value, std::optional<String> label,
          const CalendarClock& clock);

    /// Stores text under index, replacing an earlier text of that index.
    void SetCustomDimension(uint32_t index, const String& text);

    /// False for an empty action, format version 0, a label beside a text value, or a nested event that
    /// is not valid itself; a nested slot without an event, and a chain of nested events that leads back to
    /// itself, are not valid either.
    [[nodiscard]] bool IsValid() const;

    String category;
    String action;  // an event without one is never sent
    EventValue value;
    HitType hitType = HitType::Event;
    uint8_t formatVersion = 1;  // only version 1 is sent
    std::map<uint32_t, String> customDimensions;
    std::optional<String> label;
};

}  // namespace v1
}  // namespace Analytics
