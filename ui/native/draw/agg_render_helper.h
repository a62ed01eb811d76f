#pragma once

// Vector drawing into a memory drawing context's buffer through Anti-Grain Geometry: rounded rectangles,
// lines, dashed lines, circles and triangles, anti-aliased with the non-zero rule. Shapes are given in
// logical units; the helper scales them by the buffer's display scale and moves them by the context's origin,
// both read at every draw. One helper per buffer, cached in the context; its rasterizer and gamma persist
// between draws. AGG stays inside the implementation file, so including this is cheap. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

class BaseMemoryDrawContext;
class AGGRenderHelperRGBA;

/// Red, green, blue and alpha bytes (straight, not premultiplied).
struct AggColour {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    /// From a 0x00RRGGBB colour (top byte ignored) and a separate alpha.
    [[nodiscard]] static AggColour From(uint32_t rgb, uint8_t alpha) noexcept {
        return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha};
    }
};

/// Kept on the stack while drawing; the helper is the context's shared one.
struct AGGRenderScope {
    String name;
    std::shared_ptr<AGGRenderHelperRGBA> helper;
    bool privateHelper = false;
};

class AGGRenderHelperRGBA {
public:
    /// Attaches a buffer of size pixels (stride in pixels) at a display scale.
    AGGRenderHelperRGBA(uint32_t* pixels, const Size& size, int32_t stride, float scale);
    ~AGGRenderHelperRGBA();
    AGGRenderHelperRGBA(const AGGRenderHelperRGBA&) = delete;
    AGGRenderHelperRGBA& operator=(const AGGRenderHelperRGBA&) = delete;

    /// Fills scope.helper with the context's cached helper, or builds one over its buffer (following its clip
    /// and origin) and caches it. Leaves the scope empty when the context has no pixels.
    static void ForDrawContext(AGGRenderScope& scope, BaseMemoryDrawContext& context);

    /// Clip (device pixels, inclusive) and origin (device pixels) read at every draw.
    std::function<Rect()> clipSource;
    std::function<Point()> originSource;
    /// Keeps the attached pixels alive while a scope still holds the helper after a reallocation.
    std::shared_ptr<const void> pixelOwner;

    // ---- drawing; coordinates are logical units

    /// Right and bottom edges at right + 1 and bottom + 1; a serves the left corners, b the right ones.
    void FillRoundedRect(const Rect& rect, float a, float b, AggColour colour);
    /// Edges offset to fall on pixel centres (StrokeOffset), radii limited to half the smaller side.
    void StrokeRoundedRect(const Rect& rect, float a, float b, float width, AggColour colour, float gamma);
    void FillCircle(float cx, float cy, float radius, AggColour colour);
    void StrokeLine(float x1, float y1, float x2, float y2, float width, AggColour colour);
    void StrokeDashedLine(const float xs[2], const float ys[2], float width, float dash, float gap,
                          float start, float gamma, AggColour colour);
    /// Adds without rendering; Render draws what was added.
    void AddTriangle(const float xs[3], const float ys[3]);
    void AddStrokedPolyline(const float xs[3], const float ys[3], float width, float gamma);
    void Render(AggColour colour);

    [[nodiscard]] float GetGamma() const noexcept { return gamma; }
    [[nodiscard]] float GetScale() const noexcept { return scale; }

    /// The logical offset that puts a stroke of width on pixel centres at scale:
    /// ((round(scale x width) mod 2) / scale + min(scale - 1, 1)) / 2.
    [[nodiscard]] static float StrokeOffset(float scale, float width) noexcept;

private:
    struct Agg;
    void SetGamma(float value);

    Size size;
    float scale = 1.0f;
    float gamma = 1.0f;
    std::unique_ptr<Agg> agg;
};

}  // namespace UI
