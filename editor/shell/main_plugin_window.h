#pragma once

// One open editor of one plug-in instance, below any product content: it builds and owns the DSP frame with
// its window tree, the native host window inside the host's parent window (or reuses the one of the editor
// it replaces), the canvas's tick hook (first redraw, the element set's idle, a pulse at most every 33 ms),
// the console command manager and the console's view of the editor, the editor's size limits, the pulse
// overlay timer and the handler of the instance's custom window message. UI thread only; other threads
// reach it only through that posted message.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "diagnostics/console/console_command.h"
#include "editor/shell/dsp_frame.h"
#include "editor/shell/editor_host.h"
#include "plugin/product/plugin_definition.h"
#include "ui/core/native/host_window.h"
#include "ui/native/host/host_input.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"

namespace UI {

class PulseOverlayTimer;

namespace Native {
class LayerHostWindow;
}

/// The name the instance registers its cross-thread window message under.
inline constexpr const char* kCustomWindowMessageName = "DeDeder_WM_VN_AUDIO_CUSTOM";

/// The custom message's kinds that the shell handles itself.
namespace CustomMessage {
inline constexpr uint32_t kHistoryChanged = 0, kHostState = 3;
/// Kind 3 carries its one byte by value: bit 8 says that there is one, the low byte is the host state.
inline constexpr intptr_t kHasHostStateByte = 0x100;
[[nodiscard]] constexpr intptr_t HostStatePayload(bool state) noexcept {
    return kHasHostStateByte | (state ? 1 : 0);
}
/// Nothing for a payload without its byte.
[[nodiscard]] constexpr std::optional<bool> HostStateFromPayload(intptr_t payload) noexcept {
    if ((payload & kHasHostStateByte) == 0) return std::nullopt;
    return (payload & 0xFF) != 0;
}
}  // namespace CustomMessage

class MainPluginWindow : public Object, public KeyboardMessageHandler, public ConsoleCommand::Delegate {
public:
    /// Shared, so that an editor reopened in place after a rebuild keeps the native window of the one it
    /// replaces.
    using HostWindowSlot = std::shared_ptr<std::unique_ptr<Native::HostWindow>>;

    static constexpr uint32_t kPulseMs = 33;
    static constexpr uint8_t kMinimumLayeredAlpha = 51;

    /// An empty slot makes a new host window in `parent` (null: a top-level window of the installed back
    /// end, which for the headless one lives in memory) at `position` with the definition's editor size; a
    /// filled one gets the new frame. Throws std::runtime_error when the platform makes no host window.
    MainPluginWindow(Canvas* canvas, Native::NativeWindow parent, const Point& position, EditorHost* plugin,
                     HostWindowSlot slot);
    ~MainPluginWindow() override;
    MainPluginWindow(const MainPluginWindow&) = delete;
    MainPluginWindow& operator=(const MainPluginWindow&) = delete;

    // ---- notifications from the instance -------------------------------------------------------------
    virtual bool HandleEditorQuery() { return true; }
    virtual bool HandleCustomData(uint32_t /*id*/, uint32_t /*size*/, const void* /*data*/) { return false; }
    virtual void OnStateRestored() {}
    virtual void OnStateRestoring() {}
    virtual void ExecuteConsoleCommand(const String& line);
    /// Opens the help file at the topic; nothing while the help table is empty.
    virtual void ShowHelp(int32_t topic);
    /// Percent of full opacity; see the source for the layered alpha's floor.
    virtual void SetWindowOpacity(float percent);
    virtual void OnEditorCreated() {}
    virtual void OnEditorOpened() {}
    virtual void OnHistoryChanged() {}
    virtual void OnPulse() {}
    virtual void OnHostStateMessage(bool /*state*/, bool /*direct*/) {}
    virtual void OnHostStateChanged(bool /*state*/) {}
    virtual void OnEditorResized(const Size& /*size*/) {}
    virtual bool HandleCustomMessage(uint32_t /*kind*/, intptr_t /*payload*/) { return false; }
    virtual bool HandleKeyboardMessage(int /*phase*/, int /*kind*/, uint32_t /*keyCode*/, uint8_t /*low*/,
                                       uint32_t /*modifiers*/, bool /*repeat*/) {
        return false;
    }
    [[nodiscard]] virtual uint32_t GetCanvasTickPeriod() const { return kPulseMs; }
    virtual void OnHelpUnavailable(const String& /*text*/) {}

    /// What a definition says of the editor's size.
    struct EditorSizes {
        bool alternativeOffered = false;
        Size editor;
        Size alternative;
        [[nodiscard]] static EditorSizes Of(const PluginDefinition& definition);
    };
    /// The editor size, or the alternative one when offered and the host does not take editor resizes (the
    /// host flag and the recognised host application's entry must both say so). The host flag is asked
    /// only when the alternative is offered.
    [[nodiscard]] static Size ChooseEditorSize(const EditorSizes& sizes, EditorHost* plugin);
    /// One host family's editor windows need host-specific input: its real-time and AudioSuite formats (3
    /// and 4) inside an executable whose name holds "pro" and "tools" in any letter case.
    [[nodiscard]] static bool WantsHostSpecificInput(int32_t hostFormatCode, const String& executableName);

    /// The canvas's tick hook.
    void OnCanvasTick();
    /// The custom window message on the UI thread. Kind 3 carries the host state by value (see
    /// CustomMessage::HostStatePayload), so nothing is freed here; without its byte it does nothing. Always 0.
    intptr_t OnCustomWindowMessage(uint32_t kind, intptr_t payload);

    // ---- KeyboardMessageHandler ----------------------------------------------------------------------
    bool HandleKeyboardMessage(int phase, int kind, uint32_t keyCode, uint8_t low, uint32_t modifiers, bool repeat,
                               bool* forward) override;

    // ---- ConsoleCommand::Delegate --------------------------------------------------------------------
    Frame* GetFrame() override { return frame; }
    Util::ConfigFile* GetConfigFile() override;
    void HandleUnmatchedCommand(const String& line) override { UnmatchedCommandSignal.Emit(line); }
    void ShowPaletteEditor() override;
    /// An absolute path with exactly one trailing "/" ("/" stays as it is on this platform); no path
    /// clears the override folder.
    void SetResourceDirectory(const std::optional<String>& path) override;
    /// Three lines, each ended by "\r\n".
    String GetVersionText() override;
    DSP::DSPSetBase* GetDSPSet() override;
    void NotifyHistoryChanged() override { OnHistoryChanged(); }
    void SendPresetMessage(const ConsoleCommand::ConsoleCommandPresetMessage& message, bool flag) override {
        PresetMessageSignal.Emit(message, flag);
    }
    void ShowScriptConsole() override {}
    void GetEnvironmentInfo(std::map<String, String>& info) override;

    // ---- queries ---------------------------------------------------------------------------------------
    [[nodiscard]] DSPFrame& GetDSPFrame() const noexcept { return *frame; }
    [[nodiscard]] Canvas& GetCanvas() const noexcept { return *canvas; }
    [[nodiscard]] EditorHost* GetPlugin() const noexcept { return plugin; }
    [[nodiscard]] Native::HostWindow* GetHostWindow() const noexcept { return hostWindow; }
    [[nodiscard]] const HostWindowSlot& GetHostWindowSlot() const noexcept { return slot; }
    [[nodiscard]] Native::NativeWindow GetParentWindow() const noexcept { return parent; }
    [[nodiscard]] ConsoleCommand::Manager& GetConsoleManager() noexcept { return *console; }
    [[nodiscard]] uint8_t GetWindowOpacity() const noexcept { return opacity; }
    [[nodiscard]] bool IsFirstRedrawDone() const noexcept { return firstRedrawDone; }
    [[nodiscard]] PulseOverlayTimer* GetPulseOverlayTimer() const noexcept { return pulseTimer; }
    [[nodiscard]] Size GetEditorSize() const noexcept { return {editorWidth, editorHeight}; }

    Signal<> EditorOpened;
    Signal<ConsoleCommand::ConsoleCommandPresetMessage, bool> PresetMessageSignal;
    Signal<String> UnmatchedCommandSignal;

    /// While set, paint requests the host forwards are ignored; the instance clears it once open.
    bool suppressPaint = true;

    /// What the editor's top-level window looks like to the desktop: whether another window owns it, and
    /// how its opacity is set (nullopt: fully opaque, no layering). Both default to the back end's view (no
    /// owner on this platform's back ends); tests and the X11 host replace them.
    std::function<bool()> rootHasForeignOwner = [] { return false; };
    std::function<void(std::optional<uint8_t> alpha)> applyRootOpacity = [](std::optional<uint8_t>) {};
    /// The parent window's redraw, with all its children, on the first tick; nothing on a back end
    /// without one (the headless one), the X11 host replaces it.
    std::function<void(Native::NativeWindow)> redrawParent = [](Native::NativeWindow) {};
    /// The tick count the pulse compares; the platform's unless replaced.
    std::function<uint32_t()> tickCount;

private:
    [[nodiscard]] Native::LayerHostWindow* LayerHost() const;

    Canvas* canvas;
    Native::NativeWindow parent;
    EditorHost* plugin;
    HostWindowSlot slot;
    Native::HostWindow* hostWindow = nullptr;
    DSPFrame* frame = nullptr;  // owned by the host window
    PulseOverlayTimer* pulseTimer = nullptr;  // owned by the frame's window tree
    int32_t editorWidth;
    int32_t editorHeight;
    bool firstRedrawDone = false;
    uint8_t opacity = 255;
    uint32_t lastPulse = 0;
    uint32_t helpTopicCount = 0;
    std::unique_ptr<ConsoleCommand::Manager> console;
};

}  // namespace UI
