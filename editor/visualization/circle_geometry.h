#pragma once

// The numbers behind the circle visualization and the pad over it: the closed curve of nine cubic Bezier
// segments and its deformation by the module's features and a slow wobble, arc and ring point counts, where
// the node sits for WIDTH and HUMANIZE, and what a pointer on the pad means for both parameters.
//
// GL space spans -1 … 1 in both axes (y up); pad space is pixels with y down. Pure functions, any thread.

#include <array>
#include <cmath>
#include <cstdint>

namespace UI::Circle {

inline constexpr int kPointCount = 9;
/// Per point P, outgoing handle H and the next point's incoming handle G, then a copy of P0.
inline constexpr int kControlFloats = kPointCount * 9 + 3;

// Time constants of the smoothers at 33.3 updates per second (0.1125 s, 0.18 s and 1.08 s).
inline const float kFastCoefficient = static_cast<float>(1.0 - std::exp(-4.0 / 15.0));
inline const float kWidthCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / 6.0));
inline const float kFeatureCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / 36.0));

struct Vec2 {
    float x = 0;
    float y = 0;
};

struct CurveGeometry {
    struct BasePoint {
        Vec2 incoming;  // G
        Vec2 point;     // P
        Vec2 outgoing;  // H
    };
    /// Segment k is the 12 floats from 9k: P_k, H_k, G_(k+1), P_(k+1); z stays 0.
    std::array<float, kControlFloats> control{};
    std::array<BasePoint, kPointCount> base{};
    std::array<Vec2, kPointCount> directions{};
};

/// The undeformed curve: points on the unit circle, handles a quarter step ahead at radius 1.15.
[[nodiscard]] CurveGeometry BuildCurveGeometry();

/// Moves every point and handle along its direction by the feature value (its smoother's output) and the
/// wobble at `seconds` of the monotonic clock for module index `module`.
void DeformCurve(CurveGeometry& geometry, const std::array<float, kPointCount>& features, double seconds,
                 int module, float wobbleGain = 0.5f, float pushGain = 0.5f);

/// Points of a ring or an arc of `sweepDegrees`: 50·√radius, cut to the sweep's share, never below 20.
[[nodiscard]] int SegmentCount(float radius, float sweepDegrees);

/// The first point's angle of an arc (degrees, counter-clockwise from +x) that ends at the top after
/// turning counter-clockwise by the sweep; see ArcPoint.
[[nodiscard]] float ArcStartDegrees(float startDegrees, float sweepDegrees);
/// Point `index` of `segments` of an arc around the origin.
[[nodiscard]] Vec2 ArcPoint(float radius, float startDegrees, float sweepDegrees, int segments, int index);

/// The spoke's radius for WIDTH 0 … 100: 0.2 … 0.648, before the ring's scale.
[[nodiscard]] float NodeRadius(float width);
/// The ring's radius for that node radius, node size and scale.
[[nodiscard]] float RingRadius(float nodeRadius, float nodeSize, float nodeScale);
/// The node's centre: angle in degrees, 0 at the top, clockwise.
[[nodiscard]] Vec2 NodeCentre(float angleDegrees, float radius);

// ---- the pad ------------------------------------------------------------------------------------------

struct PadRadii {
    float inner = 25;  // WIDTH 0
    float outer = 70;  // WIDTH 100
};

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

/// WIDTH for a pointer at (x, y) with the pad's centre at (cx, cy), clamped into minimum … maximum.
[[nodiscard]] float PadWidthForPoint(PixelPoint pointer, PixelPoint centre, PadRadii radii, float minimum,
                                     float maximum);
/// HUMANIZE (0 … 100) for a pointer; near the centre line on the left, or near the vertical axis close to
/// the centre on the right, the present value stays.
[[nodiscard]] float PadHumanizeForPoint(PixelPoint pointer, PixelPoint centre, PadRadii radii, float humanize);
/// The node's top-left in a pad of padWidth × padHeight for WIDTH and an angle in degrees.
[[nodiscard]] PixelPoint PadNodeTopLeft(float width, float angleDegrees, int32_t padWidth, int32_t padHeight,
                                        int32_t nodeWidth, int32_t nodeHeight, PadRadii radii);

}  // namespace UI::Circle
