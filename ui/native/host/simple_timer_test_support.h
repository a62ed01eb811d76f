#pragma once

// An owner token with a real lock that counts how often GUI code began and ended, and whose instance a
// test can let go.

#include <atomic>

#include "ui/core/helpers/canvas_ui_code_token.h"

namespace UI {

class CountingToken final : public CanvasUICodeToken {
public:
    Atomic::CriticalSection* GetLock() override { return &lock; }
    void BeginUICode() override { ++begins; }
    void EndUICode() override { ++ends; }
    bool IsReopenPending() const override { return reopenPending; }

    Atomic::CriticalSection lock{"test token"};
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
    bool reopenPending = false;
};

}  // namespace UI
