#include "platform/sigkit/fft.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

#include <fftw3.h>

#include "platform/sigkit/fft_wisdom.h"
#include "platform/sigkit/memory.h"

namespace SigKit {

struct RealFftSetup {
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

// Plans alive, under the planner mutex.
std::size_t livePlans = 0;

// The plans of each order, shared by every setup of that order (an instance plans the same sizes several
// times): a heuristic plan depends only on the size, and new-array execution never writes to a plan, so
// one pair serves all. Under the planner mutex; a pair is destroyed with the last setup that uses it.
struct SharedPlan {
    fftwf_plan plan = nullptr;
    std::size_t users = 0;
};
struct SharedPlans {
    SharedPlan forward;
    SharedPlan inverse;
};
SharedPlans sharedPlans[kMaxFftOrder + 1];

// Under the planner mutex: one user fewer, the plan destroyed with the last.
void Drop(SharedPlan& slot) {
    if (--slot.users != 0) return;
    fftwf_destroy_plan(slot.plan);
    slot.plan = nullptr;
    --livePlans;
}

// Heuristic plans: a measured plan can run faster, but it is chosen by timing, so two processes could pick
// different algorithms and render the same input and state differently in the last bits. A render must
// be reproducible, and heuristic planning also keeps creating an instance quick.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

// Whether the planner was offered the built-in wisdom since it was made, under the planner mutex: FFTW
// forgets all wisdom when its planner is freed.
bool wisdomOffered = false;

// Under the planner mutex, before a plan: the built-in wisdom, once per planner, where it holds the plans
// that the search would make here.
void OfferBuiltInWisdom() {
    if (wisdomOffered) return;
    wisdomOffered = true;
    const Detail::FftWisdom wisdom = Detail::BuiltInFftWisdom();
    if (*wisdom.text == '\0' || wisdom.instructionSets != Detail::FftInstructionSets()) return;
    // FFTW refuses wisdom from another build of itself whole, and searches any plan the wisdom lacks.
    (void)fftwf_import_wisdom_from_string(wisdom.text);
}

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

bool AnyNull(const float* source, const float* destination, const RealFftSetup* setup, const void* work) {
    return source == nullptr || destination == nullptr || setup == nullptr || work == nullptr;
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

std::uint32_t Detail::FftInstructionSets() noexcept {
    __builtin_cpu_init();  // may run before the library's own initialisation has
    // GCC's answers include the operating system's support for the wider registers.
    const bool sets[] = {__builtin_cpu_supports("sse2") != 0,    __builtin_cpu_supports("avx") != 0,
                         __builtin_cpu_supports("fma") != 0,     __builtin_cpu_supports("avx2") != 0,
                         __builtin_cpu_supports("avx512f") != 0, __builtin_cpu_supports("fma4") != 0};
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::size(sets); ++i)
        bits |= sets[i] ? 1u << i : 0u;
    return bits;
}

std::optional<RealFftSizes> QueryRealFftSizes(std::uint32_t order) noexcept {
    if (order > kMaxFftOrder) return std::nullopt;
    RealFftSizes sizes;
    sizes.setupBytes = static_cast<std::uint32_t>(alignof(RealFftSetup) - 1 + sizeof(RealFftSetup));
    // Planning measures on two arrays of its own; the work buffer holds a copy of the input and, for a
    // misaligned destination, the output.
    sizes.initBytes = static_cast<std::uint32_t>(kAlignment + 2 * PackedBytes(order));
    sizes.workBytes = static_cast<std::uint32_t>(kAlignment + 2 * PackedBytes(order));
    return sizes;
}

RealFftSetup* InitRealFft(std::uint32_t order, void* setupBuffer, void* initBuffer,
                          FftDirections directions) noexcept {
    const auto sizes = QueryRealFftSizes(order);
    if (!sizes || setupBuffer == nullptr || initBuffer == nullptr) return nullptr;
    void* place = setupBuffer;
    std::size_t space = sizes->setupBytes;
    if (std::align(alignof(RealFftSetup), sizeof(RealFftSetup), place, space) == nullptr) return nullptr;

    const std::uint32_t size = 1u << order;
    auto* setup = new (place) RealFftSetup{order, size, 1.0f / static_cast<float>(size), nullptr, nullptr};
    if (order == 0) return setup;  // one point: the transform is a copy, no plan needed

    float* real = AlignUp(initBuffer);
    float* packed = real + PackedBytes(order) / sizeof(float);
    const int n = static_cast<int>(size);
    {
        const std::lock_guard lock(PlannerMutex());
        OfferBuiltInWisdom();
        SharedPlans& shared = sharedPlans[order];
        // Plans (or shares) one direction; false when FFTW cannot plan it.
        const auto take = [&](SharedPlan& slot, auto&& plan) {
            if (slot.users == 0) {
                slot.plan = plan();
                if (slot.plan == nullptr) return false;
                ++livePlans;
            }
            ++slot.users;
            return true;
        };
        if (!take(shared.forward, [&] {
                return fftwf_plan_dft_r2c_1d(n, real, reinterpret_cast<fftwf_complex*>(packed), kPlannerFlags);
            })) {
            setup->~RealFftSetup();
            return nullptr;
        }
        if (directions == FftDirections::kBoth &&
            !take(shared.inverse, [&] {
                return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(packed), real, kPlannerFlags);
            })) {
            Drop(shared.forward);
            setup->~RealFftSetup();
            return nullptr;
        }
        setup->forward = shared.forward.plan;
        setup->inverse = directions == FftDirections::kBoth ? shared.inverse.plan : nullptr;
    }
    return setup;
}

void ReleaseRealFft(RealFftSetup* setup) noexcept {
    if (setup == nullptr) return;
    if (setup->forward != nullptr) {
        const std::lock_guard lock(PlannerMutex());
        SharedPlans& shared = sharedPlans[setup->order];
        Drop(shared.forward);
        if (setup->inverse != nullptr) Drop(shared.inverse);
    }
    setup->~RealFftSetup();
}

bool ReleasePlannerWhenIdle() noexcept {
    const std::lock_guard lock(PlannerMutex());
    if (livePlans != 0) return false;
    // Only with no plan alive: fftwf_cleanup invalidates every existing plan.
    fftwf_cleanup();
    wisdomOffered = false;
    return true;
}

std::uint32_t RealFftOrder(const RealFftSetup& setup) noexcept {
    return setup.order;
}

FftStatus ForwardRealToPacked(const float* source, float* destination, const RealFftSetup* setup,
                              void* work) noexcept {
    if (AnyNull(source, destination, setup, work)) return FftStatus::kNullArgument;
    const std::size_t n = setup->size;
    if (setup->order == 0) {
        destination[0] = source[0];
        destination[1] = 0.0f;
        return FftStatus::kOk;
    }
    const WorkLayout staging = SplitWork(work, setup->order);
    const float* input = source;
    if (!Aligned(source) || Overlap(source, n, destination, n + 2)) {
        std::memcpy(staging.input, source, n * sizeof(float));
        input = staging.input;
    }
    float* output = Aligned(destination) ? destination : staging.output;
    fftwf_execute_dft_r2c(setup->forward, const_cast<float*>(input),
                          reinterpret_cast<fftwf_complex*>(output));
    // The packed form promises exact zeros here, whatever the chosen algorithm leaves.
    output[1] = 0.0f;
    output[n + 1] = 0.0f;
    if (output != destination) std::memcpy(destination, output, (n + 2) * sizeof(float));
    return FftStatus::kOk;
}

FftStatus InverseRealFromPacked(const float* source, float* destination, const RealFftSetup* setup,
                                void* work) noexcept {
    if (AnyNull(source, destination, setup, work)) return FftStatus::kNullArgument;
    const std::size_t n = setup->size;
    if (setup->order == 0) {
        destination[0] = source[0];
        return FftStatus::kOk;
    }
    if (setup->inverse == nullptr) return FftStatus::kNoPlan;
    // FFTW's complex-to-real transform overwrites its input: it always runs on a copy.
    const WorkLayout staging = SplitWork(work, setup->order);
    std::memcpy(staging.input, source, (n + 2) * sizeof(float));
    float* output = Aligned(destination) ? destination : staging.output;
    fftwf_execute_dft_c2r(setup->inverse, reinterpret_cast<fftwf_complex*>(staging.input), output);
    const float scale = setup->scale;
    for (std::size_t i = 0; i < n; ++i)
        destination[i] = output[i] * scale;
    return FftStatus::kOk;
}

}  // namespace SigKit
