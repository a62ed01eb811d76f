#pragma once

// The two pixel containers of the classic GUI. Pixels are 32-bit 0xAARRGGBB, little-endian (memory order
// blue, green, red, alpha), rows top to bottom, colour channels not premultiplied.
// - UI::DIBits: a shared buffer (decoded PNG sprites, snapshots, pre-rendered text); copying the record
//   shares the pixels, CopyTo and Clone copy them.
// - UI::Native::DIBSection: the buffer behind every memory drawing context, 64-byte aligned, no device
// handle. Neither is locked: share a buffer between threads only for reading.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/sigkit/memory.h"
#include "ui/core/geometry/geometry.h"

namespace UI {

namespace Native {
class DIBSection;
}

/// Whether a new buffer's pixels are set, and to what.
struct BitmapFill {
    uint32_t colour = 0;
    bool fill = false;
};

struct DIBits {
    using FillOption = BitmapFill;

    /// A buffer with stride = width, not transparent, scale 1. Its pixels are uninitialised unless the option
    /// fills them. A negative width or height gives size (-1, -1) and no usable pixels. Throws std::bad_alloc
    /// when the pixel count overflows or memory runs out.
    [[nodiscard]] static std::shared_ptr<DIBits> Create(const Size& size, FillOption option = {});

    /// Gives target its own copy of the pixels and of every field.
    void CopyTo(DIBits& target) const;
    [[nodiscard]] std::shared_ptr<DIBits> Clone() const;

    /// Sets red, green and blue of every pixel to those of colour and keeps each pixel's alpha.
    void FillRGB(uint32_t colour) noexcept;

    /// Copies or blends (when transparent) the source rectangle to destination in target, aligned and clipped
    /// against both buffers and the clip (target pixels); alpha 255 is the pixels' own.
    void BlitTo(const Rect& source, Native::DIBSection& target, const Point& destination, uint8_t alpha,
                const std::optional<Rect>& clip = std::nullopt) const noexcept;

    /// Box-filters sourceRect into targetRect of target without blending (both clamped to their buffers); the
    /// target takes this buffer's transparent flag. Nothing when either buffer or rectangle is empty.
    void ScaledCopyTo(const Rect& sourceRect, DIBits& target, const Rect& targetRect) const noexcept;

    /// Number of pixels the buffer holds (0 without pixels).
    [[nodiscard]] std::size_t PixelCount() const noexcept;
    [[nodiscard]] bool HasPixels() const noexcept { return pixels && size.width >= 0 && size.height >= 0; }

    std::shared_ptr<uint32_t[]> pixels;
    int32_t stride = 0;
    Size size{-1, -1};
    bool transparent = false;
    float scale = 1.0f;
};

namespace Native {

class DIBSection {
public:
    /// A top-down buffer of size pixels (stride = width) starting 64-byte aligned; the pixel values are
    /// unspecified (the drawing context fills them). A negative or zero extent gives a section without
    /// pixels. Throws std::bad_alloc when the size overflows or memory runs out.
    DIBSection(const Size& size, float scale);
    /// An independent section of the same size and scale with the same pixels.
    DIBSection(const DIBSection& other);
    DIBSection& operator=(const DIBSection& other);
    /// Hands the pixels over; the source is left without any.
    DIBSection(DIBSection&& other) noexcept;
    DIBSection& operator=(DIBSection&& other) noexcept;
    ~DIBSection() = default;

    /// Copies (blend false) or blends by each source pixel's alpha (blend true) the size-pixel rectangle at
    /// sourceOrigin to destination in target, aligned and clipped against both sections and the clip.
    void BlitTo(const Point& sourceOrigin, const Size& size, const std::shared_ptr<DIBSection>& target,
                const Point& destination, bool blend, uint8_t alpha,
                const std::optional<Rect>& clip = std::nullopt) const noexcept;

    [[nodiscard]] Size GetSize() const noexcept { return size; }
    [[nodiscard]] float GetScale() const noexcept { return scale; }
    /// The first pixel of the top row; null without pixels.
    [[nodiscard]] uint32_t* Bits() noexcept { return bits.get(); }
    [[nodiscard]] const uint32_t* Bits() const noexcept { return bits.get(); }
    /// Pixels per row.
    [[nodiscard]] int32_t Stride() const noexcept { return stride; }

private:
    void Allocate();

    Size size{-1, -1};
    float scale = 1.0f;
    SigKit::AlignedPtr<uint32_t[]> bits;
    int32_t stride = 0;
};

}  // namespace Native
}  // namespace UI
