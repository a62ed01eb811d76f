#include "dsp/framework/kernels/section_design.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <boost/math/complex/asin.hpp>

namespace DSP {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSectionTwoPi = 6.283185307179586;
constexpr int kLandenSteps = 5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Complement(double k) {
    return std::sqrt(1.0 - k * k);
}

// The next modulus of the descending Landen sequence.
double Landen(double k) {
    const double q = k / (1.0 + Complement(k));
    return q * q;
}

std::array<double, kLandenSteps> LandenModuli(double k) {
    std::array<double, kLandenSteps> v{};
    for (auto& vn : v) {
        k = Landen(k);
        vn = k;
    }
    return v;
}

// A real over a complex divisor; an infinite, undefined or zero divisor gives (NaN, NaN) rather than
// whatever the library's division makes of it, so degenerate designs flow on as NaN.
Complex Reciprocal(double numerator, Complex z) {
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()) || (z.real() == 0.0 && z.imag() == 0.0)) {
        return {kNaN, kNaN};
    }
    return numerator / z;
}

// Back from the Landen-reduced sine (or cosine) of the quarter-period argument to the modulus k.
Complex AscendLanden(Complex w, double k) {
    const auto v = LandenModuli(k);
    for (int n = kLandenSteps - 1; n >= 0; --n)
        w = Reciprocal(1.0 + v[n], Reciprocal(1.0, w) + v[n] * w);
    return w;
}

double Db(double rippleDb) {
    return std::sqrt(std::pow(10.0, -rippleDb / 10.0) - 1.0);
}

}  // namespace

const double kEllipticDiscrimination =
    std::sqrt(std::pow(10.0, 0.0025) - 1.0) / std::sqrt(std::pow(10.0, 9.0) - 1.0);
const double kEllipticSelectivity = EllipticSelectivity(kEllipticDiscrimination);

std::array<BiquadSection, 2> DesignButterworthHighpass(double sampleRate, double cutoff) noexcept {
    std::array<BiquadSection, 2> sections;
    const double omega = kSectionTwoPi * cutoff;
    for (int k = 1; k <= 2; ++k) {
        // Pole angles (2k + n − 1)π/(2n) for n = 4: 5π/8 and 7π/8.
        const double theta = (2.0 * k + 3.0) * kPi / 8.0;
        const BiquadSection analog{0.0, 0.0, 1.0, omega * omega, -2.0 * omega * std::cos(theta), 1.0};
        sections[k - 1] = BilinearTransform(analog, sampleRate, cutoff);
    }
    return sections;
}

double EllipticK(double k) noexcept {
    static const double kMax = std::sqrt(0.999999999999);
    if (k > kMax) {
        const double kc = Complement(k);
        const double quarter = kc / 4.0;
        const double ln = std::fabs(quarter) < 1e-36 ? -1e35 : std::log(quarter);
        const double l = -ln;
        return l + (l - 1.0) * kc * kc / 2.0;
    }
    double result = kPi / 2.0;
    for (int n = 0; n < kLandenSteps; ++n) {
        k = Landen(k);
        result *= 1.0 + k;
        if (std::fabs(k) < 1e-30) break;
    }
    return result;
}

Complex EllipticSn(Complex u, double k) noexcept {
    return AscendLanden(std::sin(u * (kPi / 2.0)), k);
}

Complex EllipticCd(Complex u, double k) noexcept {
    return AscendLanden(std::cos(u * (kPi / 2.0)), k);
}

Complex EllipticArcSn(Complex w, double k) noexcept {
    const double r = EllipticK(Complement(k)) / EllipticK(k);
    for (int n = 0; n < kLandenSteps; ++n) {
        // Gauss's descending transformation: sn(u, k) = (1 + k₊) s / (1 + k₊ s²) with s = sn(u/(1 + k₊), k₊),
        // inverted as s = 2w / ((1 + k₊)(1 + √(1 − k² w²))). The factor is the successor's 1 + k₊; 1 + k
        // would leave the result off by the ratio of the two, no inverse of EllipticSn once k is not tiny.
        const Complex root = std::sqrt(1.0 - k * k * w * w);
        const double next = Landen(k);
        w = 2.0 * w / ((1.0 + next) * (1.0 + root));
        k = next;
    }
    Complex u = (2.0 / kPi) * boost::math::asin(w);
    if (!std::isfinite(u.real()) || !std::isfinite(u.imag())) return {kNaN, kNaN};
    double re = u.real();
    double im = u.imag();
    while (re < 0.0)
        re += 2.0;
    while (re > 2.0)
        re -= 2.0;
    while (im < -r)
        im += 2.0 * r;
    while (im > r)
        im -= 2.0 * r;
    return {re, im};
}

double EllipticSelectivity(double k1) noexcept {
    const double k1c = Complement(k1);
    double q = std::pow(k1c, 12.0);
    for (int i = 1; i <= 6; ++i) {
        const double s = EllipticSn((2.0 * i - 1.0) / 12.0, k1c).real();
        q *= s * s * s * s;
    }
    return std::sqrt(1.0 - q * q);
}

EllipticSections DesignElliptic(EllipticResponse response, double sampleRate, double passEdge,
                                double rippleDb, double stopEdge, double attenuationDb) noexcept {
    const double ep = Db(rippleDb);
    const double es = Db(attenuationDb);
    const double k1 = ep / es;
    const double k = EllipticSelectivity(k1);
    const bool highpass = response == EllipticResponse::kHighpass;
    EllipticSections sections;

    const double m = passEdge / std::max(stopEdge, passEdge / k);
    const double v0 = -EllipticArcSn(Complex{0.0, 1.0 / ep}, k1).imag() / 12.0;
    const double omega = kSectionTwoPi * passEdge;
    const double scale = highpass ? 1.0 / omega : omega;
    const Complex j{0.0, 1.0};
    for (int i = 1; i <= 6; ++i) {
        const double ui = (2.0 * i - 1.0) / 12.0;
        const Complex zero = j * scale / (m * EllipticCd(ui, m).real());
        const Complex pole = j * scale * EllipticCd(Complex{ui, v0}, m);
        const Complex iz = Reciprocal(1.0, zero);
        const Complex ip = Reciprocal(1.0, pole);
        const double zn = std::norm(iz);
        const double pn = std::norm(ip);
        const BiquadSection analog =
            highpass ? BiquadSection{zn, -2.0 * iz.real(), 1.0, pn, -2.0 * ip.real(), 1.0}
                     : BiquadSection{1.0, -2.0 * iz.real(), zn, 1.0, -2.0 * ip.real(), pn};
        sections[i - 1] = BilinearTransform(analog, sampleRate, passEdge);
    }
    return sections;
}

}  // namespace DSP
