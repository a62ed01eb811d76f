#pragma once

// UI::DrawContext: the drawing surface of the classic GUI. Every window draws into one; the frame keeps
// offscreen ones for its layers. Arguments are logical coordinates relative to the current origin; each
// operation adds the origin and converts to device pixels by the context's scale (UI::Point::Scale,
// UI::Rect::Scale). The clip is kept in logical coordinates of the whole buffer. Colours are 0x00RRGGBB (the
// top byte is ignored) with a separate 8-bit alpha. The composites work in device pixels.
// UI thread only; nothing here locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/native/draw/bitmap_presenter.h"
#include "vnbase/util/string.h"

namespace UI {

struct DIBits;
class Image;
class TextDrawer;

namespace Native {
class DIBSection;
}

class DrawContext {
public:
    explicit DrawContext(String name) : name(std::move(name)) {}
    virtual ~DrawContext() = default;
    // A context owns a buffer and hands it out shared; a copy would alias it silently.
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    [[nodiscard]] const String& GetName() const noexcept { return name; }

    // ---- size and presenting

    /// Sizes the buffer for a logical size at a display scale and sets the clip to the whole logical area.
    virtual void SetSize(const Size& logicalSize, float scale) = 0;
    /// Copies each logical rectangle of the buffer to the window.
    virtual void Present(const std::vector<Rect>& rects, Native::WindowHandle window,
                         Native::DeviceContextHandle dc) = 0;
    virtual void PresentRect(const Rect& rect, Native::WindowHandle window,
                             Native::DeviceContextHandle dc) = 0;
    /// Every buffer pixel becomes transparent black.
    virtual void Clear() = 0;

    // ---- state

    [[nodiscard]] virtual Point GetPresentOffset() const = 0;
    virtual void SetPresentOffset(const Point& offset) = 0;
    [[nodiscard]] virtual Rect GetClipRect() const = 0;
    /// Stores the rectangle clamped to the logical area; outside it the clip becomes empty.
    virtual void SetClipRect(const Rect& rect) = 0;
    /// The dirty rectangle the frame is about to draw, or nothing; no drawing reads it.
    virtual void SetPaintRect(const std::optional<Rect>& rect) { (void)rect; }
    [[nodiscard]] virtual Rect GetPresentBounds() const = 0;
    virtual void SetPresentBounds(const Rect& bounds) = 0;
    [[nodiscard]] virtual Point GetOrigin() const = 0;
    virtual void SetOrigin(const Point& origin) = 0;
    /// The buffer's display scale, 1 without a buffer.
    [[nodiscard]] virtual float GetScale() const = 0;

    // ---- shapes

    /// Mode 1 fills the rectangle, mode 0 draws its outline one logical pixel wide; other modes draw nothing.
    virtual void FillRect(const Rect& rect, int mode, uint32_t colour, uint8_t alpha) = 0;
    /// A rectangle with corners rounded by width: mode 0 the border, mode 1 filled.
    virtual void DrawRect(const Rect& rect, unsigned width, int mode, uint32_t colour, uint8_t alpha) = 0;
    /// An outline with anti-aliased quarter-circle corners; radius and thickness are device pixels.
    virtual void DrawRoundedFrame(const Rect& rect, int radius, int thickness, uint32_t colour,
                                  uint8_t alpha) = 0;
    /// A line with both ends included. A width that is not finite draws nothing.
    virtual void DrawLine(const Point& from, const Point& to, uint32_t colour, bool antialias, uint8_t alpha,
                          float width) = 0;
    /// Width 1 through the virtual form.
    void DrawLine(int x1, int y1, int x2, int y2, uint32_t colour, bool antialias, uint8_t alpha) {
        DrawLine(Point{x1, y1}, Point{x2, y2}, colour, antialias, alpha, 1.0f);
    }
    /// Every second pixel from `from` to `to` of the row y = position (or the column x = position).
    virtual void DrawDottedLine(bool vertical, int position, int from, int to, uint32_t colour,
                                uint8_t alpha);
    /// Blends one logical pixel.
    virtual void DrawPixel(const Point& point, uint32_t colour, uint8_t alpha) = 0;

    // ---- text

    /// Text placed by alignment (0 start, 1 centre, 2 end) in box; with alignment 1 the position is an offset
    /// within the box. Nothing without a buffer.
    virtual void DrawTextInRect(TextDrawer& font, const Rect& box, const Point& position, const String& text,
                                uint32_t colour, uint8_t alpha, int hAlign, int vAlign) = 0;
    virtual void DrawText(TextDrawer& font, const Point& position, const String& text, uint32_t colour,
                          uint8_t alpha) = 0;

    // ---- images and blits

    /// Part source (logical units of the image) of the image's variant for this scale (else its 1.0 variant).
    virtual void DrawImageInRect(const Image& image, const Rect& source, const Point& destination,
                                 uint8_t alpha) = 0;
    virtual void DrawImage(const Image& image, const Point& destination, uint8_t alpha) = 0;
    /// Part of another memory context (logical units of the source).
    virtual void DrawDrawContext(const DrawContext& source, const Rect& sourceRect, const Point& destination,
                                 bool blend, uint8_t alpha) = 0;
    /// Part of a section of this context's scale.
    virtual void DrawDIBSection(const std::shared_ptr<Native::DIBSection>& source, const Rect& sourceRect,
                                const Point& destination, bool blend, uint8_t alpha) = 0;
    /// Part of a pixel buffer (logical units of the buffer's scale), resampled when its scale differs.
    virtual void DrawBitmap(const DIBits& source, const Rect& sourceRect, const Point& destination,
                            uint8_t alpha) = 0;
    /// Device-pixel composite of another context's pixels: the origin applies, the scale does not.
    virtual void CompositeDrawContext(const DrawContext& source, const Rect& sourceRect,
                                      const Point& destination, bool ownAlpha, uint8_t alpha) = 0;
    /// Device-pixel composite of a pixel buffer; alpha 0 uses the buffer's own alpha.
    virtual void CompositeBitmap(const DIBits& source, const Rect& sourceRect, const Point& destination,
                                 uint8_t alpha) = 0;
    /// Resamples sourceRect (pixels of the source) into destinationRect (logical); filter 0 box, 1 bilinear,
    /// other values draw nothing.
    virtual void DrawBitmapScaled(const DIBits& source, const Rect& sourceRect, const Rect& destinationRect,
                                  uint8_t alpha, int filter) = 0;
    void DrawBitmapScaled(const DIBits& source, const Rect& sourceRect, const Rect& destinationRect,
                          uint8_t alpha) {
        DrawBitmapScaled(source, sourceRect, destinationRect, alpha, 0);
    }

private:
    String name;
};

}  // namespace UI
