#pragma once

// The software drawing contexts on a 32-bit buffer (UI::Native::DIBSection):
// - BaseMemoryDrawContext: every drawing operation; it cannot present itself.
// - MemoryDrawContext: presents through the process's bitmap presenter and reports each text draw to the
//   text-draw observer and the hot-draw marks.
// - OffscreenMemoryDrawContext: never presents (frame layers, pre-rendering).
// Common cases go straight to pixels (scale 1, thin unantialiased lines, small radii, dotted lines); the rest
// goes through the cached AGG helper. Without a buffer every drawing operation does nothing. UI thread only.

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/pixel_primitives.h"

namespace UI {

class BaseMemoryDrawContext : public DrawContext {
public:
    explicit BaseMemoryDrawContext(String name) : DrawContext(std::move(name)) {}
    ~BaseMemoryDrawContext() override;

    using DrawContext::DrawBitmapScaled;
    using DrawContext::DrawLine;

    // ---- size

    /// Resizes the buffer and sets the clip to the whole logical area. A scale that is not finite and
    /// positive changes nothing.
    void SetSize(const Size& logicalSize, float scale) override;
    /// The resizing step of SetSize without the clip reset: the buffer and its pixels stay when pixel size
    /// and scale are unchanged; otherwise a new buffer, opaque black.
    void ResizeBuffer(const Size& logicalSize, float scale);
    /// A new buffer of (round(width x scale), round(height x scale)) pixels, opaque black; the AGG helper is
    /// dropped with the old one.
    virtual void Reallocate(const Size& logicalSize, float scale);
    void Clear() override;

    // ---- state

    [[nodiscard]] Point GetPresentOffset() const override { return presentOffset; }
    void SetPresentOffset(const Point& offset) override { presentOffset = offset; }
    [[nodiscard]] Rect GetClipRect() const override { return clipRect; }
    void SetClipRect(const Rect& rect) override;
    void SetPaintRect(const std::optional<Rect>& rect) override { paintRect = rect; }
    [[nodiscard]] Rect GetPresentBounds() const override { return presentBounds; }
    void SetPresentBounds(const Rect& bounds) override { presentBounds = bounds; }
    [[nodiscard]] Point GetOrigin() const override { return origin; }
    void SetOrigin(const Point& value) override { origin = value; }
    [[nodiscard]] float GetScale() const override;

    // ---- drawing

    void FillRect(const Rect& rect, int mode, uint32_t colour, uint8_t alpha) override;
    void DrawRect(const Rect& rect, unsigned width, int mode, uint32_t colour, uint8_t alpha) override;
    void DrawRoundedFrame(const Rect& rect, int radius, int thickness, uint32_t colour,
                          uint8_t alpha) override;
    void DrawLine(const Point& from, const Point& to, uint32_t colour, bool antialias, uint8_t alpha,
                  float width) override;
    void DrawDottedLine(bool vertical, int position, int from, int to, uint32_t colour,
                        uint8_t alpha) override;
    void DrawPixel(const Point& point, uint32_t colour, uint8_t alpha) override;
    void DrawTextInRect(TextDrawer& font, const Rect& box, const Point& position, const String& text,
                        uint32_t colour, uint8_t alpha, int hAlign, int vAlign) override;
    void DrawText(TextDrawer& font, const Point& position, const String& text, uint32_t colour,
                  uint8_t alpha) override;
    void DrawImageInRect(const Image& image, const Rect& source, const Point& destination,
                         uint8_t alpha) override;
    void DrawImage(const Image& image, const Point& destination, uint8_t alpha) override;
    void DrawDrawContext(const DrawContext& source, const Rect& sourceRect, const Point& destination,
                         bool blend, uint8_t alpha) override;
    void DrawDIBSection(const std::shared_ptr<Native::DIBSection>& source, const Rect& sourceRect,
                        const Point& destination, bool blend, uint8_t alpha) override;
    void DrawBitmap(const DIBits& source, const Rect& sourceRect, const Point& destination,
                    uint8_t alpha) override;
    void CompositeDrawContext(const DrawContext& source, const Rect& sourceRect, const Point& destination,
                              bool ownAlpha, uint8_t alpha) override;
    void CompositeBitmap(const DIBits& source, const Rect& sourceRect, const Point& destination,
                         uint8_t alpha) override;
    void DrawBitmapScaled(const DIBits& source, const Rect& sourceRect, const Rect& destinationRect,
                          uint8_t alpha, int filter) override;

    // ---- the buffer

    /// A copy of every buffer pixel (not transparent, this context's scale), or null without a buffer.
    [[nodiscard]] virtual std::shared_ptr<DIBits> Snapshot() const;
    /// The buffer, shared; null before the first SetSize.
    [[nodiscard]] std::shared_ptr<Native::DIBSection> GetBitmap() const { return bitmap; }
    /// After a text draw, with the text's device rectangle. Nothing here.
    virtual void OnTextDrawn(const String& text, const Rect& deviceRect);

    /// The vector helper's cache slot (see AGGRenderHelperRGBA::ForDrawContext).
    [[nodiscard]] std::any& RenderHelperCache() noexcept { return renderHelperCache; }

protected:
    [[nodiscard]] const Size& LogicalSize() const noexcept { return logicalSize; }
    void InvalidateLogicalSize() noexcept { logicalSize = {-1, -1}; }

private:
    [[nodiscard]] bool HasPixels() const noexcept { return bitmap && bitmap->Bits(); }
    [[nodiscard]] Rect BufferRect() const noexcept;
    /// r moved by the origin and converted to device pixels.
    [[nodiscard]] Rect DeviceRect(const Rect& r) const noexcept;
    /// (p + origin) x scale, rounded.
    [[nodiscard]] Point DevicePoint(const Point& p) const noexcept;
    /// The clip in device pixels, within the buffer.
    [[nodiscard]] Rect DeviceClip() const noexcept;
    [[nodiscard]] PixelTarget Target(const Rect& clip) const noexcept;
    /// Resamples a source rectangle (pixels) into the device rectangle of the logical one, blending.
    void ResampleInto(const uint32_t* pixels, int32_t stride, const Size& size, const Rect& sourcePixels,
                      const Rect& logicalDestination, uint8_t alpha, int filter);

    std::shared_ptr<Native::DIBSection> bitmap;
    Size logicalSize{-1, -1};
    Point presentOffset;
    Rect presentBounds;
    Rect clipRect;
    std::optional<Rect> paintRect;
    Point origin;
    std::any renderHelperCache;
};

class MemoryDrawContext : public BaseMemoryDrawContext {
public:
    using BaseMemoryDrawContext::BaseMemoryDrawContext;

    /// Presents each rectangle in order, then invalidates the logical size, so that until the next SetSize a
    /// SetClipRect gives an empty clip.
    void Present(const std::vector<Rect>& rects, Native::WindowHandle window,
                 Native::DeviceContextHandle dc) override;
    /// Copies one logical rectangle of the buffer, opaque, through the presenter.
    void PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContextHandle dc) override;
    /// Tells the text-draw observer, then marks the text's rectangle while the text-only hot draw is active.
    void OnTextDrawn(const String& text, const Rect& deviceRect) override;
};

class OffscreenMemoryDrawContext : public BaseMemoryDrawContext {
public:
    using BaseMemoryDrawContext::BaseMemoryDrawContext;

    void Present(const std::vector<Rect>&, Native::WindowHandle, Native::DeviceContextHandle) override {}
    void PresentRect(const Rect&, Native::WindowHandle, Native::DeviceContextHandle) override {}
};

}  // namespace UI
