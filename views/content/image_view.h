#pragma once

// Plexa::Primitive::ImageView: a leaf view showing one optional image, centred and unscaled (stretched over
// its bounds when the image is a nine-patch). Its natural size is the image's, (0, 0) without one, whatever
// the layout offers. UI thread only.

#include <optional>

#include "properties/text_forms/image.h"
#include "views/core/flex.h"
#include "views/core/view.h"

namespace Plexa::Primitive {

class ImageView : public View, public HasIntrinsicSize<ImageView> {
public:
    using View::View;
    ~ImageView() override;

    /// Shows the image, or nothing. The layout is asked again; the layout pass repaints when the size
    /// changes, so an image of the same size does not repaint by itself.
    void SetImage(std::optional<Image> image);
    [[nodiscard]] const std::optional<Image>& GetImage() const noexcept { return image; }

    void Draw(const RectF& bounds, DrawContext& dc) override;

private:
    std::optional<Image> image;
};

}  // namespace Plexa::Primitive
