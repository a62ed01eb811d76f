#pragma once

// Statistics of real vectors. Every routine reports failure, as an empty result, only for empty input;
// callers fall back to their own value (0, or a default index). Sums run in double precision in index
// order and round once, so a result does not depend on how a caller splits or aligns its data. Safe on the
// audio path.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace SigKit {

/// Σ values[i].
[[nodiscard]] std::optional<float> Sum(const float* values, std::size_t count) noexcept;
[[nodiscard]] std::optional<double> Sum(const double* values, std::size_t count) noexcept;

/// Σ values[i] / count.
[[nodiscard]] std::optional<float> Mean(const float* values, std::size_t count) noexcept;

/// Sample standard deviation: sqrt(Σ (values[i] - mean)² / (count - 1)); 0 for a single value.
[[nodiscard]] std::optional<float> StdDev(const float* values, std::size_t count) noexcept;

/// Σ a[i] * b[i].
[[nodiscard]] std::optional<float> Dot(const float* a, const float* b, std::size_t count) noexcept;

/// sqrt(Σ values[i]²).
[[nodiscard]] std::optional<float> NormL2(const float* values, std::size_t count) noexcept;

struct Extremum {
    float value = 0.0f;
    std::uint32_t index = 0;  // the first index holding the value
};

/// The largest value and where it first occurs. NaN values are never chosen unless values[0] is one.
[[nodiscard]] std::optional<Extremum> MaxIndex(const float* values, std::size_t count) noexcept;

/// MaxIndex in AVX2 vectors: the same result. Only where the processor has AVX2.
[[gnu::target("avx2")]] [[nodiscard]] std::optional<Extremum> MaxIndexAvx2(const float* values,
                                                                           std::size_t count) noexcept;

/// The smallest value and where it first occurs, with MaxIndex's NaN rule.
[[nodiscard]] std::optional<Extremum> MinIndex(const float* values, std::size_t count) noexcept;

/// The largest (smallest) value.
[[nodiscard]] std::optional<float> Max(const float* values, std::size_t count) noexcept;
[[nodiscard]] std::optional<float> Min(const float* values, std::size_t count) noexcept;
[[nodiscard]] std::optional<double> Min(const double* values, std::size_t count) noexcept;

}  // namespace SigKit
