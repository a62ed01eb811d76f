// One slider-group drag move: the pointer move through the frame, position to value, the controller, the
// readout text and the repaint of the group with its label and readout into a memory context at display
// scale 2 (aim: under 0.2 ms).

#include <benchmark/benchmark.h>

#include <memory>

#include "controller/memory_params.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/numeric/simple_slider_group.h"

namespace {

void BM_SliderGroupDragMove(benchmark::State& state) {
    UI::Testing::FrameFixture fixture({0, 299, 0, 99});
    UI::FontDescription roboto(String("Roboto"), 12.0f);
    roboto.fontFile = FilePath(VN_ROBOTO_TTF);
    fixture.canvas->SetFont(0, std::make_shared<UI::Font>(*fixture.canvas, roboto));
    UI::Window panel(fixture.frame.get(), nullptr, "panel");
    panel.SetGeometry(0, 0, 300, 100);
    Controller::FloatParamMemory gain(-30.0f, {-60.0f, 0.0f}, String("dB"));
    UI::SimpleSliderGroup group(fixture.frame.get(), &panel, "Gain", String("Gain"), 0, &gain);
    group.SetGeometry(60, 40, 215, 21);  // a 200-position track
    (void)group.SetProperty<String>("UndoPrefix", String("Gain"));
    UI::OffscreenMemoryDrawContext picture("bench");
    picture.SetSize({300, 100}, 2.0f);
    picture.SetClipRect({0, 299, 0, 99});

    UI::Frame& frame = *fixture.frame;
    (void)frame.HandleMouse(UI::MouseEvent::kLeftDown, {60 + 100 + 14, 50}, 0);  // on the handle
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 40 pixels, so that every move changes the value and the readout.
        const int x = 60 + 80 + (step++ % 40);
        (void)frame.HandleMouse(UI::MouseEvent::kMove, {x, 50}, 0);
        UI::DrawWindow(picture, &panel);
        benchmark::DoNotOptimize(gain.GetValue());
    }
    (void)frame.HandleMouse(UI::MouseEvent::kLeftUp, {60 + 80, 50}, 0);
}
BENCHMARK(BM_SliderGroupDragMove)->Unit(benchmark::kMicrosecond);

}  // namespace
