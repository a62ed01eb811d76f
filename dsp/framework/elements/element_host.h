#pragma once

// What an element reaches of the outside world: the plug-in instance (one per instance) implements these
// three interfaces once and hands itself to every element of its tree.
//
// Threads: the memory pool's Allocate, Free and GetUsedBytes belong to the holder of the processing lock;
// Reserve to the UI side, which must exclude processing while it runs (rebuilding, or holding the
// processing lock). IsProcessingLive may be called from any thread. OnCommandPosted and OnCommandFinished
// come from the UI thread (and from element destructors, which the host runs holding both of its locks).

#include <cstdint>
#include <optional>
#include <utility>

#include "dsp/framework/params/change_tag.h"
#include "vnbase/util/critical_section.h"
#include "vnbase/util/string.h"

namespace IPP {
struct FFTState_Float;
}
namespace Util {
class TaskQueue;
}

namespace DSP {

class DSPCommand;
class Element;

/// Scratch memory for the audio path, handed out like a stack and sized ahead of processing.
class ProcessingMemoryPool {
public:
    virtual ~ProcessingMemoryPool() = default;
    /// Makes sure at least `bytes` can later be handed out without allocating. Allocates; the caller keeps
    /// processing out meanwhile.
    virtual void Reserve(uint32_t bytes) = 0;
    /// Scratch memory; heap memory when the reserve is too small (the caller under-declared its need).
    [[nodiscard]] virtual void* Allocate(uint32_t bytes) = 0;
    /// Gives back memory from Allocate with the same byte count, in reverse order of allocation.
    virtual void Free(void* pointer, uint32_t bytes) = 0;
    [[nodiscard]] virtual uint32_t GetUsedBytes() const = 0;
};

/// FFT states shared by the elements of one instance.
class ProcessingFFTPool {
public:
    virtual ~ProcessingFFTPool() = default;
    /// Makes sure the state of size 2^order exists. Allocates and plans; not for the audio path.
    virtual void PrepareFFT(uint32_t order) = 0;
    /// The state of size 2^order; null when it was not prepared (nothing is created on the audio path).
    [[nodiscard]] virtual IPP::FFTState_Float* GetFFT(uint32_t order) = 0;
    /// The pool's shared FFT work buffer.
    [[nodiscard]] virtual uint8_t* GetWorkBuffer() = 0;
    /// Bit k set once order k is prepared; never locks or allocates (audio path).
    [[nodiscard]] virtual uint32_t GetPreparedFFTMask() const = 0;
};

/// The host's transport at the current block.
struct TransportInfo {
    std::optional<bool> playing;
    std::optional<int64_t> samplePosition;
};

/// The five further transport values; the fourth is the distance in samples to the next beat.
enum class TransportValue { kFirst, kSecond, kThird, kSamplesToNextBeat, kFifth };

class ElementHost : public ProcessingMemoryPool, public ProcessingFFTPool {
public:
    /// True while the host processes audio: its live flag is set or the last block started less than
    /// 2500 ms ago.
    [[nodiscard]] virtual bool IsProcessingLive() const = 0;
    /// The lock held around all audio processing of this instance.
    [[nodiscard]] virtual Atomic::CriticalSection* GetProcessingLock() = 0;
    [[nodiscard]] virtual bool GetProcessFlagFirst() const { return false; }
    [[nodiscard]] virtual bool GetProcessFlagSecond() const { return false; }
    virtual void OnHostReady() = 0;
    /// The latency of one side changed.
    virtual void OnLatencyChanged(Side side) = 0;
    /// True while the instance builds or rebuilds its element tree.
    [[nodiscard]] virtual bool IsRebuilding() const = 0;
    virtual void OnHostIdle() {}
    [[nodiscard]] virtual bool IsNotOnProcessingThread() const = 0;
    [[nodiscard]] virtual bool CanProcessNow() const = 0;
    [[nodiscard]] virtual bool IsShuttingDown() const = 0;
    /// A command was posted to an element; null pointers are ignored.
    virtual void OnCommandPosted(Element* element, DSPCommand* command) = 0;
    /// The command is finished and about to be deleted.
    virtual void OnCommandFinished(Element* element, DSPCommand* command) = 0;
    /// An element's latency may have changed; the host recomputes it on its next UI tick.
    virtual void RequestLatencyUpdate() {}
    [[nodiscard]] virtual Util::TaskQueue* GetTaskQueue() = 0;
    /// The largest frame count of one Process call.
    [[nodiscard]] virtual uint32_t GetMaxBlockSize() const { return 8192; }
    [[nodiscard]] virtual int64_t GetSamplePosition() const { return 0; }
    /// Frames of the current call passed to the element's block routine so far.
    virtual void SetBlockOffset(uint32_t /*frames*/) {}
    [[nodiscard]] virtual uint32_t GetBlockOffset() const { return 0; }
    [[nodiscard]] virtual bool IsEditorOpen() const = 0;
    virtual void GetTransportInfo(TransportInfo& /*info*/) const {}
    /// Sample position of the block start, rounded to nearest.
    [[nodiscard]] virtual std::optional<int64_t> GetTransportSamplePosition() const { return std::nullopt; }
    [[nodiscard]] virtual std::pair<int64_t, int64_t> GetTransportRange() const { return {0, 0}; }
    /// A user gesture on the host parameter bound to (element, parameter name) begins, ends, or changes it.
    virtual void OnParamBeginEdit(Element* element, const String& paramName) = 0;
    virtual void OnParamEndEdit(Element* element, const String& paramName) = 0;
    virtual void OnParamValueChanged(Element* element, const String& paramName) = 0;
    /// 0 without a transport record, else 1 to 4.
    [[nodiscard]] virtual int GetTransportState() const { return 0; }
    /// Beats per minute, present only when positive.
    [[nodiscard]] virtual std::optional<double> GetTempo() const { return std::nullopt; }
    virtual void GetTransportFlags(std::optional<bool>& first, std::optional<float>& second,
                                   std::optional<int>& third) const {
        first.reset();
        second.reset();
        third.reset();
    }
    /// Numerator and denominator, present only when both are non-zero.
    virtual void GetTimeSignature(std::optional<int>& numerator, std::optional<int>& denominator) const {
        numerator.reset();
        denominator.reset();
    }
    [[nodiscard]] virtual std::optional<int64_t> GetTransportValue(TransportValue /*which*/) const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<int> GetTransportOffset() const { return std::nullopt; }
};

}  // namespace DSP
