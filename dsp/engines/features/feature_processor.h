#pragma once

// Runs a set of feature calculators on frames of audio. The owner registers the features it wants as
// outputs; the processor creates every calculator they read (one per calculator class, shared by all its
// readers), orders them so that each runs after those it reads (a topological sort of the dependency
// graph), gives each a result buffer and views of its inputs, and per frame runs them in that order,
// writing the output features' results one after the other.
//
// SetFormat, Configure and AddFeature allocate and run while the owner is built; Process runs on the audio
// thread and allocates nothing. One thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "dsp/engines/features/feature_calculator.h"

namespace DSP::FeatureExtraction {

struct FeatureFormat {
    uint32_t inputChannels = 0;       // channel pointers passed to Process
    uint32_t calculatorChannels = 0;  // channels the calculators are prepared for (1 when mixing to mono)
    float sampleRate = 0.0f;
    uint32_t frameSize = 0;
    uint32_t hopSize = 0;
    bool mixToMono = false;  // average the input channels before the calculators see them
};

/// One calculator in the graph.
struct FeatureNode {
    FeatureCalculator* calculator = nullptr;           // not owned
    std::vector<FeatureCalculator*> inputCalculators;  // in the order of its dependencies
    std::vector<FeatureView> inputViews;               // one per input calculator, into their results
    std::vector<float> result;
    bool output = false;
};

class FeatureProcessor {
public:
    FeatureProcessor() = default;
    // Nodes hold views into each other's buffers.
    FeatureProcessor(const FeatureProcessor&) = delete;
    FeatureProcessor& operator=(const FeatureProcessor&) = delete;

    /// Sets the format and sizes the mono buffer. Call Configure (or AddFeature) afterwards.
    void SetFormat(const FeatureFormat& format);
    /// Prepares every calculator for the format and sizes all buffers.
    void Configure();
    /// Registers `calculator` (not owned; it must outlive every Process) as an output, with every
    /// calculator it depends on, and orders the graph. Prepares and sizes buffers only when the format is
    /// complete (channels, rate, frame and hop size all non-zero). A dependency cycle throws
    /// boost::not_a_dag.
    void AddFeature(FeatureCalculator& calculator);

    /// Floats one Process writes: the output features' result sizes summed.
    [[nodiscard]] uint64_t GetResultSize() const noexcept;
    /// The nodes in evaluation order.
    [[nodiscard]] const std::vector<FeatureNode>& GetNodes() const noexcept { return nodes; }

    // audio thread

    /// One frame: `channels` holds inputChannels pointers of frameSize samples; `output` GetResultSize floats
    /// (not checked).
    void Process(const float* const* channels, FeatureView output) noexcept;

private:
    FeatureNode AddNode(FeatureCalculator& calculator, bool output, std::vector<std::type_index>& pending);
    void OrderNodes();
    void AllocateBuffers();
    [[nodiscard]] bool IsFormatComplete() const noexcept;

    FeatureFormat format;
    std::vector<std::shared_ptr<FeatureCalculator>> ownedCalculators;  // dependencies, in creation order
    std::map<std::type_index, FeatureNode> nodeMap;
    std::vector<FeatureNode> nodes;  // copies of the map's nodes in evaluation order
    std::vector<float> monoBuffer;   // frameSize samples
};

}  // namespace DSP::FeatureExtraction
