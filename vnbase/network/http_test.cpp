#include "vnbase/network/http.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/loopback_server_test_support.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/wait_test_support.h"
#include "vnbase/network/http_helper.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using Platform::Http::Testing::LoopbackServer;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Polls as the UI timer does, for as long as a loaded machine may need.
bool PollUntilDone(Http& http) {
    return ::Testing::WaitUntil([&] { return http.IsDone(); });
}

void WaitForRequests(const LoopbackServer& server, std::size_t count) {
    ASSERT_TRUE(::Testing::WaitUntil([&] { return server.Requests().size() >= count; }));
}

// The tick count the client measures its time-outs on, moved by the test: a request times out exactly when
// the test says, however slowly a loaded machine runs the exchange.
struct TestTicks {
    std::shared_ptr<std::atomic<std::uint32_t>> now = std::make_shared<std::atomic<std::uint32_t>>(1000);
    Http::TickSource Source() const {
        return [now = now] { return now->load(); };
    }
    void Advance(std::uint32_t ms) const { *now += ms; }
};

// A time-out far beyond any exchange here, for requests that must never time out on their own: the
// transport's own stop follows it by a second.
constexpr std::int32_t kNoTimeOutMs = 600000;

std::string Raw(std::string_view bytes) {
    return std::string(bytes);
}

struct AnswerCase {
    const char* name;
    std::string answer;
    const char* errorText;
    std::string response;
};

TEST(Http, GetJudgesTheAnswer) {
    const AnswerCase cases[] = {
        {"with length", LoopbackServer::Answer(200, "hello"), "", "hello"},
        {"length zero", LoopbackServer::Answer(200, ""), "", ""},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nbody", "Unable to query size information.", ""},
        {"server error", LoopbackServer::Answer(500, "oops"), "HTTP Status 500", ""},
        // A short body used to count as success with a zero-filled tail.
        {"truncated", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd",
         "Unable to read data from the server.", ""},
        // The announced length used to size the allocation unchecked.
        {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\n",
         "Response too large.", ""},
        {"NUL in the body", LoopbackServer::Answer(200, Raw({"ab\0cd", 5})), "", "ab"},
        {"no answer", "", "Unable to obtain internet file handle.", ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(LoopbackServer::Always(c.answer));
        Http http{TestTicks().Source()};
        http.Get(String(server.Url("/status")));
        ASSERT_TRUE(PollUntilDone(http));
        EXPECT_EQ(http.GetErrorText(), c.errorText);
        EXPECT_EQ(http.GetResponse(), c.response);
    }
}

TEST(Http, PostJudgesTheAnswer) {
    const AnswerCase cases[] = {
        {"with length", LoopbackServer::Answer(200, "thanks"), "", "thanks"},
        // The whole body counts, not only what the first read found available.
        {"no length, read to close", "HTTP/1.1 200 OK\r\n\r\n" + std::string(100000, 'x'), "",
         std::string(100000, 'x')},
        {"server error", LoopbackServer::Answer(500, ""), "HTTP Status 500", ""},
        {"truncated", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd",
         "Unable to read data from the server.", ""},
        {"no answer", "", "Unable to send the request.", ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(LoopbackServer::Always(c.answer));
        Http http{TestTicks().Source()};
        http.Post(String(server.Url("/collect")), String("a=1"), kNoTimeOutMs);
        ASSERT_TRUE(PollUntilDone(http));
        EXPECT_EQ(http.GetErrorText(), c.errorText);
        EXPECT_EQ(http.GetResponse(), c.response);
    }
}

TEST(Http, SendsWhatTheCallerGives) {
    LoopbackServer server(LoopbackServer::Always(LoopbackServer::Answer(200, "")));
    Http http{TestTicks().Source()};
    http.Get(String(server.Url("/get")), {{String("X-B"), String("2")}, {String("X-A"), String("one")}});
    ASSERT_TRUE(PollUntilDone(http));
    http.Post(String(server.Url("/post")), String("v=1&ec=a%20b"), kNoTimeOutMs);
    ASSERT_TRUE(PollUntilDone(http));
    ASSERT_EQ(http.GetErrorText(), "");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0], StartsWith("GET /get HTTP/1.1\r\n"));
    EXPECT_THAT(requests[0], HasSubstr("\r\nX-A: one\r\nX-B: 2\r\n"));  // the map's order
    EXPECT_THAT(requests[0], HasSubstr("\r\nUser-Agent: Velnora\r\n"));
    EXPECT_THAT(requests[1], StartsWith("POST /post HTTP/1.1\r\n"));
    EXPECT_THAT(requests[1], HasSubstr("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    EXPECT_THAT(requests[1], HasSubstr("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"));
    EXPECT_THAT(requests[1], ::testing::EndsWith("\r\n\r\nv=1&ec=a%20b"));
}

TEST(Http, HeaderTextJoinsLinesInMapOrder) {
    EXPECT_EQ(Http::HeaderText({}), "");
    EXPECT_EQ(Http::HeaderText({{String("B"), String("2")}, {String("A"), String("1")}}), "A: 1\nB: 2");
}

TEST(Http, NewClientIsNotDone) {
    Http http;
    EXPECT_FALSE(http.IsDone());
    EXPECT_EQ(http.GetErrorText(), "");
    EXPECT_EQ(http.GetResponse(), "");
}

TEST(Http, SilentServerTimesOutOnlyAfterTheTimeOut) {
    LoopbackServer server(LoopbackServer::Always("", /*holdOpen=*/true));
    const TestTicks ticks;
    Http http{ticks.Source()};
    http.Post(String(server.Url()), String("a=1"), kNoTimeOutMs);
    WaitForRequests(server, 1);
    ticks.Advance(kNoTimeOutMs);
    EXPECT_FALSE(http.IsDone()) << "at the time-out itself the request still runs";
    EXPECT_EQ(http.GetErrorText(), "");
    ticks.Advance(1);
    EXPECT_TRUE(http.IsDone());
    EXPECT_EQ(http.GetErrorText(), "HTTP Timeout");
    EXPECT_EQ(http.GetResponse(), "");
}

TEST(Http, SecondRequestWhilePendingThrows) {
    LoopbackServer server(LoopbackServer::Always("", /*holdOpen=*/true));
    Http http;
    http.Post(String(server.Url()), String("a=1"), 60000);
    try {
        http.Get(String(server.Url()));
        FAIL() << "no exception";
    } catch (const Exception::ConnectionError& error) {
        // The base description, with nothing of its own appended.
        EXPECT_THAT(error.GetDescription().ToStdString(),
                    ::testing::MatchesRegex(
                        "Base:\n\tRequest already pending\\.\n"
                        "\tvnbase/network/http \\([0-9]+\\): Thrown, GetLastError\\(\\): [0-9]+\n"));
    }
    EXPECT_FALSE(http.IsDone());  // the first request goes on
}

TEST(Http, NextRequestStartsAtOnceAfterATimeOut) {
    // The first request is never answered; the second is. The stopped first thread must not disturb it.
    std::atomic<int> seen{0};
    LoopbackServer server([&seen](const std::string&) {
        if (seen++ == 0) return LoopbackServer::Reply{"", true};
        return LoopbackServer::Reply{LoopbackServer::Answer(200, "second"), false};
    });
    const TestTicks ticks;
    Http http{ticks.Source()};
    http.Post(String(server.Url()), String("a=1"), 100);
    WaitForRequests(server, 1);
    ticks.Advance(101);
    ASSERT_TRUE(http.IsDone());
    ASSERT_EQ(http.GetErrorText(), "HTTP Timeout");

    http.Post(String(server.Url()), String("a=2"), kNoTimeOutMs);
    ASSERT_TRUE(PollUntilDone(http));
    EXPECT_EQ(http.GetErrorText(), "");
    EXPECT_EQ(http.GetResponse(), "second");
}

TEST(Http, FailedThreadStartIsDoneWithAnErrorAndFreesTheClient) {
    // The failed start once left the thread "starting", so every later request was refused as pending;
    // then it left IsDone false with no error text, so a poller waited forever.
    LoopbackServer server(LoopbackServer::Always(LoopbackServer::Answer(200, "ok")));
    Http http{TestTicks().Source()};
    Kernel::SimulateThreadCreationFailures(1);
    http.Post(String(server.Url()), String("a=1"), -1);  // no time-out: only the failure can end it
    EXPECT_TRUE(http.IsDone());
    EXPECT_EQ(http.GetErrorText(), Http::kThreadStartFailedText);
    EXPECT_EQ(http.GetResponse(), "");

    http.Post(String(server.Url()), String("a=2"), kNoTimeOutMs);
    ASSERT_TRUE(PollUntilDone(http));
    EXPECT_EQ(http.GetErrorText(), "");
    EXPECT_EQ(http.GetResponse(), "ok");
}

TEST(Http, CallerIsNotHeldUpByAPostInProgress) {
    // A POST once held the request lock for its whole exchange, so these calls waited for the server.
    LoopbackServer server(LoopbackServer::Always("", /*holdOpen=*/true));
    Http http;
    http.Post(String(server.Url()), String("a=1"), 60000);
    WaitForRequests(server, 1);
    EXPECT_FALSE(http.IsDone());
    EXPECT_EQ(http.GetResponse(), "");
    EXPECT_EQ(http.GetErrorText(), "");
}

TEST(Http, DestroyingStopsAnUnfinishedRequest) {
    LoopbackServer server(LoopbackServer::Always("", /*holdOpen=*/true));
    for (const std::int32_t timeoutMs : {-1, 60000}) {
        SCOPED_TRACE(timeoutMs);
        auto http = std::make_unique<Http>();
        http->Post(String(server.Url()), String("a=1"), timeoutMs);
        WaitForRequests(server, timeoutMs < 0 ? 1 : 2);
        http.reset();  // must neither hang nor leave the thread touching freed state
    }
}

TEST(HttpHelper, MissingLinksEndTheRequest) {
    struct Case {
        const char* name;
        bool lock, errorText, flags, bytes;
        const char* recorded;
    };
    const Case cases[] = {
        {"complete but aborted", true, true, true, true, ""},
        {"no flags", true, true, false, true, "Invalid request handle."},
        {"no bytes", true, true, true, false, "Invalid request handle."},
        {"no lock", false, true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpHelper::Links links;
        if (c.lock) links.lock = std::make_shared<Atomic::CriticalSection>(String("HTTP Query"));
        const auto errorText = std::make_shared<String>("");
        if (c.errorText) links.errorText = errorText;
        if (c.flags) {
            links.abort = std::make_shared<std::atomic<bool>>(true);  // nothing is sent
            links.done = std::make_shared<std::atomic<bool>>(false);
        }
        if (c.bytes) links.responseBytes = std::make_shared<std::vector<std::uint8_t>>();
        HttpHelper helper(links, String("http://127.0.0.1:9/"), String(""), std::nullopt, 1000);
        helper.Start();
        ASSERT_TRUE(helper.Wait(10000));
        EXPECT_EQ(*errorText, c.recorded);
        if (c.flags) {
            EXPECT_FALSE(links.done->load());
        }
    }
}

}  // namespace
}  // namespace Network
