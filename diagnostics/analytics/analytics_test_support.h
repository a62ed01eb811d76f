#pragma once
// Test support: a wall clock set by hand, an HTTP transport that records posts and never opens a
// connection, and a registry store held in memory.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "controller/config_file.h"
#include "diagnostics/analytics/calendar_clock.h"
#include "diagnostics/analytics/google_analytics_dispatcher.h"
#include "vnbase/network/connection_error.h"
#include "vnbase/network/http.h"

namespace Analytics::Testing {

// 2020-03-05T13:07:09 UTC, day 18326.
inline constexpr int64_t kMarch5th2020 = 1583413629;
inline constexpr int64_t kSecondsPerDay = 86400;

class ManualCalendarClock final : public CalendarClock {
public:
    explicit ManualCalendarClock(int64_t start = kMarch5th2020) : seconds(start) {}
    [[nodiscard]] int64_t SecondsSince1970() const noexcept override { return seconds.load(); }
    std::atomic<int64_t> seconds;
};

struct Posted {
    std::string url;
    std::string body;
    int32_t timeoutMs = 0;
};

// What every client of one transport posted, in order; any thread.
class PostLog {
public:
    void Add(Posted post) {
        {
            const std::lock_guard lock(mutex);
            posts.push_back(std::move(post));
        }
        changed.notify_all();
    }
    [[nodiscard]] std::vector<Posted> Posts() const {
        const std::lock_guard lock(mutex);
        return posts;
    }
    [[nodiscard]] std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        for (const Posted& post : Posts())
            bodies.push_back(post.body);
        return bodies;
    }
    /// False when fewer than count posts have come within the wait.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, wait, [&] { return posts.size() >= count; });
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Posted> posts;
};

// A client that records its POST and is done only when the test says so.
class FakeHttp final : public Network::Http {
public:
    explicit FakeHttp(std::shared_ptr<PostLog> log) : log(std::move(log)) {}

    void Post(const String& url, const String& body, int32_t timeoutMs) override {
        if (refuse.load())
            ::Exception::Throw<Network::Exception::ConnectionError>("Request already pending.", __FILE__,
                                                                    __LINE__);
        log->Add({url.ToStdString(), body.ToStdString(), timeoutMs});
        ++postCount;
    }
    bool IsDone() override { return done.load(); }

    std::atomic<bool> done{false};
    std::atomic<bool> refuse{false};
    std::atomic<int> postCount{0};

private:
    std::shared_ptr<PostLog> log;
};

class FakeTransport {
public:
    [[nodiscard]] HttpFactory Factory() {
        return [this] {
            auto client = std::make_shared<FakeHttp>(log);
            const std::lock_guard lock(mutex);
            clients.push_back(client);
            return client;
        };
    }
    [[nodiscard]] std::vector<std::shared_ptr<FakeHttp>> Clients() const {
        const std::lock_guard lock(mutex);
        return clients;
    }
    [[nodiscard]] PostLog& Log() const { return *log; }

private:
    std::shared_ptr<PostLog> log = std::make_shared<PostLog>();
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<FakeHttp>> clients;
};

// The values analytics read and write, in memory; it can refuse text writes like a store that fails.
class MemoryConfigFile final : public Util::ConfigFile {
public:
    MemoryConfigFile() : Util::ConfigFile(String("SOFTWARE/Velnora/ANALYTICS-TEST")) {}

    [[nodiscard]] String GetString(const String& name, const String& defaultValue) const override {
        const auto* text = Find<String>(name);
        return text && !text->IsEmpty() ? *text : defaultValue;
    }
    void SetString(const String& name, const String& text) override {
        writes.push_back(name.ToStdString());
        if (!refuseStrings) values[name.ToStdString()] = text;
    }
    [[nodiscard]] bool GetBool(const String& name, bool defaultValue) const override {
        const auto* number = Find<int32_t>(name);
        return number ? *number != 0 : defaultValue;
    }
    bool SetBool(const String& name, bool value) override { return SetInt(name, value ? 1 : 0); }
    [[nodiscard]] int32_t GetInt(const String& name, int32_t defaultValue) const override {
        const auto* number = Find<int32_t>(name);
        return number ? *number : defaultValue;
    }
    bool SetInt(const String& name, int32_t value) override {
        writes.push_back(name.ToStdString());
        values[name.ToStdString()] = value;
        return true;
    }

    template <class T>
    [[nodiscard]] const T* Find(const String& name) const {
        const auto found = values.find(name.ToStdString());
        return found == values.end() ? nullptr : std::get_if<T>(&found->second);
    }
    [[nodiscard]] bool Has(const std::string& name) const { return values.contains(name); }
    /// As freshly made: nothing stored, nothing written.
    void Clear() {
        values.clear();
        writes.clear();
        refuseStrings = false;
    }

    std::map<std::string, std::variant<int32_t, String>> values;
    std::vector<std::string> writes;  // every name written, in order
    bool refuseStrings = false;
};

/// The part of a hit after the common fields, from "&cd1=" on; empty when there is none.
[[nodiscard]] inline std::string TailOf(const std::string& body) {
    const auto start = body.find("&cd1=");
    return start == std::string::npos ? std::string() : body.substr(start);
}

/// The event fields of a hit, from "&t=" on.
[[nodiscard]] inline std::string EventFieldsOf(const std::string& body) {
    const auto start = body.find("&t=");
    return start == std::string::npos ? std::string() : body.substr(start);
}

}  // namespace Analytics::Testing
