/*
 * Computes the points of a deformable closed curve and of arcs, and converts between pad pixels
 * and percentages. DeformCurve needs a geometry made by BuildCurveGeometry and rewrites only its
 * control array, leaving the rest shape alone. For arcs, SegmentCount gives the number of points
 * and ArcPoint places each one. PadWidthForPoint and PadHumanizeForPoint read a pointer position,
 * while PadNodeTopLeft goes from values back to pixels. Pad angles start at the top and run
 * clockwise, unlike those in ArcPoint, which start on the positive x axis.
 */
#include "editor/visualization/circle_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace UI::Circle {
namespace {

constexpr double kStep = 2.0 * std::numbers::pi / kPointCount;
constexpr float kPiF = std::numbers::pi_v<float>;

// Each control point takes three floats with z at zero, so the caller's offset must be a multiple
// of three.
void Store(std::array<float, kControlFloats>& control, int at, Vec2 v) {
    control[at] = v.x;
    control[at + 1] = v.y;
    control[at + 2] = 0;
}

Vec2 Along(Vec2 from, Vec2 direction, float distance) {
    return {from.x + distance * direction.x, from.y + distance * direction.y};
}

}  // namespace

// Builds the rest shape on the unit circle. Point 0 is (1, 0); with four points its direction is
// at 22.5 degrees, which puts the outgoing handle near (1.062, 0.440) and the incoming one near
// (0.938, -0.440).
CurveGeometry BuildCurveGeometry() {
    CurveGeometry g;
    for (int k = 0; k < kPointCount; ++k) {
        const double a = kStep * k;
        const double h = a + kStep / 4;  // the handle leans a quarter step ahead
        const Vec2 p{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        const Vec2 d{static_cast<float>(std::cos(h)), static_cast<float>(std::sin(h))};
        const Vec2 out{1.15f * d.x, 1.15f * d.y};
        const Vec2 in{p.x - (out.x - p.x), p.y - (out.y - p.y)};  // mirrored through P: smooth joins
        g.base[k] = {in, p, out};
        g.directions[k] = d;
    }
    // Each segment fills nine floats: its point, its outgoing handle and the next point's incoming
    // handle. The modulo joins the last segment to point 0.
    for (int k = 0; k < kPointCount; ++k) {
        Store(g.control, 9 * k, g.base[k].point);
        Store(g.control, 9 * k + 3, g.base[k].outgoing);
        Store(g.control, 9 * k + 6, g.base[(k + 1) % kPointCount].incoming);
    }
    // The curve closes by repeating point 0 after the last segment, so the array needs 9 *
    // kPointCount + 3 floats.
    Store(g.control, 9 * kPointCount, g.base[0].point);
    return g;
}

void DeformCurve(CurveGeometry& g, const std::array<float, kPointCount>& features, double seconds, int module,
                 float wobbleGain, float pushGain) {
    for (int i = 0; i < kPointCount; ++i) {
        // A 10 s period per point, neighbours 2.5 s apart; kept in double, as uptimes make t large.
        const double phase = std::fmod((i + 1) * 2.5 + seconds + module, 10.0) / 10.0;
        const float wobble = static_cast<float>(std::sin(2.0 * std::numbers::pi * phase) * 0.05);
        // wobbleGain scales only the feature, so the sine motion continues when the gain is zero.
        const float h = features[i] * 0.02f * wobbleGain + wobble;
        const float s = h * pushGain;
        const Vec2 d = g.directions[i];
        const Vec2 p = Along(g.base[i].point, d, s);
        Store(g.control, 9 * i, p);
        // The handles move by s + h and s - h around a point that moves by s, so they stay
        // mirrored and the join stays smooth.
        Store(g.control, 9 * i + 3, Along(g.base[i].outgoing, d, h + s));
        // The incoming handle lives in the previous segment's slot. Adding kPointCount keeps the
        // index non-negative for point 0.
        Store(g.control, 9 * ((i + kPointCount - 1) % kPointCount) + 6, Along(g.base[i].incoming, d, s - h));
        // The closing copy has to follow point 0, or the curve would open at the seam.
        if (i == 0) Store(g.control, 9 * kPointCount, p);
    }
}

// Detail grows with the square root of the radius, and a partial sweep takes its share. Radius 4
// gives 100 for a full circle and 25 for 90 degrees; radius 1 gives 50, and its 90-degree share of
// 13 is raised to 20.
int SegmentCount(float radius, float sweepDegrees) {
    int n = static_cast<int>(50.0f * std::sqrt(std::max(radius, 0.0f)));
    if (sweepDegrees > 0 && sweepDegrees < 360 && n > 20)
        n = static_cast<int>(static_cast<float>(n) / (360.0f / sweepDegrees) + 0.5f);
    return std::max(n, 20);
}

// Picks the start so that a positive sweep ends at 90 - startDegrees, give or take a full turn.
// Start 30 and sweep 120 return 300, and 300 + 120 = 420 is the same direction as 60. The two
// branches differ by exactly 360 degrees.
float ArcStartDegrees(float startDegrees, float sweepDegrees) {
    float s = 0;
    if (sweepDegrees > 0 && sweepDegrees <= 90) {
        s = sweepDegrees + 270;
    } else if (sweepDegrees > 90) {
        s = sweepDegrees - 90;
    }
    return 360 - (s + startDegrees);
}

Vec2 ArcPoint(float radius, float startDegrees, float sweepDegrees, int segments, int index) {
    // Both ends are included, so there is one step fewer than points: 90 degrees over 4 points
    // steps by 30. A single point would otherwise divide by zero.
    const float step = segments > 1 ? sweepDegrees / static_cast<float>(segments - 1) : 0.0f;
    const float degrees = ArcStartDegrees(startDegrees, sweepDegrees) + step * static_cast<float>(index);
    const float a = degrees * kPiF / 180;
    return {radius * std::cos(a), radius * std::sin(a)};
}

float NodeRadius(float width) {
    return 0.2f + 0.448f * (width / 100);
}

// Equals nodeScale * (nodeRadius + nodeSize / 200), so the ring lies half a node size beyond the
// node radius.
float RingRadius(float nodeRadius, float nodeSize, float nodeScale) {
    return nodeSize / 100 * nodeScale * 0.5f + nodeScale * nodeRadius;
}

Vec2 NodeCentre(float angleDegrees, float radius) {
    const float a = angleDegrees * kPiF / 180;
    return {std::sin(a) * radius, std::cos(a) * radius};
}

// Maps the distance from the centre to a percentage between the two radii: with radii 20 and 120,
// a pointer 70 pixels away gives 50. Equal radii skip the division and start from 0, and the
// limits apply either way.
float PadWidthForPoint(PixelPoint pointer, PixelPoint centre, PadRadii radii, float minimum, float maximum) {
    float value = 0;
    if (radii.inner != radii.outer) {
        const float dx = static_cast<float>(pointer.x - centre.x);
        const float dy = static_cast<float>(pointer.y - centre.y);
        value = (std::sqrt(dy * dy + dx * dx) - radii.inner) / (radii.outer - radii.inner) * 100;
    }
    return value < minimum ? minimum : std::min(value, maximum);
}

float PadHumanizeForPoint(PixelPoint pointer, PixelPoint centre, PadRadii radii, float humanize) {
    const float present = humanize * 180 / 100;
    const float d = static_cast<float>(std::abs(centre.y - pointer.y));
    const float c = static_cast<float>(std::abs(centre.x - pointer.x));
    float angle = present;
    if (pointer.x <= centre.x) {
        // The left half only picks a side; near the centre line the node stays where it is.
        if (pointer.y < centre.y) {
            angle = d < radii.inner - 5 ? present : 0;
        } else if (pointer.y > centre.y) {
            angle = d < radii.inner - 5 ? present : 180;
        }
    } else {
        // Turns the pointer into degrees clockwise from the top. Directly right gives 270 - 180 =
        // 90, or a result of 50; equally far up and right gives 405, which the loop below brings
        // to 45.
        angle = 270 - std::atan2(static_cast<float>(pointer.y - centre.y), static_cast<float>(centre.x - pointer.x)) *
                          180 / kPiF;
        // Close to the vertical axis a small movement would swing the angle widely, so the current
        // value is kept. With an inner radius of 40 this covers less than 10 pixels across and 40
        // up or down.
        if (d < radii.inner && c < radii.inner * 0.25f) angle = present;
    }
    while (angle >= 360)
        angle -= 360;
    return std::clamp(angle, 0.0f, 180.0f) / 180 * 100;
}

// Returns the sprite's top-left corner. On a 200 by 200 pad with a 20 by 20 node, radii 20 and 80,
// width 50 and angle 0, the distance is 50 and the result is (90, 40). At 90 degrees the offset
// applies and gives (135, 85).
PixelPoint PadNodeTopLeft(float width, float angleDegrees, int32_t padWidth, int32_t padHeight, int32_t nodeWidth,
                          int32_t nodeHeight, PadRadii radii) {
    const float r = radii.inner + (radii.outer - radii.inner) * (width / 100);
    // The sprite's visual centre sits off its box on the right and lower half.
    int32_t dx = 0;
    int32_t dy = 0;
    if (angleDegrees >= 45 && angleDegrees <= 135) {
        dx = -5;
        dy = -5;
    } else if (angleDegrees > 135 && angleDegrees <= 225) {
        dy = -10;
    }
    const float a = angleDegrees * kPiF / 180;
    const int32_t hw = padWidth / 2;
    const int32_t hh = padHeight / 2;
    const auto left = static_cast<int32_t>(std::sin(a) * r + static_cast<float>(hw + dx) - static_cast<float>(nodeWidth / 2));
    const auto top = static_cast<int32_t>(static_cast<float>(hh + dy) - std::cos(a) * r - static_cast<float>(nodeHeight / 2));
    return {left, top};
}

}  // namespace UI::Circle
