// The pixel zoom's paint as its 50 ms refresh runs it: a fresh snapshot of a 1000 x 700 source frame, the
// magnified picture with the pixel grid, both design grids, the picked cell and the readout. Aim: under
// 10 ms a paint, at the design aid's size (250 x 330) and at a tall one (600 x 900), in blocks and in discs.

#include <benchmark/benchmark.h>

#include <memory>

#include "design/aid/pixel_zoom.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"

namespace {

void BM_PixelZoomPaint(benchmark::State& state) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    UI::Testing::FrameFixture t(UI::Rect::FromXYWH(0, 0, w, h));
    UI::OffscreenMemoryDrawContext sourceDc{"source"};
    sourceDc.SetSize({1000, 700}, 1.0f);
    UI::Frame source(t.canvas.get(), {0, 0}, {0, 999, 0, 699});
    source.AttachToHost(reinterpret_cast<UI::Native::NativeWindow>(2), &sourceDc);
    auto& bitmap = *sourceDc.GetBitmap();
    for (int32_t y = 0; y < 700; ++y)
        for (int32_t x = 0; x < 1000; ++x) bitmap.Bits()[y * bitmap.Stride() + x] = 0xFF000000u | uint32_t(x * 7 + y * 3);

    auto* zoom = new UI::PixelZoom(t.frame.get(), nullptr);
    zoom->SetGeometry(0, 0, w, h);
    zoom->Parameters()->showPixelGrid.SetValue(true);
    zoom->SetSourceFrame(&source);
    if (state.range(2) != 0) (void)zoom->RightMouseDown({w - 1, 0}, 0);  // discs
    t.platform.cursorInFrame = {500, 350};
    UI::OffscreenMemoryDrawContext target{"zoom"};
    target.SetSize({w, h}, 1.0f);
    for (auto _ : state) {
        zoom->Draw(target);
        benchmark::DoNotOptimize(target.GetBitmap()->Bits()[0]);
    }
    if (zoom->LastPainted() != UI::ZoomPainted::Picture) state.SkipWithError("no picture was painted");
    zoom->FrameDestroyed(&source);
}
BENCHMARK(BM_PixelZoomPaint)
    ->Args({250, 330, 0})
    ->Args({600, 900, 0})
    ->Args({250, 330, 1})
    ->Args({600, 900, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
