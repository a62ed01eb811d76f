#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/colour/colour_gradients.h"

namespace UI {
namespace {

using Testing::ExpectDrawn;
using Testing::kBlack;
using Testing::kWhite;
using Testing::Picture;

constexpr Colour kPaper = 0xFF204060u;

uint8_t Byte(double v) { return uint8_t(std::lround(v * 255.0)); }

// The hue-0 plane worked out by hand: (v, (1 - s) v, (1 - s) v), s along x and v along y.
Colour HueZeroPixel(double s, double v) {
    const uint8_t r = Byte(v), gb = Byte((1.0 - s) * v);
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(gb) << 8 | gb;
}

/// Writes the hue-0 plane of a W x H field whose top left is the buffer's pixel (-offset.x, -offset.y), at
/// device scale d, into the picture's pixels that `inside` accepts.
template <class Inside>
void PaintHueZeroPlane(Picture& p, int32_t W, int32_t H, int32_t d, Point offset, Inside inside) {
    auto bitmap = p.GetBitmap();
    const Size size = bitmap->GetSize();
    const int32_t rows = d * H, cols = d * W;
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x) {
            const int32_t i = y + offset.y, j = x + offset.x;
            if (i < 0 || j < 0 || i >= rows || j >= cols || !inside(x, y)) continue;
            bitmap->Bits()[y * bitmap->Stride() + x] =
                HueZeroPixel(double(j) / double(cols - 1), double(rows - i - 1) / double(rows - 1));
        }
}

struct ColourDrawTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 99, 0, 99}};
    Frame* frame = fixture.frame.get();
    Window root{frame, nullptr, "root"};
    ColorPickerGradient2D* field = new ColorPickerGradient2D(frame, &root, "ColorPicker Gradient 2D");
    ColorPickerGradient1D* strip = new ColorPickerGradient1D(frame, &root, "ColorPicker Gradient 1D");
    ColourDrawTest() { root.SetGeometry(0, 0, 100, 100); }
};

TEST_F(ColourDrawTest, FieldDrawsTheHueZeroPlaneUnderItsCrossUntilTheHueIsSet) {
    field->SetGeometry(0, 0, 4, 3);
    field->SetMarkerPosition({0, 0}, false);  // the cross centres on the bottom-left pixel
    ExpectDrawn(*field, kPaper, [](Picture& p) {
        const int32_t d = int32_t(p.GetScale());
        PaintHueZeroPlane(p, 4, 3, d, {0, 0}, [](int32_t, int32_t) { return true; });
        // Black shadow one pixel right and down (its row falls below the field), then the white cross.
        p.FillRect({1, 1, 0, 2}, 1, kBlack, 255);
        p.FillRect({0, 3, 2, 2}, 1, kWhite, 255);
        p.FillRect({0, 0, 0, 2}, 1, kWhite, 255);
    }, "colour-field-hue0");
}

TEST_F(ColourDrawTest, FieldWritesOnlyInsideTheBufferAndTheClip) {
    field->SetGeometry(0, 0, 10, 10);
    field->SetMarkerValues(0.0, 1.0);  // the cross sits at the top left, off the pictures below
    for (const float scale : Testing::kScales) {
        const int32_t d = int32_t(scale);
        SCOPED_TRACE(d);
        {  // origin (-5, -5): only the field's bottom-right quarter lands in the 10 x 10 buffer
            Picture actual({10, 10}, scale), expected({10, 10}, scale);
            actual.FillRect({0, 9, 0, 9}, 1, kPaper, 255);
            expected.FillRect({0, 9, 0, 9}, 1, kPaper, 255);
            actual.SetOrigin({-5, -5});
            field->Draw(actual);
            PaintHueZeroPlane(expected, 10, 10, d, {5 * d, 5 * d}, [](int32_t, int32_t) { return true; });
            Testing::Save(actual, "colour-field-negative-origin" + Testing::ScaleName(scale));
            EXPECT_EQ(actual.Pixels(), expected.Pixels());
        }
        {  // a clip inside the field
            Picture actual({10, 10}, scale), expected({10, 10}, scale);
            actual.FillRect({0, 9, 0, 9}, 1, kPaper, 255);
            expected.FillRect({0, 9, 0, 9}, 1, kPaper, 255);
            actual.SetClipRect({2, 5, 3, 6});
            field->Draw(actual);
            PaintHueZeroPlane(expected, 10, 10, d, {0, 0}, [d](int32_t x, int32_t y) {
                return x >= 2 * d && x < 6 * d && y >= 3 * d && y < 7 * d;
            });
            EXPECT_EQ(actual.Pixels(), expected.Pixels());
        }
    }
    field->SetGeometry(0, 0, 1, 1);  // one pixel: no division by zero, the plane's corner (s 0, v 0)
    field->SetMarkerValues(0.0, 0.0);
    ExpectDrawn(*field, kPaper, [](Picture& p) {
        p.FillRect({0, 0, 0, 0}, 1, kWhite, 255);  // the cross covers it
    }, "colour-field-one-pixel");
}

TEST_F(ColourDrawTest, FieldOnTheValueAxisShowsHueAlongXAndSaturationAlongY) {
    field->SetGeometry(0, 0, 13, 12);
    field->axis = 2;
    field->fixedComponent = 1.0;
    field->SetMarkerValues(0.0, 0.0);  // the cross at the bottom left, clear of the top row
    for (const float scale : Testing::kScales) {
        SCOPED_TRACE(scale);
        Picture p({13, 12}, scale);
        DrawWindow(p, field);
        const auto pixels = p.Pixels();
        const std::size_t w = std::size_t(13 * scale), h = std::size_t(12 * scale);
        EXPECT_EQ(pixels[0], 0xFFFF0000u);      // top left: hue 0 at full saturation
        EXPECT_EQ(pixels[w - 1], 0xFFFF0000u);  // top right: one full turn is hue 0 again
        EXPECT_EQ(pixels[w * h - 1], kWhite);   // the bottom row has saturation 0
        if (scale == 1.0f) {
            EXPECT_EQ(pixels[6], 0xFF00FFFFu);  // column 6 of 12: hue 1/2, cyan
        }
    }
}

TEST_F(ColourDrawTest, HueStripRunsBottomToTopWithAWhiteMarker) {
    strip->SetGeometry(0, 0, 9, 3);
    // Rows from the bottom: t 0, 1/2 and 1 at saturation 1, value 1/2, truncated: (127, 0, 0), (0, 127, 127),
    // (127, 0, 0); the marker on row 0, the bottom line.
    ExpectDrawn(*strip, kPaper, [](Picture& p) {
        p.DrawLine({3, 2}, {5, 2}, 0xFF7F0000u, true, 255, 1.0f);
        p.DrawLine({3, 1}, {5, 1}, 0xFF007F7Fu, true, 255, 1.0f);
        p.DrawLine({3, 0}, {5, 0}, 0xFF7F0000u, true, 255, 1.0f);
        p.DrawLine({0, 2}, {8, 2}, kWhite, false, 255, 1.0f);
    }, "colour-strip-hue");
}

}  // namespace
}  // namespace UI
