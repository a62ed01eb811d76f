// The instance's saved state (the host's state chunks) and the rebuild for a new sample rate or layout,
// which saves the state and the registry-stored parameters, rebuilds the elements and restores both.

#include <cmath>
#include <span>

#include "dsp/framework/elements/channel_layout.h"
#include "plugin/host/host_detection.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/registry_params.h"
#include "plugin/instance/state_chunk.h"
#include "ui/core/window/ui_thread.h"

namespace Instance {

namespace {

/// The host application whose chunks carry "PT Default State".
constexpr int32_t kDefaultStateHost = 2;

std::span<const std::byte> BytesOf(uint32_t size, const void* buffer) {
    return {static_cast<const std::byte*>(buffer), buffer == nullptr ? 0 : size};
}

}  // namespace

// ---- state chunk ------------------------------------------------------------------------------------

uint32_t Plugin::GetStateChunkSize() {
    const std::optional<bool> hostDefault = Host::DetectHostApplication() == kDefaultStateHost
                                                ? std::optional<bool>(IsStateHostDefault())
                                                : std::nullopt;
    const auto chunk = EncodeSetState(GetDSPSet(), hostDefault);
    return chunk ? static_cast<uint32_t>(chunk->size()) : 4;
}

bool Plugin::WriteAlternateStateChunk(uint32_t size, void* buffer) {
    const auto chunk = EncodeSetState(GetDSPSet(), std::nullopt);
    return chunk && WriteChunkInto(*chunk, size, buffer);
}

bool Plugin::WriteStateChunk(uint32_t size, void* buffer) {
    transform->WillSaveState();
    const std::optional<bool> hostDefault = Host::DetectHostApplication() == kDefaultStateHost
                                                ? std::optional<bool>(IsStateHostDefault())
                                                : std::nullopt;
    const auto chunk = EncodeSetState(GetDSPSet(), hostDefault);
    return chunk && WriteChunkInto(*chunk, size, buffer);
}

bool Plugin::RestoreStateChunk(uint32_t size, const void* buffer, uint32_t /*version*/) {
    // Every writer's version restores here: the product accepts chunks from version 0 on. The chunk is read
    // whole first: a refused one must not even deliver the parameter changes still pending.
    auto restored = ReadStateChunk(BytesOf(size, buffer));
    if (!restored) return false;
    GetDSPSet().DispatchParamChanges();
    ApplySetState(GetDSPSet(), *restored);
    if (restored->contextState) {
        if (restored->hostDefaultState)
            context->SetDefaultState(std::move(*restored->contextState));
        else
            context->SetState(std::move(*restored->contextState));
    }
    transform->StateChanged();
    PostEditorUpdate();
    return true;
}

bool Plugin::CompareStateChunk(uint32_t size, const void* buffer, float tolerance, bool& equal) {
    const StateComparisonResult result =
        Instance::CompareStateChunk(GetDSPSet(), BytesOf(size, buffer), tolerance);
    equal = result.equal;
    return result.answered;
}

// ---- format change ------------------------------------------------------------------------------------

bool Plugin::FormatUnchanged(float rate, int32_t layout) const noexcept {
    // An unordered comparison (a NaN rate) counts as a change.
    return rate == sampleRate && layout == channelLayout;
}

bool Plugin::SetSampleRateAndChannelLayout(Host::Side, float rate, int32_t layout) {
    if (!Host::IsSupportedSampleRate(rate) || DSP::GetNumChannelsForLayout(layout) == 0) return false;
    return Rebuild(rate, layout, false);
}

void Plugin::Reinitialize(Host::Side) {
    (void)Rebuild(sampleRate, channelLayout, true);
}

std::vector<std::byte> Plugin::SaveStateForRebuild() {
    std::vector<std::byte> saved(GetStateChunkSize());
    // A state that cannot be written is dropped: the rebuilt elements keep their defaults.
    if (!WriteStateChunk(static_cast<uint32_t>(saved.size()), saved.data())) saved.clear();
    return saved;
}

bool Plugin::Rebuild(float rate, int32_t layout, bool force) {
    if (!force && FormatUnchanged(rate, layout)) return true;
    bool expected = false;
    if (!rebuilding.compare_exchange_strong(expected, true)) return true;  // a rebuild runs already
    struct ClearOnExit {
        std::atomic<bool>& flag;
        ~ClearOnExit() { flag.store(false); }
    } clearRebuilding{rebuilding};
    if (!force && FormatUnchanged(rate, layout)) return true;

    // Lock order: processing, then UI. Both are re-entrant for the wrapper's own section.
    Atomic::ScopedLock processing(*GetThreadController().GetProcessingSection());
    Atomic::ScopedLock ui(*GetThreadController().GetUISection());
    // From another thread the open editor follows the re-attached parameters here, under the UI section.
    const UI::UISectionScope uiSection;
    suspended.store(true);
    stateRebuild.store(true);
    struct EndRebuild {
        Plugin& plugin;
        ~EndRebuild() {
            plugin.stateRebuild.store(false);
            plugin.suspended.store(false);
            plugin.latency.SetPreparing(false);
            plugin.latency.SetRebuilding(false);
        }
    } endRebuild{*this};
    liveness.SetHostLive(false);
    liveness.Forget();

    std::vector<std::byte> saved = SaveStateForRebuild();
    SaveRegistryParams(GetDSPSet(), *settings);
    transform->WillReinitialize();

    // An open editor shows the elements about to be replaced. On its own thread it closes now and opens
    // again on the new ones; from any other thread it stays open on the old ones, kept alive here, and the
    // instance timer reopens it.
    const bool editorWasOpen = editor != nullptr;
    const bool onEditorThread = editorWasOpen && editorThread != std::thread::id() && editorThread == CurrentThread();
    const EditorOpening opening = lastOpening;
    UI::MainPluginWindow::HostWindowSlot slot;
    if (onEditorThread) {
        slot = editor->GetHostWindowSlot();
        CloseEditor(false);
    } else if (editorWasOpen) {
        if (keptElements.empty())
            for (const auto& [name, element] : GetDSPSet().GetElements()) keptElements.push_back(element);
        for (auto& [element, command] : outstandingCommands)
            if (command != nullptr) command->Cancel();
    }

    // The elements read the new format from their host while they are built; the processing thread is
    // held out, and a failed build puts the old format back, so no block ever sees the new channel count
    // with the old elements.
    const float oldRate = sampleRate;
    const int32_t oldLayout = channelLayout;
    const uint32_t oldCount = channelCount;
    const auto setFormat = [this](float r, int32_t l, uint32_t count) {
        sampleRate = r;
        channelLayout = l;
        channelCount = count;
        if (profiler->GetSampleRate() != std::optional<float>(r)) profiler->SetSampleRate(r);
    };
    setFormat(rate, layout, DSP::GetNumChannelsForLayout(layout));
    latency.SetPreparing(true);
    try {
        transform->Prepare(rate, layout);
    } catch (...) {
        // The set keeps its old element when building the new one fails: the instance stays as it was.
        setFormat(oldRate, oldLayout, oldCount);
        return false;
    }
    latency.SetPreparing(false);
    // Both contexts at once: rebuilding is set.
    latency.SetRebuilding(true);
    OnLatencyChanged(DSP::kAudioSide);
    latency.SetRebuilding(false);

    if (!editorWasOpen || onEditorThread) {
        // The state comes back now, before the next block.
        LoadRegistryParams(GetDSPSet(), *settings);
        if (!saved.empty())
            (void)RestoreStateChunk(static_cast<uint32_t>(saved.size()), saved.data(),
                                    GetDefinition().GetValues().versionNumber);
    } else if (deferredState.empty()) {
        // The first saved state wins: a second rebuild before the reopen saw only defaults.
        deferredState = std::move(saved);
    }
    transform->DidReinitialize();
    if (onEditorThread)
        (void)OpenEditorIn(opening.parent, opening.width, opening.height, opening.frameOption, opening.canvasFlag,
                           false, std::move(slot));
    else if (editorWasOpen)
        timer.RequestReopen();
    return true;
}

}  // namespace Instance
