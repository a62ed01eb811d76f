#include "platform/sigkit/stats.h"

#include <cmath>

namespace SigKit {
namespace {

double SumOf(const float* values, std::size_t count) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

template <class Better>
std::optional<Extremum> Search(const float* values, std::size_t count, Better better) noexcept {
    if (count == 0) return std::nullopt;
    Extremum best{values[0], 0};
    for (std::size_t i = 1; i < count; ++i) {
        if (better(values[i], best.value)) best = {values[i], static_cast<std::uint32_t>(i)};
    }
    return best;
}

}  // namespace

std::optional<float> Sum(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    return static_cast<float>(SumOf(values, count));
}

std::optional<double> Sum(const double* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

std::optional<float> Mean(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    return static_cast<float>(SumOf(values, count) / static_cast<double>(count));
}

std::optional<float> StdDev(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    if (count == 1) return 0.0f;
    // Two passes: the mean first, then the squared deviations, which keeps a large offset from cancelling
    // the spread away.
    const double mean = SumOf(values, count) / static_cast<double>(count);
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double deviation = values[i] - mean;
        squares += deviation * deviation;
    }
    return static_cast<float>(std::sqrt(squares / static_cast<double>(count - 1)));
}

std::optional<float> Dot(const float* a, const float* b, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(a[i]) * b[i];
    return static_cast<float>(sum);
}

std::optional<float> NormL2(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(values[i]) * values[i];
    return static_cast<float>(std::sqrt(sum));
}

std::optional<Extremum> MaxIndex(const float* values, std::size_t count) noexcept {
    return Search(values, count, [](float candidate, float best) { return candidate > best; });
}

std::optional<Extremum> MinIndex(const float* values, std::size_t count) noexcept {
    return Search(values, count, [](float candidate, float best) { return candidate < best; });
}

std::optional<float> Max(const float* values, std::size_t count) noexcept {
    const auto found = MaxIndex(values, count);
    if (!found) return std::nullopt;
    return found->value;
}

std::optional<float> Min(const float* values, std::size_t count) noexcept {
    const auto found = MinIndex(values, count);
    if (!found) return std::nullopt;
    return found->value;
}

std::optional<double> Min(const double* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double smallest = values[0];
    for (std::size_t i = 1; i < count; ++i) {
        if (values[i] < smallest) smallest = values[i];
    }
    return smallest;
}

}  // namespace SigKit
