#pragma once

// The owner token under which GUI code runs when the platform calls it (a timer tick, a window's message
// handling): its lock serialises that code with the host's calls into the module, and its use count tells
// the owner when GUI code begins and ends. The plug-in core implements the token; the base has no lock and
// does nothing. Any thread; the use count is atomic.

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
    /// True once the owner is gone or about to be rebuilt: native events then take the default path.
    [[nodiscard]] virtual bool IsReopenPending() const { return false; }
    /// Called when the first scope opens, and when the last one closes.
    virtual void BeginUICode() {}
    virtual void EndUICode() {}

    [[nodiscard]] int32_t GetUseCount() const noexcept { return useCount.load(std::memory_order_acquire); }

private:
    friend class CanvasUICodeScope;
    std::atomic<int32_t> useCount{0};
};

/// Opens GUI code on a token (null allowed) for one scope.
class CanvasUICodeScope {
public:
    explicit CanvasUICodeScope(std::shared_ptr<CanvasUICodeToken> token);
    ~CanvasUICodeScope();
    CanvasUICodeScope(const CanvasUICodeScope&) = delete;
    CanvasUICodeScope& operator=(const CanvasUICodeScope&) = delete;

private:
    std::shared_ptr<CanvasUICodeToken> token;
};

}  // namespace UI
