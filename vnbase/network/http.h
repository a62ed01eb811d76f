#pragma once

// One HTTP request at a time, run on a thread of its own so that the caller (the UI thread) never waits for
// the network: start a GET or a POST, poll IsDone until it gives true, then read GetErrorText (empty means
// success) and GetResponse. Every call belongs to the caller's thread; none of them blocks on the network.
// The request thread shares each request's state with this object by shared pointer: a request that is given
// up is told to stop and may end later without touching anything freed, and it never disturbs the next one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "vnbase/network/connection_error.h"
#include "vnbase/util/critical_section.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace Network {

class HttpHelper;

class Http : public Trackable {
public:
    /// Every GET allows this long.
    static constexpr std::int32_t kGetTimeoutMs = 90000;
    /// How long destruction waits for an unfinished request thread to stop.
    static constexpr std::uint32_t kStopWaitMs = 5000;
    /// The error text of a request whose thread could not be started; IsDone gives true at once.
    static constexpr const char* kThreadStartFailedText = "Unable to start the request thread.";

    /// The milliseconds the time-outs are measured on: Kernel::GetTickCount unless a test drives its own.
    using TickSource = std::function<std::uint32_t()>;

    /// Idle: IsDone is false until a request has run. An empty tick source is the monotonic tick count.
    explicit Http(TickSource ticks = {});
    /// Stops an unfinished request and waits up to kStopWaitMs for its thread; a thread that is slower is
    /// left to end on its own, holding only what it shares.
    virtual ~Http();
    Http(const Http&) = delete;  // one request thread belongs to one client
    Http& operator=(const Http&) = delete;

    /// Starts a POST of the form-encoded body ("Content-Type: application/x-www-form-urlencoded") to the URL.
    /// A negative time-out is none. Throws Exception::ConnectionError "Request already pending." while the
    /// previous request runs.
    virtual void Post(const String& url, const String& body, std::int32_t timeoutMs);
    /// Starts a GET with the time-out kGetTimeoutMs, the headers sent in the map's order. Throws as Post.
    void Get(const String& url);
    void Get(const String& url, const std::map<String, String>& headers);

    /// True once the request has finished, failed or timed out; a time-out records "HTTP Timeout" and tells
    /// the request thread to stop without waiting for it.
    virtual bool IsDone();
    /// The response body as text, up to its first NUL byte; empty while there is none.
    [[nodiscard]] String GetResponse();
    /// Empty while no failure is known; read it once IsDone gives true.
    [[nodiscard]] String GetErrorText() const;

    /// "Name: value" per entry in the map's order, joined by "\n".
    [[nodiscard]] static String HeaderText(const std::map<String, String>& headers);

private:
    struct Exchange;

    void Start(const String& url, String headerText, std::optional<String> body, std::int32_t timeoutMs);

    TickSource ticks;
    std::shared_ptr<Atomic::CriticalSection> requestLock;  // "HTTP Query": the texts, the done flag, a start
    std::shared_ptr<Exchange> exchange;  // the current request's shared state; none while idle
    String responseText;
    std::int32_t timeoutMs = -1;
    std::uint32_t startTick = 0;
    std::unique_ptr<HttpHelper> requestThread;
    // Threads of earlier requests that were told to stop and had not ended yet when the next one started.
    std::vector<std::unique_ptr<HttpHelper>> stoppingThreads;
};

}  // namespace Network
