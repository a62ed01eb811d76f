// The circle visualization on Mesa (EGL, llvmpipe): one frame (tick, draw, glFinish) at 321 x 321 and at
// display scale 2 (642 x 642, sprites twice as large); and one pad move on the window tree (both
// parameters written, the node laid out again).

#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <array>
#include <memory>
#include <vector>

#include "controller/memory_params.h"
#include "editor/visualization/circle_interaction_view.h"
#include "editor/visualization/circle_renderer.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/opengl/egl_headless_window.h"

namespace {

// Times two separate paths of the circle visualization: drawing frames straight through GL, and
// dragging a node with mouse events on a test frame. The frame benchmark depends on its order: the
// context is made current first, then the entry points are loaded, then the renderer is set up,
// and it is shut down while the window still exists. The pad benchmark has no renderer of its own;
// it hangs two in-memory parameters under the canvas as nested key maps and sends moves between
// one press and one release.
void* Proc(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Sprites of the window's size: a disc each, so every quad blends over its whole area.
std::array<UI::CircleRenderer::Image, UI::CircleRenderer::kSpriteCount> Sprites(int32_t size) {
    std::array<UI::CircleRenderer::Image, UI::CircleRenderer::kSpriteCount> sprites;
    for (auto& s : sprites) {
        s = {size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                // Doubled coordinates put the centre on an integer for odd and even sizes alike:
                // at size 321, pixel 160 gives dx = -1. The corner sums to twice size * size, so
                // it stays outside the disc and transparent.
                const int32_t dx = 2 * x - size, dy = 2 * y - size;
                s.pixels[y * size + x] = dx * dx + dy * dy < size * size ? 0xC0808080u : 0;
            }
    }
    return sprites;
}

void BM_CircleFrame(benchmark::State& state) {
    const int32_t scale = static_cast<int32_t>(state.range(0));
    // Sprites, window and viewport all take this one size, and the renderer gets the same scale,
    // so they have to change together.
    const int32_t size = 321 * scale;
    auto window = Flarion::EglHeadlessWindow::Create({size, size}, false);
    if (!window || !(*window)->MakeCurrent()) {
        state.SkipWithError("no EGL context");
        return;
    }
    const auto gl = UI::LoadCircleGL(&Proc);
    if (!gl) {
        state.SkipWithError("missing entry points");
        return;
    }
    reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(Proc("glViewport"))(0, 0, size, size);
    const auto finish = reinterpret_cast<void (*)()>(Proc("glFinish"));
    UI::CircleRenderer renderer(static_cast<float>(scale));
    renderer.Initialize(*gl, Sprites(size));
    renderer.SetWidth(60);
    renderer.SetHumanize(40);
    renderer.SetAmount(70);
    renderer.ApplyLooks();
    const std::vector<float> features(9, 20.0f);
    renderer.SetFeatures(features);
    double t = 0;
    for (auto _ : state) {
        // Time is simulated, 0.03 further per frame and 0.03 on the first, so the motion does not
        // depend on how fast the machine runs.
        renderer.Tick(t += 0.03);
        renderer.Render(*gl);
        // GL calls may only queue work; without the wait the loop could time the queueing instead
        // of the drawing.
        finish();
    }
    renderer.Shutdown();
}
BENCHMARK(BM_CircleFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PadMove(benchmark::State& state) {
    UI::Testing::FrameFixture ui{UI::Rect{0, 320, 0, 320}};
    Controller::FloatParamMemory width{0, {0, 100}, "%"};
    Controller::FloatParamMemory humanize{50, {0, 100}, "%"};
    Controller::KeyValueCodingMap tessaly, dsp;
    // std::any_cast matches the stored type exactly, so the pointer is cast to its base before it
    // is stored; a reader asking for the base would not find a FloatParamMemory pointer. The maps
    // hold plain addresses, so the parameters have to outlive the pad, which is declared after
    // them and destroyed before them.
    tessaly["WIDTH"] = std::any(static_cast<Controller::KVCObject*>(&width));
    tessaly["HUMANIZE"] = std::any(static_cast<Controller::KVCObject*>(&humanize));
    dsp["Tessaly"] = std::any(static_cast<Controller::KeyValueCoding*>(&tessaly));
    ui.canvas->SetKeyValueChild("dsp", std::any(static_cast<Controller::KeyValueCoding*>(&dsp)));
    auto pad = std::make_unique<UI::CircleInteractionView>(ui.frame.get(), "pad");
    pad->SetGeometry(0, 0, 321, 321);
    const UI::Rect node = pad->GetNodes().at(0)->GetRect();
    ui.frame->HandleMouse(UI::MouseEvent::kLeftDown, {node.left + 12, node.top + 12}, UI::Modifier::kLeftButton);
    int i = 0;
    for (auto _ : state) {
        // Two points alternate, starting with {220, 170} at i = 1, so no move repeats the position
        // of the one before.
        const UI::Point p = (++i & 1) != 0 ? UI::Point{220, 170} : UI::Point{200, 120};
        benchmark::DoNotOptimize(ui.frame->HandleMouse(UI::MouseEvent::kMove, p, UI::Modifier::kLeftButton));
    }
    ui.frame->HandleMouse(UI::MouseEvent::kLeftUp, {200, 120}, 0);
}
BENCHMARK(BM_PadMove)->Unit(benchmark::kMicrosecond);

}  // namespace

