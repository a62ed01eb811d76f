#pragma once

// A host for tests of elements: every host operation answers from fields the test sets, and the calls
// elements make are recorded. Recording never allocates while processing (fixed-size logs), so a test can
// check that the audio path allocates nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "dsp/framework/buffers/processing_memory_block.h"
#include "dsp/framework/elements/element_host.h"
#include "dsp/framework/kernels/fft_pool.h"
#include "vnbase/util/critical_section.h"

namespace DSP {

class TestElementHost : public ElementHost {
public:
    TestElementHost();

    // memory pool: grows on Reserve at any time, under the processing lock (processing is excluded)
    void Reserve(uint32_t bytes) override;
    [[nodiscard]] void* Allocate(uint32_t bytes) override { return memory.Allocate(bytes); }
    void Free(void* pointer, uint32_t bytes) override { memory.Free(pointer, bytes); }
    [[nodiscard]] uint32_t GetUsedBytes() const override { return memory.GetUsedBytes(); }
    [[nodiscard]] uint32_t GetReservedBytes() const { return memory.GetReservedBytes(); }
    /// Allocations the pool's block could not serve: tests of the audio path expect 0.
    [[nodiscard]] uint64_t GetHeapFallbackCount() const noexcept { return memory.GetHeapFallbackCount(); }

    // FFT pool: a pool of the host's own, as the plug-in keeps one per instance
    void PrepareFFT(uint32_t order) override;
    [[nodiscard]] IPP::FFTState_Float* GetFFT(uint32_t order) override { return fftPool.Get(order); }
    [[nodiscard]] uint32_t GetPreparedFFTMask() const override { return fftPool.GetPreparedMask(); }
    [[nodiscard]] uint8_t* GetWorkBuffer() override { return fftPool.GetWorkBuffer(); }

    [[nodiscard]] bool IsProcessingLive() const override { return live; }
    [[nodiscard]] Atomic::CriticalSection* GetProcessingLock() override { return &processingLock; }
    void OnHostReady() override {}
    void OnLatencyChanged(Side side) override { latencyChanges.push_back(side); }
    [[nodiscard]] bool IsRebuilding() const override { return rebuilding; }
    [[nodiscard]] bool IsNotOnProcessingThread() const override { return true; }
    [[nodiscard]] bool CanProcessNow() const override { return !live; }
    [[nodiscard]] bool IsShuttingDown() const override { return false; }
    void OnCommandPosted(Element* element, DSPCommand* command) override;
    void OnCommandFinished(Element* element, DSPCommand* command) override;
    [[nodiscard]] Util::TaskQueue* GetTaskQueue() override { return nullptr; }
    [[nodiscard]] uint32_t GetMaxBlockSize() const override { return maxBlockSize; }
    void SetBlockOffset(uint32_t frames) override;
    [[nodiscard]] uint32_t GetBlockOffset() const override { return blockOffset; }
    [[nodiscard]] bool IsEditorOpen() const override { return false; }
    void OnParamBeginEdit(Element* /*element*/, const String& /*name*/) override {}
    void OnParamEndEdit(Element* /*element*/, const String& /*name*/) override {}
    void OnParamValueChanged(Element* /*element*/, const String& /*name*/) override {}

    /// The offsets given to SetBlockOffset since the last ClearBlockOffsets (the first 64).
    [[nodiscard]] std::vector<uint32_t> GetBlockOffsets() const;
    void ClearBlockOffsets() noexcept { blockOffsetCount = 0; }

    // Set by tests; read by the element (atomic where another thread may read it).
    std::atomic<bool> live{false};
    bool rebuilding = false;
    uint32_t maxBlockSize = 8192;

    /// Commands posted and not yet finished (UI thread).
    [[nodiscard]] size_t GetOutstandingCount() const noexcept {
        return outstanding.size() - firstOutstanding;
    }
    /// Room for this many outstanding commands, so that recording them does not allocate.
    void ReserveOutstanding(size_t count) { outstanding.reserve(count); }

    // Recorded (UI thread).
    uint64_t commandsFinished = 0;
    std::vector<Side> latencyChanges;

private:
    // Commands finish mostly in posting order: entries before firstOutstanding are finished ones.
    std::vector<std::pair<Element*, DSPCommand*>> outstanding;
    size_t firstOutstanding = 0;
    Atomic::CriticalSection processingLock{"Test Processing CritSec"};
    ProcessingMemoryBlock memory;
    Util::FFTPool fftPool{"TestFFTPool"};
    uint32_t blockOffset = 0;
    std::array<uint32_t, 64> blockOffsets{};
    size_t blockOffsetCount = 0;
};

}  // namespace DSP
