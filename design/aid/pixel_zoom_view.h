#pragma once

// The pixel zoom's picture and pointer state, apart from its window: paints the magnified source with its
// grids, the picked cell or measured span and the colour swatch into a drawing context, and keeps the picked
// pixel, the span and the frozen view between paints. The window feeds it the source pixels, the cursor and
// the mouse. UI thread.

#include <memory>

#include "design/aid/pixel_zoom_area.h"
#include "ui/native/draw/dib_bits.h"

namespace UI {

class DrawContext;
class Font;

inline constexpr uint32_t kZoomBackground = 0xFFEEEEEE;
inline constexpr uint32_t kZoomDesignGridColours[2] = {0xFF898989, 0xFFFFFFFF};

struct ZoomPaintSettings {
    float zoomFactor = 8.0f;
    bool pixelGrid = false;
    bool designGrids[2] = {true, true};
    int32_t gridCells[2][2] = {{10, 10}, {10, 10}};  // per grid, X then Y, in source pixels
    uint8_t gridAlpha = 255;
    bool circles = false;  // each source pixel a disc on the background instead of a block
};

enum class ZoomPainted { Background, Hint, Picture };

class PixelZoomView {
public:
    /// Paints a width × height pixel zoom. Without source pixels only the background; without room for one
    /// cell the background and the two hint lines. Texts are drawn only with a font. `cursor` is the pointer in source
    /// pixels, followed only while not frozen.
    ZoomPainted Paint(DrawContext& dc, Size size, const DIBits* source, Point cursor,
                      const ZoomPaintSettings& settings, Font* font = nullptr);

    void SetFrozen(bool on) noexcept;
    [[nodiscard]] bool IsFrozen() const noexcept { return frozen; }
    /// A press while frozen inside the picture picks that cell and starts a span; true when it did.
    bool Press(Point windowPoint) noexcept;
    /// A move: with the capture the span follows the cell under the point (kept inside the picture),
    /// without it the span collapses to the picked pixel.
    void Move(Point windowPoint, bool captured) noexcept;

    [[nodiscard]] Rect SourceRect() const noexcept { return sourceRect; }
    [[nodiscard]] Rect ViewRect() const noexcept { return viewRect; }
    [[nodiscard]] Point Anchor() const noexcept { return anchor; }
    [[nodiscard]] Point SpanEnd() const noexcept { return spanEnd; }
    /// The colour the last readout showed (opaque black before any).
    [[nodiscard]] uint32_t ReadoutColour() const noexcept { return readoutColour; }

private:
    void PlaceSource(Size size, Size sourceSize, Point cursor, int32_t z);
    /// One anti-aliased disc per source pixel; only on a memory drawing context.
    void DrawDiscs(DrawContext& dc, const DIBits& source) const;
    void DrawGrids(DrawContext& dc, const ZoomPaintSettings& settings) const;
    /// The picked cell or span; with a font, a measured span gets its size label below it.
    void DrawMeasurement(DrawContext& dc, bool pixelGrid, Font* font);

    std::shared_ptr<DIBits> zoomImage;
    Rect sourceRect{0, -1, 0, -1};
    Rect viewRect{0, -1, 0, -1};
    Point centre, anchor, spanEnd;
    int32_t zoom = 0;
    uint32_t readoutColour = 0xFF000000;
    bool frozen = false;
};

}  // namespace UI
