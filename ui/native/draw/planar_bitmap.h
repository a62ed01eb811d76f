#pragma once

// UI::Bmp::Bitmap: an image as separate float planes on the 0..255 scale (the PNG encoder's input), and the
// capture of a drawing context's pixels into an opaque buffer (the screenshot's source). UI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/core/geometry/geometry.h"

namespace UI {

struct DIBits;
class BaseMemoryDrawContext;

namespace Bmp {

class Bitmap {
public:
    Bitmap(uint32_t width, uint32_t height) { SetSize(width, height); }
    virtual ~Bitmap() = default;

    /// Planes of width x height zeros with their row tables; a zero extent empties every plane. The same size
    /// without an alpha plane changes nothing; the alpha plane is never touched here.
    void SetSize(uint32_t width, uint32_t height);
    /// Attaches an alpha plane of the bitmap's shape filled with value.
    void AddAlpha(float value);

    [[nodiscard]] uint32_t Width() const noexcept { return width; }
    [[nodiscard]] uint32_t Height() const noexcept { return height; }
    /// The encoder treats the bitmap as having alpha only when the alpha row table is filled.
    [[nodiscard]] bool HasAlpha() const noexcept { return !alphaRows.empty(); }

    std::vector<float> red, green, blue, alpha;
    std::vector<float*> redRows, greenRows, blueRows, alphaRows;

private:
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace Bmp

/// The logical rect (inclusive) of the context's pixels at display scale s, clipped to the buffer, as an
/// opaque buffer of scale s (alpha forced to 0xFF, colours unchanged). Null without a context or buffer, or
/// when the rect is inverted.
[[nodiscard]] std::shared_ptr<DIBits> CaptureFramePixels(const BaseMemoryDrawContext* context,
                                                         const Rect& rect, float scale);

}  // namespace UI
