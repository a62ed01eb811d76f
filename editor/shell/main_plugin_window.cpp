/*
 * Builds the editor around one frame and one host window, ties both to the canvas, and takes it
 * all apart again. The constructor picks a size, makes the frame, opens a host window or reuses
 * one handed over in a slot, then installs hooks, limits, message handler and console; the
 * destructor detaches the hooks before it replaces the frame. In between, the canvas tick drives
 * the idle work and the pulse, and custom window messages are sorted by kind. The plug-in host may
 * be null, and the operations then fall back to empty values or do nothing.
 */
#include "editor/shell/main_plugin_window.h"

#include <cmath>
#include <stdexcept>

#include "dsp/framework/sets/dsp_set_base.h"
#include "platform/windowing/message_ids.h"
#include "plugin/product/plugin_factory.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/canvas.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/widgets/basic/pulse_overlay_timer.h"
#include "vnbase/util/file_path.h"
#include "vnbase/util/system_info.h"

namespace UI {

namespace {

const PluginDefinition& Definition() { return GetPluginFactory()->GetDefinition(); }

}  // namespace

MainPluginWindow::EditorSizes MainPluginWindow::EditorSizes::Of(const PluginDefinition& definition) {
    return {definition.UseAlternateEditorSize(),
            {definition.GetEditorWidth(), definition.GetEditorHeight()},
            {definition.GetAlternateEditorWidth(), definition.GetAlternateEditorHeight()}};
}

// A null host counts as one that cannot resize, so it gets the alternative size when one is
// offered. The host flag is asked before the application check, which is skipped when the flag is
// off.
Size MainPluginWindow::ChooseEditorSize(const EditorSizes& sizes, EditorHost* plugin) {
    if (!sizes.alternativeOffered) return sizes.editor;
    // The alternative size is for hosts that cannot resize the editor themselves.
    const bool hostResizes =
        plugin != nullptr && plugin->IsHostFlagSet() && plugin->HostApplicationResizesEditor();
    return hostResizes ? sizes.editor : sizes.alternative;
}

// The format code decides first; the name is looked at only for the two codes below. Both
// fragments may stand anywhere in it, in either order and any letter case.
bool MainPluginWindow::WantsHostSpecificInput(int32_t hostFormatCode, const String& executableName) {
    constexpr int32_t kDpmRealTime = 3, kDpmAudioSuite = 4;
    if (hostFormatCode != kDpmRealTime && hostFormatCode != kDpmAudioSuite) return false;
    const std::string lower = executableName.ToLower().ToStdString();
    return lower.find("pro") != std::string::npos && lower.find("tools") != std::string::npos;
}

MainPluginWindow::MainPluginWindow(Canvas* canvas, Native::NativeWindow parent, const Point& position,
                                   EditorHost* plugin, HostWindowSlot givenSlot)
    : Object("Main Window"),
      canvas(canvas),
      parent(parent),
      plugin(plugin),
      editorWidth(0),
      editorHeight(0) {
    // Asked once: the host flag is a question to the host.
    const Size size = ChooseEditorSize(EditorSizes::Of(Definition()), plugin);
    editorWidth = size.width;
    editorHeight = size.height;
    DSP::DSPSetBase* dspSet = plugin != nullptr ? &plugin->GetEditorDSPSet() : nullptr;
    // The frame is a raw pointer here: it passes to the host window, which deletes it when another
    // frame is set.
    frame =
        new DSPFrame(canvas, position, Rect::FromXYWH(0, 0, editorWidth, editorHeight), plugin, dspSet, this);
    // Transparent black: the editor's own background image paints every pixel.
    frame->defaultColors.assign(8, 0);

    // An empty slot is treated like no slot. A reused window only has its frame exchanged: opening
    // it and choosing the host-specific input are skipped.
    if (givenSlot && *givenSlot) {
        slot = std::move(givenSlot);
        if (auto* base = dynamic_cast<Native::HostWindowBase*>(slot->get())) base->SetFrame(frame);
    } else {
        slot = std::make_shared<std::unique_ptr<Native::HostWindow>>();
        auto* platform = Native::PlatformSupportFactoryImpl::Instance();
        if (platform != nullptr)
            *slot = platform->CreateHostWindow(canvas, "Main Window HostWindow", frame, nullptr);
        if (!*slot) {
            // No host window took the frame, and the destructor does not run for a constructor
            // that throws, so it has to be deleted here.
            delete frame;
            throw std::runtime_error("the platform makes no host window for the editor");
        }
        const String title = String::Format("{} HostWindow", Definition().GetProductKey().CStr());
        const auto options = Native::DefaultHostWindowOptions();
        Rect rect = Rect::FromXYWH(position.x, position.y, editorWidth, editorHeight);
        // A child of the host's window has no decorations; a top-level one (no parent: the headless render
        // and the standalone host) gets its client area of the editor size.
        if (parent == nullptr) rect = platform->ClientToWindowRect(rect, false, options, title);
        (*slot)->Open(nullptr, parent, title, rect, true, options, false);
        if (auto* base = dynamic_cast<Native::HostWindowBase*>(slot->get());
            base != nullptr && plugin != nullptr &&
            WantsHostSpecificInput(plugin->GetHostFormatCode(), plugin->GetHostExecutableName()))
            base->hostSpecificInput = true;
    }
    hostWindow = slot->get();
    canvas->tick.hook = [this] { OnCanvasTick(); };

    if (Native::LayerHostWindow* layer = LayerHost()) {
        layer->Core().Routing().preHook = this;
        layer->Core().Routing().postHook = this;
    }
    // The definition fixes all four limits to the editor size: the editor cannot be dragged to another.
    if (auto* base = dynamic_cast<Native::HostWindowBase*>(hostWindow)) {
        // A missing or negative limit means no limit: -1 becomes nullopt, where a bare cast would
        // give 4294967295.
        const auto limit = [](std::optional<int32_t> v) -> std::optional<uint32_t> {
            if (!v || *v < 0) return std::nullopt;
            return static_cast<uint32_t>(*v);
        };
        const PluginDefinition& d = Definition();
        base->SetSizeLimits(limit(d.GetEditorMinWidth()), limit(d.GetEditorMinHeight()), limit(d.GetEditorMaxWidth()),
                            limit(d.GetEditorMaxHeight()));
    }
    canvas->mainFrame = frame;
    canvas->keyFrame = frame;
    if (dspSet != nullptr) canvas->SetKeyValueChild("dsp", std::any(static_cast<Controller::KeyValueCoding*>(dspSet)));

    pulseTimer = new PulseOverlayTimer(frame, "MainPluginWindow Pulse Overlay Timer");

    if (Native::LayerHostWindow* layer = LayerHost())
        layer->Core().SetMessageHandler(
            [this](uint32_t kind, intptr_t payload) { return OnCustomWindowMessage(kind, payload); },
            {Windowing::RegisterMessage(kCustomWindowMessageName)});

    if (dspSet != nullptr) dspSet->DispatchParamChanges();
    console = std::make_unique<ConsoleCommand::Manager>(*this);
    // "resourcedir" asks over the frame's window, the same question box the design aid uses.
    console->SetQuestion([this](const String& caption, const String& text) {
        return AskYesNo(frame != nullptr ? frame->GetNativeWindow() : nullptr, caption, text);
    });
}

void MainPluginWindow::ShowPaletteEditor() { GetCanvas().ShowPaletteEditor(); }

MainPluginWindow::~MainPluginWindow() {
    // These callbacks point into this object. They go first, before the frame is replaced, so that
    // nothing arriving through them during the teardown reaches a half-dismantled editor.
    if (Native::LayerHostWindow* layer = LayerHost()) {
        layer->Core().SetMessageHandler({}, {});
        layer->Core().Routing().preHook = nullptr;
        layer->Core().Routing().postHook = nullptr;
    }
    canvas->tick.hook = nullptr;
    // Cleared only if they still name this frame, so a frame that another editor has since put on
    // the canvas stays.
    if (canvas->mainFrame == frame) canvas->mainFrame = nullptr;
    if (canvas->keyFrame == frame) canvas->keyFrame = nullptr;
    // The host window always carries a frame: an empty one takes the editor's place, which deletes the
    // editor's frame with its whole window tree, and waits for an editor reopened in place.
    if (auto* base = dynamic_cast<Native::HostWindowBase*>(hostWindow))
        base->SetFrame(new Frame(canvas, Point{0, 0}, frame->GetFrameRect()));
    // The pointer is stale once the frame has been replaced; null also makes the console's
    // question fall back to no parent window.
    frame = nullptr;
    console.reset();
    // Drops only this object's share: a host window whose slot is held elsewhere too lives on with
    // the empty frame.
    slot.reset();
}

Native::LayerHostWindow* MainPluginWindow::LayerHost() const {
    return dynamic_cast<Native::LayerHostWindow*>(hostWindow);
}

// ---- the tick and the custom message --------------------------------------------------------------------

void MainPluginWindow::OnCanvasTick() {
    // An editor about to be replaced after a rebuild touches nothing.
    if (plugin != nullptr && plugin->IsEditorReopenPending()) return;
    // The flag is set before the call, so a tick that arrives during the redraw does not start a
    // second one.
    if (!firstRedrawDone && parent != nullptr) {
        firstRedrawDone = true;
        redrawParent(parent);
    }
    if (plugin != nullptr) plugin->GetEditorDSPSet().Idle();
    // Example of the wrap: a last pulse at 4294967290 and a count of 10 now are 16 apart, not a
    // huge negative number.
    const uint32_t now = tickCount ? tickCount() : Native::Platform().GetTickCount();
    // The difference in 32 bits, so that the pulse survives the tick count's wrap.
    if (static_cast<uint32_t>(now - lastPulse) >= kPulseMs) {
        // The next period is counted from this tick and not from the time the pulse was due, so a
        // late tick leaves no backlog of pulses.
        lastPulse = now;
        OnPulse();
    }
}

intptr_t MainPluginWindow::OnCustomWindowMessage(uint32_t kind, intptr_t payload) {
    switch (kind) {
        case CustomMessage::kHistoryChanged:
            // The pending mark is dropped before the handler runs, not after, so a mark set again
            // during OnHistoryChanged is not wiped.
            if (plugin != nullptr) plugin->ClearHistoryNotificationPending();
            OnHistoryChanged();
            break;
        case CustomMessage::kHostState:
            // No byte: nothing to tell.
            if (const std::optional<bool> state = CustomMessage::HostStateFromPayload(payload))
                OnHostStateMessage(*state, false);
            break;
        default:
            (void)HandleCustomMessage(kind, payload);
            break;
    }
    return 0;
}

bool MainPluginWindow::HandleKeyboardMessage(int phase, int kind, uint32_t keyCode, uint8_t low, uint32_t modifiers,
                                             bool repeat, bool*) {
    // The trailing flag pointer is left unwritten; both forms end in the six-argument overload.
    return HandleKeyboardMessage(phase, kind, keyCode, low, modifiers, repeat);
}

// ---- operations ------------------------------------------------------------------------------------------

void MainPluginWindow::ExecuteConsoleCommand(const String& line) {
    console->ExecuteCommand(line);
}

void MainPluginWindow::ShowHelp(int32_t topic) {
    if (helpTopicCount == 0 || plugin == nullptr) return;
    if (!plugin->OpenHelpFile(topic)) OnHelpUnavailable(String());
}

void MainPluginWindow::SetWindowOpacity(float percent) {
    // 50 percent gives 127.5 and rounds to 128. A result outside 0 to 255, or NaN, counts as fully
    // opaque: 120 percent gives 306 and so 255.
    const double scaled = std::round(static_cast<double>(percent) / 100.0 * 255.0);  // half away from zero
    const uint8_t alpha = (scaled < 0.0 || scaled > 255.0 || std::isnan(scaled)) ? 255 : static_cast<uint8_t>(scaled);
    if (alpha == opacity) return;
    // Only an editor window that another application's window owns is made translucent; a root of our own
    // would fade the whole host.
    if (rootHasForeignOwner()) {
        if (alpha == 255) applyRootOpacity(std::nullopt);
        else applyRootOpacity(std::max(alpha, kMinimumLayeredAlpha));
    }
    // Stores the requested alpha, not the one raised to the minimum, even if nothing was applied,
    // so the same request returns early next time.
    opacity = alpha;
}

Util::ConfigFile* MainPluginWindow::GetConfigFile() {
    return plugin != nullptr ? plugin->GetEditorConfigFile() : nullptr;
}

void MainPluginWindow::SetResourceDirectory(const std::optional<String>& path) {
    const String value = path ? String(FilePath::WithTrailingSlash(FilePath::MakeAbsolute(*path))) : String("");
    canvas->GetResourceOverridePath().SetValue(value);
}

String MainPluginWindow::GetVersionText() {
    const String build = plugin != nullptr ? plugin->GetBuildDescription() : String();
    const bool standalone = plugin != nullptr && plugin->GetHostFormatCode() == 0;
    const String text = String::Format("{} {}\n{}{} {}\n{}\n", Definition().GetProductKey().CStr(), build.CStr(),
                                       Util::GetHostApplicationName().CStr(), standalone ? " SA Hook" : "",
                                       Util::GetHostVersion().CStr(), Util::GetOSVersionString(false).CStr());
    // Converted at the end, so line breaks inside the inserted texts become CRLF too.
    return text.Replace("\n", "\r\n");
}

DSP::DSPSetBase* MainPluginWindow::GetDSPSet() {
    return plugin != nullptr ? &plugin->GetEditorDSPSet() : nullptr;
}

void MainPluginWindow::GetEnvironmentInfo(std::map<String, String>& info) {
    // Only these four keys are written; other entries already in the map stay. Without a host the
    // format is an empty string rather than missing.
    info["build"] = String::Format("{}", Definition().GetBuildNumber());
    info["format"] = plugin != nullptr ? plugin->GetHostFormatName() : String();
    info["host"] = Util::GetHostApplicationName();
    info["version"] = Definition().GetVersionText();
}

}  // namespace UI
