#pragma once

// Sends one event as one hit of the Measurement Protocol, version 1: a form-encoded body posted to the
// collection endpoint with a 5000 ms time-out. Dispatch builds the body and starts the POST on a client of
// its pool; the transfer runs on that client's own thread, and its outcome is never read. A client is taken
// again once it is done, so several hits may be in flight.
//
// Threads: one caller at a time (the manager serialises its callers); never the audio thread. Destroying the
// dispatcher destroys its clients, which stop a request still running.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "diagnostics/analytics/analytics_dispatcher.h"
#include "vnbase/util/string.h"

namespace Network {
class Http;
}

namespace Analytics {

/// Who sends: fixed for the dispatcher's life. Every hit needs all five.
struct DispatcherIdentity {
    String trackingId;  // "tid", the analytics property
    String clientId;    // "cid", the anonymous client identifier
    String userId;      // "uid" and custom dimension 1
    String appName;     // "an"
    String appVersion;  // "av"
};

/// Makes the HTTP clients of the pool; tests give clients that never open a connection.
using HttpFactory = std::function<std::shared_ptr<Network::Http>()>;

class GoogleAnalyticsDispatcher final : public AnalyticsDispatcher {
public:
    static constexpr int32_t kPostTimeoutMs = 5000;

    /// collectionUrl is the endpoint setting; without a usable one (an https URL) nothing is ever sent.
    /// An empty factory makes real clients.
    GoogleAnalyticsDispatcher(DispatcherIdentity identity, String collectionUrl, HttpFactory makeHttp = {});
    ~GoogleAnalyticsDispatcher() override;
    // The pool's clients belong to one dispatcher.
    GoogleAnalyticsDispatcher(const GoogleAnalyticsDispatcher&) = delete;
    GoogleAnalyticsDispatcher& operator=(const GoogleAnalyticsDispatcher&) = delete;

    /// False, and nothing sent, for an event that is not valid, a missing identity string or endpoint, a
    /// format version other than 1, an unknown hit type, or a client that refused the request.
    bool Dispatch(const v1::Event& event) override;

    /// Whether url can serve as the collection endpoint: an https URL (the hit must not travel in clear).
    [[nodiscard]] static bool IsUsableEndpoint(const String& url);

    /// Clients made so far; the pool only grows.
    [[nodiscard]] std::size_t GetPoolSize() const noexcept { return httpPool.size(); }

private:
    void AppendCommonParameters(String& hit) const;
    void AppendCustomDimensions(String& hit, const v1::Event& event) const;
    void AppendEventFields(String& hit, const v1::Event& event, int depth) const;
    [[nodiscard]] std::shared_ptr<Network::Http> GetIdleHttp();

    const DispatcherIdentity identity;
    const String collectionUrl;
    const HttpFactory makeHttp;
    std::vector<std::shared_ptr<Network::Http>> httpPool;
};

}  // namespace Analytics
