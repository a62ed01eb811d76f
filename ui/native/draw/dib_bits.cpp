/*
 * Allocates, copies and blits the two kinds of 32-bit pixel buffer. Both size new memory through
 * the same overflow check, and both blit in the same steps: AlignBlitAt turns the request into
 * matching source and destination rectangles, an inverted result ends the call, and BlitPixels
 * does the pixel work. A shared buffer owns at least one pixel once it is created or copied into,
 * while a section without area holds a null pointer and stride 0.
 */
#include "ui/native/draw/dib_bits.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "ui/native/draw/pixel_blit.h"

namespace UI {

namespace {

// Pixel count of a w x h buffer in size_t; throws rather than wrap.
std::size_t CheckedPixelCount(int32_t width, int32_t height) {
    // Must come before the casts: a negative extent would turn into a huge size_t, and a zero
    // height would divide by zero below.
    if (width <= 0 || height <= 0) return 0;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Dividing avoids forming a product that could wrap. With a 32-bit size_t and 40000 x 40000
    // pixels, SIZE_MAX / 4 / 40000 is 26843, less than 40000, so it throws. Passing also proves
    // that the byte count fits.
    if (w > SIZE_MAX / sizeof(uint32_t) / h) throw std::bad_alloc();
    return w * h;
}

}  // namespace

std::shared_ptr<DIBits> DIBits::Create(const Size& size, FillOption option) {
    auto bits = std::make_shared<DIBits>();
    bits->size = (size.width < 0 || size.height < 0) ? Size{-1, -1} : size;
    bits->stride = std::max(bits->size.width, 0);
    // Even an empty buffer gets one pixel, so that `pixels` is never null on a created buffer.
    const std::size_t count =
        std::max<std::size_t>(CheckedPixelCount(bits->size.width, bits->size.height), 1);
    bits->pixels = std::shared_ptr<uint32_t[]>(new uint32_t[count]);
    if (option.fill) std::fill_n(bits->pixels.get(), count, option.colour);
    return bits;
}

std::size_t DIBits::PixelCount() const noexcept {
    // Whole rows are counted, padding up to stride included; a stride shorter than the width
    // describes no valid buffer and counts as 0.
    if (!pixels || size.width <= 0 || size.height <= 0 || stride < size.width) return 0;
    return static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height);
}

void DIBits::CopyTo(DIBits& target) const {
    // At least one pixel, so that target gets a non-null pointer even from a source without
    // pixels.
    const std::size_t count = std::max<std::size_t>(PixelCount(), 1);
    auto copy = std::shared_ptr<uint32_t[]>(new uint32_t[count]);
    if (pixels) std::memcpy(copy.get(), pixels.get(), PixelCount() * sizeof(uint32_t));
    // Replaced after the copy is complete, so a failed allocation leaves target as it was. Other
    // holders of its former pixels keep them.
    target.pixels = std::move(copy);
    target.stride = stride;
    target.size = size;
    target.transparent = transparent;
    target.scale = scale;
}

std::shared_ptr<DIBits> DIBits::Clone() const {
    auto copy = std::make_shared<DIBits>();
    CopyTo(*copy);
    return copy;
}

void DIBits::FillRGB(uint32_t colour) noexcept {
    if (!pixels || size.width <= 0 || size.height <= 0) return;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    for (int32_t y = 0; y < size.height; ++y) {
        uint32_t* row = pixels.get() + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < size.width; ++x)
            row[x] = (row[x] & 0xFF000000u) | rgb;
    }
}

void DIBits::BlitTo(const Rect& source, Native::DIBSection& target, const Point& destination, uint8_t alpha,
                    const std::optional<Rect>& clip) const noexcept {
    if (PixelCount() == 0 || !target.Bits()) return;
    const BlitRects rects = AlignBlitAt(source, destination, size, target.GetSize(), clip);
    // Edges are inclusive: right == left is still one column, and right < left means that nothing
    // is left to draw.
    if (rects.destination.right < rects.destination.left ||
        rects.destination.bottom < rects.destination.top) {
        return;
    }
    BlitPixels(transparent,
               {pixels.get(),
                stride,
                rects.source,
                target.Bits(),
                target.Stride(),
                {rects.destination.left, rects.destination.top}},
               alpha);
}

namespace Native {

DIBSection::DIBSection(const Size& size, float scale) : size(size), scale(scale) {
    Allocate();
}

void DIBSection::Allocate() {
    const std::size_t count = CheckedPixelCount(size.width, size.height);
    // Without pixels the stride is 0, but size keeps the extents that were asked for.
    stride = count ? size.width : 0;
    bits.reset();
    if (count == 0) return;
    bits.reset(static_cast<uint32_t*>(SigKit::Malloc(count * sizeof(uint32_t))));
    if (!bits) throw std::bad_alloc();
}

DIBSection::DIBSection(const DIBSection& other) : size(other.size), scale(other.scale) {
    Allocate();
    if (bits) std::memcpy(bits.get(), other.bits.get(), static_cast<std::size_t>(stride) * size.height * 4);
}

DIBSection& DIBSection::operator=(const DIBSection& other) {
    // The copy is made in a temporary and then moved in, so a failed allocation leaves this
    // section unchanged.
    if (this != &other) *this = DIBSection(other);
    return *this;
}

DIBSection::DIBSection(DIBSection&& other) noexcept
    : size(other.size), scale(other.scale), bits(std::move(other.bits)), stride(other.stride) {
    // Size and stride are reset along with the pixels, so that the source describes itself as
    // empty.
    other.size = {-1, -1};
    other.stride = 0;
}

DIBSection& DIBSection::operator=(DIBSection&& other) noexcept {
    size = std::exchange(other.size, Size{-1, -1});
    scale = other.scale;
    bits = std::move(other.bits);
    stride = std::exchange(other.stride, 0);
    return *this;
}

void DIBSection::BlitTo(const Point& sourceOrigin, const Size& blitSize,
                        const std::shared_ptr<DIBSection>& target, const Point& destination, bool blend,
                        uint8_t alpha, const std::optional<Rect>& clip) const noexcept {
    if (!bits || !target || !target->bits || blitSize.width <= 0 || blitSize.height <= 0) return;
    const Rect source = Rect::FromXYWH(sourceOrigin.x, sourceOrigin.y, blitSize.width, blitSize.height);
    const BlitRects rects = AlignBlitAt(source, destination, size, target->size, clip);
    if (rects.destination.right < rects.destination.left ||
        rects.destination.bottom < rects.destination.top) {
        return;
    }
    BlitPixels(blend,
               {bits.get(),
                stride,
                rects.source,
                target->bits.get(),
                target->stride,
                {rects.destination.left, rects.destination.top}},
               alpha);
}

}  // namespace Native
}  // namespace UI
