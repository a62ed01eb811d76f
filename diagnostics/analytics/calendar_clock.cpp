/*
 * Supplies the process-wide wall clock and turns its seconds into UTC text.
 */
#include "diagnostics/analytics/calendar_clock.h"

#include <chrono>
#include <ctime>

namespace Analytics {
namespace {

class SystemClock final : public CalendarClock {
public:
    [[nodiscard]] int64_t SecondsSince1970() const noexcept override {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // The cast cuts toward zero: 1.9 seconds become 1.
        return std::chrono::duration_cast<std::chrono::seconds>(now).count();
    }
};

}  // namespace

const CalendarClock& SystemCalendarClock() noexcept {
    static const SystemClock clock;
    return clock;
}

String FormatUtcTimeStamp(int64_t secondsSince1970) {
    const auto seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    // Fills the caller's own struct, so threads share no buffer. Years count from 1900 and months
    // from 0: March 2020 arrives as 120 and 2.
    gmtime_r(&seconds, &utc);
    // "%FT%T%z" of a time broken down in UTC; its offset is always "+0000".
    return String::Format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}+0000", utc.tm_year + 1900, utc.tm_mon + 1,
                          utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace Analytics
