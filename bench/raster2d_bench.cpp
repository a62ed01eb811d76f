// The editor's redraw through the 2-D graphics library at display scale 2 (a 500 × 400 editor on a
// 1000 × 800 surface): its background image, 20 labels and 10 anti-aliased rounded rectangles, and the text
// of the labels alone. One core, UI thread.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/raster2d/canvas.h"
#include "platform/raster2d/surface.h"
#include "platform/raster2d/typeface.h"

namespace {

using namespace Raster2D;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

std::shared_ptr<const Typeface> Roboto() {
    std::ifstream file(VN_ROBOTO_TTF, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return Typeface::MakeFromData(bytes);
}

// A background at the surface's pixel density, with some structure so that no row is uniform.
Image Background() {
    std::vector<PMColor> pixels(size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The masks wrap each channel at 256: the pixel at x = 37, y = 90 gets red 259 - 256 =
            // 3, green 270 - 256 = 14 and blue 37 ^ 90 = 127.
            pixels[size_t(y) * kWidth + size_t(x)] =
                ColorSetARGB(255, (x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF);
        }
    }
    return *Image::FromPixels(kWidth, kHeight, std::move(pixels));
}

// The surface draws straight into the pixel vector, so the vector must be declared first and never
// resized: members are built in this order and destroyed in reverse.
struct Editor {
    std::vector<PMColor> pixels = std::vector<PMColor>(size_t{kWidth} * kHeight);
    std::unique_ptr<Surface> surface = Surface::MakeRasterDirect(kWidth, kHeight, pixels.data(), kWidth * 4);
    Image background = Background();
    std::shared_ptr<const Typeface> font = Roboto();

    // Sets no matrix of its own: positions are in editor points, and the caller must have set the
    // scale of 2.
    void Labels(Canvas& canvas) const {
        static const char* const kTexts[] = {"AMOUNT", "WIDTH", "HUMANIZE", "Bypass",     "Effect Only",
                                             "Tips",   "60 %",  "80 %",     "Separation", "Version 1.0.3"};
        Paint paint;
        paint.antiAlias = true;
        paint.color = 0xFFEBEBEB;
        paint.typeface = font;
        for (int i = 0; i < 20; ++i) {
            // Each text comes twice, ten steps apart, at the same size but with another alignment:
            // "AMOUNT" is drawn at 14 for i = 0 and i = 10, with alignments 0 and 1.
            paint.textSize = i % 2 ? 12.0f : 14.0f;
            paint.textAlign = static_cast<TextAlign>(i % 3);
            canvas.DrawText(kTexts[i % 10], 60.0f + 20 * (i % 4) + 90 * (i % 5), 30.0f + 18 * i, paint);
        }
    }

    // SetMatrix replaces the matrix left by the previous redraw, so scales do not pile up. Inside
    // Save and Restore the scale is 2 × 0.5 = 1; the rectangles and labels after it are back at 2.
    void Redraw() {
        Canvas& canvas = surface->GetCanvas();
        canvas.SetMatrix(Matrix::Scale(2, 2));
        canvas.Save();
        canvas.Scale(0.5f, 0.5f);  // the 2× bitmap at its own pixel density
        canvas.DrawImageRect(background, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, Paint{});
        canvas.Restore();
        Paint paint;
        paint.antiAlias = true;
        paint.color = 0xFF566068;
        for (int i = 0; i < 10; ++i) {
            // The last rectangle, i = 9, spans 434 to 474 by 363 to 387 and so stays inside the
            // 500 × 400 editor.
            const float x = 20.0f + 46 * i, y = 300.0f + 7 * i;
            canvas.DrawRRect(RRect::FromRectXY({x, y, x + 40, y + 24}, 5, 5), paint);
        }
        Labels(canvas);
    }
};

void EditorRedrawAtScale2(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.Redraw();
        benchmark::DoNotOptimize(editor.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EditorRedrawAtScale2)->Unit(benchmark::kMillisecond);

// Nothing clears the surface between passes: the labels are drawn over themselves, which keeps the
// background's cost out of the time.
void TwentyLabelsAtScale2(benchmark::State& state) {
    Editor editor;
    Canvas& canvas = editor.surface->GetCanvas();
    canvas.SetMatrix(Matrix::Scale(2, 2));
    for (auto _ : state) {
        editor.Labels(canvas);
        benchmark::DoNotOptimize(editor.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TwentyLabelsAtScale2)->Unit(benchmark::kMicrosecond);

}  // namespace
