// The instance's editor: opening it on the host's UI thread (the canvas once, the window every time),
// closing it, the host's editor queries, messages and events, and the services the editor reads.

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "design/aid/design_aid.h"
#include "design/property_editor/property_editor.h"
#include "design/window_tree/window_maker.h"
#include "design/window_tree/window_tree.h"
#include "design/palette/palette_editor_window.h"
#include "dsp/framework/commands/dsp_command.h"
#include "dsp/framework/elements/element.h"
#include "editor/shell/analytics_command.h"
#include "editor/shell/editor_snapshot.h"
#include "editor/shell/x11_parent_redraw.h"
#include "editor/shell/x11_root_opacity.h"
#include "plugin/host/host_detection.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/registry_params.h"
#include "plugin/product/plugin_factory.h"
#include "ui/core/window/canvas.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/widgets/factories/widget_factories.h"
#include "vnbase/util/help_document.h"
#include "vnbase/util/system_info.h"
#include "vnbase/util/translations.h"

namespace Instance {

// Codes 0 to 14 index the first table and 38 to 46 the second, offset by 38, so 40 gives "5.1".
// Between them the name is computed: 15 gives "3->3" and 36 gives "24->24". Code 37, negative
// codes and those above 46 give "?". The tables must keep the same length and order as these
// ranges.
String GetChannelLayoutName(int32_t layout) {
    static constexpr const char* kNames[] = {"Mono",      "Stereo",   "Mid-Side", "LRC",      "LRS",
                                             "LCRS",      "Quad",     "5.0",      "5.1",      "7.0",
                                             "7.0 SDDS",  "7.0.2",    "7.1",      "7.1 SDDS", "7.1.2"};
    static constexpr const char* kFilmNames[] = {"LCR",      "5.0 FILM", "5.1",      "5.1 DTS", "5.1 FILM",
                                                 "7.0 FILM", "7.1 FILM", "7.1.2 FILM", "7.0.2 FILM"};
    if (layout >= 0 && layout <= 14) return String(kNames[layout]);
    // Codes 15 to 36 are n inputs to n outputs, n = code − 12.
    if (layout >= 15 && layout <= 36) return String::Format("{}->{}", layout - 12, layout - 12);
    if (layout >= 38 && layout <= 46) return String(kFilmNames[layout - 38]);
    return String("?");
}

namespace {

/// Every "%LANGUAGE", in any letter case.
String ReplaceLanguage(const String& text, const String& language) {
    std::string out = text.ToStdString();
    // The search runs on the lowered copy while the pieces are cut from the original, which keeps
    // the letter case of the rest. Offsets are shared between the two, so both must have the same
    // length in bytes.
    const std::string lowered = text.ToLower().ToStdString();
    static constexpr std::string_view kPlaceholder = "%language";
    std::string result;
    std::size_t from = 0;
    // With "Help/%LANGUAGE/a.pdf" and "en", the match is at 5, "Help/en" is added and from becomes
    // 14, so the tail is "/a.pdf". The inserted language is not searched again.
    for (std::size_t at = lowered.find(kPlaceholder); at != std::string::npos; at = lowered.find(kPlaceholder, from)) {
        result += out.substr(from, at - from) + language.ToStdString();
        from = at + kPlaceholder.size();
    }
    // Without a placeholder from is still 0 and the whole text comes back unchanged.
    return String(result + out.substr(from));
}

UI::Native::NativeWindow ToNativeParent(uint64_t parent) {
    return UI::Native::ToNative(static_cast<Windowing::WindowId>(parent));
}

}  // namespace

// ---- opening and closing ---------------------------------------------------------------------------------

bool Plugin::OpenEditor(uint64_t parent, int32_t width, int32_t height, uint32_t frameOption, bool canvasFlag,
                        bool allocationTracking) {
    // The empty slot marks a plain opening; ReopenEditor passes the slot of the editor it has just
    // closed instead.
    return OpenEditorIn(parent, width, height, frameOption, canvasFlag, allocationTracking, {});
}

bool Plugin::OpenEditorIn(uint64_t parent, int32_t width, int32_t height, uint32_t frameOption, bool canvasFlag,
                          bool allocationTracking, UI::MainPluginWindow::HostWindowSlot slot) {
    // A second opening while an editor exists is refused and leaves that editor alone; the caller
    // has to close it first.
    if (editor || !environment.makeEditor) return false;
    PluginUICodeToken::Scope scope(uiToken);
    editorThread = CurrentThread();
    (void)allocationTracking;  // the allocation log is the wrapper's; nothing of the editor records into it
    try {
        // Acquired once and kept across CloseEditor, so the parent of the first successful
        // acquisition decides the kind for later openings too. A parent of 0 selects the headless
        // platform, the one TakeEditorSnapshot needs.
        if (!editorPlatform) {
            editorPlatform = EditorPlatform::Acquire(parent == 0 ? EditorPlatform::Kind::Headless
                                                                 : EditorPlatform::Kind::X11);
            if (!editorPlatform) return false;
        }
        // CloseEditor leaves the canvas in place, so this block is skipped on later openings, and
        // what it installs, connects and reports is not repeated for each window.
        if (!canvas) {
            // The canvas copies the table as it is made: the editor's frames get their focus indicator, and
            // the design tools their scroll bars and combo box popups, through it.
            UI::InstallStandardWidgetFactories();
            // This call also creates the folder, which the canvas then receives with its string
            // width cache options.
            const String appData = GetAppDataFolder();
            canvas = std::make_shared<UI::Canvas>(GetDefinition().GetValues().productKey,
                                                  static_cast<int32_t>(GetDefinition().GetValues().versionNumber),
                                                  String(), String("UI/Layout"), /*accessibilityEnabled=*/true,
                                                  UI::StringWidthCacheOptions{true, appData});
            canvas->ownerToken = uiToken;
            // Before the editor's frame exists: every frame builds its live design as it is made, and the
            // design aid ("designaid", H in live design) opens its three tools through these factories.
            UI::InstallWindowTree();
            UI::InstallWindowMaker();
            UI::InstallPropertyEditor();
            designAid = UI::InstallDesignAid(*canvas);
            // "editpalette" and the design aid open the palette editor through the canvas.
            UI::InstallPaletteEditor(*canvas);
            // The tip the canvas's tick shows over a window that has a "ToolTip".
            (void)canvas->CreateToolTip();
            // Tracked by the canvas, which the instance lets go before its analytics.
            if (analytics) Command::ConnectAnalyticsCommands(canvas->GetCommandManager(), *canvas, *analytics);
            // The watch follows the override folder from now on.
            canvas->GetResourceOverridePath().GetChangedSignal().Connect(
                watchTracker, [this](const String&) { ArmReinstantiateWatcher(); });
            // The signal above reports only later changes, so a folder that is already set needs
            // this direct call.
            ArmReinstantiateWatcher();
            if (analytics) {
                const Host::HostReport host = Host::ReportHostApplication(GetHostExecutableName());
                // The number the host tells of itself follows the version.
                if (!IsHostInfoFetched()) QueryHostInfo();
                // The version text and the host's own number are joined when both exist: "7.1" and
                // 3.5 give "7.1 3.5". When the version is withheld or empty the number stands
                // alone, and without a number the text is sent as it is.
                String version = host.versionWithheld ? String("") : Util::GetHostVersion();
                if (const std::optional<float> number = GetHostInformationValue())
                    version = version.IsEmpty() ? String::Format("{}", *number)
                                                : String::Format("{} {}", version.CStr(), *number);
                analyticsSession = analytics->PostEditorOpening(
                    *settings, {GetDefinition().GetValues().productKey, host.name, version,
                                GetChannelLayoutName(channelLayout), channelCount});
            }
        }
        // From here on editor is set, so the catch below has to reset it if one of the X11 hooks
        // throws.
        editor = environment.makeEditor(canvas, ToNativeParent(parent), *this, std::move(slot));
        // The two hooks need an X11 display and are skipped when the platform has none.
        if (_XDisplay* display = editorPlatform->X11Display()) {
            UI::UseX11RootOpacity(*editor, display);
            UI::UseX11ParentRedraw(*editor, display);
        }
    } catch (...) {
        // A platform without windows or an editor that could not be built: the host keeps no editor.
        editor.reset();
        // With editor null again, the check at the top lets the host try another opening.
        return false;
    }
    editor->OnEditorCreated();
    editor->EditorOpened.Emit();
    editor->OnHistoryChanged();
    // Painting is allowed only now, after the creation, opening and history calls; until then
    // HandleEditorWindowMessage answers paint messages without drawing.
    editor->suppressPaint = false;
    editor->GetDSPFrame().paintEnabled = true;
    // The period is taken from each new editor, while the timer belongs to the lasting canvas and
    // is started only if it does not exist yet.
    canvas->tick.period = editor->GetCanvasTickPeriod();
    canvas->tick.wanted = true;
    if (!canvas->tick.timer) canvas->StartTickTimer();
    // Kept for ReopenEditor, which repeats the opening with these same values.
    lastOpening = {parent, width, height, frameOption, canvasFlag};
    UI::Native::HostWindow* host = editor->GetHostWindow();
    // The editor's own window is preferred and the host's parent is the fallback. With neither,
    // the value is 0, which OpenHelpFile takes as no window to show a message over.
    nativeWindow = host != nullptr && host->GetNativeWindow() != nullptr
                       ? static_cast<uint64_t>(UI::Native::ToWindowId(host->GetNativeWindow()))
                       : parent;
    editor->OnEditorOpened();
    return true;
}

// Ends the window but keeps the canvas and the platform, so the next opening only has to build a
// new editor. Closing without an editor does nothing.
void Plugin::CloseEditor(bool save) {
    if (!editor) return;
    if (analyticsSession && analytics) {
        static constexpr const char* kFormatNames[] = {"Standalone", "DirectX",    "VST",        "RTAS",  "AS",
                                                       "TDM",        "AAX Native", "AAX AS",     "AAX TI", "Audio Unit",
                                                       "MAS",        "VST3"};
        const int32_t code = PluginCore::GetHostFormatCode();
        // The table has twelve names, so code 11 gives "VST3", while 12 or a negative code gives
        // "Unknown".
        const char* format = code >= 0 && code < 12 ? kFormatNames[code] : "Unknown";
        // A transport without a tempo is reported as having none, not as zero.
        const std::optional<double> tempo = transportCopy.GetTempo();
        analytics->PostSessionInfo(sampleRate, tempo ? std::optional<float>(static_cast<float>(*tempo)) : std::nullopt,
                                   String(format));
    }
    PluginUICodeToken::Scope scope(uiToken);
    // Must come while the values are still those to keep. ReopenEditor passes false because it
    // loads the parameters from the settings right afterwards, and saving here would overwrite
    // what it is about to read.
    if (save) SaveRegistryParams(GetDSPSet(), *settings);
    nativeWindow = 0;
    editor.reset();
    editorUpdatePosted = false;
    GetDSPSet().Idle();
    // Only the return to this side is dropped: an edit already queued still reaches the audio.
    for (auto& [element, command] : outstandingCommands)
        if (command != nullptr) command->Cancel();
}

// Closes and opens again in the same parent, reloading parameters and any deferred state while no
// editor exists. Does nothing when no editor is open.
void Plugin::ReopenEditor() {
    if (!editor) return;
    // Taken by value, since OpenEditorIn writes lastOpening again.
    const EditorOpening opening = lastOpening;
    // Must be fetched before CloseEditor destroys the editor that hands it out.
    UI::MainPluginWindow::HostWindowSlot slot = editor->GetHostWindowSlot();
    CloseEditor(false);
    keptElements.clear();  // the editor that showed the elements of before the rebuild is gone
    LoadRegistryParams(GetDSPSet(), *settings);
    // Restored after the registry parameters, so the state has the last word where both set the
    // same value. The result is ignored and the chunk is cleared either way, so it is applied once
    // and the editor opens regardless.
    if (!deferredState.empty()) {
        (void)RestoreStateChunk(static_cast<uint32_t>(deferredState.size()), deferredState.data(),
                                GetDefinition().GetValues().versionNumber);
        deferredState.clear();
    }
    (void)OpenEditorIn(opening.parent, opening.width, opening.height, opening.frameOption, opening.canvasFlag,
                       false, std::move(slot));
}

void Plugin::ArmReinstantiateWatcher() {
    // The old watcher goes first, so clearing the override folder ends the watch, and changing it
    // never leaves two running.
    reinstantiateWatcher.reset();
    if (!canvas) return;
    const String folder = canvas->GetResourceOverridePath().GetValue();
    if (folder.IsNull() || folder.IsEmpty()) return;
    reinstantiateWatcher = Host::ArmReinstantiateWatcher(*this, watchTracker, folder.ToStdString());
}

// ---- queries, messages and events -------------------------------------------------------------------------

bool Plugin::QueryEditorFlag() {
    // Not ready without an editor, as before: a host that asks first must not draw into nothing.
    return editor != nullptr && editor->HandleEditorQuery();
}

// Changes only the size of the host window; its left and top are read back and passed on
// unchanged. Sizes of zero or less are ignored.
void Plugin::SetEditorOrigin(int32_t width, int32_t height) {
    if (!editor || width <= 0 || height <= 0) return;
    // The cast gives null for a missing window or one of another class, and the call then has no
    // effect.
    if (auto* host = dynamic_cast<UI::Native::HostWindowBase*>(editor->GetHostWindow())) {
        const UI::Rect r = host->GetGeometry();
        host->SetGeometry(r.left, r.top, width, height);
    }
}

// Sizes the frame's client area and then tells the editor, which therefore finds the frame already
// at its new size. The host window itself is handled by SetEditorOrigin.
void Plugin::SetEditorSize(int32_t width, int32_t height) {
    if (!editor || width <= 0 || height <= 0) return;
    UI::DSPFrame& frame = editor->GetDSPFrame();
    frame.ApplyClientSize(width, height);
    editor->OnEditorResized(UI::Size{width, height});
}

bool Plugin::HandleEditorWindowMessage(uint32_t message, uint32_t, uint32_t) {
    // The values 15, 20 and 32 are the Win32 numbers for these messages. A return of true tells
    // the caller the message was handled.
    constexpr uint32_t kIdle = 0, kPaint = 15, kEraseBackground = 20, kSetCursor = 32;
    if (!editor) return false;
    switch (message) {
        case kIdle:
            // Idle is where pending platform events get dispatched, and the result is passed back
            // to the caller.
            return editorPlatform && editorPlatform->DispatchPending();
        case kPaint:
            // A paint message arriving during a paint must not start a second one inside it. The
            // message counts as handled even when nothing is drawn.
            if (!editor->suppressPaint && !editor->GetDSPFrame().IsPainting()) editor->GetDSPFrame().Paint(true);
            return true;
        case kEraseBackground:
        case kSetCursor:
            return true;
        default:
            return false;
    }
}

// The block is read by byte offset: inputs at 0, 4, 8, 12 and 16, the answer at 20. The return
// value is false in every case, so whether the key was used can only be read from the block.
bool Plugin::OnEditorKeyEvent(void* block) {
    bool handled = false;
    if (editor)
        handled = editor->GetDSPFrame().HandleKey(static_cast<int>(Host::Load<uint32_t>(block, 0)),
                                                  Host::Load<uint32_t>(block, 4), Host::Load<uint8_t>(block, 8),
                                                  Host::Load<uint32_t>(block, 12), Host::Load<uint32_t>(block, 16) != 0);
    Host::Store<uint32_t>(block, 20, handled ? 1 : 0);
    return false;
}

// Works like the key event, with the answer at offset 28. The point is at 0 and 4, two floats at 8
// and 12, and the remaining inputs at 16, 20 and 24.
bool Plugin::OnEditorMouseEvent(void* block) {
    bool handled = false;
    if (editor) {
        UI::DSPFrame& frame = editor->GetDSPFrame();
        UI::Point p{Host::Load<int32_t>(block, 0), Host::Load<int32_t>(block, 4)};
        // A nonzero word at 24 discards the block's point and uses the current cursor position in
        // the frame instead.
        if (Host::Load<uint32_t>(block, 24) != 0) p = UI::Native::Platform().GetCursorPosInFrame(frame);
        handled = frame.HandleMouse(static_cast<int>(Host::Load<uint32_t>(block, 16)), p,
                                    Host::Load<uint32_t>(block, 20), Host::Load<float>(block, 8),
                                    Host::Load<float>(block, 12));
    }
    Host::Store<uint32_t>(block, 28, handled ? 1 : 0);
    return false;
}

Host::Status Plugin::FindHostParameterAtPoint(void* block) {
    using namespace Host::PointBlock;
    // Cleared before anything else, so each early return leaves a definite "not found". The status
    // is Success throughout; the caller must look at this field, and the index is written only
    // when it is 1.
    Host::Store<uint32_t>(block, kFound, 0);
    if (!editor) return Host::Status::Success;
    const auto controls =
        editor->GetDSPFrame().GetControllers({Host::Load<int32_t>(block, kX), Host::Load<int32_t>(block, kY)});
    // A point with no control, or with several, has no single parameter to report.
    if (controls.size() != 1) return Host::Status::Success;
    if (const auto index = FindHostIndex(controls.front().first, controls.front().second)) {
        Host::Store<uint32_t>(block, kIndex, *index);
        Host::Store<uint32_t>(block, kFound, 1);
    }
    return Host::Status::Success;
}

bool Plugin::RequestControlGesture(int type, unsigned modifiers, std::span<const UI::ControllerReference> controls) {
    std::vector<uint32_t> indices;
    // Controls without a host index are left out, and the others keep their order.
    for (const auto& [element, key] : controls)
        if (const auto index = FindHostIndex(element, key)) indices.push_back(*index);
    const auto record = Host::MakeGestureRecord(static_cast<uint32_t>(type), modifiers, indices);
    // True needs both a record that could be made and a host that accepted it.
    return record && SendGesture(*record);
}

int32_t Plugin::GetHostFormatCode() const { return PluginCore::GetHostFormatCode(); }
String Plugin::GetHostFormatName() const { return PluginCore::GetHostFormatName(); }
String Plugin::GetHostExecutableName() const {
    return environment.hostExecutableName ? environment.hostExecutableName() : Util::GetHostExecutableName();
}

bool Plugin::HostApplicationResizesEditor() const {
    const int32_t code = Host::ClassifyHostExecutable(GetHostExecutableName());
    const auto& table = Host::HostApplicationTable();
    // Both bounds are checked before the cast, so an executable without a table entry simply
    // counts as not resizing.
    return code >= 0 && code < static_cast<int32_t>(table.size()) && table[static_cast<std::size_t>(code)].canResizeEditor;
}

Host::Status Plugin::TakeEditorSnapshot(uint32_t size, const void* data) {
    using namespace Host::EditorSnapshotBlock;
    // Snapshots are taken only on the headless platform, that is when the first opening had a
    // parent of 0.
    if (!editor || !editorPlatform || editorPlatform->Headless() == nullptr) return Host::Status::NoEditor;
    // The block's size and pointer are checked before any field is loaded from it.
    if (size < kSize || data == nullptr) return Host::Status::NoBlock;
    auto* pixels = static_cast<uint32_t*>(Host::LoadPointer(data, kPixels));
    if (pixels == nullptr) return Host::Status::NoBlock;
    const float scale = Host::Load<float>(data, kScale);
    const UI::Rect r = editor->GetDSPFrame().GetFrameRect();
    // The frame's edges are inclusive, hence the added 1: left 0 and right 799 at scale 1.5 give
    // 800 × 1.5 = 1200 pixels.
    const auto width = static_cast<uint32_t>(std::lround(static_cast<float>(r.right - r.left + 1) * scale));
    const auto height = static_cast<uint32_t>(std::lround(static_cast<float>(r.bottom - r.top + 1) * scale));
    // The caller must have worked out the same rounded size, since its buffer was allocated for
    // it. Writing the range as a negated test also refuses a scale that is not a number.
    if (!(scale >= 1 && scale <= 4) || Host::Load<uint32_t>(data, kWidth) != width ||
        Host::Load<uint32_t>(data, kHeight) != height)
        return Host::Status::Unsupported;
    PluginUICodeToken::Scope scope(uiToken);
    const auto picture = UI::CaptureEditorPicture(*editor, *editorPlatform->Headless(), scale);
    // The copy below writes as many pixels as the picture holds, so the count must equal width
    // times height, or it could run past the caller's buffer.
    if (!picture || picture->pixels.size() != static_cast<std::size_t>(width) * height) return Host::Status::Unsupported;
    std::copy(picture->pixels.begin(), picture->pixels.end(), pixels);
    return Host::Status::Success;
}

// ---- services ----------------------------------------------------------------------------------------------

String Plugin::GetBuildDescription() {
    // With version text "2.0", build 15 and format "VST3" the result is "v2.0.15.LINUX64.VST3".
    const auto& values = GetDefinition().GetValues();
    return String::Format("v{}.{}.LINUX64.{}", values.versionText.CStr(), values.buildNumber,
                          GetHostFormatName().CStr());
}

String Plugin::GetUILanguage() {
    const String stored = settings->GetString("Lang", "en");
    // A stored code that is not recognised falls back to "en", so the help path is never built
    // from an unknown language.
    return Util::LanguageFromCode(stored) == Util::Language::Unrecognised ? String("en") : stored;
}

String Plugin::GetAppDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset, as the XDG rules ask. With it unset and HOME at
    // "/home/u", the root is "/home/u/.local/share/" and the maker and product folders follow.
    std::string root = xdg != nullptr && *xdg != '\0' ? xdg : std::string(home != nullptr ? home : "") + "/.local/share";
    if (root.empty() || root.back() != '/') root += '/';
    const auto& values = GetDefinition().GetValues();
    const std::string folder = root + values.makerShortName.ToStdString() + "/" + values.productKey.ToStdString() + "/";
    std::error_code ignored;
    // This overload reports failure through the error code instead of throwing, so the path is
    // returned even if the folder could not be made.
    std::filesystem::create_directories(folder, ignored);
    return String(folder);
}

String Plugin::GetHelpFilePath() {
    const PluginDefinition& definition = ::GetPluginFactory()->GetDefinition();
    // An absolute path wins and is returned as it stands, without language replacement or install
    // folder.
    if (const String absolute = definition.GetHelpFilePath(); !absolute.IsEmpty()) return absolute;
    String relative = definition.GetHelpRelativePath();
    if (relative.IsEmpty()) return String();
    relative = ReplaceLanguage(relative, GetUILanguage());
    const auto& values = GetDefinition().GetValues();
    // The setting replaces the default folder under /opt, which is built from the maker and
    // product names.
    const String install = settings->GetString(
        "InstallPath", String::Format("/opt/{}/{}", values.makerShortName.CStr(), values.productKey.CStr()));
    return String::Format("{}/{}", install.CStr(), relative.CStr());
}

bool Plugin::OpenHelpFile(int32_t topic) {
    const String path = GetHelpFilePath();
    std::error_code error;
    // A failing file check, such as a folder that cannot be read, sets the error code and counts
    // as a missing file.
    if (!path.IsEmpty() && std::filesystem::exists(path.ToStdString(), error))
        return Util::OpenHelpDocument(path, topic, {});
    // Without a window the failure is silent and only the false below reports it.
    if (nativeWindow != 0)
        UI::Native::Platform().MessageBox(
            ToNativeParent(nativeWindow), String("Help Not Found"),
            String::Format("The help file ({}) was not found. Please reinstall {} in order to access its help file.",
                           path.CStr(), GetDefinition().GetValues().productName.CStr()),
            false, 1);
    return false;
}

}  // namespace Instance
