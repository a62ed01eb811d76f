#pragma once

// One HTTP/1.1 request over libcurl, standing in for WinINet. Perform() runs the whole exchange on the
// calling thread; any other thread may stop it by setting the abort flag, which is looked at every few tens
// of milliseconds, so no thread ever has to be killed. An https URL stays TLS with certificate and host-name
// checks (never downgraded), the URL's port is honoured, redirects are not followed, and the agent is
// "Velnora". The answer counts only with a 2xx status, and its body is never larger than the request allows
// nor shorter than its Content-Length.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Http {

inline constexpr std::string_view kUserAgent = "Velnora";
inline constexpr std::string_view kFormContentType = "Content-Type: application/x-www-form-urlencoded";
/// Answers are small texts; a server that announces or sends more than this is refused.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{16} << 20;

enum class Failure {
    Setup,           // libcurl could not be initialised or configured
    InvalidRequest,  // the URL, its scheme or a header line was refused before anything was sent
    Connect,         // no connection: host unknown, connection refused, TLS handshake or certificate failed
    NoResponse,      // connected, but no complete answer head came back
    Status,          // the answer's status is not 2xx (Error::status holds it)
    NoLength,        // the answer has no Content-Length although the request requires one
    TooLarge,        // the announced or received body exceeds Request::maxBodyBytes
    Truncated,       // the body ended before its announced length, or could not be read
    TimedOut,        // Request::timeout passed
    Aborted,         // the abort flag was set
};

struct Request {
    std::string url{};
    /// Extra header lines "Name: value"; a line holding CR or LF is refused (no header injection).
    std::vector<std::string> headerLines{};
    /// Present: a POST of these bytes with kFormContentType. Absent: a GET.
    std::optional<std::string> formBody{};
    /// The whole exchange; absent: no limit (the abort flag still ends it).
    std::optional<std::chrono::milliseconds> timeout{};
    /// Fail with Failure::NoLength after the head when the answer has no Content-Length.
    bool requireContentLength = false;
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
};

struct Response {
    int status = 0;
    std::vector<std::uint8_t> body{};
};

struct Error {
    Failure failure = Failure::Setup;
    int status = 0;        // the answer's status once a head was read, else 0
    std::string detail{};  // libcurl's explanation, for logs
};

/// Runs the request to its end. Thread-safe: each call has its own libcurl handles. Never throws.
[[nodiscard]] std::expected<Response, Error> Perform(const Request& request,
                                                     const std::atomic<bool>& abort) noexcept;

[[nodiscard]] std::string_view ToString(Failure failure) noexcept;

}  // namespace Platform::Http
