#pragma once

// A frame for host-window tests that records what reaches it, the owner token it checks the lock against,
// settings kept in memory, and an OpenGL window that logs its GL calls.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "controller/config_file.h"

#include "ui/native/dialogs/in_place_edit.h"
#include "ui/native/host/host_window_core.h"
#include "ui/native/host/simple_timer_test_support.h"
#include "ui/native/opengl/native_opengl_window.h"

namespace UI::Native {

// The in-place entry of the headless back end: its events are given in advance.
class GivenInPlaceEvents final : public InPlaceEditBackend {
public:
    explicit GivenInPlaceEvents(std::vector<InPlaceEvent> events) : queue(std::move(events)) {}
    bool Open(NativeWindow, const InPlaceEditGeometry&, const InPlaceEditFont&, const String&) override { return true; }
    std::optional<InPlaceEvent> Peek() override {
        return next < queue.size() ? std::optional<InPlaceEvent>(queue[next]) : std::nullopt;
    }
    void Consume() override { ++next; }
    void Show(const String&, uint32_t, uint32_t) override {}
    void Close() override {}

private:
    std::vector<InPlaceEvent> queue;
    std::size_t next = 0;
};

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

// The largest difference of one colour channel over two pictures of the same size; 256 when the sizes differ.
inline int MaxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                           static_cast<int>((b[i] >> shift) & 0xFF)));
    return most;
}

// An OpenGL window of the tree that logs its GL calls.
class GLProbe final : public UI::NativeOpenGLWindow {
public:
    GLProbe(UI::Frame* frame, std::vector<std::string>* logIn)
        : NativeOpenGLWindow(frame, String("gl")), glLog(logIn) {}

protected:
    void RenderGL() override { SwapBuffers(); }
    void ResizeGL() override { glLog->push_back("resize"); }
    void InitializeGL() override { glLog->push_back("init"); }
    void ShutdownGL() override { glLog->push_back("shutdown"); }

private:
    std::vector<std::string>* glLog;
};

}  // namespace UI::Native
