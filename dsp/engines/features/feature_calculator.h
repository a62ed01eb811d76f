#pragma once

// The interface every spectral feature calculator offers the feature graph: the size of its result, its
// preparation for a frame format, the computation of one frame and the calculators whose results it reads.
// Prepare allocates and runs while the owner is set up; Calculate runs on the audio thread, allocates
// nothing and serves one caller at a time.

#include <cmath>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

namespace DSP::FeatureExtraction {

/// A result or input: `count` floats at `data` (null for an empty buffer).
struct FeatureView {
    float* data = nullptr;
    uint64_t count = 0;
};

/// The inputs of one calculator: entry i is the result of its i-th dependency.
struct FeatureViewList {
    const FeatureView* views = nullptr;
    uint64_t count = 0;
};

class FeatureCalculator {
public:
    /// A calculator this one reads: its class and how to make one.
    struct Dependency {
        std::type_index type;
        std::unique_ptr<FeatureCalculator> (*create)();
    };

    FeatureCalculator() = default;
    // The graph holds calculators by address.
    FeatureCalculator(const FeatureCalculator&) = delete;
    FeatureCalculator& operator=(const FeatureCalculator&) = delete;
    virtual ~FeatureCalculator() = default;

    /// Floats one Calculate writes; valid after Prepare. Results are laid out channel after channel.
    [[nodiscard]] virtual uint32_t GetResultSize() const = 0;
    /// Sizes tables and buffers for frames of `frameSize` samples (a power of two) per channel. `hopSize` is
    /// passed on but used by none. Allocates.
    virtual void Prepare(uint32_t channels, float sampleRate, uint32_t frameSize, uint32_t hopSize) = 0;
    /// One frame: `channels` holds the prepared number of channel pointers of frameSize samples each (read
    /// only by calculators without dependencies), `inputs` the results of the dependencies, `output`
    /// GetResultSize floats. Audio thread.
    virtual void Calculate(const float* const* channels, FeatureViewList inputs,
                           FeatureView output) noexcept = 0;
    /// The calculators this one reads, in the order of its inputs. Allocates.
    [[nodiscard]] virtual std::vector<Dependency> GetDependencies() const { return {}; }
};

/// A dependency on `Calculator`, made by its default constructor.
template <class Calculator>
[[nodiscard]] FeatureCalculator::Dependency DependencyOn() {
    return {typeid(Calculator),
            []() -> std::unique_ptr<FeatureCalculator> { return std::make_unique<Calculator>(); }};
}

/// ln that stays finite near 0: −1e35 for |x| < 1e-36.
[[nodiscard]] inline float SafeLn(float x) noexcept {
    return std::fabs(x) < 1e-36f ? -1e35f : std::log(x);
}

/// round(x) with halves away from zero, for bin positions.
[[nodiscard]] inline uint32_t NearestBin(double x) noexcept {
    return x <= 0.0 ? 0u : static_cast<uint32_t>(x + 0.5);
}

}  // namespace DSP::FeatureExtraction
