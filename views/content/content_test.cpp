// Content views on the scripted window system: natural sizes through the layout, pixels drawn at scales 1
// and 2 against references built from the stated rectangles.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/flexlayout/flex_node.h"
#include "ui/core/window/window_test_support.h"
#include "views/content/image_view.h"
#include "views/core/flex.h"
#include "views/draw/draw_context.h"
#include "views/draw/draw_context_test_support.h"

namespace Plexa {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

using Testing::Surface;

Raster2D::Image Solid(int32_t w, int32_t h, uint32_t colour) {
    return *Raster2D::Image::FromPixels(w, h, std::vector<Raster2D::PMColor>(static_cast<size_t>(w * h), colour));
}

// A red base and a blue twin, so the pixels tell which variant was drawn.
Image Twins(int32_t w, int32_t h) {
    return *Image::FromVariants({{1.0f, Solid(w, h, kRed)}, {2.0f, Solid(2 * w, 2 * h, kBlue)}});
}

struct ImageViewLayout : ::testing::Test {
    UI::Testing::FrameFixture ui;
    std::shared_ptr<View> root = View::Make<View>(RectF{{0, 0}, {100, 100}});
    std::shared_ptr<Primitive::ImageView> view = View::Make<Primitive::ImageView>();

    ImageViewLayout() {
        root->GetBackingWindow().SetParent(nullptr, ui.frame.get());
        ui.frame->SetRootWindow(&root->GetBackingWindow());
        root->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
        root->AddChild(view);
    }
    void Paint() {
        ui.frame->Invalidate(nullptr, ui.frame->GetFrameRect(), true);
        ui.frame->Paint(true);
    }
};

TEST_F(ImageViewLayout, TakesTheImageSizeWhateverIsOffered) {
    Paint();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{0, 0}));
    EXPECT_EQ(view->MeasureIntrinsicSize(50, YGMeasureModeExactly, 7, YGMeasureModeAtMost),
              (Geometry::SizeType<float>{0, 0}));
    ui.Settle();

    view->SetImage(Twins(4, 3));
    EXPECT_TRUE(view->GetNode().IsDirty());
    EXPECT_TRUE(root->IsLayoutDirty());
    Paint();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{4, 3}));
    EXPECT_EQ(view->MeasureIntrinsicSize(1, YGMeasureModeExactly, 1, YGMeasureModeExactly),
              (Geometry::SizeType<float>{4, 3}));

    view->SetImage(std::nullopt);
    Paint();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{0, 0}));
}

TEST(ImageViewDrawing, CentresTheVariantOfTheDisplayScale) {
    struct Case {
        const char* name;
        const char* png;
        float scale;
        std::optional<Image> image;
        bool ninePatch;
        int32_t l, t, r, b;  // device pixels
        uint32_t colour;
    };
    const Case cases[] = {
        // 4 x 2 in a 10 x 6 view: at (3, 2).
        {"base at 1", "base_x1", 1, Twins(4, 2), false, 3, 2, 7, 4, kRed},
        {"twin at 2", "twin_x2", 2, Twins(4, 2), false, 6, 4, 14, 8, kBlue},
        {"only the base at 2: resampled", "resampled_x2", 2, Image::FromVariants({{1.0f, Solid(4, 2, kRed)}}), false, 6, 4, 14, 8,
         kRed},
        {"nine-patch fills the bounds", "nine_patch_x1", 1, Twins(4, 2), true, 0, 0, 10, 6, kRed},
        {"no image", "none_x1", 1, std::nullopt, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(10, 6, c.scale);
        auto view = View::Make<Primitive::ImageView>(RectF{{0, 0}, {10, 6}});
        std::optional<Image> image = c.image;
        if (image && c.ninePatch) image->ninePatch = Image::Insets{1, 1, 1, 1};
        view->SetImage(image);
        Tamsel::DrawContext dc(s.classic);
        view->Draw(RectF{{0, 0}, {10, 6}}, dc);
        EXPECT_TRUE(dc.antiAlias);
        s.Png(std::string("views_content_image_view_") + c.png);
        s.ExpectOnly(c.l, c.t, c.r, c.b, c.colour);
    }
}

}  // namespace
}  // namespace Plexa
