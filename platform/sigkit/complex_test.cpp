/*
 * Checks the complex vector routines on three interleaved pairs, so each call passes a count of 3
 * for six floats. Product supplies the reference for the multiplying tests through std::complex,
 * while the last test compares with literal results.
 */
#include "platform/sigkit/complex.h"

#include <complex>
#include <vector>

#include <gtest/gtest.h>

namespace SigKit {
namespace {

using Values = std::vector<float>;  // interleaved (re, im)

// The pairwise products are 2.5, -7-5i and -4i. Each partial product and sum is exact in float,
// which lets the tests compare with EXPECT_EQ.
const Values kA = {1, 2, -3, 0.5f, 0, -1};
const Values kB = {0.5f, -1, 2, 2, 4, 0};

Values Product(const Values& a, const Values& b) {
    Values out(a.size());
    for (std::size_t k = 0; k < a.size() / 2; ++k) {
        const auto p =
            std::complex<float>(a[2 * k], a[2 * k + 1]) * std::complex<float>(b[2 * k], b[2 * k + 1]);
        out[2 * k] = p.real();
        out[2 * k + 1] = p.imag();
    }
    return out;
}

TEST(ComplexVector, MultipliesIntoAnyOfItsOperands) {
    const Values expected = Product(kA, kB);
    Values separate(kA.size());
    ComplexMul(kA.data(), kB.data(), separate.data(), 3);
    EXPECT_EQ(separate, expected);

    // ComplexMulInPlace writes over its second argument, so inPlace starts as kB.
    Values intoA = kA, intoB = kB, inPlace = kB;
    ComplexMul(intoA.data(), kB.data(), intoA.data(), 3);
    ComplexMul(kA.data(), intoB.data(), intoB.data(), 3);
    ComplexMulInPlace(kA.data(), inPlace.data(), 3);
    EXPECT_EQ(intoA, expected);
    EXPECT_EQ(intoB, expected);
    EXPECT_EQ(inPlace, expected);
}

TEST(ComplexVector, AccumulatesProducts) {
    Values accumulator = {1, 1, 1, 1, 1, 1};
    ComplexAddProduct(kA.data(), kB.data(), accumulator.data(), 3);
    // The second call shows that products add up instead of replacing: the first element goes 1,
    // 3.5, 6.
    ComplexAddProduct(kA.data(), kB.data(), accumulator.data(), 3);
    const Values p = Product(kA, kB);
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_FLOAT_EQ(accumulator[i], 1 + 2 * p[i]) << i;
}

TEST(ComplexVector, SplitsAndJoinsParts) {
    const Values real = {3, -4, 0.5f};
    // The filler 9 shows that the zero imaginary parts are really written.
    Values joined(6, 9.0f);
    RealToComplex(real.data(), joined.data(), 3);
    EXPECT_EQ(joined, (Values{3, 0, -4, 0, 0.5f, 0}));

    const Values spectrum = {3, 4, 0, -2, -1, 0};
    Values power(3), magnitude(3), imaginary(3);
    PowerSpectrum(spectrum.data(), power.data(), 3);
    Magnitude(spectrum.data(), magnitude.data(), 3);
    ImaginaryParts(spectrum.data(), imaginary.data(), 3);
    EXPECT_EQ(power, (Values{25, 4, 1}));
    EXPECT_EQ(magnitude, (Values{5, 2, 1}));
    EXPECT_EQ(imaginary, (Values{4, -2, 0}));

    Values inPlace = spectrum;
    PowerSpectrum(inPlace.data(), inPlace.data(), 3);
    // Three powers fill only the first half of the six floats.
    EXPECT_EQ(Values(inPlace.begin(), inPlace.begin() + 3), power);
}

}  // namespace
}  // namespace SigKit
