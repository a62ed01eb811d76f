/*
 * Clips the dirty rects to the pixel buffer and passes them to the device, through its fast
 * surface while that works and through a plain put otherwise. The one state kept between presents
 * is fastPath, which never returns to true once cleared.
 */
#include "platform/windowing/presenter.h"

#include <algorithm>
#include <vector>

namespace Windowing {

Rect ClipRect(const Rect& r, int32_t width, int32_t height) noexcept {
    const int64_t left = std::max<int64_t>(r.x, 0);
    const int64_t top = std::max<int64_t>(r.y, 0);
    // Summed in 64 bits, since x + width can overflow int32_t. In a 3 × 2 buffer {1, 0, 5, 5} has
    // its right edge cut from 6 to 3 and becomes {1, 0, 2, 2}.
    const int64_t right = std::min<int64_t>(int64_t{r.x} + r.width, width);
    const int64_t bottom = std::min<int64_t>(int64_t{r.y} + r.height, height);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

void Presenter::Present(const PixelView& pixels, std::span<const Rect> dirty) {
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0) return;
    const Rect whole{0, 0, pixels.width, pixels.height};
    std::vector<Rect> rects;
    if (dirty.empty()) rects.push_back(whole);
    for (const Rect& r : dirty) {
        const Rect clipped = ClipRect(r, pixels.width, pixels.height);
        // Testing the width is enough: ClipRect returns either a rect with both sizes positive or
        // an all-zero one.
        if (clipped.width > 0) rects.push_back(clipped);
    }
    if (rects.empty()) return;

    if (fastPath) {
        switch (device.PrepareSurface(pixels.width, pixels.height)) {
            case PresentDevice::Setup::Ready:
                if (device.PutFast(pixels, rects)) return;
                // The surface was lost: make it again and show everything once more, since the earlier
                // rects of this present may be gone too.
                device.DropSurface();
                if (device.PrepareSurface(pixels.width, pixels.height) == PresentDevice::Setup::Ready &&
                    device.PutFast(pixels, std::span(&whole, 1))) {
                    return;
                }
                // fastPath stays set, so the next present tries the surface again.
                device.PutPlain(pixels, std::span(&whole, 1));
                return;
            case PresentDevice::Setup::WrongFormat:
                fastPath = false;
                break;
            case PresentDevice::Setup::Failed:
                break;
        }
    }
    device.PutPlain(pixels, rects);
}

}  // namespace Windowing
