#pragma once

// A frame for host-window tests that records what reaches it, and the owner token it checks the lock
// against.

#include <vector>

#include "ui/native/host/host_window_core.h"
#include "ui/native/host/simple_timer_test_support.h"

namespace UI::Native {

// A frame that records what reaches it.
class RecordingFrame final : public HostFrame {
public:
    bool handlesKeys = false;
    std::vector<KeyMessage> keys;
    std::vector<MouseMessage> mice;
    std::vector<Windowing::Rect> presented;
    int paints = 0;
    InclusiveRect rect{0, 99, 0, 99};
    std::vector<InclusiveRect> resizes;
    bool dying = false;
    int lockedDuringKey = -1;
    CountingToken* token = nullptr;

    bool HandleKey(const KeyMessage& key) override {
        keys.push_back(key);
        if (token) lockedDuringKey = token->GetUseCount();
        return handlesKeys;
    }
    bool HandleMouse(const MouseMessage& mouse) override {
        mice.push_back(mouse);
        return true;
    }
    void Paint() override { ++paints; }
    void PresentRect(const Windowing::Rect& logical) override { presented.push_back(logical); }
    InclusiveRect GetRect() const override { return rect; }
    void Resize(const InclusiveRect& r) override {
        rect = r;
        resizes.push_back(r);
    }
    bool IsBeingDestroyed() const override { return dying; }
};

}  // namespace UI::Native
