/*
 * Builds one canvas, host window and frame per test and drives them with injected input. The
 * constructor installs the design aid callback on the canvas before the host window brings up its
 * frame, then opens, activates and focuses that window. Tests usually call TurnOn first and then
 * Press, Click or Drag, which dispatch before they return, so a check can follow directly. What
 * live design reports ends up in the shared RecordingAid, and settings and layout files stay under
 * the scratch folder.
 */
#pragma once

// Live design over the headless back end's real components: a canvas whose frames get live design, a shown host
// window of 200 × 100 with a frame, settings in a scratch hive, an override folder for layout files, keys and
// clicks injected through the window system with its live modifier keys, and a design aid that records what
// reaches it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI::Testing {

namespace Vk {
// Windows virtual key codes for keys without a printable character; Type passes letters and digits
// as their own character codes.
inline constexpr uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kAlt = 0x12,
                          kEscape = 0x1B, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kDelete = 0x2E;
}

/// What the design aid was told.
class RecordingAid final : public DesignAidLink {
public:
    void SetStatusText(const String& text) override { statuses.push_back(text.Utf8()); }
    void SetSelection(const std::vector<Tamsel::DesignInterface*>& s) override { selection = s; }
    bool IsShown() const override { return shown; }
    void Show() override { shown = true; }
    // Hiding also drops the force flag but keeps the snap flag. The counter goes up on each call,
    // even when the aid is already hidden.
    void Hide() override {
        shown = false;
        force = false;
        ++hides;
    }
    void HideTools() override { ++toolHides; }
    bool ForceDesign() const override { return force; }
    void SetForceDesign(bool on) override { force = on; }
    bool SnapToGuides() const override { return snap; }
    void SetSnapToGuides(bool on) override { snap = on; }
    void HierarchyChanged() override { ++hierarchyChanges; }
    void PlacementEnded() override { ++placementsEnded; }
    DesignSettings::PixelZoomSettings* GetPixelZoom() const override { return zoom; }

    // Gives an empty string before the first status, because back() on an empty vector is
    // undefined.
    [[nodiscard]] std::string Last() const { return statuses.empty() ? std::string() : statuses.back(); }

    std::vector<std::string> statuses;
    // Holds the latest selection, not a history; the pointers are not owned.
    std::vector<Tamsel::DesignInterface*> selection;
    DesignSettings::PixelZoomSettings* zoom = nullptr;
    bool shown = false, force = false, snap = false;
    int hides = 0, toolHides = 0, hierarchyChanges = 0, placementsEnded = 0;
};

class LiveDesignFixture : public ::testing::Test {
protected:
    using Object = Tamsel::DesignInterface;

    // Rect lists left, right, top, bottom with inclusive edges, so {0, 199, 0, 99} is 200 wide and
    // 100 high.
    explicit LiveDesignFixture(Rect client = {0, 199, 0, 99}) {
        std::filesystem::create_directories(scratch.Root() / "res/UI/Layout");
        canvas = std::make_shared<Canvas>("Design", 1, String(), String("UI/Layout"), false, StringWidthCacheOptions{},
                                          &resources);
        SetResourceOverridePath(resources, String(scratch.PathOf("res").Utf8()));
        // Each call hands out the same aid, so tests can inspect through the fixture what live
        // design told it.
        InstallLiveDesign(*canvas, [this](Canvas&) { return aid; });
        host.reset(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Main"), nullptr, nullptr).release()));
        frame = host->GetFrame();
        frame->paintEnabled = true;
        // By default this covers 300 to 499 across and 200 to 299 down. Only right and bottom of
        // client are used, so its left and top must be 0.
        host->Open(nullptr, nullptr, String("Main"), {300, 300 + client.right, 200, 200 + client.bottom}, true,
                   Native::HostWindowOptions{.popup = true}, false);
        system.Activate(host->WindowId());
        system.SetFocus(host->WindowId());
        Dispatch();
    }
    // The host was created with a raw pointer to the canvas, so it goes first.
    ~LiveDesignFixture() override {
        host.reset();
        canvas.reset();
    }

    // The unchecked cast relies on InstallLiveDesign having run before the frame existed.
    [[nodiscard]] LiveDesign& Design() { return static_cast<LiveDesign&>(frame->GetDesign()); }
    [[nodiscard]] Util::ConfigFile Settings() const { return Util::ConfigFile(String(DesignSettings::kKey)); }

    /// The registry switch, the canvas's toggle and a tick: the mode is on.
    void TurnOn() {
        Util::ConfigFile store(String(DesignSettings::kKey));
        (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
        // Reads what was just stored, so the write must come first.
        Design().ReadRuntimeDesignSettings();
        canvas->design.toggled = true;
        Design().UpdateActiveState();
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(Design().IsActive());
    }

    void Dispatch() { session.Dispatch(); }
    void Hold(std::initializer_list<uint32_t> keys, bool down) {
        for (uint32_t k : keys) system.SetKeyDown(k, down);
    }
    /// A key pressed and released with the modifiers held.
    void Press(uint32_t vk, std::initializer_list<uint32_t> modifiers = {}, bool repeat = false) {
        // The modifiers stay down until Dispatch has run, because handlers read the live key state
        // and not a state saved with the event.
        Hold(modifiers, true);
        system.InjectKey(vk, true, false, repeat);
        system.InjectKey(vk, false);
        Dispatch();
        Hold(modifiers, false);
    }
    // Characters serve as key codes, so letters must be upper case: 'A' is 0x41, the A key, but
    // 'a' is 0x61, a numeric pad key.
    void Type(const std::string& keys) {
        for (char c : keys) Press(static_cast<uint32_t>(c));
    }
    void Mouse(Windowing::EventType type, Point p, std::initializer_list<uint32_t> modifiers = {}) {
        Hold(modifiers, true);
        // Moves the pointer as well, so code that asks for the screen position agrees with the
        // event's client point.
        system.SetPointer(system.ClientToScreen(host->WindowId(), {p.x, p.y}));
        system.InjectMouse(host->WindowId(), type, {p.x, p.y});
        Dispatch();
        Hold(modifiers, false);
    }
    void Click(Point p, std::initializer_list<uint32_t> modifiers = {}) {
        Mouse(Windowing::EventType::LButtonDown, p, modifiers);
        Mouse(Windowing::EventType::LButtonUp, p, modifiers);
    }
    // The move goes to the target in a single step, with each of the three events dispatched on
    // its own.
    void Drag(Point from, Point to, std::initializer_list<uint32_t> modifiers = {}) {
        Mouse(Windowing::EventType::LButtonDown, from, modifiers);
        Mouse(Windowing::EventType::MouseMove, to, modifiers);
        Mouse(Windowing::EventType::LButtonUp, to, modifiers);
    }

    Window* Make(Window* parent, const char* name, Rect r) {
        auto* w = new Window(frame, parent, String(name));
        // The edges are inclusive: {10, 29, 5, 14} gives a window at (10, 5) of 20 × 10.
        w->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
        return w;
    }
    static Object* D(Window* w) { return w->GetDesignInterface(); }

    // The order of these members matters: the session starts from the scratch root, factory and
    // system refer into the session, and the canvas holds a pointer to resources, so each must
    // outlive what follows it.
    ScratchFolder scratch;
    Native::Testing::HeadlessHostSession session{scratch.Root()};
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    Util::EmbeddedResources resources;
    std::shared_ptr<RecordingAid> aid = std::make_shared<RecordingAid>();
    std::shared_ptr<Canvas> canvas;
    std::unique_ptr<Native::LayerHostWindow> host;
    Frame* frame = nullptr;
};

}  // namespace UI::Testing
