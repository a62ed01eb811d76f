#pragma once

// The product's processing transform: owns the product's DSP set and runs its one element, "Tessaly", for
// every chunk the plug-in core hands it. The host sees the parameters the map "DSP/Tessaly.txt" names.
//
// Threads: construction and Prepare on the thread that sets the format (both sections held); ProcessAudio
// on the processing thread; the rest as the framework's transform.

#include <cstdint>
#include <memory>

#include "dsp/framework/transforms/studio_transform_base.h"
#include "plugin/product/dsp_set.h"

namespace DSP {

class Transform : public StudioTransformBase {
public:
    /// The embedded resource that lists the host parameters.
    static constexpr const char* kHostParamMapName = "DSP/Tessaly.txt";

    /// Builds the set with the host's element host and prepares it for the host's current sample rate and
    /// layout, reading the map from the process's embedded resources. Throws what the preparation throws
    /// (std::invalid_argument for an unusable format, std::bad_alloc), having released everything built.
    explicit Transform(TransformHost& host);
    /// The same over a given reader and profiler registry, which must outlive the transform.
    Transform(TransformHost& host, Util::EmbeddedResources& resources, BufferProfilerRegistry& profilers);
    /// Deletes the set, then the framework part.
    ~Transform() override;

    [[nodiscard]] DSPSetBase* GetDSPSet() override { return set.get(); }
    [[nodiscard]] DSPSet& GetSet() const noexcept { return *set; }
    /// Every element's latency counts, on either side.
    [[nodiscard]] bool CountsTowardLatency(Side /*side*/, const ElementMap::value_type& /*entry*/) override {
        return true;
    }

    // processing thread

    /// Processes one chunk in place through the current element, which a shared reference keeps alive
    /// meanwhile. Answers 0.
    double ProcessAudio(uint32_t frames, float** channels) noexcept;

protected:
    void Process(uint32_t frames, float** channels) noexcept override {
        (void)ProcessAudio(frames, channels);
    }
    /// The product has neither delegate.
    [[nodiscard]] std::unique_ptr<TransformDelegate> CreateOwnedDelegate() override { return nullptr; }
    [[nodiscard]] std::unique_ptr<TransformIdleDelegate> CreateIdleDelegate() override { return nullptr; }

private:
    std::unique_ptr<DSPSet> set;
};

}  // namespace DSP
