/*
 * Holds the state handling that elements of a tree share: channel-sized buffers, format changes,
 * resets, nested parameter updates, scratch memory needs and the disposal of queued commands. The
 * channel count sizes the crossfade, the adapters and the pointer lists, so SetFormat brings all
 * of them up to date together. Parameter updates and memory needs travel down through the
 * children, while the check for full construction climbs through the parents. Reset,
 * ResetRebuffering and SetMeteringEnabled take the host's processing lock themselves.
 */
#include "dsp/framework/elements/element_impl.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/elements/channel_layout.h"

namespace DSP {

namespace {

// Crossfade length of a new crossfade: halves round away from zero.
uint32_t RoundedLength(float seconds, float sampleRate) {
    // 0.125 s at 44100 Hz is 5512.5 samples and gives 5513 here; SetFormat truncates the same
    // product to 5512 when it keeps the crossfade.
    return static_cast<uint32_t>(std::lround(seconds * sampleRate));
}

}  // namespace

// Members are initialised in declaration order, so numChannels must be declared before bypass,
// which is built from it.
ElementImpl::ElementImpl(ElementHost* host, const String& name, float sampleRate, int channelLayout,
                         const Config& config)
    : host(host),
      name(name),
      sampleRate(sampleRate),
      channelLayout(channelLayout),
      numChannels(GetNumChannelsForLayout(channelLayout)),
      numExtraInputBuses(config.numExtraInputBuses),
      numExtraOutputBuses(config.numExtraOutputBuses),
      numStreams(config.numStreams),
      inputDelays(config.numStreams),
      bypass(std::make_unique<BypassCrossfade>(numChannels, RoundedLength(config.bypassSeconds, sampleRate))),
      bypassSeconds(config.bypassSeconds),
      registrationFinished(config.registrationFinished) {
    ResizePointerLists();
    for (uint32_t s = 0; s < numStreams; ++s) {
        adapters.push_back(MakeAdapter());
        adapters.back()->Reserve(host->GetMaxBlockSize(), 0);
    }
}

// Commands still queued belong to the element, which deletes them without running their remaining
// steps. The host is told first, while the pointer it has on record is still valid.
ElementImpl::~ElementImpl() {
    for (CommandQueue* queue : {&incoming, &returned}) {
        DSPCommand* command = nullptr;
        while (queue->TryDequeue(command)) {
            host->OnCommandFinished(this, command);
            delete command;
        }
    }
}

std::unique_ptr<FixedBlockAdapter> ElementImpl::MakeAdapter() const {
    return std::make_unique<FixedBlockAdapter>((numExtraInputBuses + 1) * numChannels,
                                               (numExtraOutputBuses + 1) * numChannels);
}

void ElementImpl::ResizePointerLists() {
    // The added 1 is the main bus: with 2 channels and 1 extra input bus the list holds (1 + 1) *
    // 2 = 4 pointers.
    inputPointers.assign((numExtraInputBuses + 1) * numChannels, nullptr);
    busInputPointers.assign(inputPointers.size(), nullptr);
    outputPointers.assign((numExtraOutputBuses + 1) * numChannels, nullptr);
    busOutputPointers.assign(outputPointers.size(), nullptr);
}

// Only plain pointers are stored and the destructor deletes no children, so their owner must keep
// them alive while the parent may still visit them.
void ElementImpl::AddChildElement(ElementImpl* child) {
    children.push_back(child);
    child->parent = this;
}

Element* ElementImpl::GetChild(uint32_t index) {
    return index < children.size() ? children[index] : nullptr;
}

const Element* ElementImpl::GetChild(uint32_t index) const {
    return index < children.size() ? children[index] : nullptr;
}

// A finished child under a parent that is still registering gives false, since each ancestor has
// to be finished too.
bool ElementImpl::IsFullyConstructed() const noexcept {
    for (const ElementImpl* element = this; element != nullptr; element = element->parent) {
        if (!element->registrationFinished) return false;
    }
    return true;
}

void ElementImpl::SetFormat(float newRate, int newLayout) {
    if (!AcceptsFormat(newRate, newLayout)) return;
    if (newRate == sampleRate && newLayout == channelLayout) return;
    const uint32_t newChannels = GetNumChannelsForLayout(newLayout);
    if (newChannels != numChannels)
        bypass = std::make_unique<BypassCrossfade>(newChannels, RoundedLength(bypassSeconds, newRate));
    else
        bypass->SetLength(static_cast<uint32_t>(bypassSeconds * newRate));  // truncated, as stated
    sampleRate = newRate;
    channelLayout = newLayout;
    // Has to be set before the loop and ResizePointerLists below, which size the new adapters and
    // lists from it.
    numChannels = newChannels;
    for (auto& adapter : adapters) {
        auto replacement = MakeAdapter();
        replacement->Reserve(adapter->GetReservedMaxFrames(), adapter->GetReservedBlockSize());
        if (adapter->GetBlockSize() != replacement->GetBlockSize()) {
            replacement->SetBlockSize(adapter->GetBlockSize());
            replacement->Reserve(adapter->GetReservedMaxFrames(), adapter->GetBlockSize());
            // The done mark is cleared first, as in HardReset, so that the Reset after it takes
            // effect on the new adapter.
            replacement->ClearResetDone();
            replacement->Reset();
        }
        adapter = std::move(replacement);
    }
    ResizePointerLists();
    // Called last, so that an override finds the new format, adapters and pointer lists in place.
    OnFormatChanged();
}

void ElementImpl::Reset() {
    Atomic::ScopedLock lock(*host->GetProcessingLock());
    for (auto& adapter : adapters)
        adapter->Reset();
    // While resetDone is set, repeated resets skip ResetState but still reset the adapters, delay
    // lines and crossfade. HardReset clears the flag to force the full reset.
    if (!resetDone) ResetState();
    for (auto& lines : inputDelays) {
        for (auto& line : lines)
            line.Reset();
    }
    // The request must be set before UpdateState and Jump: the crossfade then lands at once in the
    // state that matches IsActive, instead of fading there during the next blocks.
    lastActive = IsActive(0);
    bypass->bypassRequested = !lastActive;
    bypass->UpdateState();
    bypass->Jump();
    resetDone = true;
}

void ElementImpl::HardReset() {
    resetDone = false;
    for (auto& adapter : adapters)
        adapter->ClearResetDone();
    Reset();
}

void ElementImpl::ResetRebuffering() {
    Atomic::ScopedLock lock(*host->GetProcessingLock());
    for (auto& adapter : adapters)
        adapter->Reset();
    OnRebufferingReset();
}

void ElementImpl::BeginParamUpdate() {
    // Only the outermost bracket acts: begin, begin, end, end calls each hook once and passes a
    // single begin and end to the children.
    if (++updateDepth != 1) return;
    OnParamUpdateBegin();
    for (ElementImpl* child : children)
        child->BeginParamUpdate();
}

void ElementImpl::EndParamUpdate() {
    // An unmatched end still closes a bracket: the depth never goes below 0.
    if (updateDepth == 0) updateDepth = 1;
    if (--updateDepth != 0) return;
    OnParamUpdateEnd();
    for (ElementImpl* child : children)
        child->EndParamUpdate();
}

uint32_t ElementImpl::GetMeteringMemoryNeeded() const {
    // Computed in 64 bits so that the product cannot wrap. With 2 channels and blocks of 8192
    // frames the copy takes 16384 * 4 + 4 = 65540 bytes and the list 2 * 8 + 8 = 24, together
    // 65564.
    const uint64_t samples = uint64_t{numChannels} * GetMaxBlockSize();
    // The input copy (4 bytes of slack to align it) and its pointer list (8 bytes of slack).
    const uint64_t copyBytes = samples != 0 ? samples * sizeof(float) + 4 : 0;
    const uint64_t listBytes = numChannels != 0 ? uint64_t{numChannels} * 8 + 8 : 0;
    return static_cast<uint32_t>(copyBytes + listBytes);
}

// Takes the largest child's need, not the sum, which holds only as long as siblings do not keep
// scratch memory at the same time. Children needing 100 and 300 bytes under an element needing 50
// give 350, plus the metering memory when that is on.
uint32_t ElementImpl::GetProcessingMemoryNeeded() const {
    uint32_t need = 0;
    for (const ElementImpl* child : children)
        need = std::max(need, child->GetProcessingMemoryNeeded());
    if (meteringEnabled.load(std::memory_order_relaxed)) need += GetMeteringMemoryNeeded();
    return need + GetOwnProcessingMemoryNeeded();
}

// The latency plus two seconds: 480 samples of latency at 48000 Hz give 96480.
uint32_t ElementImpl::GetRenderTail() const {
    return static_cast<uint32_t>(static_cast<float>(GetLatency(0)) + 2.0f * sampleRate);
}

void ElementImpl::SetMeteringEnabled(bool enabled) {
    if (parent != nullptr) return;
    // Under the processing lock: the delay lines and the pool's block must not change under a running
    // block, and the reserve is in place before the next one, so processing never takes heap memory.
    Atomic::ScopedLock lock(*host->GetProcessingLock());
    // Stored before the reserve below is computed, because GetProcessingMemoryNeeded reads this
    // flag and would otherwise leave out the metering memory.
    meteringEnabled.store(enabled, std::memory_order_relaxed);
    // Disabling leaves the delay lines in place, so enabling again with the same channel count
    // builds nothing.
    if (enabled && !inputDelays.empty() && inputDelays[0].size() != numChannels) {
        for (auto& lines : inputDelays) {
            for (uint32_t c = 0; c < numChannels; ++c)
                lines.emplace_back(GetMaxLatency());
        }
    }
    // The processing lock is already held here, so a host whose Reserve takes it too, as the test
    // host's does, relies on the lock being re-entrant.
    host->Reserve(GetProcessingMemoryNeeded());
}

}  // namespace DSP
