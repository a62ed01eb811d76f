#include "editor/visualization/circle_renderer.h"

#include <EGL/egl.h>

#include <chrono>
#include <cmath>
#include <future>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "dsp/framework/meters/meter_result_delegate.h"
#include "editor/visualization/circle_visualization.h"
#include "platform/kernel/wait_test_support.h"
#include "plugin/product/meter_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/layer_scene_test_support.h"

namespace {

using UI::CircleRenderer;

// ---- a recorder in place of the GL context -------------------------------------------------------------

struct Call {
    std::string name;
    std::array<float, 4> f{};
    GLenum e = 0;
    GLuint texture = 0;
};

std::vector<Call>* gCalls = nullptr;
GLuint gNextTexture = 0;

void Note(const char* name, std::array<float, 4> f = {}, GLenum e = 0, GLuint texture = 0) {
    gCalls->push_back({name, f, e, texture});
}

UI::CircleGL RecordingGL() {
    UI::CircleGL gl{};
    gl.Clear = [](GLbitfield) { Note("Clear"); };
    gl.ClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Note("ClearColor", {r, g, b, a}); };
    gl.Enable = [](GLenum e) { Note("Enable", {}, e); };
    gl.Disable = [](GLenum e) { Note("Disable", {}, e); };
    gl.BlendFunc = [](GLenum, GLenum) { Note("BlendFunc"); };
    gl.PushMatrix = [] { Note("Push"); };
    gl.PopMatrix = [] { Note("Pop"); };
    gl.Scalef = [](GLfloat x, GLfloat y, GLfloat z) { Note("Scale", {x, y, z}); };
    gl.Rotatef = [](GLfloat a, GLfloat, GLfloat, GLfloat) { Note("Rotate", {a}); };
    gl.Translatef = [](GLfloat, GLfloat, GLfloat) { Note("Translate"); };
    gl.Color4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Note("Color", {r, g, b, a}); };
    gl.LineWidth = [](GLfloat w) { Note("LineWidth", {w}); };
    gl.Begin = [](GLenum mode) { Note("Begin", {}, mode); };
    gl.End = [] { Note("End"); };
    gl.Vertex3f = [](GLfloat x, GLfloat y, GLfloat z) { Note("Vertex", {x, y, z}); };
    gl.TexCoord2f = [](GLfloat, GLfloat) {};
    gl.TexEnvi = [](GLenum, GLenum, GLint) {};
    gl.Map1f = [](GLenum, GLfloat, GLfloat, GLint, GLint, const GLfloat*) { Note("Map1"); };
    gl.EvalCoord1f = [](GLfloat t) { Note("Eval", {t}); };
    gl.GenTextures = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = ++gNextTexture;
    };
    gl.BindTexture = [](GLenum, GLuint texture) { Note("Bind", {}, 0, texture); };
    gl.TexParameteri = [](GLenum, GLenum, GLint) {};
    gl.TexImage2D = [](GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum, GLenum, const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        Note("Upload", {static_cast<float>(w), static_cast<float>(h), static_cast<float>(bytes[0]), static_cast<float>(bytes[3])});
    };
    gl.ReadPixels = [](GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) {};
    gl.Scissor = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        Note("Scissor", {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)});
    };
    return gl;
}

/// A primitive as drawn: its mode, the colour set before it, the texture bound, its points.
struct Primitive {
    GLenum mode;
    std::array<float, 4> colour;
    GLuint texture;
    std::vector<std::array<float, 4>> points;  // vertices or evaluator coordinates
};

std::vector<Primitive> Primitives(const std::vector<Call>& calls) {
    std::vector<Primitive> out;
    std::array<float, 4> colour{};
    GLuint texture = 0;
    bool textured = false;
    for (const Call& c : calls) {
        if (c.name == "Color") colour = c.f;
        if (c.name == "Bind") texture = c.texture;
        if (c.name == "Enable" && c.e == GL_TEXTURE_2D) textured = true;
        if (c.name == "Disable" && c.e == GL_TEXTURE_2D) textured = false;
        if (c.name == "Begin") out.push_back({c.e, colour, textured ? texture : 0, {}});
        if (c.name == "Vertex" || c.name == "Eval") out.back().points.push_back(c.f);
    }
    return out;
}

std::array<CircleRenderer::Image, CircleRenderer::kSpriteCount> Sprites(int32_t size,
                                                                         uint32_t (*colour)(int, int32_t, int32_t,
                                                                                            int32_t)) {
    std::array<CircleRenderer::Image, CircleRenderer::kSpriteCount> sprites;
    for (int s = 0; s < CircleRenderer::kSpriteCount; ++s) {
        sprites[s] = {size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                sprites[s].pixels[y * size + x] = colour(s, x, y, size);
    }
    return sprites;
}

uint32_t Flat(int sprite, int32_t, int32_t, int32_t) {
    return 0xFF000000u | static_cast<uint32_t>(sprite);
}

class CircleRecording : public testing::Test {
protected:
    CircleRecording() {
        gCalls = &calls;
        renderer.Initialize(gl, Sprites(2, Flat));
        renderer.SetWidth(0);
        renderer.SetHumanize(50);
        renderer.SetAmount(50);
        renderer.SetBypass(false);
        renderer.SetSolo(false);
        renderer.ApplyLooks();
    }
    ~CircleRecording() override { gCalls = nullptr; }

    std::vector<Primitive> Frame() {
        calls.clear();
        renderer.Render(gl);
        return Primitives(calls);
    }
    /// Frames until the fades have settled.
    std::vector<Primitive> SettledFrame() {
        for (int i = 0; i < 400; ++i)
            renderer.Render(gl);
        return Frame();
    }
    GLuint Texture(CircleRenderer::Sprite s) const { return renderer.GetTextures()[s]; }
    const Primitive* Textured(const std::vector<Primitive>& frame, CircleRenderer::Sprite s) const {
        for (const auto& p : frame)
            if (p.mode == GL_QUADS && p.texture == Texture(s)) return &p;
        return nullptr;
    }

    std::vector<Call> calls;
    UI::CircleGL gl = RecordingGL();
    CircleRenderer renderer;
};

TEST_F(CircleRecording, UploadsEverySpriteOncePerContextAsRgbaBytes) {
    CircleRenderer fresh;
    calls.clear();
    auto sprites = Sprites(2, [](int, int32_t, int32_t, int32_t) { return 0x80112233u; });
    sprites[3] = {};  // failed to load
    fresh.Initialize(gl, sprites);
    fresh.Render(gl);
    fresh.Render(gl);
    std::vector<Call> uploads;
    for (const auto& c : calls)
        if (c.name == "Upload") uploads.push_back(c);
    ASSERT_EQ(uploads.size(), 7u);
    EXPECT_EQ(uploads[0].f, (std::array<float, 4>{2, 2, 0x11, 0x80}));  // red first, alpha last
    EXPECT_EQ(fresh.GetTextures()[3], 0u);

    fresh.Shutdown();
    calls.clear();
    fresh.Render(gl);
    EXPECT_TRUE(calls.empty());  // no textures, no frame
    fresh.Initialize(gl, sprites);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "Upload"; }), 7);
}

TEST_F(CircleRecording, DrawsThreeCurvesOfNineElevenPointSegmentsAndArcsOfAtLeastTwenty) {
    const auto frame = Frame();
    int curveSegments = 0;
    int arcs = 0;
    for (const auto& p : frame) {
        if (p.mode != GL_LINE_STRIP) continue;
        if (p.points.size() == 11 && p.points.back()[0] == 1.0f) {
            ++curveSegments;
        } else {
            ++arcs;
            EXPECT_GE(p.points.size(), 20u);
        }
    }
    EXPECT_EQ(curveSegments, 27);
    EXPECT_EQ(arcs, 2);  // track and value arc
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "Map1"; }), 27);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "Push"; }),
              std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "Pop"; }));
}

TEST_F(CircleRecording, NodeSpriteFollowsDragAndBypass) {
    struct Case {
        const char* name;
        bool dragged, bypassed;
        CircleRenderer::Sprite sprite;
    };
    const Case cases[] = {
        {"idle", false, false, CircleRenderer::kNode},
        {"dragged", true, false, CircleRenderer::kNodeActive},
        {"bypassed while dragged", true, true, CircleRenderer::kNodeDisabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.SetPadDrag(c.dragged ? std::optional<uint32_t>(0) : std::nullopt);
        renderer.SetBypass(c.bypassed);
        const auto frame = Frame();  // at once, no fade
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame.back().mode, static_cast<GLenum>(GL_QUADS));
        EXPECT_EQ(frame.back().texture, Texture(c.sprite));
    }
}

TEST_F(CircleRecording, BypassAndSoloFadeGlowCurvesAndCentres) {
    struct Case {
        const char* name;
        bool bypass, solo;
        float glow, curves, centre, effectOnly;  // 0: not drawn
    };
    const Case cases[] = {
        {"amount 50", false, false, 0.35f, 0.35f, 1, 0},
        {"bypass", true, false, 0, 0.1f, 0.1f, 0},
        {"solo while bypassed", true, true, 0, 0.1f, 0, 0.6f},
        {"solo", false, true, 0.35f, 0.35f, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.SetBypass(c.bypass);
        renderer.SetSolo(c.solo);
        const auto frame = SettledFrame();
        const auto alphaOf = [&](CircleRenderer::Sprite s) {
            const Primitive* p = Textured(frame, s);
            return p != nullptr ? p->colour[3] : 0.0f;
        };
        EXPECT_NEAR(alphaOf(CircleRenderer::kGlow), c.glow, 1e-4f);
        EXPECT_NEAR(alphaOf(CircleRenderer::kCenterCircle), c.centre, 1e-4f);
        EXPECT_NEAR(alphaOf(CircleRenderer::kEffectOnlyCenter), c.effectOnly, 1e-4f);
        for (const auto& p : frame)
            if (p.mode == GL_LINE_STRIP && p.points.size() == 11) {
                EXPECT_NEAR(p.colour[3], c.curves, 1e-4f);
            }
    }
}

TEST_F(CircleRecording, HumanizeSweepsTheValueArcAndTurnsTheNode) {
    struct Case {
        const char* name;
        float humanize;
        bool extent;
        float nodeX, nodeY;  // spoke end, in window halves
    };
    const float r = 0.12f;  // WIDTH 0
    const Case cases[] = {
        {"0: no arc, node at the top", 0, false, 0, r},
        {"100: node at the bottom", 100, true, 0, -r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.SetHumanize(c.humanize);
        const auto frame = Frame();
        std::vector<const Primitive*> arcs;
        const Primitive* spoke = nullptr;
        for (const auto& p : frame) {
            if (p.mode == GL_LINE_STRIP && p.points.size() != 11) arcs.push_back(&p);
            if (p.mode == GL_LINES) spoke = &p;  // the last lines drawn
        }
        ASSERT_EQ(arcs.size(), 2u);
        const auto& value = arcs[1]->points;
        EXPECT_NEAR(value.front()[0], value.back()[0], 1e-5f);
        EXPECT_EQ(std::abs(value.front()[1] - value.back()[1]) > 0.1f, c.extent);
        for (const auto& point : value)
            EXPECT_GE(point[0], -1e-5f);  // down the right side only
        ASSERT_NE(spoke, nullptr);
        EXPECT_NEAR(spoke->points[1][0], c.nodeX, 1e-5f);
        EXPECT_NEAR(spoke->points[1][1], c.nodeY, 1e-5f);
    }
}

// The outer circle is drawn first and the mask over it at full alpha: where the mask's opaque texels surround
// every texel of the circle that shows, the circle cannot change a pixel and is left out.
TEST_F(CircleRecording, LeavesOutTheOuterCircleOnlyUnderTheMasksOpaqueTexels) {
    struct Case {
        const char* name;
        uint32_t (*colour)(int, int32_t, int32_t, int32_t);
        bool drawn;
    };
    const Case cases[] = {
        {"opaque mask", [](int, int32_t, int32_t, int32_t) { return 0xFF000000u; }, false},
        // The circle's texel at the corner shows beside the mask's clear corner texel.
        {"a clear mask texel", [](int s, int32_t x, int32_t y, int32_t) {
             return s == CircleRenderer::kMask && x == 0 && y == 0 ? 0u : 0xFF000000u;
         }, true},
        {"a clear outer circle under a clear mask texel", [](int s, int32_t x, int32_t, int32_t) {
             return (s == CircleRenderer::kMask || s == CircleRenderer::kOuterCircle) && x < 2 ? 0u : 0xFF000000u;
         }, true},
        {"a transparent circle under a clear mask", [](int s, int32_t x, int32_t, int32_t) {
             return (s == CircleRenderer::kMask && x == 0) || s == CircleRenderer::kOuterCircle ? 0u : 0xFF000000u;
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CircleRenderer fresh;
        fresh.Initialize(gl, Sprites(4, c.colour));
        calls.clear();
        fresh.Render(gl);
        const auto frame = Primitives(calls);
        const bool drawn = std::any_of(frame.begin(), frame.end(), [&](const Primitive& p) {
            return p.mode == GL_QUADS && p.texture == fresh.GetTextures()[CircleRenderer::kOuterCircle];
        });
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(CircleRecording, OnlyNineFeatureValuesReshapeTheCurves) {
    renderer.Tick(0);
    const auto before = renderer.GetGeometry().control;
    const std::vector<float> eight(8, 50.0f);
    renderer.SetFeatures(eight);
    renderer.Tick(0);
    EXPECT_EQ(renderer.GetGeometry().control, before);
    const std::vector<float> nine(9, 50.0f);
    renderer.SetFeatures(nine);  // the first target applies at once
    renderer.Tick(0);
    EXPECT_NE(renderer.GetGeometry().control, before);
}

// ---- the same picture through Mesa -----------------------------------------------------------------------

void* EglProc(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Fixture sprites: an opaque grey disc (outer circle), a transparent mask, a white centre disc and a blue
// node; glow and the others transparent.
uint32_t Fixture(int sprite, int32_t x, int32_t y, int32_t size) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
    const bool inside = u * u + v * v < 0.81f;
    switch (sprite) {
        case CircleRenderer::kOuterCircle: return inside ? 0xFF404040u : 0;
        case CircleRenderer::kCenterCircle: return inside ? 0xFFFFFFFFu : 0;
        case CircleRenderer::kNode: return inside ? 0xFF2060FFu : 0;
        default: return 0;
    }
}

constexpr int32_t kSize = 321;

/// WIDTH 100, HUMANIZE 100, AMOUNT 50, neither bypassed nor solo, with the fixture sprites; written as a
/// PNG under VN_PNG_DIR.
void ExpectCirclePicture(const std::vector<uint32_t>& picture, const char* pngName) {
    ASSERT_EQ(picture.size(), static_cast<size_t>(kSize) * kSize);
    if (const char* folder = std::getenv("VN_PNG_DIR")) Flarion::Testing::WritePng(picture, kSize, kSize, folder, pngName);

    const auto at = [&](int32_t x, int32_t y) { return picture[y * kSize + x] & 0xFFFFFF; };
    const auto near = [](uint32_t a, uint32_t b, int tolerance) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    };
    // Derived by hand, within 2 levels. The window's half-width is 160.5 px about (160.5, 160.5). The corner
    // shows the clear colour. The white centre disc reaches 0.48 · 0.9 half-widths (69 px). WIDTH 100 puts
    // the ring at 0.6 · 0.648 + 0.0012 = 0.39 (62.6 px): on the right the value arc of HUMANIZE 100 in
    // 0xFFBB53 over the track, on the left only the faint ring, 0.1 of 0x13161A over white; the start tick
    // 56 … 63 px above the centre. The grey outer disc shows between the centre disc and the inner curve
    // (0.35 · 1.5 = 0.525, 84 px). The node (17 px disc) sits on the spoke 62.4 px below the centre.
    const struct {
        const char* name;
        int32_t x, y;
        uint32_t expected;
    } probes[] = {
        {"corner", 2, 2, 0x13161A},
        {"centre disc", 140, 150, 0xFFFFFF},
        {"value arc, right", 223, 160, 0xFFBB53},
        {"faint ring, left", 98, 160, 0xE7E8E8},  // the line's middle, covered with or without samples
        {"start tick", 160, 100, 0xFFBB53},
        {"outer disc", 160, 85, 0x404040},
        {"node below", 170, 222, 0x2060FF},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(near(at(p.x, p.y), p.expected, 2)) << std::hex << at(p.x, p.y);
    }
}

/// Two frames of the renderer at WIDTH 100, HUMANIZE 100 and AMOUNT 50, the second read back as rows from
/// the top in 0xAARRGGBB.
std::vector<uint32_t> DrawCircle(const UI::CircleGL& gl, CircleRenderer& renderer) {
    renderer.SetWidth(100);
    renderer.SetHumanize(100);
    renderer.SetAmount(50);
    renderer.SetBypass(false);
    renderer.SetSolo(false);
    renderer.ApplyLooks();
    renderer.Render(gl);  // the first frame clears to black: the clear colour applies from the next
    renderer.Render(gl);
    std::vector<uint32_t> rgba(static_cast<size_t>(kSize) * kSize);
    gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom up in R, G, B, A bytes; the picture rows top down in 0xAARRGGBB.
    std::vector<uint32_t> picture(rgba.size());
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const uint32_t p = rgba[static_cast<size_t>(kSize - 1 - y) * kSize + x];
            picture[y * kSize + x] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
        }
    return picture;
}

class CircleMesa : public testing::Test {
protected:
    void SetUp() override {
        auto made = Flarion::EglHeadlessWindow::Create({kSize, kSize}, false);
        if (!made) GTEST_SKIP() << "no EGL context: " << made.error().versionText;
        window = std::move(*made);
        ASSERT_TRUE(window->MakeCurrent());
        gl = UI::LoadCircleGL(&EglProc);
        ASSERT_TRUE(gl.has_value());
        // The OpenGL window sets the viewport on every resize; here the test does.
        reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(EglProc("glViewport"))(0, 0, kSize, kSize);
    }

    std::unique_ptr<Flarion::EglHeadlessWindow> window;
    std::optional<UI::CircleGL> gl;
};

TEST_F(CircleMesa, AFrameShowsDiscRingArcAndNode) {
    CircleRenderer renderer;
    renderer.Initialize(*gl, Sprites(64, Fixture));
    ExpectCirclePicture(DrawCircle(*gl, renderer), "circle");
    renderer.Shutdown();
}

// Sprites shaped as the editor's: a ring that peeks out of the mask's clear disc on the right, a glow ring of
// half alpha, a mask opaque outside the disc, and the centre and node discs. 64 texels over 321 pixels,
// so that every edge of what shows falls between texels.
uint32_t Masked(int sprite, int32_t x, int32_t y, int32_t size) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
    const float r = std::sqrt(u * u + v * v);
    const float peek = std::sqrt((u - 0.1f) * (u - 0.1f) + v * v);
    switch (sprite) {
        case CircleRenderer::kOuterCircle: return r > 0.84f && r < 0.9f ? 0xFF8090A0u : 0;
        case CircleRenderer::kGlow: return r > 0.3f && r < 0.8f ? 0x80FF8040u : 0;
        case CircleRenderer::kMask: return r < 0.88f && peek < 0.88f ? 0 : 0xFF15181Cu;
        case CircleRenderer::kCenterCircle: return r < 0.9f ? 0xFFFFFFFFu : 0;
        case CircleRenderer::kNode: return r < 0.9f ? 0xFF2060FFu : 0;
        default: return 0;
    }
}

// Told the viewport, the renderer draws each sprite only where its texels can change a pixel: the picture
// stays the one it draws over whole quads, pixel for pixel, with the texels between pixels (64) and on them
// (321, as in the editor).
TEST_F(CircleMesa, DrawingSpritesOnlyWhereTheyShowKeepsEveryPixel) {
    for (const int32_t size : {64, kSize}) {
        SCOPED_TRACE(size);
        CircleRenderer whole;
        whole.Initialize(*gl, Sprites(size, Masked));
        const auto expected = DrawCircle(*gl, whole);
        whole.Shutdown();
        CircleRenderer cut;
        cut.SetViewportSize(kSize, kSize);
        cut.Initialize(*gl, Sprites(size, Masked));
        const auto picture = DrawCircle(*gl, cut);
        cut.Shutdown();
        int differing = 0;
        for (size_t i = 0; i < picture.size(); ++i)
            differing += (picture[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

// ---- the window on the headless back end ----------------------------------------------------------------

class CircleWindow : public testing::Test, public UI::Testing::FrameFixture {
protected:
    /// Binds the parameters up to, not including, `missing` (none when null).
    explicit CircleWindow(const char* missing = nullptr)
        : FrameFixture(UI::Rect::FromXYWH(0, 0, kSize, kSize)) {
        const std::pair<const char*, Controller::KVCObject*> params[] = {
            {"WIDTH", &width}, {"HUMANIZE", &humanize}, {"AMOUNT", &amount}, {"BYPASS", &bypass}, {"SOLO", &solo}};
        for (const auto& [key, param] : params)
            if (missing == nullptr || std::string(key) != missing) tessaly[key] = std::any(param);
        dsp["Tessaly"] = std::any(static_cast<Controller::KeyValueCoding*>(&tessaly));
        meterTessaly["HarmonizerModuleMFCC"] = std::any(static_cast<Controller::KVCObject*>(&delegate));
        meters["Tessaly"] = std::any(static_cast<Controller::KeyValueCoding*>(&meterTessaly));
        canvas->SetKeyValueChild("dsp", std::any(static_cast<Controller::KeyValueCoding*>(&dsp)));
        canvas->SetKeyValueChild("meter", std::any(static_cast<Controller::KeyValueCoding*>(&meters)));
        UI::NativeOpenGLWindow::SetSurfaceFactory(
            [this](UI::Native::NativeWindow parent, const UI::Rect& rect, bool multisample)
                -> std::expected<std::unique_ptr<Flarion::GLChildWindow>, Flarion::GLCheckResult> {
                multisampleAsked = multisample;
                auto made = UI::NativeOpenGLWindow::HeadlessSurfaceFactory(false)(parent, rect, multisample);
                if (made) child = static_cast<Flarion::EglHeadlessWindow*>(made->get());
                return made;
            });
        visualization = new UI::CircleVisualization(frame.get(), "Tessaly Visualization", Sprites(64, Fixture));
        visualization->SetGeometry(0, 0, kSize, kSize);
    }
    ~CircleWindow() override {
        delete visualization;
        UI::NativeOpenGLWindow::SetSurfaceFactory({});
    }

    /// Paints until a frame is read back from the EGL child.
    std::vector<uint32_t> PaintAndCapture() {
        frame->Invalidate(nullptr, UI::Rect::FromXYWH(0, 0, kSize, kSize), true);
        frame->Paint(true);  // makes the child
        if (child == nullptr) return {};
        auto captured = std::async(std::launch::async,
                                   [this] { return child->CaptureFrame(0, ::Testing::kGenerousWaitMs); });
        for (int i = 0; i < 100 && captured.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i) {
            visualization->Tick();
            frame->Paint(true);
        }
        return captured.get();
    }

    Controller::FloatParamMemory width{0, {0, 100}, "%"};
    Controller::FloatParamMemory humanize{0, {0, 100}, "%"};
    Controller::FloatParamMemory amount{50, {0, 100}, "%"};
    Controller::BoolParamMemory bypass{false};
    Controller::BoolParamMemory solo{false};
    Controller::KeyValueCodingMap tessaly, dsp, meterTessaly, meters;
    DSP::MeterTestRig rig;
    DSP::Meter::MeterResultDelegate<DSP::ModuleFeaturesResult> delegate{rig.element, String("HarmonizerModuleMFCC")};
    UI::CircleVisualization* visualization = nullptr;
    Flarion::EglHeadlessWindow* child = nullptr;
    bool multisampleAsked = false;
};

TEST_F(CircleWindow, BindsEverythingAndShowsTheParametersThroughMesa) {
    EXPECT_TRUE(visualization->AreParametersBound());
    EXPECT_EQ(delegate.GetSubscriberCount(), 1u);
    ASSERT_EQ(canvas->GetTimers().size(), 1u);
    EXPECT_EQ(visualization->GetModeColor(), 0xFFF8A529u);
    width.SetValue(100);
    humanize.SetValue(100);
    const auto picture = PaintAndCapture();
    if (child == nullptr) GTEST_SKIP() << "no EGL context";
    EXPECT_TRUE(multisampleAsked);
    ExpectCirclePicture(picture, "circle_window");
}

TEST_F(CircleWindow, TicksOnItsTimerAndTakesTheNewestResultOfNineValues) {
    const auto before = visualization->GetRenderer().GetGeometry().control;
    host.updateRequests = 0;
    platform.Advance(29);
    canvas->TickFromTimer();
    EXPECT_EQ(visualization->GetRenderer().GetGeometry().control, before) << "not yet 30 ms";
    platform.Advance(1);
    canvas->TickFromTimer();
    EXPECT_NE(visualization->GetRenderer().GetGeometry().control, before);
    EXPECT_GT(host.updateRequests, 0);

    struct Case {
        const char* name;
        std::vector<float> last;
        float expected;  // feature 8's target after the batch
    };
    const Case cases[] = {
        {"nine values", std::vector<float>(9, 7.0f), 7.0f},
        {"eight values change nothing", std::vector<float>(8, 3.0f), 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DSP::ModuleFeaturesResult> results(3);
        results.back().values = c.last;
        std::vector<DSP::ModuleFeaturesResult*> batch{&results[0], &results[1], &results[2]};
        delegate.Results.Emit(&delegate.GetHolder(), batch);
        EXPECT_EQ(visualization->GetRenderer().GetFeatureTarget(8), c.expected);
    }
}

// At display scale 2 the circle is drawn at 642 × 642 device pixels from the sprites for scale 2, with the
// samples the context offers (or smoothed lines without any); a scale change sets the context up again.
TEST_F(CircleWindow, AtScaleTwoDrawsInDevicePixelsWithTheScaleTwoSprites) {
    delete visualization;
    std::vector<float> asked;
    visualization = new UI::CircleVisualization(frame.get(), "Tessaly Visualization", [&asked](float scale) {
        asked.push_back(scale);
        return Sprites(static_cast<int32_t>(64 * scale), Fixture);
    });
    visualization->SetGeometry(0, 0, kSize, kSize);
    PaintAndCapture();
    if (child == nullptr) GTEST_SKIP() << "no EGL context";
    EXPECT_EQ(child->GetSize(), (UI::Size{kSize, kSize}));
    host.scale = 2;
    frame->HandleScaleChange();
    child = nullptr;
    const auto picture = PaintAndCapture();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetSize(), (UI::Size{2 * kSize, 2 * kSize}));
    EXPECT_EQ(picture.size(), static_cast<size_t>(4 * kSize * kSize));
    EXPECT_EQ(asked, (std::vector<float>{1, 2}));
    EXPECT_EQ(visualization->GetRenderer().GetDisplayScale(), 2.0f);
    const int samples = visualization->GetSamples();
    EXPECT_TRUE(samples >= 2 || visualization->GetRenderer().SmoothsLines()) << samples;
    EXPECT_GE(samples, 2) << "Mesa's framebuffers offer 4";
}

class CircleWindowWithoutSolo : public CircleWindow {
protected:
    CircleWindowWithoutSolo() : CircleWindow("SOLO") {}
};

TEST_F(CircleWindowWithoutSolo, LeavesTheLooksOffAndAsksForNoMultisampling) {
    EXPECT_FALSE(visualization->AreParametersBound());
    PaintAndCapture();
    if (child == nullptr) GTEST_SKIP() << "no EGL context";
    EXPECT_FALSE(multisampleAsked);
    // Without samples the lines are smoothed instead.
    EXPECT_EQ(visualization->GetSamples(), 0);
    EXPECT_TRUE(visualization->GetRenderer().SmoothsLines());
}

}  // namespace
