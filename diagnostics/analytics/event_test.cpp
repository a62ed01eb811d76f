/*
 * Checks how an event is stamped, which kind a text literal takes as a value, and which events
 * count as valid. The helpers build events on a hand-set clock, so the expected time stamps are
 * fixed texts. The validity cases run from a table; chains that loop have a test of their own,
 * because they must be tied together after construction and untied again.
 */
#include "diagnostics/analytics/event.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "diagnostics/analytics/analytics_test_support.h"

namespace Analytics::v1 {
namespace {

using Testing::ManualCalendarClock;

// The clock is static and stays at its start time, so events made here differ only in what the
// caller passes.
Event Make(const char* action, EventValue value = true, std::optional<String> label = std::nullopt) {
    static const ManualCalendarClock clock;
    return Event(String("Category"), String(action), std::move(value), std::move(label), clock);
}

std::shared_ptr<Event> Nested(Event event) {
    return std::make_shared<Event>(std::move(event));
}

TEST(Event, IsStampedWithTheUtcTimeAlone) {
    const ManualCalendarClock clock;
    const Event event(String("c"), String("a"), 1, std::nullopt, clock);
    const std::map<uint32_t, String> expected{{10u, String("2020-03-05T13:07:09+0000")}};
    EXPECT_EQ(event.customDimensions, expected);
    EXPECT_EQ(event.hitType, HitType::Event);
    EXPECT_EQ(event.formatVersion, 1);

    Event replaced = event;
    replaced.SetCustomDimension(10, String("later"));
    EXPECT_EQ(replaced.customDimensions.at(10), "later");
}

TEST(Event, TimeStampsKeepTheirShape) {
    EXPECT_EQ(FormatUtcTimeStamp(0), "1970-01-01T00:00:00+0000");
    EXPECT_EQ(FormatUtcTimeStamp(951782400), "2000-02-29T00:00:00+0000");  // a leap day
    // Above 2147483647, so a signed 32-bit count of seconds could not hold it.
    EXPECT_EQ(FormatUtcTimeStamp(4102444799), "2099-12-31T23:59:59+0000");
}

TEST(Event, TextLiteralValueIsText) {
    // A bool alternative must not swallow a C text.
    EXPECT_TRUE(std::holds_alternative<String>(Make("a", "text").value));
}

struct ValidityCase {
    const char* name;
    // A function rather than a finished event, so that each event is built inside the loop, under
    // the trace that names its case.
    std::function<Event()> make;
    bool valid;
};

TEST(Event, Validity) {
    const ValidityCase cases[] = {
        {"plain", [] { return Make("a"); }, true},
        {"empty action", [] { return Make(""); }, false},
        {"format version 0",
         [] {
             Event e = Make("a");
             // No constructor takes the format version, so it is changed after the event is made.
             e.formatVersion = 0;
             return e;
         },
         false},
        {"label beside text", [] { return Make("a", String("t"), String("l")); }, false},
        {"label beside number", [] { return Make("a", 5, String("l")); }, true},
        {"label beside nested", [] { return Make("a", Nested(Make("b")), String("l")); }, true},
        {"nested valid", [] { return Make("a", Nested(Make("b", Nested(Make("c"))))); }, true},
        {"nested invalid", [] { return Make("a", Nested(Make("b", Nested(Make(""))))); }, false},
        {"nested label beside text", [] { return Make("a", Nested(Make("b", String("t"), String("l")))); },
         false},
        // An empty nested slot used to be dereferenced.
        {"empty nested slot", [] { return Make("a", std::shared_ptr<Event>()); }, false},
    };
    for (const ValidityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make().IsValid(), c.valid);
    }
}

TEST(Event, LoopingChainIsInvalidRatherThanEndless) {
    // Validity once followed nested events by recursion, which never ends on a loop.
    auto first = Nested(Make("a"));
    auto second = Nested(Make("b", first));
    // Closes the loop: second already holds a pointer to this same object. In IsValid the walker
    // goes first, second, first, while the runner, two links at a time, lands on first each time;
    // they meet at the second step.
    first->value = second;
    EXPECT_FALSE(first->IsValid());
    auto self = Nested(Make("c"));
    // The shortest loop: walker and runner meet after one step.
    self->value = self;
    EXPECT_FALSE(self->IsValid());
    first->value = true;  // break the loops so that the events are freed
    self->value = true;
}

}  // namespace
}  // namespace Analytics::v1
