// The audio road through the instance: process calls cut into chunks for the transform, resets, the host's
// activity switch and the element query.

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

#include "dsp/framework/buffers/channel_limit.h"
#include "plugin/host/describe_plugin.h"
#include "plugin/instance/plugin.h"
#include "ui/core/helpers/runtime_design_mode.h"
#include "ui/native/draw/hot_draw.h"

namespace Instance {

namespace {

/// The processing-side control word for one call: FTZ, DAZ, denormal and underflow masked; restored after.
class ScopedProcessingControlWord {
public:
    ScopedProcessingControlWord() noexcept : saved(_mm_getcsr()) { _mm_setcsr(UICodeControlWord(saved)); }
    ~ScopedProcessingControlWord() { _mm_setcsr(saved); }
    ScopedProcessingControlWord(const ScopedProcessingControlWord&) = delete;
    ScopedProcessingControlWord& operator=(const ScopedProcessingControlWord&) = delete;

private:
    uint32_t saved;
};

}  // namespace

void Plugin::PreProcess(uint32_t, const uint64_t*) noexcept {
    transform->PreProcess();
}

void Plugin::PostProcess() noexcept {
    transform->PostProcess();
}

void Plugin::Process(uint32_t frames, float* const* channels, const void* transport, bool flagA, bool flagB,
                     uint32_t busCount, void* const* busPointers, const uint32_t* busChannelCounts) noexcept {
    if (frames == 0) return;
    profiler->BeginBuffer(frames);
    ScopedProcessingControlWord controlWord;
    hostFlagA = flagA;
    hostFlagB = flagB;
    liveness.MarkProcessCall();
    liveness.SetHostLive(true);
    const std::thread::id me = CurrentThread();
    processingThread.store(me);
    lastProcessingThread.store(me);
    transportCopy.CopyFrom(transport);
    inProcess = true;

    DSP::DSPSetBase& set = GetDSPSet();
    set.BlockStarting();
    executors->RunPendingFor(0);

    const DSP::ElementMap& elements = set.GetProcessingElements();
    const auto elementCount = static_cast<uint32_t>(elements.size());
    const HousekeepingTurn turn = housekeeping.Next(frames, elementCount);
    if (turn.count > 0) {
        // Served in map order from the turn's start, wrapping at the end.
        auto it = elements.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(turn.start));
        for (uint32_t served = 0; served < turn.count; ++served) {
            if (it->second) it->second->Process(0, nullptr);
            if (++it == elements.end()) it = elements.begin();
        }
    }

    const uint32_t channelsUsed = std::min(channelCount, DSP::kMaxChannels);
    ChunkBuses buses;
    ForEachChunk(frames, GetMaxBlockSize(), [&](uint32_t offset, uint32_t chunk) {
        std::array<float*, DSP::kMaxChannels> pointers{};
        for (uint32_t c = 0; c < channelsUsed; ++c)
            pointers[c] = channels[c] != nullptr ? channels[c] + offset : nullptr;
        MakeChunkBuses(busCount, busPointers, busChannelCounts, offset, buses);
        currentBuses = &buses;
        currentChunkFrames = chunk;
        DSP::BufferProfiler* chunkProfiler = transform->GetProfiler();
        if (chunkProfiler != nullptr) chunkProfiler->BeginBuffer(chunk);
        transform->ProcessBlock(chunk, pointers.data());
        transform->AdvanceFramePosition(chunk);
        transform->SetBlockOffset(0);
        if (chunkProfiler != nullptr) chunkProfiler->EndBuffer();
        if (inProcess) transportCopy.Advance(chunk);
    });

    ApplyHostMute(channelsUsed, frames, channels);

    currentBuses = nullptr;
    currentChunkFrames = 0;
    liveness.SetHostLive(false);
    hostFlagA = hostFlagB = false;
    latency.ResolvePendingLatency(DSP::kAudioSide);
    inProcess = false;
    processingThread.store(std::thread::id{});
    profiler->EndBuffer();
}

void Plugin::ApplyHostMute(uint32_t channelsUsed, uint32_t frames, float* const* channels) noexcept {
    // The host's mute silences the block; the elements ran all the same, so their state advances.
    if (!IsHostMuted()) return;
    for (uint32_t c = 0; c < channelsUsed; ++c)
        if (channels[c] != nullptr) std::memset(channels[c], 0, sizeof(float) * frames);
}

void Plugin::Reset() {
    ProcessingThreadScope scope(*this);
    transform->SetResetBracket(resetBracket.Read());
    transform->Reset();
}

void Plugin::SetHostActiveState(Host::Side side, bool active, bool second) {
    if (active && !second) {
        if (side == Host::Side::Processing) {
            Reset();
        } else {
            // The entry point already holds the processing section for this call on the UI side, taken
            // before the UI section; entering it again only nests.
            Atomic::ScopedLock processing(*GetThreadController().GetProcessingSection());
            suspended.store(true);
            Reset();
            suspended.store(false);
        }
    }
    if (!active && !second) {
        liveness.SetHostLive(false);
        liveness.Forget();
    }
    if (side == Host::Side::UI)
        transform->OnSwitchUI(active);
    else
        transform->OnSwitch(active);
}

Host::Status Plugin::HandleElementQuery(void* block) {
    using namespace Host::ElementQueryBlock;
    const DSP::ElementMap& elements = GetDSPSet().GetElements();
    const auto count = static_cast<uint32_t>(elements.size());
    switch (Host::Load<uint32_t>(block, kSub)) {
        case 0:
            Host::Store<uint32_t>(block, kCount, count);
            return Host::Status::Success;
        case 1: {
            const auto index = Host::Load<uint32_t>(block, kIndex);
            if (Host::Load<uint32_t>(block, kCount) != count || index >= count)
                return Host::Status::Unsupported;
            auto it = elements.begin();
            std::advance(it, static_cast<std::ptrdiff_t>(index));
            Host::CopyTextField(static_cast<std::byte*>(block) + kName, kNameSize, it->first);
            // A token naming the position, never a pointer into the instance.
            Host::Store<uint64_t>(block, kHandle, uint64_t{index} + 1);
            return Host::Status::Success;
        }
        case 2: {
            DSP::ResetBracket bracket;
            bracket.function =
                reinterpret_cast<DSP::ResetBracket::Function>(Host::Load<uint64_t>(block, kTransformFirst));
            bracket.context = reinterpret_cast<void*>(Host::Load<uint64_t>(block, kTransformSecond));
            bracket.useHardReset = Host::Load<uint8_t>(block, kTransformFlag) != 0;
            // No section is held here: the next reset takes the bracket over on the processing side.
            resetBracket.Publish(bracket);
            return Host::Status::Success;
        }
        case 3:
            // The block's 32-bit value field.
            UI::SetRuntimeDesignMode(Host::Load<uint32_t>(block, kVisualizerMode));
            return Host::Status::Success;
        case 4:
            // The redraw visualizer marks every repaint while switched on.
            UI::HotdrawMode.store(Host::Load<uint32_t>(block, kDrawingFlag) != 0 ? 3 : 0);
            return Host::Status::Success;
        case 5:
            UI::SetTextDrawObserver(reinterpret_cast<UI::TextDrawObserver>(Host::Load<uint64_t>(block, kPresentCallback)),
                                    reinterpret_cast<void*>(Host::Load<uint64_t>(block, kPresentUser)));
            return Host::Status::Success;
        default:
            return Host::Status::Unsupported;
    }
}

}  // namespace Instance
