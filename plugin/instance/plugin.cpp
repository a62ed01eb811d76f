#include "plugin/instance/plugin.h"

#include "platform/windowing/run_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

#include "dsp/framework/elements/channel_layout.h"
#include "platform/kernel/denormals.h"
#include "plugin/host/instance_analytics.h"
#include "plugin/instance/registry_params.h"
#include "ui/core/window/ui_thread.h"

namespace Instance {

namespace {

std::shared_ptr<Util::ConfigFile> OpenSettings(const PluginEnvironment& environment,
                                               const Host::HostDefinition& definition) {
    if (environment.settings) return environment.settings;
    const Host::DefinitionValues& values = definition.GetValues();
    return std::make_shared<Util::ConfigFile>(
        String("SOFTWARE/%1/%2").Arg(values.makerShortName).Arg(values.productKey));
}

/// Refused before anything is built: no element can be made without a rate or without channels.
void CheckFormat(float rate, int32_t layout) {
    if (!Host::IsSupportedSampleRate(rate)) throw std::invalid_argument("sample rate");
    if (DSP::GetNumChannelsForLayout(layout) == 0) throw std::invalid_argument("channel layout");
}

/// A time-ordered identifier: 60 bits of 100 ns ticks, then random bits, in the version-1 layout.
std::array<uint8_t, 16> MakeSequentialUuid() {
    std::array<uint8_t, 16> uuid{};
    const auto ticks = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count() /
                                             100);
    for (int i = 0; i < 8; ++i)
        uuid[static_cast<size_t>(i)] = static_cast<uint8_t>(ticks >> (8 * (7 - i)));
    std::random_device random;
    for (size_t i = 8; i < uuid.size(); ++i)
        uuid[i] = static_cast<uint8_t>(random());
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x10);
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

}  // namespace

Plugin::Plugin(const Host::CreationArgs& args, PluginEnvironment environmentIn)
    : PluginCore(args.callback, args.reference, args.wrapperText, args.hostInfo),
      environment((CheckFormat(args.sampleRate, args.layout), std::move(environmentIn))),
      clock(environment.clock ? environment.clock : std::make_shared<SystemTickClock>()),
      sampleRate(args.sampleRate),
      channelLayout(args.layout),
      channelCount(DSP::GetNumChannelsForLayout(args.layout)),
      settings(OpenSettings(environment, GetDefinition())),
      executors(Host::MakeInstanceExecutorMap()),
      sessionUuid(MakeSequentialUuid()),
      liveness(*clock),
      uiToken(std::make_shared<PluginUICodeToken>(GetThreadController().GetUISection(),
                                                  static_cast<UICodeHost*>(this))),
      timer(*this, liveness, *GetThreadController().GetProcessingSection()),
      latency(*this, LatencySettings::Load(*settings)) {
    context = environment.makeContext ? environment.makeContext(uiToken)
                                      : std::make_unique<Context::ContextBase>(uiToken);
    profiler = std::make_unique<DSP::BufferProfiler>(String("Plugin"), std::nullopt, sampleRate);
    if (args.allocationLogging) {
        allocationLog.entries.reserve(100000);
        allocationLog.creationCaller = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    }
    latency.SetHasTransform(false);
    transform = environment.makeTransform(*this);
    latency.SetHasTransform(true);
    BuildParameterLists();
    transform->CreateDelegates();
    latency.ComputeInitial();
    LoadRegistryParams(GetDSPSet(), *settings);
    try {
        analytics = environment.makeAnalytics ? environment.makeAnalytics(*this, *settings)
                                              : Host::SetUpAnalytics(*this, settings.get());
    } catch (...) {
        // Usage analytics are never a reason for an instance to fail: it runs without them.
        analytics.reset();
    }
    rebuilding.store(false);
    if (environment.runTimerThread) {
        // On the run loop of the thread that made the instance, so that the host's callbacks from the timer
        // come on the host's UI thread; the host pumps that loop through the editor's idle message.
        ThreadRunLoop();
        ticker = std::make_unique<UI::SimpleTimer>([this] { OnTimer(); }, kTimerPeriodMs, false, uiToken,
                                                   UI::SimpleTimer::kQueueMode);
    }
}

Plugin::~Plugin() {
    suspended.store(true);
    reinstantiateWatcher.reset();
    // The editor and its canvas reach the elements and the token: they go first, on the host's thread.
    editor.reset();
    designAid.reset();
    canvas.reset();
    editorPlatform.reset();
    uiToken->DetachInstance();
    ticker.reset();
    try {
        SaveRegistryParams(GetDSPSet(), *settings);
    } catch (...) {
        // The store reports no errors; anything else thrown here must not leave a destructor.
    }
    executors.reset();
    elementParameters.clear();
    elementPaths.clear();
    hostParameters.clear();
    uiToken.reset();
    context.reset();
    {
        // Element destructors hand their commands back: they run holding both sections, in lock order.
        Atomic::ScopedLock processing(*GetThreadController().GetProcessingSection());
        Atomic::ScopedLock ui(*GetThreadController().GetUISection());
        transform.reset();
    }
    // A transfer still in flight is aborted here, not waited for: the host's delete returns at once.
    analytics.reset();
    profiler.reset();
}

Windowing::RunLoop& ThreadRunLoop() {
    // Per thread and for the thread's life: instances made on one thread share it, and it outlives each
    // of them and every timer they put on it.
    thread_local std::unique_ptr<Windowing::RunLoop> own;
    if (Windowing::RunLoop* existing = Windowing::RunLoop::ForCurrentThread()) return *existing;
    own = std::make_unique<Windowing::RunLoop>();
    return *own;
}

std::thread::id Plugin::CurrentThread() const {
    return environment.currentThread ? environment.currentThread() : std::this_thread::get_id();
}

// ---- element host -----------------------------------------------------------------------------------

void Plugin::Reserve(uint32_t bytes) {
    // Only while elements are built: the processing thread is excluded then and never sees the arena move.
    if (rebuilding.load()) arena.Reserve(bytes);
}

void Plugin::PrepareFFT(uint32_t order) {
    if (order < 32 && (fftPool.GetPreparedMask() & (1u << order)) != 0) return;
    fftPool.Prepare(order);
}

Atomic::CriticalSection* Plugin::GetProcessingLock() {
    return GetThreadController().GetProcessingSection().get();
}

bool Plugin::IsNotOnProcessingThread() const {
    const std::thread::id processing = processingThread.load();
    return processing == std::thread::id{} || processing != CurrentThread();
}

bool Plugin::CanProcessNow() const {
    const std::thread::id me = CurrentThread();
    const std::thread::id processing = processingThread.load();
    const std::thread::id last = lastProcessingThread.load();
    if (processing != std::thread::id{} && processing == me) return true;
    if (last != std::thread::id{} && last == me) return true;
    // These two formats run commands from threads the instance cannot tell apart.
    if (GetHostFormatCode() == Host::ToInt(Host::HostFormat::AU) ||
        GetHostFormatCode() == Host::ToInt(Host::HostFormat::DpmAudioSuite))
        return true;
    if (!IsNotOnProcessingThread()) return true;
    if (suspended.load() || rebuilding.load()) return true;
    return !IsProcessingLive();
}

void Plugin::OnCommandPosted(DSP::Element* element, DSP::DSPCommand* command) {
    if (element == nullptr || command == nullptr) return;
    outstandingCommands.emplace_back(element, command);
}

void Plugin::OnCommandFinished(DSP::Element* element, DSP::DSPCommand* command) {
    const auto found =
        std::find(outstandingCommands.begin(), outstandingCommands.end(), std::make_pair(element, command));
    if (found != outstandingCommands.end()) outstandingCommands.erase(found);
}

int64_t Plugin::GetSamplePosition() const {
    return transform ? static_cast<int64_t>(transform->GetSamplePosition()) : 0;
}

void Plugin::SetBlockOffset(uint32_t frames) {
    if (transform) transform->SetBlockOffset(frames);
}

uint32_t Plugin::GetBlockOffset() const {
    return transform ? transform->GetBlockOffset() : 0;
}

void Plugin::GetTransportInfo(DSP::TransportInfo& info) const {
    const TransportState state = transportCopy.GetTransportState();
    info.playing = state.valid ? std::optional<bool>(state.playing) : std::nullopt;
    info.samplePosition = state.position;
}

std::optional<int64_t> Plugin::GetTransportSamplePosition() const {
    return transportCopy.GetTransportSamplePosition();
}

void Plugin::GetTransportFlags(std::optional<bool>& first, std::optional<float>& second,
                               std::optional<int>& third) const {
    const TransportExtras extras = transportCopy.GetTransportExtras();
    first = extras.flag;
    second = extras.first;
    // The element interface carries the third value as an integer.
    if (extras.second && std::isfinite(*extras.second) && std::fabs(*extras.second) < 2.0e9)
        third = static_cast<int>(std::lround(*extras.second));
    else
        third.reset();
}

void Plugin::GetTimeSignature(std::optional<int>& numerator, std::optional<int>& denominator) const {
    const auto signature = transportCopy.GetTimeSignature();
    numerator = signature ? std::optional<int>((*signature)[0]) : std::nullopt;
    denominator = signature ? std::optional<int>((*signature)[1]) : std::nullopt;
}

std::optional<int64_t> Plugin::GetTransportValue(DSP::TransportValue which) const {
    std::optional<double> value;
    switch (which) {
        case DSP::TransportValue::kFirst:
            value = transportCopy.GetTransportValue(1);
            break;
        case DSP::TransportValue::kSecond:
            value = transportCopy.GetTransportValue(2);
            break;
        case DSP::TransportValue::kThird:
            value = transportCopy.GetTransportValue(3);
            break;
        case DSP::TransportValue::kSamplesToNextBeat:
            value = transportCopy.GetSamplesToNextBeat(sampleRate);
            break;
        case DSP::TransportValue::kFifth:
            value = transportCopy.GetTransportValue(4);
            break;
    }
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.0e18) return std::nullopt;
    return std::llround(*value);
}

// ---- latency ------------------------------------------------------------------------------------------

void Plugin::OnLatencyChanged(DSP::Side side) {
    latency.NotifyLatencyChanged(side);
    if (latency.TakeIdleRequest()) timer.RequestIdle();
}

uint32_t Plugin::ComputeLatency(DSP::Side side) {
    if (!transform) return 0;
    const DSP::DSPSetBase& set = GetDSPSet();
    const DSP::ElementMap& elements = side == DSP::kGuiSide ? set.GetElements() : set.GetProcessingElements();
    uint32_t sum = 0;
    for (const auto& entry : elements)
        if (entry.second && transform->CountsTowardLatency(side, entry))
            sum += entry.second->GetLatency(side);
    return sum;
}

void Plugin::NotifyHostLatency(DSP::Side side, uint32_t value) {
    (void)NotifyLatencyChanged(ToHostSide(side), value);
}

void Plugin::ApplyPendingCommands() {
    for (const auto& entry : GetDSPSet().GetProcessingElements())
        if (entry.second) entry.second->Process(0, nullptr);
}

bool Plugin::TryRunInUICodeScope(void (*step)(void*), void* argument) {
    // Tried, never waited for: the UI side may be inside a slow host callback or a long host call, and the
    // processing side does not wait for UI work. Held here, the scope only nests.
    Atomic::ScopedLock ui(*GetThreadController().GetUISection(), std::try_to_lock);
    if (!ui.IsLocked()) return false;
    const UI::UISectionScope uiSection;
    PluginUICodeToken::Scope scope(uiToken);
    step(argument);
    return true;
}

uint32_t Plugin::GetLatency(Host::Side side) {
    return latency.GetLatency(ToElementSide(side));
}

uint32_t Plugin::UpdateLatency(Host::Side side) {
    return latency.UpdateLatency(ToElementSide(side));
}

uint32_t Plugin::GetTailLength(Host::Side hostSide) {
    const DSP::DSPSetBase& set = GetDSPSet();
    const DSP::Side side = ToElementSide(hostSide);
    const DSP::ElementMap& elements = side == DSP::kGuiSide ? set.GetElements() : set.GetProcessingElements();
    uint32_t longest = 0;
    for (const auto& entry : elements)
        if (entry.second) longest = std::max(longest, entry.second->GetTailLength(side));
    return longest;
}

// ---- timer --------------------------------------------------------------------------------------------

void Plugin::OnTimer() {
    if (!started.load()) return;
    PluginUICodeToken::Scope scope(uiToken);
    (void)timer.Tick();
    // One read that never waits: the watch tells a change once the file is quiet again.
    if (reinstantiateWatcher) reinstantiateWatcher->Poll();
}

void Plugin::DispatchParamChanges() {
    if (transform) GetDSPSet().DispatchParamChanges();
}

void Plugin::RunIdle() {
    GetDSPSet().Idle();
    transform->Idle();
}

// ---- host notifications -------------------------------------------------------------------------------

void Plugin::OnHostCallBegin(int32_t magic, uint32_t opcode, uint64_t selector) {
    PluginCore::OnHostCallBegin(magic, opcode, selector);
    if (uiToken) uiToken->OnHostCallBegin();
}

void Plugin::OnHostCallEnd() {
    if (uiToken) uiToken->OnHostCallEnd();
    PluginCore::OnHostCallEnd();
}

void Plugin::OnProcessingStart() {
    transform->OnStart();
    context->Attach(&GetDSPSet(), settings.get(), std::any{});
    (void)QueryStartAnswer();
    started.store(true);
    timer.SetStarted(true);
}

void Plugin::OnProcessingStop() {
    transform->OnStop();
    // Only wakes the manager's own thread: no network work on the host's thread.
    if (analytics) analytics->FlushQueue();
    hostStoppedSignal.Emit();
}

Host::Status Plugin::TakeAllocationLog(void* block) {
    return Host::TakeAllocationLogInto(allocationLog, block);
}

void Plugin::RunProcessingHook(uint32_t count, uint64_t first, uint64_t second) {
    if (count == 0) return;
    Kernel::ScopedDenormalsOff denormals;
    liveness.MarkProcessCall();
    liveness.SetHostLive(true);
    processingThread.store(CurrentThread());
    lastProcessingThread.store(CurrentThread());
    transform->OnProcessingHook(count, first, second);
    liveness.SetHostLive(false);
    processingThread.store(std::thread::id{});
}

uint32_t Plugin::QueryTransform(uint32_t value) {
    return transform->GetHookValue(value);
}

void Plugin::SetTransformValue(float value) {
    transform->SetHookValue(value);
}

void Plugin::NotifyTransform() {
    transform->OnHook();
}

bool Plugin::ExchangeTransformData(uint32_t, uint32_t, uint32_t, uint64_t, void*, uint8_t*, void*) {
    return transform->TestHook();
}

bool Plugin::SendTransformCommand(uint32_t command, uint64_t value) {
    const bool taken = transform->QueryHost(command, value);
    transform->StateChanged();
    return taken;
}

Host::Status Plugin::QueryExtension(void* block) {
    Host::Store<uint32_t>(block, 0, 0);
    return Host::Status::Success;
}

Host::Status Plugin::QueryExtension2(void*) {
    return Host::Status::Unsupported;
}

Host::Status Plugin::QueryExtension3(void*) {
    return Host::Status::Unsupported;
}

Host::Status Plugin::HandleHostMessage(Host::Side, uint32_t identifier, uint32_t size, const void* data) {
    if (identifier == Host::kIgnoredMessage) return Host::Status::Success;
    if (identifier == Host::kConsoleText) {
        // The console's line, while an editor is open to run it.
        if (!editor) return Host::Status::NoEditor;
        editor->ExecuteConsoleCommand(String(std::string(static_cast<const char*>(data), size).c_str()));
        return Host::Status::Success;
    }
    if (identifier == Host::kEditorSnapshot) return TakeEditorSnapshot(size, data);
    return transform->HandleMessage(identifier, size, data) ? Host::Status::Success
                                                            : Host::Status::Unsupported;
}

void Plugin::SetHostValue(void* block) {
    hostValue = Host::Load<uint32_t>(block, 0);
    hostValuePresent = true;
}

}  // namespace Instance
