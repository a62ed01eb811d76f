#pragma once

// The circle visualization's picture: a glowing disc with three wobbling closed curves shaped by the
// harmonizer's features, a ring with a half-circle track and a value arc for HUMANIZE, a node on a spoke
// whose angle follows HUMANIZE and whose distance WIDTH, and a centre sprite that follows BYPASS and SOLO.
// Every animated quantity is a smoother stepped once per frame (the features once per tick).
//
// Parameter handlers, Tick and Render on the UI thread; Initialize, Render and Shutdown with the context
// current. Drawing uses the identity matrices: the window spans -1 … 1 in x and y (y up).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "editor/visualization/circle_geometry.h"
#include "editor/visualization/circle_gl.h"
#include "editor/visualization/sprite_coverage.h"
#include "vnbase/util/value_smoother.h"

namespace UI {

class CircleRenderer {
public:
    static constexpr int kSpriteCount = 8;
    enum Sprite : int {
        kOuterCircle = 0, kMask, kCenterCircle, kEffectOnlyCenter, kGlow, kNode, kNodeActive, kNodeDisabled,
    };
    /// Rows from the top in 0xAARRGGBB words; an empty image stands for one that failed to load.
    struct Image {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
    };

    /// Line widths are in device pixels: the curves' 2 and every other line's width times the display scale.
    explicit CircleRenderer(float displayScale = 1.0f);

    // ---- context current ----
    /// Blending on (and line smoothing when asked); uploads every sprite once (0 for an empty one, whose quads
    /// are then left out).
    void Initialize(const CircleGL& gl, std::span<const Image, kSpriteCount> sprites);
    /// Forgets the textures, which go with the context.
    void Shutdown() {
        textures.clear();
        textureSizes.clear();
    }
    /// One frame; nothing before Initialize. The caller presents it.
    void Render(const CircleGL& gl);

    // ---- UI thread ----
    /// The lines' widths for another display scale.
    void SetDisplayScale(float scale) noexcept { displayScale = scale; }
    /// The viewport's pixels, for drawing the sprites only where they can change any; 0 × 0 (the start)
    /// draws every sprite over its whole quad.
    void SetViewportSize(int32_t width, int32_t height) noexcept { viewport = {width, height}; }
    /// Anti-aliased lines where the context has no samples to smooth them (from the next Initialize).
    void SetSmoothLines(bool smooth) noexcept { smoothLines = smooth; }
    [[nodiscard]] float GetDisplayScale() const noexcept { return displayScale; }
    [[nodiscard]] bool SmoothsLines() const noexcept { return smoothLines; }
    /// Steps the feature smoothers and deforms the curves for `seconds` of the monotonic clock.
    void Tick(double seconds);
    /// The newest result's values; a count other than 9 changes nothing.
    void SetFeatures(std::span<const float> values);
    void SetWidth(float width) { widthSmoother.SetTarget(width); }
    void SetHumanize(float humanize);
    void SetAmount(float amount);
    void SetBypass(bool bypassed);
    void SetSolo(bool solo);
    /// The looks of the current BYPASS, SOLO and AMOUNT, once every parameter is bound.
    void ApplyLooks();
    /// The pad's node being dragged (its index), which shows the active sprite.
    void SetPadDrag(std::optional<uint32_t> node) { padDrag = node; }
    void SetPadHover(std::optional<uint32_t> node) { padHover = node; }

    [[nodiscard]] const std::vector<GLuint>& GetTextures() const noexcept { return textures; }
    /// The pixel sizes of the sprites uploaded, in texture order (0 × 0 for an empty one).
    [[nodiscard]] const std::vector<std::pair<int32_t, int32_t>>& GetTextureSizes() const noexcept { return textureSizes; }
    [[nodiscard]] const Circle::CurveGeometry& GetGeometry() const noexcept { return geometry; }
    [[nodiscard]] float GetFeatureTarget(int index) const noexcept { return featureSmoothers.at(index).target; }

    // Sizes in window halves, as the picture is laid out.
    static constexpr float kNodeScale = 0.6f;
    static constexpr float kQuadHalf = 1.0f;
    static constexpr float kCenterHalf = 0.48f;
    static constexpr float kNodeSize = 0.4f;

private:
    void UpdateAmountLook(float amount, bool bypassed);
    void UpdateStateLook();
    void Quad(const CircleGL& gl, Sprite sprite, float alpha, float left, float bottom, float right, float top,
              float z);
    /// A full quad of the sprite scaled by `scale` about the centre, drawn only where it has texels that are not
    /// transparent.
    void CoveringQuad(const CircleGL& gl, Sprite sprite, float alpha, float scale);
    /// Texturing with the sprite at alpha; false, with nothing changed, for a sprite without a texture.
    bool BeginSprite(const CircleGL& gl, Sprite sprite, float alpha);
    void QuadVertices(const CircleGL& gl, float left, float bottom, float right, float top, float z);
    void DrawCurves(const CircleGL& gl, float scale, float angle);
    void DrawCurve(const CircleGL& gl, const std::array<float, 3>& colour, float alpha, float zOffset);
    void DrawCenter(const CircleGL& gl);
    void DrawArc(const CircleGL& gl, float radius, float sweep, int segments, float width, uint32_t colour);
    void DrawNode(const CircleGL& gl, float angle, float radius);

    std::array<Util::ValueSmoother, Circle::kPointCount> featureSmoothers{};
    Util::ValueSmoother widthSmoother;
    Util::ValueSmoother scaleSmoother;
    std::vector<GLuint> textures;
    std::vector<std::pair<int32_t, int32_t>> textureSizes;
    // Per sprite, from the last Initialize: the texels that are not transparent and the largest clear
    // rectangle.
    std::array<Circle::Box, kSpriteCount> shownTexels{};
    std::array<Circle::Box, kSpriteCount> clearTexels{};
    // The outer circle lies wholly under the mask's opaque texels, which are drawn over it at full alpha.
    bool outerUnderMask = false;
    std::pair<int32_t, int32_t> viewport{0, 0};
    bool bypass = false;
    bool effectOnly = false;
    Circle::CurveGeometry geometry = Circle::BuildCurveGeometry();
    float displayScale;
    bool smoothLines = false;
    float wobbleGain = 0.5f;
    float pushGain = 0.5f;
    Util::ValueSmoother amount;
    Util::ValueSmoother curveAngle;
    Util::ValueSmoother arcSweep;
    Util::ValueSmoother glowAlpha;
    Util::ValueSmoother curveAlpha;
    Util::ValueSmoother centerAlpha;
    Util::ValueSmoother effectOnlyAlpha;
    std::optional<uint32_t> padHover;
    std::optional<uint32_t> padDrag;
};

}  // namespace UI
