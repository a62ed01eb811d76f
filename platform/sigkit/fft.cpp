#include "platform/sigkit/fft.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <fftw3.h>

#include "platform/sigkit/memory.h"

namespace SigKit {

struct RealFftSpec {
    std::uint32_t order = 0;
    std::uint32_t size = 0;
    float scale = 1.0f;  // 1/N, exact for a power of two
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace {

// FFTW's planner and plan destruction share global state; only execution is thread-safe.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Plans are made with FFTW_MEASURE: at these sizes it runs about a third faster than the heuristic plan,
// and planning happens once per state, off the audio path.
constexpr unsigned kPlannerFlags = FFTW_MEASURE;

constexpr std::size_t RoundUp(std::size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

std::size_t PackedBytes(std::uint32_t order) {
    return RoundUp(((std::size_t{1} << order) + 2) * sizeof(float));
}

// Aligns a caller's buffer up to the kit alignment; every size below reserves the slack for this.
float* AlignUp(void* buffer) {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    return reinterpret_cast<float*>((address + kAlignment - 1) / kAlignment * kAlignment);
}

// FFTW's new-array execution needs arrays of the same SIMD alignment as the planning arrays (which are
// 64-byte aligned); other arrays go through the work buffer.
bool Aligned(const float* array) {
    return fftwf_alignment_of(const_cast<float*>(array)) == 0;
}

bool AnyNull(const float* source, const float* destination, const RealFftSpec* spec, const void* work) {
    return source == nullptr || destination == nullptr || spec == nullptr || work == nullptr;
}

// The work buffer holds, 64-byte aligned, a copy of the input and room for an output that cannot go
// straight to a misaligned destination.
struct WorkLayout {
    float* input;
    float* output;
};

WorkLayout SplitWork(void* work, std::uint32_t order) {
    float* input = AlignUp(work);
    return {input, input + PackedBytes(order) / sizeof(float)};
}

bool Overlap(const float* a, std::size_t aCount, const float* b, std::size_t bCount) {
    return a < b + bCount && b < a + aCount;
}

}  // namespace

std::optional<RealFftSizes> QueryRealFftSizes(std::uint32_t order) noexcept {
    if (order > kMaxFftOrder) return std::nullopt;
    RealFftSizes sizes;
    sizes.specBytes = static_cast<std::uint32_t>(alignof(RealFftSpec) - 1 + sizeof(RealFftSpec));
    // Planning measures on two arrays of its own; the work buffer holds a copy of the input and, for a
    // misaligned destination, the output.
    sizes.initBytes = static_cast<std::uint32_t>(kAlignment + 2 * PackedBytes(order));
    sizes.workBytes = static_cast<std::uint32_t>(kAlignment + 2 * PackedBytes(order));
    return sizes;
}

RealFftSpec* InitRealFft(std::uint32_t order, void* specBuffer, void* initBuffer) noexcept {
    const auto sizes = QueryRealFftSizes(order);
    if (!sizes || specBuffer == nullptr || initBuffer == nullptr) return nullptr;
    void* place = specBuffer;
    std::size_t space = sizes->specBytes;
    if (std::align(alignof(RealFftSpec), sizeof(RealFftSpec), place, space) == nullptr) return nullptr;

    const std::uint32_t size = 1u << order;
    auto* spec = new (place) RealFftSpec{order, size, 1.0f / static_cast<float>(size), nullptr, nullptr};
    if (order == 0) return spec;  // one point: the transform is a copy, no plan needed

    float* real = AlignUp(initBuffer);
    float* packed = real + PackedBytes(order) / sizeof(float);
    const int n = static_cast<int>(size);
    {
        const std::lock_guard lock(PlannerMutex());
        spec->forward =
            fftwf_plan_dft_r2c_1d(n, real, reinterpret_cast<fftwf_complex*>(packed), kPlannerFlags);
        spec->inverse =
            fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(packed), real, kPlannerFlags);
    }
    if (spec->forward == nullptr || spec->inverse == nullptr) {
        ReleaseRealFft(spec);
        return nullptr;
    }
    return spec;
}

void ReleaseRealFft(RealFftSpec* spec) noexcept {
    if (spec == nullptr) return;
    {
        const std::lock_guard lock(PlannerMutex());
        if (spec->forward != nullptr) fftwf_destroy_plan(spec->forward);
        if (spec->inverse != nullptr) fftwf_destroy_plan(spec->inverse);
    }
    spec->~RealFftSpec();
}

std::uint32_t RealFftOrder(const RealFftSpec& spec) noexcept {
    return spec.order;
}

FftStatus ForwardRealToPacked(const float* source, float* destination, const RealFftSpec* spec,
                              void* work) noexcept {
    if (AnyNull(source, destination, spec, work)) return FftStatus::kNullArgument;
    const std::size_t n = spec->size;
    if (spec->order == 0) {
        destination[0] = source[0];
        destination[1] = 0.0f;
        return FftStatus::kOk;
    }
    const WorkLayout staging = SplitWork(work, spec->order);
    const float* input = source;
    if (!Aligned(source) || Overlap(source, n, destination, n + 2)) {
        std::memcpy(staging.input, source, n * sizeof(float));
        input = staging.input;
    }
    float* output = Aligned(destination) ? destination : staging.output;
    fftwf_execute_dft_r2c(spec->forward, const_cast<float*>(input), reinterpret_cast<fftwf_complex*>(output));
    // The packed form promises exact zeros here, whatever the chosen algorithm leaves.
    output[1] = 0.0f;
    output[n + 1] = 0.0f;
    if (output != destination) std::memcpy(destination, output, (n + 2) * sizeof(float));
    return FftStatus::kOk;
}

FftStatus InverseRealFromPacked(const float* source, float* destination, const RealFftSpec* spec,
                                void* work) noexcept {
    if (AnyNull(source, destination, spec, work)) return FftStatus::kNullArgument;
    const std::size_t n = spec->size;
    if (spec->order == 0) {
        destination[0] = source[0];
        return FftStatus::kOk;
    }
    // FFTW's complex-to-real transform overwrites its input: it always runs on a copy.
    const WorkLayout staging = SplitWork(work, spec->order);
    std::memcpy(staging.input, source, (n + 2) * sizeof(float));
    float* output = Aligned(destination) ? destination : staging.output;
    fftwf_execute_dft_c2r(spec->inverse, reinterpret_cast<fftwf_complex*>(staging.input), output);
    const float scale = spec->scale;
    for (std::size_t i = 0; i < n; ++i)
        destination[i] = output[i] * scale;
    return FftStatus::kOk;
}

}  // namespace SigKit
