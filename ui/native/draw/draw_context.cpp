/*
 * Draws the default dotted line through the virtual DrawPixel, and keeps the process's presenter
 * pointer in an atomic.
 */
#include "ui/native/draw/draw_context.h"

#include <atomic>

namespace UI {

void DrawContext::DrawDottedLine(bool vertical, int position, int from, int to, uint32_t colour,
                                 uint8_t alpha) {
    // The 64-bit counter can step past a `to` of INT_MAX, where an int would overflow before the
    // loop ended.
    for (int64_t i = from; i <= to; i += 2) {
        const int v = static_cast<int>(i);
        DrawPixel(vertical ? Point{position, v} : Point{v, position}, colour, alpha);
    }
}

namespace Native {

namespace {
std::atomic<BitmapPresenter*> bitmapPresenter{nullptr};
}

BitmapPresenter* GetBitmapPresenter() noexcept {
    return bitmapPresenter.load(std::memory_order_relaxed);
}

void SetBitmapPresenter(BitmapPresenter* presenter) noexcept {
    bitmapPresenter.store(presenter, std::memory_order_relaxed);
}

}  // namespace Native
}  // namespace UI
