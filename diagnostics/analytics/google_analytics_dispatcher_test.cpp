/*
 * Runs the dispatcher against a fake transport and compares the posted form bodies byte for byte,
 * so a change in field order, escaping or number format fails here. A table pairs event builders
 * with the expected part of the body, or with none where Dispatch must return false and post
 * nothing. The table and the whole-body test run under a C and a German numeric locale. The
 * remaining tests cover missing settings, the reuse of clients in the pool and a refused request.
 */
#include "diagnostics/analytics/google_analytics_dispatcher.h"

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <locale.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "diagnostics/analytics/analytics_test_support.h"

namespace Analytics {
namespace {

using Testing::EventFieldsOf;
using Testing::FakeTransport;
using Testing::ManualCalendarClock;
using Testing::TailOf;
using v1::Event;
using v1::EventValue;
using v1::HitType;

// Must be https: Dispatch returns false for any other scheme, and every case that expects a body
// would fail.
constexpr const char* kEndpoint = "https://collect.example/collect";

// The hyphens and dots are there to be escaped: the tracking id goes out as UA%2DTEST%2D1 and the
// version as 1%2E0%2E0%2E109.
DispatcherIdentity TestIdentity() {
    return {String("UA-TEST-1"), String("123"), String("123"), String("TESSALY"), String("1.0.0.109")};
}

// One clock serves all events and is never advanced, so each hit carries the time in kStamp. The
// default value true is what yields "&ev=1" in the cases that name no value.
Event Make(const char* category, const char* action, EventValue value = true,
           std::optional<String> label = std::nullopt) {
    static const ManualCalendarClock clock;
    return Event(String(category), String(action), std::move(value), std::move(label), clock);
}

std::shared_ptr<Event> Nested(Event event) {
    return std::make_shared<Event>(std::move(event));
}

// Takes the event by value and hands back the changed copy, so a case can set in one expression
// what Make has no parameter for, such as the hit type.
template <class Change>
Event With(Event event, Change change) {
    change(event);
    return event;
}

// The escaped form of 2020-03-05T13:07:09+0000. The plus has to go out as %2B, since a bare one
// reads as a space in form data. Dimensions are sent by rising index, so the stamp stands after
// cd5 and before cd20.
constexpr const char* kStamp = "&cd10=2020%2D03%2D05T13%3A07%3A09%2B0000";

// What the body holds: the tail from "&cd1=" or the fields from "&t=" on; none when nothing is sent.
enum class Part { Tail, Fields };

// The event is made by a function rather than stored, so it is built inside the test, after SetUp
// has switched the locale, and not during static initialisation. An empty expected means that the
// event must be refused.
struct BodyCase {
    const char* name;
    std::function<Event()> make;
    Part part;
    std::optional<std::string> expected;
};

// Floats round to the nearest whole number, halves away from zero (2.5 gives 3, -2.5 gives -3),
// and are held to the signed 32-bit range, so 1e12 gives 2147483647; an unsigned 4000000000 passes
// unchanged. Tab, line feed and carriage return each become %20, while byte 0x01 becomes %01. A
// text value is sent as the label, so a text with a label beside it is refused.
const BodyCase kBodyCases[] = {
    {"golden tail", [] { return Make("Sampling Rate", "44100.000000"); }, Part::Tail,
     std::string("&cd1=123") + kStamp + "&t=event&ec=Sampling%20Rate&ea=44100%2E000000&ev=1"},
    {"float 2.5", [] { return Make("c", "a", 2.5f); }, Part::Fields, "&t=event&ec=c&ea=a&ev=3"},
    {"float -2.5", [] { return Make("c", "a", -2.5f); }, Part::Fields, "&t=event&ec=c&ea=a&ev=-3"},
    {"float 2.4", [] { return Make("c", "a", 2.4f); }, Part::Fields, "&t=event&ec=c&ea=a&ev=2"},
    // Converting a float beyond 32 bits used to be undefined.
    {"float beyond 32 bits", [] { return Make("c", "a", 1e12f); }, Part::Fields,
     "&t=event&ec=c&ea=a&ev=2147483647"},
    {"signed", [] { return Make("c", "a", -7); }, Part::Fields, "&t=event&ec=c&ea=a&ev=-7"},
    {"unsigned", [] { return Make("c", "a", 4000000000u); }, Part::Fields,
     "&t=event&ec=c&ea=a&ev=4000000000"},
    {"bool false", [] { return Make("c", "a", false); }, Part::Fields, "&t=event&ec=c&ea=a&ev=0"},
    {"text value as label", [] { return Make("c", "a", String("Linux6.1|64")); }, Part::Fields,
     "&t=event&ec=c&ea=a&el=Linux6%2E1%7C64"},
    {"label and number", [] { return Make("c", "a", 5, String("L")); }, Part::Fields,
     "&t=event&ec=c&ea=a&el=L&ev=5"},
    {"byte escapes", [] { return Make("c", "\x01\xE9."); }, Part::Fields, "&t=event&ec=c&ea=%01%E9%2E&ev=1"},
    {"white space", [] { return Make("a b", "\t\n\r"); }, Part::Fields,
     "&t=event&ec=a%20b&ea=%20%20%20&ev=1"},
    {"empty category and label", [] { return Make("", "a", 1, String("")); }, Part::Fields,
     "&t=event&ec=&ea=a&el=&ev=1"},
    {"screen view",
     [] {
         // A screen view sends its text value as "cd"; category and action do not appear in the
         // hit.
         return With(Make("c", "a", String("Main Window")),
                     [](Event& e) { e.hitType = HitType::ScreenView; });
     },
     Part::Fields, "&t=screenview&cd=Main%20Window"},
    // The screen name went out unencoded, so it could add or override fields of the hit.
    {"screen view encodes its name",
     [] {
         // With & and = escaped as %26 and %3D, the whole text stays one value and cannot start a
         // second "tid" field.
         return With(Make("c", "a", String("x&tid=y")), [](Event& e) { e.hitType = HitType::ScreenView; });
     },
     Part::Fields, "&t=screenview&cd=x%26tid%3Dy"},
    {"screen view without a text",
     [] { return With(Make("c", "a", 3), [](Event& e) { e.hitType = HitType::ScreenView; }); }, Part::Fields,
     "&t=screenview"},
    {"dimensions sent and not sent",
     [] {
         // The indices are set in falling order, yet the body lists them rising. 0 and 21 leave no
         // field, and cd1 stays the user id instead of "d1". An empty text is still sent, as
         // "&cd20=".
         return With(Make("c", "a"), [](Event& e) {
             for (const uint32_t index : {21u, 20u, 5u, 2u, 1u, 0u})
                 e.SetCustomDimension(index,
                                      index == 20 ? String("") : String("d") + String::FromUInt(index));
         });
     },
     Part::Tail, std::string("&cd1=123&cd2=d2&cd5=d5") + kStamp + "&cd20=&t=event&ec=c&ea=a&ev=1"},
    {"nesting depth 2",
     [] {
         // Four levels go in and three come out: the outermost event has depth 0 and c2 depth 2,
         // so c3 and its value 9 are dropped without the hit being refused.
         return Make("c0", "a0",
                     Nested(Make("c1", "a1", Nested(Make("c2", "a2", Nested(Make("c3", "a3", 9)))))));
     },
     Part::Fields, "&t=event&ec=c0&ea=a0&ec=c1&ea=a1&ec=c2&ea=a2"},
    {"nested value", [] { return Make("c0", "a0", Nested(Make("c1", "a1", 7, String("l")))); }, Part::Fields,
     "&t=event&ec=c0&ea=a0&ec=c1&ea=a1&el=l&ev=7"},
    {"empty action", [] { return Make("c", ""); }, Part::Fields, std::nullopt},
    {"label beside text", [] { return Make("c", "a", String("t"), String("l")); }, Part::Fields,
     std::nullopt},
    {"nested event invalid", [] { return Make("c", "a", Nested(Make("c", ""))); }, Part::Fields,
     std::nullopt},
    {"format version 2", [] { return With(Make("c", "a"), [](Event& e) { e.formatVersion = 2; }); },
     Part::Fields, std::nullopt},
    {"unknown hit type",
     [] { return With(Make("c", "a"), [](Event& e) { e.hitType = static_cast<HitType>(2); }); }, Part::Fields,
     std::nullopt},
};

// The host owns the numeric locale; a German one must not change a byte of the hit.
class FormBody : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        locale = newlocale(LC_NUMERIC_MASK, GetParam(), locale_t{});
        ASSERT_NE(locale, locale_t{}) << GetParam() << " is missing: run scripts/install-deps.sh";
        // Switches the calling thread only, which is enough because Dispatch builds the body on
        // the thread that calls it.
        previous = uselocale(locale);
        char printed[16];
        // Proves that the locale took effect: 1.5 must print as "1,5" under the German one, or the
        // cases would pass without testing anything.
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        ASSERT_STREQ(printed, std::string(GetParam()) == "C" ? "1.5" : "1,5");
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp; without a locale there is nothing
        // to restore or free.
        if (locale == locale_t{}) return;
        // The previous locale goes back first, because freeing one that the thread still uses is
        // undefined.
        uselocale(previous);
        freelocale(locale);
    }

    locale_t locale{};
    locale_t previous{};
};

TEST_P(FormBody, MatchesTheExamples) {
    for (const BodyCase& c : kBodyCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own transport and dispatcher, so its log holds that case's hit alone.
        // Declared first, the transport outlives the dispatcher that uses its factory.
        FakeTransport transport;
        GoogleAnalyticsDispatcher dispatcher(TestIdentity(), String(kEndpoint), transport.Factory());
        const bool sent = dispatcher.Dispatch(c.make());
        const auto bodies = transport.Log().Bodies();
        if (!c.expected) {
            EXPECT_FALSE(sent);
            EXPECT_TRUE(bodies.empty());
            continue;
        }
        EXPECT_TRUE(sent);
        // Fatal, unlike the checks around it, because the next line reads bodies[0].
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(c.part == Part::Tail ? TailOf(bodies[0]) : EventFieldsOf(bodies[0]), *c.expected);
    }
}

// Compares a body from its first byte, which the table cannot do because its expectations start at
// "&cd1=" or "&t=". It also pins the URL and the time-out.
TEST_P(FormBody, StartsWithTheCommonFields) {
    FakeTransport transport;
    GoogleAnalyticsDispatcher dispatcher(TestIdentity(), String(kEndpoint), transport.Factory());
    ASSERT_TRUE(dispatcher.Dispatch(Make("c", "a")));
    const auto posts = transport.Log().Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body,
              std::string("v=1&tid=UA%2DTEST%2D1&cid=123&uid=123&an=TESSALY&av=1%2E0%2E0%2E109&aip=1"
                          "&cd1=123") +
                  kStamp + "&t=event&ec=c&ea=a&ev=1");
    EXPECT_EQ(posts[0].url, kEndpoint);
    EXPECT_EQ(posts[0].timeoutMs, 5000);
}

// Test names may hold only letters, digits and underscores, so "de_DE.UTF-8" needs a name of its
// own.
INSTANTIATE_TEST_SUITE_P(Locales, FormBody, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "C" : "German"; });

TEST(GoogleAnalyticsDispatcher, SendsNothingWithoutItsSettings) {
    struct SettingsCase {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*spoil)(DispatcherIdentity&);
        const char* endpoint;
    };
    const SettingsCase cases[] = {
        {"no tracking id", [](DispatcherIdentity& i) { i.trackingId = String(""); }, kEndpoint},
        {"no client id", [](DispatcherIdentity& i) { i.clientId = String(""); }, kEndpoint},
        {"no user id", [](DispatcherIdentity& i) { i.userId = String(""); }, kEndpoint},
        {"no app name", [](DispatcherIdentity& i) { i.appName = String(""); }, kEndpoint},
        {"no app version", [](DispatcherIdentity& i) { i.appVersion = String(""); }, kEndpoint},
        {"no endpoint", [](DispatcherIdentity&) {}, ""},
        // The hit carries identifiers: it must not travel in clear.
        {"plain http endpoint", [](DispatcherIdentity&) {}, "http://collect.example/collect"},
        {"scheme only", [](DispatcherIdentity&) {}, "https://"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        DispatcherIdentity identity = TestIdentity();
        c.spoil(identity);
        FakeTransport transport;
        GoogleAnalyticsDispatcher dispatcher(identity, String(c.endpoint), transport.Factory());
        EXPECT_FALSE(dispatcher.Dispatch(Make("c", "a")));
        EXPECT_TRUE(transport.Log().Posts().empty());
        // The settings are checked before a client is taken: a refused event must not make the
        // pool grow.
        EXPECT_EQ(dispatcher.GetPoolSize(), 0u);
    }
    // The scheme is compared without regard to case.
    EXPECT_TRUE(GoogleAnalyticsDispatcher::IsUsableEndpoint(String("HTTPS://collect.example/collect")));
}

TEST(GoogleAnalyticsDispatcher, ReusesAClientOnceItIsDone) {
    FakeTransport transport;
    GoogleAnalyticsDispatcher dispatcher(TestIdentity(), String(kEndpoint), transport.Factory());
    ASSERT_TRUE(dispatcher.Dispatch(Make("c", "1")));
    ASSERT_TRUE(dispatcher.Dispatch(Make("c", "2")));  // the first client is still busy
    EXPECT_EQ(dispatcher.GetPoolSize(), 2u);

    // Marks the first client idle, so the third event goes to it and the pool stays at two; the
    // post counts below then read 2 and 1.
    transport.Clients()[0]->done = true;
    ASSERT_TRUE(dispatcher.Dispatch(Make("c", "3")));
    EXPECT_EQ(dispatcher.GetPoolSize(), 2u);
    EXPECT_EQ(transport.Clients()[0]->postCount, 2);
    EXPECT_EQ(transport.Clients()[1]->postCount, 1);
}

TEST(GoogleAnalyticsDispatcher, RefusedRequestIsNotSent) {
    FakeTransport transport;
    GoogleAnalyticsDispatcher dispatcher(TestIdentity(), String(kEndpoint), transport.Factory());
    ASSERT_TRUE(dispatcher.Dispatch(Make("c", "1")));
    // Without this the second event would go to a new client, which does not refuse, and the test
    // would miss its case.
    transport.Clients()[0]->done = true;
    transport.Clients()[0]->refuse = true;
    EXPECT_FALSE(dispatcher.Dispatch(Make("c", "2")));
    // The one post is that of the first event; the refused request leaves no entry.
    EXPECT_EQ(transport.Log().Posts().size(), 1u);
}

}  // namespace
}  // namespace Analytics
