#pragma once

// The framework's implementation of an element: host, name, format, children, the two command queues
// between the GUI and the audio side, per-stream rebuffering, the bypass crossfade and the latency-aligned
// input copy. Concrete elements override the hooks (ProcessBlock, ResetState, IsActive, the latency hooks
// and the notifications); the rest is done here.
//
// Threads: as in Element. SetFormat and AddChildElement take no lock: call them before processing starts or
// holding the processing lock. SetMeteringEnabled takes the processing lock itself, so the scratch memory
// it reserves is in place before the next block and the audio path never allocates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/buffers/channel_delay_line.h"
#include "dsp/framework/buffers/fixed_block_adapter.h"
#include "dsp/framework/buffers/multichannel_buffer_view.h"
#include "dsp/framework/elements/bypass_crossfade.h"
#include "dsp/framework/elements/element.h"
#include "dsp/framework/elements/element_host.h"
#include "dsp/framework/kernels/region.h"
#include "vnbase/util/block_queue.h"

namespace DSP {

class ElementImpl : public Element, public DSPCommandMailbox {
public:
    /// Set up once per element; the element dispatcher passes the defaults.
    struct Config {
        float bypassSeconds = 0.01f;
        uint32_t numExtraInputBuses = 0;
        uint32_t numExtraOutputBuses = 0;
        uint32_t numStreams = 1;
        bool registrationFinished = false;
    };

    /// Commands the incoming and the return queue hold before they add a block (one block of 1024 slots).
    static constexpr uint64_t kQueueCapacity = 1020;

    /// Throws std::bad_alloc when memory runs out.
    ElementImpl(ElementHost* host, const String& name, float sampleRate, int channelLayout,
                const Config& config);
    /// Deletes every command still queued (telling the host each is finished). Children are not deleted.
    ~ElementImpl() override;

    [[nodiscard]] String GetName() const override { return name; }
    [[nodiscard]] ElementHost* GetHost() const noexcept { return host; }

    // GUI thread

    void Idle() override;
    void PostCommand(DSPCommand* command) override;
    void CancelCommand(DSPCommand* command) override { OnCommandCancelled(command); }
    void BeginParamUpdate() override;
    void EndParamUpdate() override;
    void SetMeteringEnabled(bool enabled) override;
    void DescribeParams(std::map<String, float>& floats, std::map<String, bool>& bools,
                        std::map<String, String>& enumTexts) override;
    /// Calls the visitor once per parameter; an element without a parameter table has none.
    virtual void VisitParams(ParamVisitor& /*visitor*/) {}

    // children and format

    /// Appends a child (not owned) and makes this element its parent. Call from the constructor.
    void AddChildElement(ElementImpl* child);
    [[nodiscard]] uint32_t GetNumChildren() const override { return static_cast<uint32_t>(children.size()); }
    [[nodiscard]] Element* GetChild(uint32_t index) override;
    [[nodiscard]] const Element* GetChild(uint32_t index) const override;
    [[nodiscard]] ElementImpl* GetParent() const noexcept { return parent; }
    /// Whether this element and every ancestor have finished registering their parameters.
    [[nodiscard]] bool IsFullyConstructed() const noexcept;
    void SetRegistrationFinished() noexcept { registrationFinished = true; }

    void SetFormat(float sampleRate, int channelLayout) override;
    [[nodiscard]] float GetSampleRate() const override { return sampleRate; }
    [[nodiscard]] int GetChannelLayout() const override { return channelLayout; }
    [[nodiscard]] uint32_t GetNumChannels() const override { return numChannels; }
    [[nodiscard]] uint32_t GetSampleOffset() const noexcept override { return sampleOffset; }
    [[nodiscard]] uint32_t GetLatency(Side side) const override { return ComputeLatency(side); }
    [[nodiscard]] uint32_t GetMaxLatency() const override { return ComputeMaxLatency(); }
    [[nodiscard]] uint32_t GetTailLength(Side side) const override { return ComputeTailLength(side); }
    [[nodiscard]] uint32_t GetRenderStepFrames() const override { return ComputeRenderStepFrames(); }
    void SetTag(int newTag) override { tag = newTag; }
    [[nodiscard]] int GetTag() const override { return tag; }
    [[nodiscard]] uint32_t GetNumStreams() const override { return numStreams; }
    [[nodiscard]] uint32_t GetMaxBlockSize() const { return host->GetMaxBlockSize(); }

    /// Scratch bytes one processing call needs at most: the largest need of a child (they run one after
    /// another from the same pool), plus the input copy while metering is on, plus
    /// GetOwnProcessingMemoryNeeded.
    [[nodiscard]] virtual uint32_t GetProcessingMemoryNeeded() const;
    /// GetLatency (audio side) plus two seconds of samples.
    [[nodiscard]] uint32_t GetRenderTail() const;
    /// Block size and flag for offline rendering: 32 and true.
    virtual void GetRenderBlockSettings(uint32_t& blockSize, bool& flag) const {
        blockSize = 32;
        flag = true;
    }
    /// Whether the rebuffered output is copied back into the caller's buffers.
    [[nodiscard]] virtual bool WritesOutput() const { return true; }
    /// Between two regions of an offline render: true asks for Reset, false for ResetRebuffering.
    [[nodiscard]] virtual bool ResetsFullyBetweenRegions() const { return true; }
    /// False: ProcessStream rebuffers but never calls the block routine.
    [[nodiscard]] virtual bool ProcessesAudio() const { return true; }
    /// True: ProcessStream leaves the incoming commands queued.
    [[nodiscard]] virtual bool SkipsCommandDrain() const { return false; }
    [[nodiscard]] virtual uint32_t GetOwnProcessingMemoryNeeded() const { return 0; }

    // processing thread

    void Reset() override;
    void HardReset() override;
    /// Resets every fixed-block adapter under the processing lock, then calls OnRebufferingReset.
    void ResetRebuffering();
    void Process(uint32_t frames, float** buffers) noexcept override { ProcessStream(0, frames, buffers); }
    void ProcessStream(uint32_t stream, uint32_t frames, float** buffers) override;
    /// The stream's adapter, for elements that switch it to fixed blocks.
    [[nodiscard]] FixedBlockAdapter& GetAdapter(uint32_t stream) { return *adapters[stream]; }
    [[nodiscard]] const BypassCrossfade& GetBypassCrossfade() const noexcept { return *bypass; }

    // offline rendering (caller's thread)

    /// Drains the commands, passes the render block settings to the job and renders its region.
    [[nodiscard]] bool RenderOffline(RenderJob& job) override;
    /// Renders the region part by part, parts split where loops lie farther apart than the render tail.
    [[nodiscard]] bool RenderRegions(RenderJob& job);
    /// Progress goes from `progressFrom` to `progressTo`; the status line ends in `statusSuffix`.
    [[nodiscard]] virtual bool RenderRegion(RenderJob& job, const Region& region, float progressFrom,
                                            float progressTo, const String& statusSuffix);
    /// The region split into the parts rendered in one pass each, as the render range of each part: its
    /// samples widened by the margin for its fades and transitions, within a source of `totalLength`.
    [[nodiscard]] std::vector<Region::SampleRange> GetRegionRenderRanges(
        const std::shared_ptr<Region>& region, uint64_t totalLength) const;

protected:
    // hooks
    /// The unprocessed input of each offline render step, when the render job asks for it.
    virtual void InspectRenderInput(MultichannelBufferView<float> /*input*/) {}
    [[nodiscard]] virtual uint32_t ComputeLatency(Side /*side*/) const { return 0; }
    [[nodiscard]] virtual uint32_t ComputeMaxLatency() const { return 0; }
    [[nodiscard]] virtual uint32_t ComputeTailLength(Side /*side*/) const { return 0; }
    [[nodiscard]] virtual uint32_t ComputeRenderStepFrames() const { return 0; }
    /// Clears the subclass's processing state.
    virtual void ResetState() noexcept {}
    /// The audio routine for one block, in place.
    virtual void ProcessBlock(uint32_t /*frames*/, float** /*buffers*/) noexcept {}
    /// ProcessBlock for stream 0; other streams do nothing.
    virtual void ProcessStreamBlock(uint32_t stream, uint32_t frames, float** buffers) noexcept {
        if (stream == 0) ProcessBlock(frames, buffers);
    }
    virtual void OnFormatChanged() {}
    /// Channel pointers of the extra buses for the current call; null when there are none.
    [[nodiscard]] virtual float** GetExtraInputBuffers() { return nullptr; }
    [[nodiscard]] virtual float** GetExtraOutputBuffers() { return nullptr; }
    virtual void OnRebufferingReset() {}
    virtual void OnIdle() {}
    /// The audio-side drain found the incoming queue empty.
    virtual void OnCommandsDrained() {}
    virtual void OnCommandCancelled(DSPCommand* /*command*/) {}
    virtual void OnParamUpdateBegin() {}
    virtual void OnParamUpdateEnd() {}

private:
    using CommandQueue = Util::BlockQueue<DSPCommand*>;

    // Runs the audio steps of every queued command of the children, then of this element. Holder of the
    // processing lock only.
    void DrainCommands() noexcept;
    // GUI thread, processing lock held, processing not live: runs the queued work of this element here.
    void RunQueuedWorkStopped();
    // Both steps of a command on the GUI thread under the processing lock, after the queued ones.
    void RunNow(DSPCommand* command);
    // GUI thread: queues for the audio side; when the queue cannot grow, the command runs now instead.
    void Requeue(DSPCommand* command);
    void Finish(DSPCommand* command);
    // GUI thread: makes sure every outstanding command fits into the return queue at once.
    void ProvideReturnRoom();
    void ResizePointerLists();
    [[nodiscard]] std::unique_ptr<FixedBlockAdapter> MakeAdapter() const;
    /// The scratch a stream call of `frames` frames takes from the host's pool while metering: the
    /// latency-aligned input copy and its channel pointer list, each with slack to align it in the pool's
    /// byte block. The reserve asks it for the largest block and the stream routine for the call it runs,
    /// so the two cannot drift apart.
    struct MeteringScratch {
        uint32_t copyBytes = 0;
        uint32_t listBytes = 0;
    };
    [[nodiscard]] static MeteringScratch GetMeteringScratch(uint32_t channels, uint32_t frames) noexcept;
    [[nodiscard]] uint32_t GetMeteringMemoryNeeded() const;

    ElementHost* host;
    String name;
    float sampleRate;
    int channelLayout;
    uint32_t numChannels;
    uint32_t numExtraInputBuses;
    uint32_t numExtraOutputBuses;
    uint32_t numStreams;
    std::vector<std::unique_ptr<FixedBlockAdapter>> adapters;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    std::vector<float*> busInputPointers;
    std::vector<float*> busOutputPointers;
    int updateDepth = 0;
    bool resetDone = false;
    int tag = 0;
    std::vector<ElementImpl*> children;
    CommandQueue incoming{kQueueCapacity};
    CommandQueue returned{kQueueCapacity};
    // GUI side: commands posted and not yet deleted, and how many the return queue takes at once.
    uint64_t commandsOutstanding = 0;
    uint64_t returnRoom = 1023;
    std::vector<DSPCommand*> stillPending;  // GUI side scratch of RunQueuedWorkStopped
    // Read by ProcessStream under the lock, written by SetMeteringEnabled under it too; atomic so that a
    // reader outside the lock (a meter on the UI side) sees a whole value.
    std::atomic<bool> meteringEnabled{false};
    std::vector<std::vector<ChannelDelayLine>> inputDelays;
    std::unique_ptr<BypassCrossfade> bypass;
    float bypassSeconds;
    bool lastActive = true;
    ElementImpl* parent = nullptr;
    uint32_t sampleOffset = 0;  // audio thread: frames of the current call before the current block
    bool registrationFinished;
};

}  // namespace DSP
