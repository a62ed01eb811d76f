/*
 * Runs element-wise loops over caller-owned buffers, keeping no state between calls; a count of 0
 * touches no element. The arithmetic loops read the inputs at an index before writing that same
 * index, which is why a destination identical to a source works while one shifted against it may
 * read results already written. The bodies are templates kept out of the header, so other units
 * link against the explicit instantiations at the end.
 */
#include "platform/sigkit/vector.h"

#include <cmath>
#include <cstring>

namespace SigKit {

// The loops are written so that the compiler vectorises them (the library builds with the dynamic
// vectoriser cost model, which lets it check for overlap at run time).

template <Real T>
void Copy(const T* source, T* destination, std::size_t count) noexcept {
    // An empty range may come with null pointers, which memcpy need not accept even for zero
    // bytes. The count is in elements, hence the multiplication.
    if (count != 0) std::memcpy(destination, source, count * sizeof(T));
}

template <Real T>
void Move(const T* source, T* destination, std::size_t count) noexcept {
    // memmove behaves as if it went through a temporary buffer, so either end of the source may be
    // overwritten.
    if (count != 0) std::memmove(destination, source, count * sizeof(T));
}

template <Real T>
void Zero(T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = T(0);
}

template <Real T>
void Set(T value, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = value;
}

template <Real T>
void Add(const T* a, const T* b, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = a[i] + b[i];
}

// With source equal to sourceDestination each element is doubled: 11 becomes 22.
template <Real T>
void AddInPlace(const T* source, T* sourceDestination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        sourceDestination[i] += source[i];
}

template <Real T>
void Sub(const T* a, const T* b, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = a[i] - b[i];
}

template <Real T>
void Mul(const T* a, const T* b, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = a[i] * b[i];
}

template <Real T>
void MulInPlace(const T* source, T* sourceDestination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        sourceDestination[i] *= source[i];
}

template <Real T>
void MulC(const T* source, T value, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = source[i] * value;
}

template <Real T>
void MulCInPlace(T value, T* sourceDestination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        sourceDestination[i] *= value;
}

template <Real T>
void AddProduct(const T* a, const T* b, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        // The product has its own statement to keep two roundings apart; in a single expression a
        // compiler may fuse them. In float, with a = b = 1 + 2^-12 and destination -(1 + 2^-11),
        // the rounded product cancels to 0, while a fused step would leave 2^-24.
        const T product = a[i] * b[i];
        destination[i] += product;
    }
}

// std::log is overloaded on T, so float input is computed as float and not by way of double.
template <Real T>
void Ln(const T* source, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = std::log(source[i]);
}

// Results too large for T become infinity, in float from inputs of about 88.7 up; very negative
// inputs go to 0.
template <Real T>
void Exp(const T* source, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = std::exp(source[i]);
}

// Negative input gives NaN, except -0, which stays -0.
template <Real T>
void Sqrt(const T* source, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = std::sqrt(source[i]);
}

// A NaN in source compares false and passes through unchanged, so this does not remove NaNs. With
// level 0.25, 0.1 becomes 0.25 and 0.47 stays.
template <Real T>
void ThresholdBelow(const T* source, T level, T* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = source[i] < level ? level : source[i];
}

// Every float is exactly representable as a double, so nothing is rounded here.
void Convert(const float* source, double* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

// Values beyond the float range become infinity, as 1e300 does; 1 + 1e-9 rounds to 1.
void Convert(const double* source, float* destination, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]);
}

// A template added above needs a line here too, or callers in other units fail to link. Convert is
// an ordinary overloaded function and needs none.
#define SIGKIT_INSTANTIATE_VECTOR(T)                                           \
    template void Copy<T>(const T*, T*, std::size_t) noexcept;                 \
    template void Move<T>(const T*, T*, std::size_t) noexcept;                 \
    template void Zero<T>(T*, std::size_t) noexcept;                           \
    template void Set<T>(T, T*, std::size_t) noexcept;                         \
    template void Add<T>(const T*, const T*, T*, std::size_t) noexcept;        \
    template void AddInPlace<T>(const T*, T*, std::size_t) noexcept;           \
    template void Sub<T>(const T*, const T*, T*, std::size_t) noexcept;        \
    template void Mul<T>(const T*, const T*, T*, std::size_t) noexcept;        \
    template void MulInPlace<T>(const T*, T*, std::size_t) noexcept;           \
    template void MulC<T>(const T*, T, T*, std::size_t) noexcept;              \
    template void MulCInPlace<T>(T, T*, std::size_t) noexcept;                 \
    template void AddProduct<T>(const T*, const T*, T*, std::size_t) noexcept; \
    template void Ln<T>(const T*, T*, std::size_t) noexcept;                   \
    template void Exp<T>(const T*, T*, std::size_t) noexcept;                  \
    template void Sqrt<T>(const T*, T*, std::size_t) noexcept;                 \
    template void ThresholdBelow<T>(const T*, T, T*, std::size_t) noexcept;

// These are the two types that Real admits, and they must follow the definitions, since an
// instantiation needs the body.
SIGKIT_INSTANTIATE_VECTOR(float)
SIGKIT_INSTANTIATE_VECTOR(double)
#undef SIGKIT_INSTANTIATE_VECTOR

}  // namespace SigKit
