/*
 * Tests Perform against a scripted server on 127.0.0.1. One table drives raw answers through it
 * and checks the failure, status and body that come out. The other tests look at the opposite
 * direction: the exact bytes the server recorded, or that it recorded none. The server stores a
 * request before it replies, so after an answered Perform the record can be read without waiting.
 * Timeouts and the abort flag are tried on connections that the server holds open.
 */
#include "platform/http/transfer.h"

#include <chrono>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/loopback_server_test_support.h"
#include "platform/kernel/wait_test_support.h"

namespace Platform::Http {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Testing::LoopbackServer;
using ::testing::StartsWith;

// Turns body bytes into a string, so that a failed comparison prints readable text.
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// One scripted answer with the two request settings that influence its verdict, and the expected
// outcome.
struct AnswerCase {
    const char* name;
    std::string answer;  // raw bytes the server sends before closing
    bool requireLength;
    std::size_t maxBody;
    std::optional<Failure> failure;  // none: success
    std::string body;                // expected on success
    // Errors carry it too: 404 for a refused status, 200 when the head was fine but the body was
    // not, and 0 when no head was read.
    int status;                      // expected either way
};

// The rows around the cap belong together: with a cap of 1000, a body of 1000 passes, 2000 bytes
// without a length fail while arriving, and an announced 4000000000 fails at the head although
// only 3 bytes follow.
const AnswerCase kAnswerCases[] = {
    {"with length", LoopbackServer::Answer(200, "hello"), true, kDefaultMaxBodyBytes, {}, "hello", 200},
    {"length zero", LoopbackServer::Answer(200, ""), true, kDefaultMaxBodyBytes, {}, "", 200},
    {"other 2xx", LoopbackServer::Answer(204, ""), true, kDefaultMaxBodyBytes, {}, "", 204},
    {"no length, read to close",
     "HTTP/1.1 200 OK\r\n\r\nuntil close",
     false,
     kDefaultMaxBodyBytes,
     {},
     "until close",
     200},
    {"no length where one is required", "HTTP/1.1 200 OK\r\n\r\nuntil close", true, kDefaultMaxBodyBytes,
     Failure::NoLength, "", 200},
    {"chunked",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
     false,
     kDefaultMaxBodyBytes,
     {},
     "abcde",
     200},
    {"interim 100 first",
     "HTTP/1.1 100 Continue\r\n\r\n" + LoopbackServer::Answer(200, "ok"),
     true,
     kDefaultMaxBodyBytes,
     {},
     "ok",
     200},
    // The status used to go unread: an error page counted as the answer.
    {"server error", LoopbackServer::Answer(500, "oops"), true, kDefaultMaxBodyBytes, Failure::Status, "",
     500},
    {"not found", LoopbackServer::Answer(404, ""), true, kDefaultMaxBodyBytes, Failure::Status, "", 404},
    {"redirect is not followed",
     "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n", true,
     kDefaultMaxBodyBytes, Failure::Status, "", 302},
    // A short body used to succeed with a zero-filled tail.
    {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", true,
     kDefaultMaxBodyBytes, Failure::Truncated, "", 200},
    {"chunked body cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", false,
     kDefaultMaxBodyBytes, Failure::Truncated, "", 200},
    // The announced length used to size the allocation unchecked (up to 4 GiB).
    {"announced length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\nabc", true, 1000,
     Failure::TooLarge, "", 200},
    {"unannounced body over the cap", "HTTP/1.1 200 OK\r\n\r\n" + std::string(2000, 'x'), false, 1000,
     Failure::TooLarge, "", 200},
    {"body exactly at the cap",
     LoopbackServer::Answer(200, std::string(1000, 'x')),
     true,
     1000,
     {},
     std::string(1000, 'x'),
     200},
    {"closed without a word", "", true, kDefaultMaxBodyBytes, Failure::NoResponse, "", 0},
    {"no HTTP", "SSH-2.0-OpenSSH\r\n", true, kDefaultMaxBodyBytes, Failure::NoResponse, "", 0},
};

TEST(HttpTransfer, JudgesEachAnswer) {
    const std::atomic<bool> abort{false};
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so no connection or recorded request carries over to the
        // next.
        LoopbackServer server(LoopbackServer::Always(c.answer));
        // The 60 s limit is only a bound for a hanging exchange; the rows are expected to end long
        // before it.
        const auto result = Perform({.url = server.Url("/a"),
                                     .timeout = 60s,
                                     .requireContentLength = c.requireLength,
                                     .maxBodyBytes = c.maxBody},
                                    abort);
        if (c.failure) {
            // The streamed text is evaluated only when the assertion fails, which is exactly when
            // result holds a body to show.
            ASSERT_FALSE(result.has_value()) << Text(result->body);
            // Failures are compared by name, so a mismatch prints words instead of the raw value
            // of the enumeration.
            EXPECT_EQ(ToString(result.error().failure), ToString(*c.failure)) << result.error().detail;
            EXPECT_EQ(result.error().status, c.status);
        } else {
            ASSERT_TRUE(result.has_value())
                << ToString(result.error().failure) << ": " << result.error().detail;
            EXPECT_EQ(Text(result->body), c.body);
            EXPECT_EQ(result->status, c.status);
        }
    }
}

// Sends a GET with a query and two extra headers, then inspects the raw head as the server
// received it.
TEST(HttpTransfer, GetSendsAgentHostPortAndHeaderLines) {
    LoopbackServer server(LoopbackServer::Always(LoopbackServer::Answer(200, "")));
    const std::atomic<bool> abort{false};
    const auto result =
        Perform({.url = server.Url("/path?q=1"), .headerLines = {"X-One: 1", "X-Two: two words"}}, abort);
    ASSERT_TRUE(result.has_value()) << result.error().detail;

    // Exactly one request: a success must not hide a repeated one.
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests().front();
    EXPECT_THAT(request, StartsWith("GET /path?q=1 HTTP/1.1\r\n"));
    // The port is picked by the system and is not HTTP's default, so the Host line has to name it.
    // The line breaks around the pattern make it match the whole line, not a part of one.
    EXPECT_THAT(request, HasSubstr("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"));
    EXPECT_THAT(request, HasSubstr("\r\nUser-Agent: Velnora\r\n"));
    // One pattern for both lines, so it also checks that they stay in order and next to each
    // other.
    EXPECT_THAT(request, HasSubstr("\r\nX-One: 1\r\nX-Two: two words\r\n"));
}

// No length is required here, but the answer has one. The body already holds an escape, %20, which
// must arrive unchanged rather than be encoded a second time.
TEST(HttpTransfer, PostSendsFormBodyToTheUrlsPort) {
    LoopbackServer server(LoopbackServer::Always(LoopbackServer::Answer(200, "thanks")));
    const std::atomic<bool> abort{false};
    const auto result = Perform({.url = server.Url("/collect"), .formBody = "v=1&t=event&ec=a%20b"}, abort);
    ASSERT_TRUE(result.has_value()) << result.error().detail;
    EXPECT_EQ(Text(result->body), "thanks");

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests().front();
    EXPECT_THAT(request, StartsWith("POST /collect HTTP/1.1\r\n"));
    EXPECT_THAT(request, HasSubstr("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    // The body "v=1&t=event&ec=a%20b" is 3 + 1 + 7 + 1 + 8 = 20 bytes long.
    EXPECT_THAT(request, HasSubstr("\r\nContent-Length: 20\r\n"));
    EXPECT_THAT(request, HasSubstr("\r\nUser-Agent: Velnora\r\n"));
    // Anchored at the end: the blank line that closes the head must be followed by the body and
    // nothing more.
    EXPECT_THAT(request, testing::EndsWith("\r\n\r\nv=1&t=event&ec=a%20b"));
}

TEST(HttpTransfer, HttpsStaysTlsOnTheGivenPort) {
    // A plain server on the URL's port sees a TLS hello, never the request in the clear.
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        // The hello does not begin with a capital letter, so the server takes it as complete after
        // a short silence, records it and closes. The client's handshake then fails, which is
        // reported as Connect.
        LoopbackServer server(LoopbackServer::Always(""));
        const std::atomic<bool> abort{false};
        // The word "secret" stands in the path and, for the POST, in the body too, so the one
        // search below covers both places.
        Request request{.url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/secret",
                        .timeout = 60s};
        if (post) request.formBody = "secret=1";
        const auto result = Perform(request, abort);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(ToString(result.error().failure), ToString(Failure::Connect));
        // A second connection, such as a retry without TLS, would show up here as another record.
        ASSERT_EQ(server.Requests().size(), 1u);
        const std::string seen = server.Requests().front();
        // Must come before the first byte is read below.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], '\x16');  // TLS handshake record
        EXPECT_THAT(seen, testing::Not(HasSubstr("secret")));
    }
}

// The first three cases are refused while Run checks the request; the last passes those checks and
// fails on connecting.
TEST(HttpTransfer, RefusesBeforeSending) {
    struct Case {
        const char* name;
        // Empty stands for the server's own URL, "{}" for its port, and "refused" for a URL on a
        // port where nothing listens.
        std::string url;
        std::vector<std::string> headerLines;
        Failure failure;
    };
    const Case cases[] = {
        {"header injection", "", {"X-A: 1\r\nX-Evil: 2"}, Failure::InvalidRequest},
        {"other scheme", "ftp://127.0.0.1:{}/", {}, Failure::InvalidRequest},
        {"no scheme separator", "127.0.0.1:{}", {}, Failure::InvalidRequest},
        {"nobody listens", "refused", {}, Failure::Connect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs for each case so that a request sent by mistake would reach it and be recorded.
        LoopbackServer server(LoopbackServer::Always(LoopbackServer::Answer(200, "")));
        std::string url = c.url.empty() ? server.Url() : c.url;
        if (const auto at = url.find("{}"); at != std::string::npos)
            url.replace(at, 2, std::to_string(server.Port()));
        // The port was bound and closed again just before, so a connection to it is refused.
        if (url == "refused") url = "http://127.0.0.1:" + std::to_string(Testing::ClosedPort()) + "/";
        const std::atomic<bool> abort{false};
        const auto result = Perform({.url = url, .headerLines = c.headerLines, .timeout = 60s}, abort);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(ToString(result.error().failure), ToString(c.failure)) << result.error().detail;
        // For the case with a closed port this only shows that the request did not go to the other
        // server.
        EXPECT_TRUE(server.Requests().empty());
    }
}

// The server reads the request and then stays quiet with the connection open, so the request's own
// timeout of 200 ms is what ends the exchange.
TEST(HttpTransfer, SilentServerTimesOut) {
    LoopbackServer server(LoopbackServer::Always("", /*holdOpen=*/true));
    const std::atomic<bool> abort{false};
    const auto result = Perform({.url = server.Url(), .timeout = 200ms}, abort);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(ToString(result.error().failure), ToString(Failure::TimedOut));
}

TEST(HttpTransfer, AbortEndsAnExchangeWithoutTimeOut) {
    // Head sent, body never: the exchange would wait for ever without the flag.
    LoopbackServer server(LoopbackServer::Always("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", true));
    std::atomic<bool> abort{false};
    // Perform blocks its thread, so it runs on another one while this thread sets the flag. The
    // request has no timeout.
    auto pending = std::async(std::launch::async, [&] { return Perform({.url = server.Url()}, abort); });
    // The recorded request proves that the exchange is under way; setting the flag earlier could
    // end Perform before it connects, which is the next test's subject.
    ASSERT_TRUE(::Testing::WaitUntil([&] { return !server.Requests().empty(); }));
    abort = true;
    // Returns once the transfer loop has seen the flag, after a wait for socket activity of at
    // most 50 ms.
    const auto result = pending.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(ToString(result.error().failure), ToString(Failure::Aborted));
}

// Run looks at the flag before anything else, so no connection is opened even though the URL is
// valid and the server would answer.
TEST(HttpTransfer, AbortSetBeforehandSendsNothing) {
    LoopbackServer server(LoopbackServer::Always(LoopbackServer::Answer(200, "")));
    const std::atomic<bool> abort{true};
    const auto result = Perform({.url = server.Url()}, abort);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(ToString(result.error().failure), ToString(Failure::Aborted));
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace Platform::Http
