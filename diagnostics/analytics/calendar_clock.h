#pragma once

// The wall clock of usage analytics: calendar seconds since 1970 (UTC). Analytics count days and stamp their
// hits with it, so it must be the wall clock, not the monotonic one of the kernel layer; tests hand in a
// clock of their own. Any thread except the audio thread.

#include <cstdint>

#include "vnbase/util/string.h"

namespace Analytics {

class CalendarClock {
public:
    virtual ~CalendarClock() = default;
    /// Whole seconds since 1970-01-01T00:00:00 UTC; negative before it.
    [[nodiscard]] virtual int64_t SecondsSince1970() const noexcept = 0;
};

/// The system's wall clock; one object for the whole process.
[[nodiscard]] const CalendarClock& SystemCalendarClock() noexcept;

/// The UTC time in the form "2020-03-05T13:07:09+0000" (date, "T", time, the offset from UTC), written
/// without the C library's locale.
[[nodiscard]] String FormatUtcTimeStamp(int64_t secondsSince1970);

}  // namespace Analytics
