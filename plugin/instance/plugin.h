#pragma once

// One insert of the effect: the object the wrapper creates with opcode 1 and deletes with opcode 7. It owns
// the processing transform (with the DSP set and its elements), the controller context, the parameter
// lists the wrapper sees, the executor map, the processing memory arena and FFT pool of its elements, the
// 100 ms instance timer, the UI code token and the saved state. Towards its elements it is the element
// host (locks, liveness, transport, pools, command bookkeeping) and the transform's host (format).
//
// Lock order everywhere: processing section, then UI section. The entry point holds the section of each
// call's selector; a rebuild takes both in that order.
//
// Threads: the wrapper's operations run under the section of their selector (see plugin/host/entry_point.h).
// Process, Reset, PreProcess and PostProcess run on the processing thread and never allocate, lock, wait or
// throw. OnTimer runs on the host's UI thread (the run loop of the thread that made the instance) inside a
// UI code scope. The
// editor (plugin_editor.cpp) opens, closes and takes its messages and events on the host's UI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "diagnostics/buffer_profiler.h"
#include "dsp/framework/buffers/processing_memory_block.h"
#include "dsp/framework/elements/element_host.h"
#include "dsp/framework/kernels/fft_pool.h"
#include "dsp/framework/transforms/transform_base.h"
#include "dsp/framework/transforms/transform_host.h"
#include "plugin/host/instance_factory.h"
#include "plugin/host/instance_services.h"
#include "plugin/host/parameter_records.h"
#include "plugin/host/plugin_core.h"
#include "editor/shell/editor_host.h"
#include "plugin/instance/block_plan.h"
#include "plugin/instance/editor_platform.h"
#include "plugin/instance/instance_timer.h"
#include "plugin/instance/latency_reporter.h"
#include "ui/native/host/simple_timer.h"
#include "plugin/instance/plugin_environment.h"
#include "plugin/instance/plugin_ui_code_token.h"
#include "plugin/instance/processing_liveness.h"
#include "plugin/instance/published_reset_bracket.h"
#include "plugin/instance/transport_snapshot.h"
#include "vnbase/util/executor_map.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/task_queue.h"

namespace UI {
class DesignAidHost;
}

namespace Windowing {
class RunLoop;
}

namespace Instance {

/// The calling thread's run loop, made for the thread's life when it has none.
Windowing::RunLoop& ThreadRunLoop();

/// The display name of a channel layout code: "Mono", …, "3->3" for 15, "?" for a code without one.
[[nodiscard]] String GetChannelLayoutName(int32_t layout);

/// The element side a boundary side names, and back: the one place the two layers' sides meet.
[[nodiscard]] constexpr DSP::Side ToElementSide(Host::Side side) noexcept {
    return side == Host::Side::UI ? DSP::kGuiSide : DSP::kAudioSide;
}
[[nodiscard]] constexpr Host::Side ToHostSide(DSP::Side side) noexcept {
    return side == DSP::kGuiSide ? Host::Side::UI : Host::Side::Processing;
}

class Plugin final : public Host::PluginCore,
                     public DSP::ElementHost,
                     public DSP::TransformHost,
                     public UI::EditorHost,
                     private UICodeHost,
                     private InstanceTimerHost,
                     private LatencyHost {
public:
    /// Builds the whole instance for the creation arguments. Throws when a part cannot be built (the
    /// factory turns that into status 6); a rate that is not finite and positive or a layout without
    /// channels is refused with std::invalid_argument before anything is built.
    Plugin(const Host::CreationArgs& args, PluginEnvironment environment);
    ~Plugin() override;

    // ---- state chunk (UI section) -------------------------------------------------------------------
    [[nodiscard]] uint32_t GetStateChunkSize() override;
    [[nodiscard]] bool WriteAlternateStateChunk(uint32_t size, void* buffer) override;
    [[nodiscard]] bool WriteStateChunk(uint32_t size, void* buffer) override;
    [[nodiscard]] bool RestoreStateChunk(uint32_t size, const void* buffer, uint32_t version) override;
    [[nodiscard]] bool CompareStateChunk(uint32_t size, const void* buffer, float tolerance,
                                         bool& equal) override;

    // ---- edit reports from the editor (UI thread); nothing without an editor ---------------------------
    void OnParamEditBegin(uint32_t hostIndex) override;
    void OnParamEditEnd(uint32_t hostIndex) override;
    void OnParamEditValue(uint32_t hostIndex, float value) override;

    // ---- host notifications -------------------------------------------------------------------------
    void OnHostCallBegin(int32_t magic, uint32_t opcode, uint64_t selector) override;
    void OnHostCallEnd() override;
    void OnProcessingStart() override;
    void OnProcessingStop() override;
    [[nodiscard]] Host::Status TakeAllocationLog(void* block) override;

    // ---- parameter lists (the selector's section) -----------------------------------------------------
    [[nodiscard]] Host::Status GetHostParameterCount(void* block) override;
    [[nodiscard]] Host::Status DescribeHostParameters(uint32_t count, void* records) override;
    [[nodiscard]] Host::Status GetHostParameterValue(Host::Side side, void* block) override;
    [[nodiscard]] Host::Status SetHostParameterValue(Host::Side side, void* block) override;
    [[nodiscard]] Host::Status GetElementParameterCount(void* block) override;
    [[nodiscard]] Host::Status DescribeElementParameters(uint32_t count, void* records) override;
    [[nodiscard]] Host::Status GetElementParameterValue(Host::Side side, void* block) override;
    [[nodiscard]] Host::Status SetElementParameterValue(Host::Side side, void* block) override;
    /// The host parameter of the one DSP control under the editor point; nothing without an editor, or over
    /// none or several.
    [[nodiscard]] Host::Status FindHostParameterAtPoint(void* block) override;
    /// A callable that may take host-parameter changes first: answering 1 for (side, index) takes it.
    void InstallHostParameterHook(std::function<int(Host::Side, uint32_t)> hook);

    // ---- format and latency -------------------------------------------------------------------------
    /// False for a rate that is not finite and positive or a layout without channels (nothing changes).
    [[nodiscard]] bool SetSampleRateAndChannelLayout(Host::Side side, float sampleRate,
                                                     int32_t layout) override;
    void Reinitialize(Host::Side side) override;
    [[nodiscard]] uint32_t GetLatency(Host::Side side) override;
    [[nodiscard]] uint32_t UpdateLatency(Host::Side side) override;
    [[nodiscard]] uint32_t GetTailLength(Host::Side side) override;

    // ---- activity and audio -------------------------------------------------------------------------
    void SetHostActiveState(Host::Side side, bool active, bool second) override;
    void Reset() override;
    void Process(uint32_t frames, float* const* channels, const void* transport, bool flagA, bool flagB,
                 uint32_t busCount, void* const* busPointers,
                 const uint32_t* busChannelCounts) noexcept override;
    void PreProcess(uint32_t count, const uint64_t* entries) noexcept override;
    void PostProcess() noexcept override;
    void RunProcessingHook(uint32_t count, uint64_t first, uint64_t second) override;

    // ---- transform pass-throughs --------------------------------------------------------------------
    [[nodiscard]] uint32_t QueryTransform(uint32_t value) override;
    void SetTransformValue(float value) override;
    void NotifyTransform() override;
    [[nodiscard]] bool ExchangeTransformData(uint32_t a, uint32_t b, uint32_t c, uint64_t d, void* inOut1,
                                             uint8_t* flag, void* inOut2) override;
    [[nodiscard]] bool SendTransformCommand(uint32_t command, uint64_t value) override;

    // ---- the editor (plugin_editor.cpp; UI section) ---------------------------------------------------
    void CloseEditor(bool save) override;
    void OnEditorCommand2() override {}
    void OnEditorCommand3() override {}
    void OnEditorCommand4() override {}
    /// The editor's answer; false without an editor.
    [[nodiscard]] bool QueryEditorFlag() override;
    [[nodiscard]] uint64_t GetEditorWindowHandle() override { return nativeWindow; }
    /// Sub-command 8: the editor's host window takes the size.
    void SetEditorOrigin(int32_t width, int32_t height) override;
    /// Sub-command 9: the editor's frame takes the size, and the editor hears of it.
    void SetEditorSize(int32_t width, int32_t height) override;
    /// 15 paints what is damaged; 20 and 32 count as handled; 0, which no window acts on, runs the editor's
    /// run loop once (this platform's stand-in for the host's message pump). Others are not handled.
    [[nodiscard]] bool HandleEditorWindowMessage(uint32_t message, uint32_t first, uint32_t second) override;
    [[nodiscard]] bool OnEditorKeyEvent(void* block) override;
    [[nodiscard]] bool OnEditorMouseEvent(void* block) override;
    /// Parent 0 opens the editor headless (in memory); otherwise the parent is an X11 window id.
    [[nodiscard]] bool OpenEditor(uint64_t parent, int32_t width, int32_t height, uint32_t frameOption,
                                  bool canvasFlag, bool allocationTracking) override;
    [[nodiscard]] bool HasEditor() const noexcept { return editor != nullptr; }
    /// The open editor, or null.
    [[nodiscard]] UI::MainPluginWindow* GetEditor() const noexcept { return editor.get(); }
    [[nodiscard]] const std::shared_ptr<UI::Canvas>& GetCanvas() const noexcept { return canvas; }
    [[nodiscard]] const std::shared_ptr<EditorPlatform>& GetEditorPlatform() const noexcept { return editorPlatform; }
    /// Replaces the re-instantiation watch with one over the files the override folder's
    /// "reinstantiate.txt" lists (none without a folder or a readable list). At the first editor opening and
    /// on every change of the canvas's override-folder setting.
    void ArmReinstantiateWatcher();
    /// The watch the instance timer polls, or null.
    [[nodiscard]] const Util::FileChangeWatcher* GetReinstantiateWatcher() const noexcept {
        return reinstantiateWatcher.get();
    }
    /// The state a rebuild off the editor's thread left for the editor's reopen; empty when none.
    [[nodiscard]] const std::vector<std::byte>& GetDeferredState() const noexcept { return deferredState; }
    [[nodiscard]] std::size_t GetKeptElementCount() const noexcept { return keptElements.size(); }

    // ---- editor-side services ----------------------------------------------------------------------
    /// "v<version>.<build>.LINUX64.<format>".
    [[nodiscard]] String GetBuildDescription() override;
    /// The "Lang" setting when it names a known language, else "en".
    [[nodiscard]] String GetUILanguage();
    /// "$XDG_DATA_HOME/<maker>/<product key>/", made when missing (a failure is ignored).
    [[nodiscard]] String GetAppDataFolder() override;
    /// The definition's help path, or its relative name under "InstallPath"; empty when it gives neither.
    [[nodiscard]] String GetHelpFilePath();
    [[nodiscard]] bool OpenHelpFile(int32_t topic) override;
    /// The headless editor's picture into the host's buffer (Host::EditorSnapshotBlock): 7 without a
    /// headless editor, 5 for a short block or no buffer, 6 for a scale or size that does not fit.
    [[nodiscard]] Host::Status TakeEditorSnapshot(uint32_t size, const void* data);

    // ---- UI::EditorHost ------------------------------------------------------------------------------
    [[nodiscard]] DSP::DSPSetBase& GetEditorDSPSet() override { return GetDSPSet(); }
    [[nodiscard]] bool IsHostFlagSet() override { return PluginCore::IsHostFlagSet(); }
    void RequestEditorResize(int32_t width, int32_t height) override { PluginCore::RequestEditorResize(width, height); }
    [[nodiscard]] bool RequestControlGesture(int type, unsigned modifiers,
                                             std::span<const UI::ControllerReference> controls) override;
    [[nodiscard]] bool IsEditorReopenPending() const override { return timer.IsReopenPending(); }
    [[nodiscard]] Util::ConfigFile* GetEditorConfigFile() override { return settings.get(); }
    [[nodiscard]] int32_t GetHostFormatCode() const override;
    [[nodiscard]] String GetHostFormatName() const override;
    [[nodiscard]] String GetHostExecutableName() const override;
    [[nodiscard]] bool HostApplicationResizesEditor() const override;
    void OnMainWindowCreated() override {
        if (context) context->OnMainWindowCreated();
    }
    void OnMainWindowDestroyed() override {
        if (context) context->OnMainWindowDestroyed();
    }

    // ---- extensions, messages and queries -----------------------------------------------------------
    [[nodiscard]] Host::Status QueryExtension(void* block) override;
    [[nodiscard]] Host::Status QueryExtension2(void* block) override;
    [[nodiscard]] Host::Status QueryExtension3(void* block) override;
    [[nodiscard]] Host::Status HandleHostMessage(Host::Side side, uint32_t identifier, uint32_t size,
                                                 const void* data) override;
    [[nodiscard]] Host::Status HandleElementQuery(void* block) override;
    void SetHostValue(void* block) override;

    // ---- the instance timer -------------------------------------------------------------------------
    /// One 100 ms tick inside a UI code scope; nothing before the host's start notification.
    void OnTimer();
    /// Without the host's live flag, a process call started less than 2500 ms ago.
    [[nodiscard]] bool IsProcessingRecent() const noexcept { return liveness.IsProcessingRecent(); }

    // ---- DSP::ElementHost ---------------------------------------------------------------------------
    /// Grows the arena only while the instance builds or rebuilds its elements.
    void Reserve(uint32_t bytes) override;
    [[nodiscard]] void* Allocate(uint32_t bytes) override { return arena.Allocate(bytes); }
    void Free(void* pointer, uint32_t bytes) override { arena.Free(pointer, bytes); }
    [[nodiscard]] uint32_t GetUsedBytes() const override { return arena.GetUsedBytes(); }
    void PrepareFFT(uint32_t order) override;
    [[nodiscard]] IPP::FFTState_Float* GetFFT(uint32_t order) override { return fftPool.Get(order); }
    [[nodiscard]] uint8_t* GetWorkBuffer() override { return fftPool.GetWorkBuffer(); }
    [[nodiscard]] uint32_t GetPreparedFFTMask() const override { return fftPool.GetPreparedMask(); }
    [[nodiscard]] bool IsProcessingLive() const override { return liveness.IsProcessingLive(); }
    [[nodiscard]] Atomic::CriticalSection* GetProcessingLock() override;
    [[nodiscard]] bool GetProcessFlagFirst() const override { return hostFlagA; }
    [[nodiscard]] bool GetProcessFlagSecond() const override { return hostFlagB; }
    void OnHostReady() override {}
    void OnLatencyChanged(DSP::Side side) override;
    [[nodiscard]] bool IsRebuilding() const override { return rebuilding.load(); }
    [[nodiscard]] bool IsNotOnProcessingThread() const override;
    [[nodiscard]] bool CanProcessNow() const override;
    [[nodiscard]] bool IsShuttingDown() const override { return suspended.load(); }
    void OnCommandPosted(DSP::Element* element, DSP::DSPCommand* command) override;
    void OnCommandFinished(DSP::Element* element, DSP::DSPCommand* command) override;
    void RequestLatencyUpdate() override { timer.RequestIdle(); }
    [[nodiscard]] Util::TaskQueue* GetTaskQueue() override { return &taskQueue; }
    [[nodiscard]] uint32_t GetMaxBlockSize() const override { return kMaxBlockSize; }
    [[nodiscard]] int64_t GetSamplePosition() const override;
    void SetBlockOffset(uint32_t frames) override;
    [[nodiscard]] uint32_t GetBlockOffset() const override;
    [[nodiscard]] bool IsEditorOpen() const override { return HasEditor(); }
    void GetTransportInfo(DSP::TransportInfo& info) const override;
    [[nodiscard]] std::optional<int64_t> GetTransportSamplePosition() const override;
    void OnParamBeginEdit(DSP::Element* element, const String& paramName) override;
    void OnParamEndEdit(DSP::Element* element, const String& paramName) override;
    void OnParamValueChanged(DSP::Element* element, const String& paramName) override;
    [[nodiscard]] int GetTransportState() const override { return transportCopy.GetTransportStateCode(); }
    [[nodiscard]] std::optional<double> GetTempo() const override { return transportCopy.GetTempo(); }
    void GetTransportFlags(std::optional<bool>& first, std::optional<float>& second,
                           std::optional<int>& third) const override;
    void GetTimeSignature(std::optional<int>& numerator, std::optional<int>& denominator) const override;
    [[nodiscard]] std::optional<int64_t> GetTransportValue(DSP::TransportValue which) const override;

    // ---- DSP::TransformHost -------------------------------------------------------------------------
    [[nodiscard]] float GetSampleRate() const override { return sampleRate; }
    [[nodiscard]] int GetChannelLayout() const override { return channelLayout; }
    [[nodiscard]] uint32_t GetNumChannels() const override { return channelCount; }
    [[nodiscard]] DSP::ElementHost& GetElementHost() override { return *this; }

    // ---- what tests and the module read -------------------------------------------------------------
    static constexpr uint32_t kTimerPeriodMs = 100;
    /// The largest chunk the transform gets, whatever the host's block size.
    static constexpr uint32_t kMaxBlockSize = 8192;
    [[nodiscard]] DSP::TransformBase& GetTransform() noexcept { return *transform; }
    [[nodiscard]] DSP::DSPSetBase& GetDSPSet() noexcept { return *transform->GetDSPSet(); }
    [[nodiscard]] const std::shared_ptr<PluginUICodeToken>& GetUIToken() const noexcept { return uiToken; }
    [[nodiscard]] OperationChain::ExecutorMap& GetExecutors() noexcept { return *executors; }
    [[nodiscard]] Util::ConfigFile& GetSettings() noexcept { return *settings; }
    /// The parameter-name translations for the host's language; null when the host named none.
    [[nodiscard]] const Util::Translations* HostTranslations();
    /// Null when the settings could not hold one.
    [[nodiscard]] Analytics::AnalyticsManager* GetAnalytics() const noexcept { return analytics.get(); }
    [[nodiscard]] const std::vector<Host::PluginParameterInfo>& GetHostParameters() const noexcept {
        return hostParameters;
    }
    [[nodiscard]] const std::vector<Host::PluginParameterInfo>& GetElementParameters() const noexcept {
        return elementParameters;
    }
    /// Allocations the arena could not serve; each one was a heap call on the audio path.
    [[nodiscard]] uint64_t GetArenaHeapFallbackCount() const noexcept { return arena.GetHeapFallbackCount(); }
    [[nodiscard]] uint32_t GetArenaReservedBytes() const noexcept { return arena.GetReservedBytes(); }
    [[nodiscard]] size_t GetOutstandingCommandCount() const noexcept { return outstandingCommands.size(); }
    [[nodiscard]] bool IsStarted() const noexcept { return started.load(); }
    [[nodiscard]] const std::array<uint8_t, 16>& GetSessionUuid() const noexcept { return sessionUuid; }

private:
    // UICodeHost
    void NotifyUICodeBegin() override { (void)PluginCore::NotifyUICodeBegin(); }
    void NotifyUICodeEnd() override { (void)PluginCore::NotifyUICodeEnd(); }
    [[nodiscard]] bool IsReopenPending() const override { return timer.IsReopenPending(); }

    // InstanceTimerHost
    void RunPendingUIOperations() override { executors->RunPendingFor(1); }
    void RunPendingProcessingOperations() override { executors->RunPendingFor(0); }
    /// After a rebuild off the editor's thread: the editor closes, the old elements go, the registry
    /// parameters and the deferred state come back, and the editor opens again as it was, in its native
    /// window.
    void ReopenEditor() override;
    /// OpenEditor, reusing the host window in the slot when it holds one.
    bool OpenEditorIn(uint64_t parent, int32_t width, int32_t height, uint32_t frameOption, bool canvasFlag,
                      bool allocationTracking, UI::MainPluginWindow::HostWindowSlot slot);
    void DispatchParamChanges() override;
    void PostEditorUpdate() override {}
    void RunIdle() override;
    void ResolvePendingUILatency() override { latency.ResolvePendingLatency(DSP::kGuiSide); }

    // LatencyHost
    [[nodiscard]] uint32_t ComputeLatency(DSP::Side side) override;
    void NotifyHostLatency(DSP::Side side, uint32_t value) override;
    void ApplyPendingCommands() override;
    bool TryRunInUICodeScope(void (*step)(void*), void* argument) override;

    // Parameter lists (plugin_parameters.cpp).
    class HostParameterTarget;
    class ElementParameterTarget;
    void BuildParameterLists();
    [[nodiscard]] Host::Status SetValue(bool hostList, Host::Side side, void* block);
    [[nodiscard]] Host::Status GetValue(bool hostList, Host::Side side, void* block);
    /// Where an element sits: the set's element by name, then child positions below it.
    struct ElementPath {
        String setElement;
        std::vector<uint32_t> children;
    };
    struct NamedElement {
        DSP::Element* element;
        ElementPath path;
    };
    [[nodiscard]] DSP::Element* FindElement(const ElementPath& path, DSP::Side side) const;
    [[nodiscard]] std::optional<uint32_t> FindHostIndex(DSP::Element* element, const String& key) const;
    void ReportEdit(int32_t kind, DSP::Element* element, const String& key);

    // Format change (plugin_state.cpp).
    /// Every element of `elements` and below them, by name.
    [[nodiscard]] static std::map<String, NamedElement> NamedElements(const DSP::ElementMap& elements);
    /// The output stage, after every chunk of a block: while the host mutes the instance, the whole block
    /// becomes silence. Audio thread.
    void ApplyHostMute(uint32_t channelsUsed, uint32_t frames, float* const* channels) noexcept;
    /// False when the elements could not be built for the format: the old format and elements stay.
    [[nodiscard]] bool Rebuild(float rate, int32_t layout, bool force);
    [[nodiscard]] bool FormatUnchanged(float rate, int32_t layout) const noexcept;
    [[nodiscard]] std::vector<std::byte> SaveStateForRebuild();
    void RestoreSavedState(const std::vector<std::byte>& saved);

    /// The calling thread as the environment names it.
    [[nodiscard]] std::thread::id CurrentThread() const;
    /// Marks the calling thread as the processing thread for one scope, so that parameter changes and
    /// commands made in it apply directly.
    class ProcessingThreadScope {
    public:
        explicit ProcessingThreadScope(Plugin& plugin)
            : plugin(plugin), previous(plugin.processingThread.exchange(plugin.CurrentThread())) {}
        ~ProcessingThreadScope() { plugin.processingThread.store(previous); }
        ProcessingThreadScope(const ProcessingThreadScope&) = delete;
        ProcessingThreadScope& operator=(const ProcessingThreadScope&) = delete;

    private:
        Plugin& plugin;
        std::thread::id previous;
    };

    // In the order of construction; destruction undoes it (the destructor releases the rest in its order).
    PluginEnvironment environment;
    std::shared_ptr<const TickClock> clock;
    Signal<> hostStoppedSignal;
    std::atomic<bool> rebuilding{true};
    std::atomic<bool> started{false};
    std::atomic<bool> suspended{false};
    std::atomic<bool> stateRebuild{false};
    float sampleRate = 0.0f;
    int32_t channelLayout = 0;
    uint32_t channelCount = 0;
    std::shared_ptr<Util::ConfigFile> settings;
    std::unique_ptr<Util::Translations> translations;  // made on the first description
    // Created once the settings exist; off unless switched on with an endpoint and a tracking id configured.
    std::shared_ptr<Analytics::AnalyticsManager> analytics;
    std::vector<std::pair<DSP::Element*, DSP::DSPCommand*>> outstandingCommands;
    DSP::ProcessingMemoryBlock arena;
    Util::FFTPool fftPool{String("PluginFFTPool")};
    Util::TaskQueue taskQueue;
    std::shared_ptr<OperationChain::ExecutorMap> executors;
    std::array<uint8_t, 16> sessionUuid{};
    std::function<int(Host::Side, uint32_t)> hostParameterHook;
    uint64_t hostValue = 0;  // opcode 39's value, kept for the transform
    bool hostValuePresent = false;
    Host::AllocationLog allocationLog;
    bool reportEditsToHost = true;
    PublishedResetBracket resetBracket;
    std::atomic<std::thread::id> processingThread{};
    std::atomic<std::thread::id> lastProcessingThread{};
    ProcessingLiveness liveness;
    bool hostFlagA = false;
    bool hostFlagB = false;
    TransportSnapshot transportCopy;
    bool inProcess = false;
    ChunkBuses* currentBuses = nullptr;
    uint32_t currentChunkFrames = 0;
    HousekeepingSchedule housekeeping;
    std::shared_ptr<PluginUICodeToken> uiToken;
    std::unique_ptr<Context::ContextBase> context;
    std::unique_ptr<DSP::BufferProfiler> profiler;
    InstanceTimer timer;
    LatencyReporter latency;
    std::unique_ptr<DSP::TransformBase> transform;
    std::vector<Host::PluginParameterInfo> hostParameters;
    std::vector<Host::PluginParameterInfo> elementParameters;
    std::vector<ElementPath> elementPaths;  // beside elementParameters, one per entry
    std::unique_ptr<UI::SimpleTimer> ticker;

    // The editor: the canvas lives from the first open to the instance's end, the window per open.
    std::shared_ptr<EditorPlatform> editorPlatform;
    std::shared_ptr<UI::Canvas> canvas;
    std::shared_ptr<UI::DesignAidHost> designAid;  // the canvas only asks for it; goes before the canvas
    std::unique_ptr<UI::MainPluginWindow> editor;
    uint64_t nativeWindow = 0;
    std::thread::id editorThread;
    bool editorUpdatePosted = false;
    /// The first open counted the day: every close posts the session's values.
    bool analyticsSession = false;
    struct EditorOpening {
        uint64_t parent = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t frameOption = 0;
        bool canvasFlag = false;
    } lastOpening;
    // The rebuild off the editor's thread: the old elements the open editor still shows, and the state to
    // restore when the timer reopens it.
    std::vector<std::shared_ptr<DSP::Element>> keptElements;
    std::vector<std::byte> deferredState;
    struct WatchTracker : Trackable {};
    WatchTracker watchTracker;  // ends the watch's and the override folder's connections with the instance
    std::unique_ptr<Util::FileChangeWatcher> reinstantiateWatcher;
};

}  // namespace Instance
