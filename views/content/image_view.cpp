#include "views/content/image_view.h"

#include <utility>

#include "views/draw/draw_context.h"

namespace Plexa::Primitive {

ImageView::~ImageView() = default;

void ImageView::SetImage(std::optional<Image> shown) {
    image = std::move(shown);
    SetIntrinsicSize(image ? image->GetSize() : Geometry::SizeType<float>{});
    // Set again even when equal: a node measured before may hold a size from another image.
    MarkIntrinsicSizeDirty();
}

void ImageView::Draw(const RectF& bounds, DrawContext& dc) {
    dc.antiAlias = true;
    if (!image) return;
    const Geometry::SizeType<float> size = image->GetSize();
    if (image->ninePatch) {
        dc.DrawImage(*image, RectF{{0, 0}, size}, bounds);
        return;
    }
    dc.DrawImage(*image, Point{(bounds.size.width - size.width) * 0.5f, (bounds.size.height - size.height) * 0.5f});
}

}  // namespace Plexa::Primitive
