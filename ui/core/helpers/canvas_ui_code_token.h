#pragma once

// What GUI code run from a timer or a native message holds while it runs: the owner's lock, and a use count
// whose first user tells the owner that GUI code begins and whose last one that it ends. The plug-in core
// implements the token; scopes may open on any thread, the count is atomic.

#include <atomic>
#include <cstdint>
#include <memory>

#include "vnbase/util/critical_section.h"

namespace UI {

class CanvasUICodeToken {
public:
    virtual ~CanvasUICodeToken() = default;

    /// The lock GUI code runs under, or null.
    [[nodiscard]] virtual Atomic::CriticalSection* GetLock() { return nullptr; }
    /// True when the owner is about to be rebuilt (GUI code then does no work of its own).
    [[nodiscard]] virtual bool IsReopenPending() const { return false; }
    virtual void BeginUICode() {}
    virtual void EndUICode() {}

    [[nodiscard]] int32_t GetUseCount() const noexcept { return useCount.load(std::memory_order_acquire); }

private:
    friend class CanvasUICodeScope;
    std::atomic<int32_t> useCount{0};
};

/// Counts one user of the token (null allowed) for its lifetime.
class CanvasUICodeScope {
public:
    explicit CanvasUICodeScope(std::shared_ptr<CanvasUICodeToken> token) : token(std::move(token)) {
        if (this->token && this->token->useCount.fetch_add(1, std::memory_order_acq_rel) == 0)
            this->token->BeginUICode();
    }
    ~CanvasUICodeScope() {
        if (token && token->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1) token->EndUICode();
    }
    CanvasUICodeScope(const CanvasUICodeScope&) = delete;
    CanvasUICodeScope& operator=(const CanvasUICodeScope&) = delete;

private:
    std::shared_ptr<CanvasUICodeToken> token;
};

}  // namespace UI
