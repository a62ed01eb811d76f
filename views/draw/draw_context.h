#pragma once

// How a flex view draws: Plexa::DrawContext, an interface of shapes, lines, images and text in view units
// with five state fields the view sets between calls, and Tamsel::DrawContext, which draws it with the 2-D
// library straight into the pixels of the window core's drawing surface (no copy), scaled by the surface's
// display scale and moved by its origin. One context per paint of one window; UI thread.
//
// Bad values draw safely: colour components and opacity are clamped (NaN counts as 0), a stroke width that
// is negative or not finite strokes nothing, and whatever falls outside the clip or the surface is cut.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster2d/canvas.h"
#include "platform/raster2d/image.h"
#include "platform/raster2d/surface.h"
#include "platform/raster2d/typeface.h"
#include "properties/text_forms/color.h"
#include "properties/text_forms/geometry.h"
#include "properties/text_forms/image.h"
#include "properties/text_forms/typeface.h"

namespace UI {
class DrawContext;
}

namespace Plexa {

using Rect = Geometry::RectType<float>;
using Point = Geometry::PointType<float>;
using Size = Geometry::SizeType<float>;

enum class TextAlignment : int32_t { Left = 0, Center = 1, Right = 2 };

/// The text as drawn with a paint whose face came from a typeface of that slant: when the face lacks a glyph
/// of the text, the text's composed form, written into buffer, and the paint's face becomes "Microsoft
/// JhengHei" at normal weight; otherwise the text itself and the paint unchanged. The result views utf8 or
/// buffer.
[[nodiscard]] std::string_view DisplayText(std::string_view utf8, bool italic, Raster2D::Paint& paint,
                                           std::string& buffer);

struct FontDescription {
    enum class Generic : int32_t { Serif = 0, SansSerif = 1, Monospace = 2 };
    float size = 12;
    bool italic = false;
    bool bold = false;
    /// A family name, else the generic family.
    std::optional<std::string> name;
    Generic generic = Generic::SansSerif;
};

class DrawContext {
public:
    virtual ~DrawContext() = default;
    /// The whole bitmap, not only the clip, becomes transparent black.
    virtual void Clear() = 0;
    virtual void FillRect(const Rect& rect) = 0;
    virtual void FillRoundedRect(const Rect& rect, const Float4Dim& radii) = 0;
    /// Stops evenly spaced from start to end, continued beyond; fillColor's alpha modulates them.
    virtual void FillRectWithGradient(const Rect& rect, Point start, Point end, std::vector<Color> stops) = 0;
    virtual void FillOval(const Rect& rect) = 0;
    virtual void StrokeRect(const Rect& rect) = 0;
    virtual void StrokeRoundedRect(const Rect& rect, const Float4Dim& radii) = 0;
    virtual void StrokeOval(const Rect& rect) = 0;
    virtual void DrawPoint(Point point) = 0;
    virtual void DrawLine(Point from, Point to) = 0;
    /// Each segment on its own: no joins.
    virtual void DrawLines(const std::vector<std::pair<Point, Point>>& segments) = 0;
    virtual void DrawImage(Image& image, const Rect& source, const Rect& destination) = 0;
    /// The destination has the whole image's size, not the source's.
    virtual void DrawImage(Image& image, const Rect& source, Point at) = 0;
    virtual void DrawImage(Image& image, Point at) = 0;
    /// No glyph fallback.
    virtual void DrawText(const FontDescription& font, const std::string& text, Point at, TextAlignment align) = 0;
    /// With the glyph fallback. Baseline at at.y.
    virtual void DrawText(const Typeface& font, const std::string& utf8, Point at, TextAlignment align) = 0;
    /// The ink bounds' size.
    [[nodiscard]] virtual Size MeasureText(const Typeface& font, const std::string& utf8) = 0;
    /// Null when the context has no pixels to draw into.
    [[nodiscard]] virtual Raster2D::Canvas* GetCanvas() = 0;

    Color fillColor{1, 1, 1, 0};
    Color strokeColor{1, 1, 1, 1};
    float opacity = 1;
    float strokeWidth = 1;
    bool antiAlias = false;
};

/// Marks contexts that draw with the 2-D library.
class DrawsWithSkia {};

/// 0xAARRGGBB of a colour with its alpha times opacity: each component × 255 rounded half away from zero and
/// held within 0..255 (NaN counts as 0).
[[nodiscard]] uint32_t ToLibraryColor(const Color& color, float opacity = 1) noexcept;

}  // namespace Plexa

namespace Tamsel {

class DrawContext : public Plexa::DrawContext, public Plexa::DrawsWithSkia {
public:
    /// Draws into dc's pixels when it is a memory context that has some; otherwise every call draws nothing.
    explicit DrawContext(UI::DrawContext& dc);
    ~DrawContext() override;

    void Clear() override;
    void FillRect(const Plexa::Rect& rect) override;
    void FillRoundedRect(const Plexa::Rect& rect, const Plexa::Float4Dim& radii) override;
    void FillRectWithGradient(const Plexa::Rect& rect, Plexa::Point start, Plexa::Point end,
                              std::vector<Plexa::Color> stops) override;
    void FillOval(const Plexa::Rect& rect) override;
    void StrokeRect(const Plexa::Rect& rect) override;
    void StrokeRoundedRect(const Plexa::Rect& rect, const Plexa::Float4Dim& radii) override;
    void StrokeOval(const Plexa::Rect& rect) override;
    void DrawPoint(Plexa::Point point) override;
    void DrawLine(Plexa::Point from, Plexa::Point to) override;
    void DrawLines(const std::vector<std::pair<Plexa::Point, Plexa::Point>>& segments) override;
    void DrawImage(Plexa::Image& image, const Plexa::Rect& source, const Plexa::Rect& destination) override;
    void DrawImage(Plexa::Image& image, const Plexa::Rect& source, Plexa::Point at) override;
    void DrawImage(Plexa::Image& image, Plexa::Point at) override;
    void DrawText(const Plexa::FontDescription& font, const std::string& text, Plexa::Point at,
                  Plexa::TextAlignment align) override;
    void DrawText(const Plexa::Typeface& font, const std::string& utf8, Plexa::Point at,
                  Plexa::TextAlignment align) override;
    [[nodiscard]] Plexa::Size MeasureText(const Plexa::Typeface& font, const std::string& utf8) override;
    [[nodiscard]] Raster2D::Canvas* GetCanvas() override;

    /// The family the last DrawText with a typeface drew in (for the fallback's callers and tests).
    [[nodiscard]] const std::string& GetLastTextFamily() const noexcept { return lastFamily; }
    [[nodiscard]] bool WasLastTextBold() const noexcept { return lastBold; }

    struct Surface;

private:
    [[nodiscard]] Raster2D::Paint FillPaint() const;
    /// None when the stroke width cannot be drawn.
    [[nodiscard]] std::optional<Raster2D::Paint> StrokePaint() const;
    void DrawTextWith(Raster2D::Paint paint, std::string_view utf8, Plexa::Point at, Plexa::TextAlignment align);

    UI::DrawContext& classic;
    std::string scratch;
    std::unique_ptr<Surface> surface;
    std::string lastFamily;
    bool lastBold = false;
};

}  // namespace Tamsel
