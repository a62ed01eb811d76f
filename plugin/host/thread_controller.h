#pragma once

// The two named sections that serialise a wrapper's calls into one instance: the processing section for the
// audio thread (selector 0) and the UI section for the UI thread (selector 1). Both are recursive, so an
// element may enter the processing section inside a process call that already holds it, and both are shared
// by pointer: an element that still holds one keeps it alive after the controller is gone.
//
// Lock order everywhere: processing, then UI. Code that holds the UI section must never wait for the
// processing section.

#include <memory>

#include "vnbase/util/critical_section.h"
#include "vnbase/util/string.h"

namespace Host {

class ThreadController {
public:
    /// Creates "<name> Processing CritSec" and "<name> UI CritSec".
    explicit ThreadController(const String& name);
    virtual ~ThreadController() = default;
    // Holders share the sections; a copy would split them.
    ThreadController(const ThreadController&) = delete;
    ThreadController& operator=(const ThreadController&) = delete;

    [[nodiscard]] const String& GetName() const noexcept { return name; }
    [[nodiscard]] const std::shared_ptr<Atomic::CriticalSection>& GetProcessingSection() const noexcept {
        return processingSection;
    }
    [[nodiscard]] const std::shared_ptr<Atomic::CriticalSection>& GetUISection() const noexcept {
        return uiSection;
    }

private:
    String name;
    std::shared_ptr<Atomic::CriticalSection> processingSection;
    std::shared_ptr<Atomic::CriticalSection> uiSection;
};

}  // namespace Host
