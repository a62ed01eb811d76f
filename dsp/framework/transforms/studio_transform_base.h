#pragma once

// The framework's processing transform: everything of TransformBase but the product's parts. A product
// derives from it and supplies its DSP set, the per-block processing, the latency filter and the two
// delegate factories. The host-parameter list comes from tab-delimited map texts in the embedded resources,
// one line per host parameter: host display name, element name, parameter key.
//
// Threads: as TransformBase. Idle and the delegates belong to the UI thread; BeforeProcess, Process and
// AfterProcess to the processing context.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/transforms/transform_base.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Util {
class EmbeddedResources;
}

namespace DSP {

class BufferProfilerRegistry;

/// A product object the transform keeps alive and deletes with itself.
class TransformDelegate {
public:
    virtual ~TransformDelegate() = default;
};

/// A product object that receives the transform's Idle.
class TransformIdleDelegate : public TransformDelegate {
public:
    virtual void Idle() = 0;
};

class StudioTransformBase : public Object, public TransformBase {
public:
    /// Reads the maps from the process's embedded resources and registers its profilers in the process's
    /// registry.
    StudioTransformBase(TransformHost& host, std::vector<String> hostParamMapNames);
    /// The same over a given reader and registry, which must outlive the transform.
    StudioTransformBase(TransformHost& host, std::vector<String> hostParamMapNames,
                        Util::EmbeddedResources& resources, BufferProfilerRegistry& profilers);
    ~StudioTransformBase() override;

    // preparation

    void Prepare(float sampleRate, int channelLayout) override;
    /// Initializes the DSP set, replaces an existing idle delegate by a new one, then emits Configured.
    void Configure(float sampleRate, int channelLayout) override;
    /// Replaces both delegates by new ones from the factories.
    void CreateDelegates() override;

    // UI thread

    [[nodiscard]] int GetFixedLatency() override { return 0; }
    /// Emits Started.
    void OnStart() override;
    void OnStop() override {}
    /// The idle delegate's Idle; nothing without one.
    void Idle() override;
    /// Emits StateSaving.
    void WillSaveState() override;
    void StateChanged() override {}
    void WillReinitialize() override {}
    void DidReinitialize() override {}
    void OnSwitchUI(bool /*first*/) override {}
    [[nodiscard]] bool QueryHost(uint32_t /*selector*/, uint64_t /*argument*/) override { return false; }

    // processing context

    void OnSwitch(bool /*first*/) override {}
    /// Each processing element in map order: the bracket's begin, HardReset when the bracket asks for it
    /// or else Reset, the bracket's end; without a bracket Reset alone. Then MarkReset and frame 0.
    void Reset() override;
    void MarkReset() override { resetMarked = true; }
    void PreProcess() override {}
    void PostProcess() override {}
    /// BeforeProcess, Process, AfterProcess with the same arguments.
    void ProcessBlock(uint32_t frames, float** channels) noexcept override;
    void OnProcessingHook(uint32_t /*selector*/, uint64_t /*first*/, uint64_t /*second*/) override {}

    // either context

    [[nodiscard]] uint32_t GetHookValue(uint32_t /*argument*/) override { return 0; }
    void SetHookValue(float /*value*/) override {}
    void OnHook() override {}
    [[nodiscard]] bool TestHook() override { return false; }
    [[nodiscard]] bool HandleMessage(uint32_t /*messageId*/, uint32_t /*size*/,
                                     const void* /*data*/) override {
        return false;
    }

    /// Whether MarkReset ran since the transform was built.
    [[nodiscard]] bool IsResetMarked() const noexcept { return resetMarked; }

    Signal<> StateSaving;
    Signal<> Started;
    Signal<> Configured;

protected:
    // the product's parts

    /// First and last step of ProcessBlock.
    virtual void BeforeProcess(uint32_t /*frames*/, float** /*channels*/) noexcept {}
    virtual void AfterProcess(uint32_t /*frames*/, float** /*channels*/) noexcept {}
    /// The product's processing of one chunk, in place.
    virtual void Process(uint32_t frames, float** channels) noexcept = 0;
    /// Either may return none.
    [[nodiscard]] virtual std::unique_ptr<TransformDelegate> CreateOwnedDelegate() = 0;
    [[nodiscard]] virtual std::unique_ptr<TransformIdleDelegate> CreateIdleDelegate() = 0;

private:
    void BuildHostParams(const DSPSetBase& set);
    void AppendHostParams(const String& mapName, const DSPSetBase& set);
    void BindHostParamHandles(const DSPSetBase& set);

    Util::EmbeddedResources& resources;
    BufferProfilerRegistry& profilerRegistry;
    std::unique_ptr<TransformDelegate> ownedDelegate;
    std::unique_ptr<TransformIdleDelegate> idleDelegate;
    bool resetMarked = false;
};

}  // namespace DSP
