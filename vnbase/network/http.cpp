#include "vnbase/network/http.h"

#include <mutex>
#include <utility>

#include "platform/kernel/clock.h"
#include "vnbase/network/http_helper.h"

namespace Network {

// One request's state, shared with its thread. Flags are atomic; the texts and bytes are guarded by the
// request lock.
struct Http::Exchange {
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    String errorText{""};
    std::vector<std::uint8_t> responseBytes{};
};

namespace {

// Request threads whose client went away before they ended. They are kept until they end, never killed and
// never destroyed while running; the list is never freed, so a thread still running at process exit is left
// alone too.
class OrphanedThreads {
public:
    static OrphanedThreads& Instance() {
        static auto* const instance = new OrphanedThreads;
        return *instance;
    }

    void Adopt(std::vector<std::unique_ptr<HttpHelper>> more) {
        const std::lock_guard lock(mutex);
        std::erase_if(threads, [](const std::unique_ptr<HttpHelper>& t) { return !t->IsRunning(); });
        for (auto& thread : more)
            threads.push_back(std::move(thread));
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<HttpHelper>> threads;
};

}  // namespace

Http::Http(TickSource ticksIn)
    : ticks(ticksIn ? std::move(ticksIn) : TickSource([] { return Kernel::GetTickCount(); })),
      requestLock(std::make_shared<Atomic::CriticalSection>(String("HTTP Query"))) {}

Http::~Http() {
    if (exchange) exchange->abort.store(true);
    if (requestThread) stoppingThreads.push_back(std::move(requestThread));
    // One bound for all of them; a thread that is slower still is handed on rather than waited for.
    const std::uint32_t start = Kernel::GetTickCount();
    std::vector<std::unique_ptr<HttpHelper>> late;
    for (auto& thread : stoppingThreads) {
        const std::uint32_t spent = Kernel::TicksElapsed(start, Kernel::GetTickCount());
        if (!thread->Wait(spent < kStopWaitMs ? kStopWaitMs - spent : 0u)) late.push_back(std::move(thread));
    }
    if (!late.empty()) OrphanedThreads::Instance().Adopt(std::move(late));
}

String Http::HeaderText(const std::map<String, String>& headers) {
    String text("");
    for (const auto& [name, value] : headers) {
        if (!text.IsEmpty()) text += "\n";
        text += String::Format("{}: {}", name, value);
    }
    return text;
}

void Http::Post(const String& url, const String& body, std::int32_t timeoutMsIn) {
    Start(url, String(""), body, timeoutMsIn);
}

void Http::Get(const String& url) {
    Get(url, {});
}

void Http::Get(const String& url, const std::map<String, String>& headers) {
    Start(url, HeaderText(headers), std::nullopt, kGetTimeoutMs);
}

void Http::Start(const String& url, String headerText, std::optional<String> body, std::int32_t timeoutMsIn) {
    if (requestThread && requestThread->IsRunning()) {
        // A request that has its outcome is only ending its thread: it no longer counts as pending.
        bool over = exchange->abort.load() || exchange->done.load();
        if (!over) {
            const Atomic::ScopedLock guard(*requestLock);
            over = !exchange->errorText.IsEmpty();
        }
        if (!over)
            ::Exception::Throw<Exception::ConnectionError>("Request already pending.", "vnbase/network/http",
                                                           __LINE__);
        exchange->abort.store(true);
        stoppingThreads.push_back(std::move(requestThread));
    }
    std::erase_if(stoppingThreads, [](const std::unique_ptr<HttpHelper>& t) { return !t->IsRunning(); });

    auto next = std::make_shared<Exchange>();
    {
        Atomic::ScopedLock guard(*requestLock);
        responseText = String("");
        exchange = next;
        timeoutMs = timeoutMsIn;
        startTick = ticks();
    }
    HttpHelper::Links links{
        .lock = requestLock,
        .errorText = std::shared_ptr<String>(next, &next->errorText),
        .abort = std::shared_ptr<std::atomic<bool>>(next, &next->abort),
        .done = std::shared_ptr<std::atomic<bool>>(next, &next->done),
        .responseBytes = std::shared_ptr<std::vector<std::uint8_t>>(next, &next->responseBytes),
    };
    requestThread = std::make_unique<HttpHelper>(std::move(links), url, std::move(headerText),
                                                 std::move(body), timeoutMs);
    if (!requestThread->Start()) {
        // No thread could be made: the request is over with an error a poller sees at once, and the next
        // request is not refused as pending.
        requestThread.reset();
        const Atomic::ScopedLock guard(*requestLock);
        next->errorText = String(kThreadStartFailedText);
        next->done.store(true);
    }
}

bool Http::IsDone() {
    if (!exchange) return false;
    const Atomic::ScopedLock guard(*requestLock);
    if (!exchange->errorText.IsEmpty()) {
        exchange->abort.store(true);
        exchange->done.store(true);
        return true;
    }
    if (exchange->done.load()) return true;
    if (timeoutMs < 0 || Kernel::TicksElapsed(startTick, ticks()) <= static_cast<std::uint32_t>(timeoutMs))
        return false;
    // The thread sees the flag within a few tens of milliseconds; nothing waits for it here.
    exchange->abort.store(true);
    exchange->errorText = String("HTTP Timeout");
    exchange->done.store(true);
    return true;
}

String Http::GetResponse() {
    const Atomic::ScopedLock guard(*requestLock);
    if (!exchange || exchange->responseBytes.empty()) {
        responseText = String("");
    } else {
        const auto& bytes = exchange->responseBytes;
        std::size_t length = 0;
        while (length < bytes.size() && bytes[length] != 0)
            ++length;
        responseText = String(std::string(reinterpret_cast<const char*>(bytes.data()), length));
    }
    return responseText;
}

String Http::GetErrorText() const {
    const Atomic::ScopedLock guard(*requestLock);
    return exchange ? exchange->errorText : String("");
}

}  // namespace Network
