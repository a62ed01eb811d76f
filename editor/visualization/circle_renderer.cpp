/*
 * Keeps the look of the picture as smoother targets and turns it into OpenGL calls. The setters
 * only move targets or flags, Tick steps the features and deforms the curve, and Render steps the
 * other smoothers while it draws. Nothing here enables the depth test, so the order of calls
 * decides what covers what: outer circle, glow, curves, mask, centre, ring, then spoke and node.
 * Initialize has to come first, because Render returns at once without textures. Ring, value arc
 * and node read the targets directly and so follow a parameter at once, while glow and curves
 * glide after it.
 */
#include "editor/visualization/circle_renderer.h"

#include <cmath>
#include <numbers>

namespace UI {
namespace {

constexpr uint32_t kDark = 0x13161A;
constexpr uint32_t kArcColour = 0xFFBB53;
constexpr uint32_t kArcBypassedColour = 0x654F2D;
constexpr float kBackground[3] = {0.0745098f, 0.0862745f, 0.1019608f};

void SetColour(const CircleGL& gl, uint32_t rgb, float alpha) {
    // Each byte is divided by 255: 0xFFBB53 gives 1.0, 0.733 and 0.325.
    gl.Color4f(static_cast<float>((rgb >> 16) & 0xFF) / 255, static_cast<float>((rgb >> 8) & 0xFF) / 255,
               static_cast<float>(rgb & 0xFF) / 255, alpha);
}

}  // namespace

CircleRenderer::CircleRenderer(float displayScale) : displayScale(displayScale) {
    // Three speeds: the features have the smallest coefficient (about 0.027), WIDTH a middle one
    // (0.154) and the looks the largest (0.234).
    for (auto& s : featureSmoothers)
        s.SetCoefficient(Circle::kFeatureCoefficient);
    widthSmoother.SetCoefficient(Circle::kWidthCoefficient);
    for (auto* s : {&scaleSmoother, &amount, &curveAngle, &arcSweep, &glowAlpha, &curveAlpha, &centerAlpha,
                    &effectOnlyAlpha})
        s->SetCoefficient(Circle::kFastCoefficient);
}

void CircleRenderer::Initialize(const CircleGL& gl, std::span<const Image, kSpriteCount> sprites) {
    gl.Enable(GL_BLEND);
    // Weights the source by its own alpha, so sprite pixels are expected with colours not yet
    // multiplied by alpha.
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (smoothLines) gl.Enable(GL_LINE_SMOOTH);
    // Both lists start over so that Initialize can run again for a new context; the loop below
    // appends one entry to each per sprite.
    textures.clear();
    textureSizes.clear();
    const auto alphas = [](const Image& image) { return Circle::AlphaImage{image.width, image.height, image.pixels}; };
    for (int s = 0; s < kSpriteCount; ++s) {
        shownTexels[s] = Circle::ShownTexels(alphas(sprites[s]));
        clearTexels[s] = Circle::ClearTexels(alphas(sprites[s]));
    }
    outerUnderMask = Circle::Hides(alphas(sprites[kMask]), alphas(sprites[kOuterCircle]));
    std::vector<uint8_t> bytes;
    for (const Image& image : sprites) {
        const auto count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() < count) {
            // The placeholders keep list positions equal to the Sprite values. BeginSprite
            // recognises the 0 and draws nothing.
            textures.push_back(0);
            textureSizes.emplace_back(0, 0);
            continue;
        }
        // 0xAARRGGBB words to R, G, B, A bytes.
        bytes.resize(count * 4);
        // The shifts fix the byte order whatever the machine's endianness: 0x80FFBB53 is stored as
        // FF, BB, 53, 80.
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = image.pixels[i];
            bytes[4 * i] = static_cast<uint8_t>(p >> 16);
            bytes[4 * i + 1] = static_cast<uint8_t>(p >> 8);
            bytes[4 * i + 2] = static_cast<uint8_t>(p);
            bytes[4 * i + 3] = static_cast<uint8_t>(p >> 24);
        }
        GLuint name = 0;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        // Only level 0 is uploaded, and the default minifying filter expects mipmaps, without
        // which the texture would be incomplete.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping stops linear filtering at the border from mixing in texels of the opposite
        // edge.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      bytes.data());
        textures.push_back(name);
        textureSizes.emplace_back(image.width, image.height);
    }
}

// Each call advances the feature smoothers by one step however much time has passed; the clock
// value goes only to the deformation. The speed of the features therefore depends on how often
// this is called.
void CircleRenderer::Tick(double seconds) {
    std::array<float, Circle::kPointCount> features{};
    for (int i = 0; i < Circle::kPointCount; ++i)
        features[i] = featureSmoothers[i].Next();
    Circle::DeformCurve(geometry, features, seconds, 0, wobbleGain, pushGain);
}

void CircleRenderer::SetFeatures(std::span<const float> values) {
    if (values.size() != featureSmoothers.size()) return;
    for (size_t i = 0; i < values.size(); ++i)
        featureSmoothers[i].SetTarget(values[i]);
}

void CircleRenderer::SetHumanize(float humanize) {
    // At HUMANIZE 50 the curves turn by 22.5 degrees and the value arc spans 90.
    curveAngle.SetTarget(humanize * 45 / 100);
    arcSweep.SetTarget(humanize * 180 / 100);
}

void CircleRenderer::SetAmount(float value) {
    // The target is stored under bypass as well, so that ApplyLooks can bring back the right look
    // when bypass ends.
    amount.SetTarget(value);
    if (!bypass) UpdateAmountLook(value, false);
}

void CircleRenderer::SetBypass(bool bypassed) {
    bypass = bypassed;
    ApplyLooks();
}

void CircleRenderer::SetSolo(bool solo) {
    effectOnly = solo;
    UpdateStateLook();
}

void CircleRenderer::ApplyLooks() {
    UpdateStateLook();
    UpdateAmountLook(amount.target, bypass);
}

void CircleRenderer::UpdateAmountLook(float x, bool bypassed) {
    if (bypassed) {
        glowAlpha.SetTarget(0);
        curveAlpha.SetTarget(0.1f);
    } else if (x < 50) {
        glowAlpha.SetTarget(0.2f + 0.15f * x / 50);
        curveAlpha.SetTarget(0.2f + 0.15f * x / 50);
    } else {
        glowAlpha.SetTarget(0.35f + 0.15f * (x - 50) / 50);
        curveAlpha.SetTarget(0.35f + 0.25f * (x - 50) / 50);
    }
}

// Each call sets both centre sprites' targets, one of them to 0, so switching solo cross-fades
// them and both can be drawn for some frames.
void CircleRenderer::UpdateStateLook() {
    if (effectOnly) {
        centerAlpha.SetTarget(0);
        effectOnlyAlpha.SetTarget(bypass ? 0.6f : 1.0f);
    } else {
        centerAlpha.SetTarget(bypass ? 0.1f : 1.0f);
        effectOnlyAlpha.SetTarget(0);
    }
}

void CircleRenderer::Render(const CircleGL& gl) {
    if (textures.empty()) return;
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.ClearColor(kBackground[0], kBackground[1], kBackground[2], 1);  // from the next frame on
    gl.PushMatrix();
    // The mask comes later at full alpha, so an outer circle wholly beneath its opaque texels
    // would cost fill time and show nothing.
    if (!outerUnderMask) CoveringQuad(gl, kOuterCircle, 1, 1);
    scaleSmoother.SetTarget(1.5f);  // the one module is always the one active
    // Stepping inside the condition lets the glow's alpha advance on frames where it is not drawn;
    // otherwise it could never rise from 0 again.
    if (const float a = glowAlpha.Next(); a > 0) {
        gl.PushMatrix();
        // WIDTH 0 … 100 scales the glow by 0.7 … 0.95, so a smoothed 50 gives 0.825. The same
        // factor goes to the matrix and to CoveringQuad, and the two must agree or the scissor
        // boxes would miss the picture.
        const float s = 0.7f + 0.25f * (widthSmoother.Next() / 100);
        gl.Scalef(s, s, 1);
        CoveringQuad(gl, kGlow, a, s);
        gl.PopMatrix();
    }
    const float scale = scaleSmoother.Next();
    DrawCurves(gl, scale, curveAngle.Next());
    CoveringQuad(gl, kMask, 1, 1);
    DrawCenter(gl);
    gl.PopMatrix();
    gl.PushMatrix();
    // Targets rather than smoothed values: the node goes straight to where the parameters put it.
    DrawNode(gl, arcSweep.target, Circle::NodeRadius(widthSmoother.target));
    gl.PopMatrix();
}

void CircleRenderer::CoveringQuad(const CircleGL& gl, Sprite sprite, float alpha, float scale) {
    const auto [vw, vh] = viewport;
    const auto [tw, th] = textureSizes[sprite];
    // Without a viewport size or a sprite size there is nothing to work out coverage from, so the
    // whole quad is drawn.
    if (vw <= 0 || vh <= 0 || tw <= 0) {
        Quad(gl, sprite, alpha, -kQuadHalf, -kQuadHalf, kQuadHalf, kQuadHalf, 0);
        return;
    }
    // A software rasteriser shades every pixel a quad covers, transparent texels as much as any: the parts of
    // the quad that read only transparent texels are left out, which would have left their pixels as they were.
    const Circle::AlphaImage size{tw, th, {}};
    // Used only for the pixel arithmetic. The vertices below stay at kQuadHalf because the
    // caller's matrix already applies the scale.
    const float h = kQuadHalf * scale;
    const Circle::QuadPlacement place{-h, -h, h, h, vw, vh};
    const Circle::Box reached = Circle::PixelsReaching(shownTexels[sprite], size, place);
    // Takes the pixels lying within the clear rectangle out of those the visible texels reach; for
    // a ring-shaped sprite, boxes around the hole remain.
    const std::vector<Circle::Box> parts =
        Circle::Subtract(reached, Circle::PixelsWithin(clearTexels[sprite], size, place));
    if (parts.empty()) return;  // transparent throughout
    // A single part that fills the viewport gains nothing from a scissor, so it takes the plain
    // path.
    if (parts.size() == 1 && parts[0] == Circle::Box{0, vw - 1, 0, vh - 1}) {
        Quad(gl, sprite, alpha, -kQuadHalf, -kQuadHalf, kQuadHalf, kQuadHalf, 0);
        return;
    }
    if (!BeginSprite(gl, sprite, alpha)) return;
    gl.Enable(GL_SCISSOR_TEST);
    for (const Circle::Box& part : parts) {
        // Box edges are inclusive, hence the + 1: left 10 and right 19 make a width of 10. The
        // full quad is sent again for each part, so the parts must not overlap, or translucent
        // texels would blend twice there.
        gl.Scissor(part.left, part.low, part.right - part.left + 1, part.high - part.low + 1);
        QuadVertices(gl, -kQuadHalf, -kQuadHalf, kQuadHalf, kQuadHalf, 0);
    }
    // Left on, the scissor would also cut off later drawing and the next frame's Clear.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_TEXTURE_2D);
}

bool CircleRenderer::BeginSprite(const CircleGL& gl, Sprite sprite, float alpha) {
    const GLuint texture = static_cast<size_t>(sprite) < textures.size() ? textures[sprite] : 0;
    if (texture == 0) return false;  // a sprite that failed to load: a white square would cover the picture
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // With GL_MODULATE, white keeps the texel colours and alpha scales only their opacity.
    // Texturing stays on after a true result, and the caller has to switch it off.
    gl.Color4f(1, 1, 1, alpha);
    return true;
}

void CircleRenderer::Quad(const CircleGL& gl, Sprite sprite, float alpha, float left, float bottom, float right,
                          float top, float z) {
    if (!BeginSprite(gl, sprite, alpha)) return;
    QuadVertices(gl, left, bottom, right, top, z);
    gl.Disable(GL_TEXTURE_2D);
}

void CircleRenderer::QuadVertices(const CircleGL& gl, float left, float bottom, float right, float top, float z) {
    gl.Begin(GL_QUADS);
    // The image's first row at the top.
    gl.TexCoord2f(0, 0);
    gl.Vertex3f(left, top, z);
    gl.TexCoord2f(0, 1);
    gl.Vertex3f(left, bottom, z);
    gl.TexCoord2f(1, 1);
    gl.Vertex3f(right, bottom, z);
    gl.TexCoord2f(1, 0);
    gl.Vertex3f(right, top, z);
    gl.End();
}

void CircleRenderer::DrawCurves(const CircleGL& gl, float scale, float angle) {
    const float b = widthSmoother.Next();  // a second step per frame while the glow shows
    const float alpha = curveAlpha.Next();
    gl.PushMatrix();
    gl.Scalef(scale, scale, 0.1f);
    // Three copies of one curve, the second and third turned in opposite directions by the
    // HUMANIZE angle. At WIDTH 0 their scales are 0.35, 0.36 and 0.37, almost on top of each
    // other; at 100 they spread to 0.35, 0.45 and 0.55. The outer matrix multiplies these by the
    // common scale.
    const struct {
        float k, z, rotation;
        std::array<float, 3> colour;
    } passes[] = {
        {0.35f, 0.1f, 0, {0.972549f, 0.647059f, 0.160784f}},
        {0.36f + 0.09f * (b / 100), 0.1f, -angle, {0.972549f, 0.580392f, 0.160784f}},
        {0.37f + 0.18f * (b / 100), 1.0f, angle, {0.949020f, 0.482353f, 0.329412f}},
    };
    for (const auto& pass : passes) {
        gl.PushMatrix();
        gl.Scalef(pass.k, pass.k, pass.z);
        if (pass.rotation != 0) gl.Rotatef(pass.rotation, 0, 0, 1);
        DrawCurve(gl, pass.colour, alpha, 0.1f);
        gl.PopMatrix();
    }
    gl.PopMatrix();
}

void CircleRenderer::DrawCurve(const CircleGL& gl, const std::array<float, 3>& colour, float alpha, float zOffset) {
    gl.PushMatrix();
    gl.LineWidth(2 * displayScale);
    gl.Enable(GL_MAP1_VERTEX_3);
    gl.Color4f(colour[0], colour[1], colour[2], alpha);
    gl.Translatef(0, 0, zOffset);
    for (int k = 0; k < Circle::kPointCount; ++k) {
        // Four control points of three floats each. Neighbouring segments share a point, so the
        // start moves by 9 floats and not 12; the last segment reads floats 72 … 83, ending in the
        // copy of the first point that closes the curve.
        gl.Map1f(GL_MAP1_VERTEX_3, 0, 1, 3, 4, &geometry.control[9 * k]);
        gl.Begin(GL_LINE_STRIP);
        // Eleven parameter values from 0 to 1 make ten chords, and both ends are evaluated so that
        // one strip meets the next.
        for (int j = 0; j <= 10; ++j)
            gl.EvalCoord1f(static_cast<float>(j) / 10);
        gl.End();
    }
    gl.Disable(GL_MAP1_VERTEX_3);
    gl.PopMatrix();
}

void CircleRenderer::DrawCenter(const CircleGL& gl) {
    // Both are stepped before either is tested, so a hidden sprite still moves towards its target.
    const float c = centerAlpha.Next();
    const float e = effectOnlyAlpha.Next();
    if (e > 0) Quad(gl, kEffectOnlyCenter, e, -kCenterHalf, -kCenterHalf, kCenterHalf, kCenterHalf, 1);
    if (c > 0) Quad(gl, kCenterCircle, c, -kCenterHalf, -kCenterHalf, kCenterHalf, kCenterHalf, 1);

    // The same WIDTH target that DrawNode receives, which keeps ring and node together.
    const float rw = Circle::NodeRadius(widthSmoother.target);
    const float ring = Circle::RingRadius(rw, kNodeSize, kNodeScale);

    gl.PushMatrix();
    gl.LineWidth(2 * displayScale);
    gl.Color4f(kBackground[0], kBackground[1], kBackground[2], 0.1f);
    const int n = Circle::SegmentCount(ring, 360);
    gl.Begin(GL_LINE_LOOP);
    // The loop primitive joins the last point to the first, so the angles stop one step short of
    // the full turn.
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        gl.Vertex3f(ring * static_cast<float>(std::cos(a)), ring * static_cast<float>(std::sin(a)), 0);
    }
    gl.End();
    gl.PopMatrix();

    gl.PushMatrix();
    DrawArc(gl, ring, 180, Circle::SegmentCount(ring, 180), 2.5f, kDark);
    gl.PopMatrix();

    const float sweep = arcSweep.target;
    const uint32_t arcColour = bypass ? kArcBypassedColour : kArcColour;
    gl.PushMatrix();
    // Drawn after the dark half-circle and wider, 3.5 against 2.5, so that it covers the track
    // along its sweep.
    DrawArc(gl, ring, sweep, Circle::SegmentCount(ring, sweep), 3.5f, arcColour);
    gl.PopMatrix();

    // Ticks across the ring at both ends of the track, the start in the value arc's colour.
    const float rt = rw + 0.01f;
    gl.PushMatrix();
    gl.LineWidth(2.5f * displayScale);
    // Sign 1 is the top tick and -1 the bottom one. With rw at 0.2, rt is 0.21 and the tick runs
    // from 0.081 to 0.126 from the centre.
    for (const auto& [sign, colour] : {std::pair{1.0f, arcColour}, std::pair{-1.0f, kDark}}) {
        SetColour(gl, colour, 1);
        gl.Begin(GL_LINES);
        gl.Vertex3f(0, sign * (rt - 0.075f) * kNodeScale, 0);
        gl.Vertex3f(0, sign * rt * kNodeScale, 0);
        gl.End();
    }
    gl.PopMatrix();
}

void CircleRenderer::DrawArc(const CircleGL& gl, float radius, float sweep, int segments, float width,
                             uint32_t colour) {
    gl.LineWidth(width * displayScale);
    SetColour(gl, colour, 1);
    gl.Begin(GL_LINE_STRIP);
    // The count is of points, so the strip has one line fewer than segments.
    for (int i = 0; i < segments; ++i) {
        const Circle::Vec2 p = Circle::ArcPoint(radius, 0, sweep, segments, i);
        gl.Vertex3f(p.x, p.y, 0);
    }
    gl.End();
}

void CircleRenderer::DrawNode(const CircleGL& gl, float angle, float radius) {
    const Circle::Vec2 p = Circle::NodeCentre(angle, radius);
    gl.LineWidth(2.5f * displayScale);
    SetColour(gl, kDark, 1);
    // The spoke goes first, so the node's sprite is painted over its outer end.
    gl.Begin(GL_LINES);
    gl.Vertex3f(0, 0, 0);
    gl.Vertex3f(kNodeScale * p.x, kNodeScale * p.y, 0);
    gl.End();
    // Bypass takes precedence over a drag, and only index 0 counts because the picture has a
    // single node.
    const Sprite sprite = bypass                       ? kNodeDisabled
                          : padDrag && *padDrag == 0u ? kNodeActive
                                                      : kNode;
    // Centre and half size are both scaled by kNodeScale: a centre at x 0.5 gives a quad from 0.18
    // to 0.42.
    const float h = kNodeSize / 2;
    Quad(gl, sprite, 1, kNodeScale * (p.x - h), kNodeScale * (p.y - h), kNodeScale * (p.x + h),
         kNodeScale * (p.y + h), -1);
}

}  // namespace UI
