// Two canvases, each with its own fonts and face cache, drawing and measuring on two threads at once: every
// FreeType call goes through the one process-wide lock, so the pictures equal those drawn one at a time.
#include <gtest/gtest.h>

#include <thread>

#include "platform/fonts/test_fonts_test_support.h"
#include "platform/registry/scratch_hives.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_host_test_support.h"

namespace {

using UI::Font;
using UI::FontDescription;

// Draws with both FreeType renderers at two scales; the pixels of every draw, one after another.
std::vector<uint32_t> DrawAll(int rounds) {
    UI::TestFontHost host;
    FontDescription cjk(String("WenQuanYi Micro Hei"), 13.0f);
    cjk.rendererKind = 1;
    Font fallback(host, cjk);
    host.fallbacks[1] = &fallback;
    std::vector<uint32_t> all;
    for (int round = 0; round < rounds; ++round) {
        for (const int32_t kind : {1, 2, 4}) {
            FontDescription d(String(kind == 2 ? "Roboto" : "DejaVu Sans"), 13.0f);
            d.rendererKind = kind;
            d.antialias = 1;
            Font font(host, d);
            for (const float scale : {1.0f, 2.0f}) {
                std::vector<uint32_t> pixels(160 * 50, 0xFFFFFFFF);
                const UI::PixelTarget target{pixels.data(), {160, 50}, 160, scale};
                const String text = String::FromInt(round) + " Thread \xE4\xB8\xAD";
                EXPECT_GT(font.MeasureText(text, scale), 0);
                font.DrawText({2, 2}, text, 0xFF000000, 255, {0, 159, 0, 49}, target, 0, 0, UI::Rect{});
                all.insert(all.end(), pixels.begin(), pixels.end());
            }
        }
    }
    return all;
}

TEST(FontThreads, TwoCanvasesDrawAtOnceAsTheyDrawAlone) {
    const Platform::Registry::ScratchHives hives;
    Platform::Fonts::UseTestFontList();
    constexpr int kRounds = 4;
    const std::vector<uint32_t> alone = DrawAll(kRounds);
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    std::thread a([&] { first = DrawAll(kRounds); });
    std::thread b([&] { second = DrawAll(kRounds); });
    a.join();
    b.join();
    EXPECT_TRUE(first == alone);
    EXPECT_TRUE(second == alone);
}

}  // namespace
