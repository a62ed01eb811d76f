#pragma once

// Element-wise arithmetic on real vectors of floats or doubles. Arguments run source(s), destination,
// count, as in every family of the kit. Each result element is the single (double) precision operation on
// its inputs, rounded once: callers that state exact single-precision results can rely on them. No routine
// allocates, locks or throws; all are safe on the audio path.
//
// Unless a routine says otherwise, its destination must not overlap a source partially (identical pointers
// are allowed wherever a routine is documented as in place or "may be the same").

#include <cstddef>
#include <type_traits>

namespace SigKit {

template <class T>
concept Real = std::is_same_v<T, float> || std::is_same_v<T, double>;

/// destination[i] = source[i]; the buffers must not overlap (Move handles overlap).
template <Real T>
void Copy(const T* source, T* destination, std::size_t count) noexcept;

/// As Copy, for buffers that may overlap in any way.
template <Real T>
void Move(const T* source, T* destination, std::size_t count) noexcept;

/// destination[i] = 0.
template <Real T>
void Zero(T* destination, std::size_t count) noexcept;

/// destination[i] = value.
template <Real T>
void Set(T value, T* destination, std::size_t count) noexcept;

/// destination[i] = a[i] + b[i]; destination may be a or b.
template <Real T>
void Add(const T* a, const T* b, T* destination, std::size_t count) noexcept;

/// sourceDestination[i] += source[i].
template <Real T>
void AddInPlace(const T* source, T* sourceDestination, std::size_t count) noexcept;

/// destination[i] = a[i] - b[i]; destination may be a or b.
template <Real T>
void Sub(const T* a, const T* b, T* destination, std::size_t count) noexcept;

/// destination[i] = a[i] * b[i]; destination may be a or b.
template <Real T>
void Mul(const T* a, const T* b, T* destination, std::size_t count) noexcept;

/// sourceDestination[i] *= source[i].
template <Real T>
void MulInPlace(const T* source, T* sourceDestination, std::size_t count) noexcept;

/// destination[i] = source[i] * value; destination may be source.
template <Real T>
void MulC(const T* source, T value, T* destination, std::size_t count) noexcept;

/// sourceDestination[i] *= value.
template <Real T>
void MulCInPlace(T value, T* sourceDestination, std::size_t count) noexcept;

/// destination[i] += a[i] * b[i] (the product rounded, then the sum: no fused multiply-add).
template <Real T>
void AddProduct(const T* a, const T* b, T* destination, std::size_t count) noexcept;

/// destination[i] = ln(source[i]) (std::log: -inf for 0, NaN below 0); destination may be source.
template <Real T>
void Ln(const T* source, T* destination, std::size_t count) noexcept;

/// destination[i] = exp(source[i]); destination may be source.
template <Real T>
void Exp(const T* source, T* destination, std::size_t count) noexcept;

/// destination[i] = sqrt(source[i]); destination may be source.
template <Real T>
void Sqrt(const T* source, T* destination, std::size_t count) noexcept;

/// destination[i] = level where source[i] < level, else source[i]; destination may be source.
template <Real T>
void ThresholdBelow(const T* source, T level, T* destination, std::size_t count) noexcept;

/// Widening and narrowing conversions; narrowing rounds to nearest.
void Convert(const float* source, double* destination, std::size_t count) noexcept;
void Convert(const double* source, float* destination, std::size_t count) noexcept;

}  // namespace SigKit
