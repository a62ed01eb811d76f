#pragma once

// The processing transform as the plug-in core sees it: the object through which an instance prepares,
// runs, resets and idles its DSP set, with one hook per host event a product may handle. It also keeps the
// instance's host-parameter list (the parameters the host automates by index), the buffer profiler that
// times each processed chunk, the reset bracket of the host wrapper and the instance's frame position.
// StudioTransformBase implements everything but the product's parts.
//
// Threads: Prepare (and so Configure) runs while the plug-in core holds both its processing and UI
// sections, the only time the host-parameter handles and the profiler change. The processing group runs on
// the processing context under the processing section; the UI group on the UI thread.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "diagnostics/buffer_profiler.h"
#include "dsp/framework/params/element_param.h"
#include "dsp/framework/params/param_info.h"
#include "dsp/framework/sets/dsp_set_base.h"
#include "dsp/framework/transforms/transform_host.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace DSP {

/// The host wrapper's bracket around each element's reset: called with begin true before the element
/// resets and false after it.
struct ResetBracket {
    using Function = void (*)(void* context, Element* element, bool begin);

    Function function = nullptr;  // null: elements reset without a bracket
    void* context = nullptr;
    /// With a bracket, elements rerun their state reset even when nothing was processed since the last.
    bool useHardReset = false;
};

class TransformBase {
public:
    /// `hostParamMapNames`: the embedded resources holding the host-parameter map texts, read in order.
    TransformBase(TransformHost& host, std::vector<String> hostParamMapNames)
        : host(host), hostParamMapNames(std::move(hostParamMapNames)) {}
    virtual ~TransformBase() = default;
    // The plug-in core and the elements' host refer to the transform by address.
    TransformBase(const TransformBase&) = delete;
    TransformBase& operator=(const TransformBase&) = delete;

    // preparation (both sections held)

    /// Rebuilds the DSP set for the format, replaces the profiler, builds the host-parameter list the
    /// first time and binds its handles to the rebuilt elements. Emits WillPrepare before and DidPrepare
    /// after. Allocates.
    virtual void Prepare(float sampleRate, int channelLayout) = 0;
    /// The set's part of Prepare: initializes the DSP set for the format.
    virtual void Configure(float sampleRate, int channelLayout) = 0;
    /// Once, after the transform was created and first prepared.
    virtual void CreateDelegates() = 0;
    /// The instance's DSP set, owned by the product's transform.
    [[nodiscard]] virtual DSPSetBase* GetDSPSet() = 0;

    // UI thread

    /// Whether an element's latency is added to the latency of a side.
    [[nodiscard]] virtual bool CountsTowardLatency(Side side, const ElementMap::value_type& entry) = 0;
    /// The latency reported when the plug-in's latency override applies.
    [[nodiscard]] virtual int GetFixedLatency() = 0;
    virtual void OnStart() = 0;
    virtual void OnStop() = 0;
    /// Every 100 ms, after the DSP set's Idle.
    virtual void Idle() = 0;
    /// Before a state chunk is written.
    virtual void WillSaveState() = 0;
    /// After a state chunk was restored, and after QueryHost.
    virtual void StateChanged() = 0;
    /// Around a rebuild for a new sample rate or layout.
    virtual void WillReinitialize() = 0;
    virtual void DidReinitialize() = 0;
    /// The host's switch on the UI context, with its first flag.
    virtual void OnSwitchUI(bool first) = 0;
    /// The host's transform command; false reports a failure.
    [[nodiscard]] virtual bool QueryHost(uint32_t selector, uint64_t argument) = 0;

    // processing context

    /// The host's switch on the processing context, with its first flag.
    virtual void OnSwitch(bool first) = 0;
    /// Resets every element (through the reset bracket when one is set), then the frame position.
    virtual void Reset() = 0;
    /// The last step of Reset.
    virtual void MarkReset() = 0;
    /// Before and after each audio block.
    virtual void PreProcess() = 0;
    virtual void PostProcess() = 0;
    /// One chunk of at most the host's maximum block size, channels in place.
    virtual void ProcessBlock(uint32_t frames, float** channels) noexcept = 0;
    virtual void OnProcessingHook(uint32_t selector, uint64_t first, uint64_t second) = 0;

    // either context

    [[nodiscard]] virtual uint32_t GetHookValue(uint32_t argument) = 0;
    virtual void SetHookValue(float value) = 0;
    virtual void OnHook() = 0;
    [[nodiscard]] virtual bool TestHook() = 0;
    /// A host message the plug-in core does not handle itself; true when the transform took it.
    [[nodiscard]] virtual bool HandleMessage(uint32_t messageId, uint32_t size, const void* data) = 0;

    // host parameters

    /// One record per host parameter; the index is the host's parameter index. Built by the first
    /// Prepare and never changed after.
    [[nodiscard]] const std::vector<PluginParameterInfo>& GetHostParams() const noexcept {
        return hostParams;
    }
    /// One handle per record, bound to the current elements; empty where the element or key is missing.
    [[nodiscard]] const std::vector<ElementParamVariant>& GetHostParamHandles() const noexcept {
        return hostParamHandles;
    }
    /// Processing context: the audio-side value of host parameter `index`; an empty handle reads its
    /// kind's zero (missing parameters get empty float handles) and an index past the list float 0. Never
    /// allocates.
    [[nodiscard]] ParamValue GetHostParamValue(uint32_t index) const noexcept;
    /// Either context: the value of host parameter `index` on `side`, read like the processing form.
    [[nodiscard]] ParamValue GetHostParamValue(Side side, uint32_t index) const noexcept;
    /// Either context: sets host parameter `index` on `side` as a change from the host, the value in the
    /// parameter's own range (a bool is true when non-zero, an enumeration takes the index, clamped by the
    /// parameter). False for an index past the list or an empty handle, which change nothing. From the UI
    /// side the change reaches the element as a command.
    bool SetHostParamValue(Side side, uint32_t index, float value);
    [[nodiscard]] const std::vector<String>& GetHostParamMapNames() const noexcept {
        return hostParamMapNames;
    }

    // the plug-in core's bookkeeping

    [[nodiscard]] TransformHost& GetHost() const noexcept { return host; }
    /// The profiler the plug-in core brackets each ProcessBlock with; null before the first Prepare.
    [[nodiscard]] BufferProfiler* GetProfiler() const noexcept { return profiler.get(); }
    /// Set by the host wrapper through the plug-in core, under the processing section.
    void SetResetBracket(const ResetBracket& bracket) noexcept { resetBracket = bracket; }
    [[nodiscard]] const ResetBracket& GetResetBracket() const noexcept { return resetBracket; }

    /// Frames passed to ProcessBlock since the last Reset; the plug-in core adds each chunk after it ran.
    [[nodiscard]] uint64_t GetFramePosition() const noexcept { return framePosition; }
    void AdvanceFramePosition(uint32_t frames) noexcept { framePosition += frames; }
    /// Frames of the current chunk already handed to an element's block routine; the element host's
    /// SetBlockOffset writes it and the plug-in core sets it back to 0 after each chunk.
    [[nodiscard]] uint32_t GetBlockOffset() const noexcept { return blockOffset; }
    void SetBlockOffset(uint32_t frames) noexcept { blockOffset = frames; }
    /// What the element host answers for GetSamplePosition.
    [[nodiscard]] uint64_t GetSamplePosition() const noexcept { return framePosition + blockOffset; }

    Signal<> WillPrepare;
    Signal<> DidPrepare;

protected:
    ResetBracket resetBracket;
    std::unique_ptr<BufferProfiler> profiler;
    TransformHost& host;
    const std::vector<String> hostParamMapNames;
    std::vector<PluginParameterInfo> hostParams;
    std::vector<ElementParamVariant> hostParamHandles;
    uint64_t framePosition = 0;
    uint32_t blockOffset = 0;
};

}  // namespace DSP
