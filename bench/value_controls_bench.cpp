// A knob drag, move by move, as the user makes it: each move goes through the frame to the dial, becomes a
// position request, a parameter value and a readout text, and the frame repaints at display scale 2 (the
// dial draws a frame of a 128-frame sheet of 64 x 64 points, 512 points wide, with its 2x twin). With the
// dial's cut frames kept, and with every paint cutting its frame anew.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "controller/memory_params.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/value_controls/knob.h"

namespace {

using Plexa::View;

Raster2D::Image Stripes(int32_t w, int32_t h) {
    std::vector<Raster2D::PMColor> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return *Raster2D::Image::FromPixels(w, h, std::move(pixels));
}

struct KnobDrag : UI::Testing::FrameFixture {
    UI::OffscreenMemoryDrawContext screen{"screen"};
    Controller::FloatParamMemory amount{0, {0, 100}, "%"};
    std::shared_ptr<View> root = View::Make<View>(Plexa::RectF{{0, 0}, {200, 200}});
    std::shared_ptr<Plexa::Knob> knob = View::Make<Plexa::Knob>();
    int pressY = 0;

    explicit KnobDrag(bool cached) : FrameFixture({0, 199, 0, 199}) {
        host.scale = 2;
        frame->AttachToHost(nullptr, nullptr);
        frame->AttachToHost(native, &screen);
        root->GetBackingWindow().SetParent(nullptr, frame.get());
        frame->SetRootWindow(&root->GetBackingWindow());
        const auto sheet = Plexa::Image::FromVariants({{1.0f, Stripes(512, 1024)}, {2.0f, Stripes(1024, 2048)}});
        knob->SetController(&amount);
        (void)knob->GetPropertyHolder().SetProperty(
            "Sprite Sheet", std::optional<Plexa::SpriteSheet>(Plexa::SpriteSheet{128, 64, 64, *sheet}));
        knob->GetDial().SetFrameCacheEnabled(cached);
        root->AddChild(knob);
        frame->Paint(true);
        const Plexa::PointF dial = knob->GetDial().GetPositionInRoot();
        pressY = static_cast<int>(dial.y) + 32;
        (void)frame->HandleMouse(UI::MouseEvent::kLeftDown, {static_cast<int>(dial.x) + 32, pressY}, 0);
    }
};

void BM_KnobDragMove(benchmark::State& state) {
    KnobDrag drag(state.range(0) != 0);
    int y = drag.pressY;
    int direction = -1;
    for (auto _ : state) {
        // Sweeps up and down 250 units: the position crosses every frame.
        y += direction;
        if (y < drag.pressY - 250 || y > drag.pressY) direction = -direction;
        (void)drag.frame->HandleMouse(UI::MouseEvent::kMove, {35, y}, UI::Modifier::kLeftButton);
        drag.frame->Paint(true);
    }
    state.counters["value"] = drag.amount.GetValue();  // not 0: the moves reached the parameter
}
BENCHMARK(BM_KnobDragMove)->ArgName("cached")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
