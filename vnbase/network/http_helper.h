#pragma once

// The thread of one HTTP request of a Network::Http: "HTTP Helper Thread", normal priority. It runs the GET
// or POST through the libcurl transport and leaves its outcome in state it shares with the Http that started
// it: the error text, the done flag and the response bytes, written under the request lock. Everything it
// touches is held by shared pointer, so a thread that ends after its Http is gone touches nothing freed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vnbase/util/critical_section.h"
#include "vnbase/util/noncopyable.h"
#include "vnbase/util/string.h"
#include "vnbase/util/thread.h"
#include "vnbase/util/trackable.h"

namespace Network {

class HttpHelper : public Util::Thread, private noncopyable, public Trackable {
public:
    static constexpr const char* kThreadName = "HTTP Helper Thread";

    /// What the thread shares with its Http. A request without the lock or the error text does nothing; one
    /// without the flags or the bytes records "Invalid request handle.".
    struct Links {
        std::shared_ptr<Atomic::CriticalSection> lock{};
        std::shared_ptr<String> errorText{};
        std::shared_ptr<std::atomic<bool>> abort{};
        std::shared_ptr<std::atomic<bool>> done{};
        std::shared_ptr<std::vector<std::uint8_t>> responseBytes{};
    };

    /// A GET with the header text ("Name: value" lines joined by "\n") when body is absent, otherwise a POST
    /// of the body as form-encoded text. A negative time-out is none; the transport's own limit sits a little
    /// after it so that the poller decides the time-out and the thread still ends on its own.
    HttpHelper(Links links, String url, String headerText, std::optional<String> body,
               std::int32_t timeoutMs);
    /// Tells a run still going to stop and waits for it: the body reads this object's members.
    ~HttpHelper() override;

protected:
    void OnFinished() override {}
    void Run() override;

private:
    void Record(const String& text);

    Links links;
    String url;
    String headerText;
    std::optional<String> body;
    std::int32_t timeoutMs;
};

}  // namespace Network
