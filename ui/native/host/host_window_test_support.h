#pragma once

// A frame for host-window tests that records what reaches it, the owner token it checks the lock against,
// and settings kept in memory.

#include <map>
#include <string>
#include <vector>

#include "controller/config_file.h"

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

// Settings in memory: what a host window saves, by value name.
class MemorySettings final : public Util::ConfigFile {
public:
    MemorySettings() : ConfigFile("SOFTWARE/Velnora/HostWindowTest") {}
    String GetString(const String& name, const String& fallback) const override {
        const auto found = strings.find(name.Utf8());
        return found == strings.end() ? fallback : String(found->second);
    }
    void SetString(const String& name, const String& text) override { strings[name.Utf8()] = text.Utf8(); }
    bool GetBool(const String& name, bool fallback) const override {
        const auto found = bools.find(name.Utf8());
        return found == bools.end() ? fallback : found->second;
    }
    bool SetBool(const String& name, bool value) override {
        bools[name.Utf8()] = value;
        return true;
    }
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
};

}  // namespace UI::Native
