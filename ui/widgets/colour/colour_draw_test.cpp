#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/colour/colour_gradients.h"
#include "ui/widgets/colour/rgba_slider.h"
#include "ui/native/draw/agg_render_helper.h"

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

// The handle marker as the picture shows it: a white triangle pointing down at column x from the top edge,
// outlined in black.
void PaintMarker(Picture& p, int32_t column) {
    AGGRenderScope scope{String("reference"), nullptr, false};
    AGGRenderHelperRGBA::ForDrawContext(scope, p);
    const auto x = float(column);
    const float xs[3] = {x - 5.5f, x + 0.5f, x + 6.5f}, ys[3] = {0.0f, 6.0f, 0.0f}, outline[3] = {0.5f, 6.5f, 0.5f};
    scope.helper->AddTriangle(xs, ys);
    scope.helper->Render({255, 255, 255, 255});
    scope.helper->AddStrokedPolyline(xs, outline, 1.0f, scope.helper->GetGamma());
    scope.helper->Render({0, 0, 0, 255});
}

struct RampTest : ColourDrawTest {
    RGBASlider* red = new RGBASlider(frame, &root, "Red Slider", 0);
    RGBASlider* alpha = new RGBASlider(frame, &root, "Alpha Slider", 3);
};

TEST_F(RampTest, RedRampReplacesTheChannelColumnByColumn) {
    red->SetGeometry(0, 0, 8, 12);
    red->displayColour = 0x802040C0u;  // the ramp is opaque whatever the colour's alpha
    red->SetHandlePosition(7);
    // round(i / 8 x 255) for the eight columns, worked out by hand.
    constexpr uint32_t kReds[] = {0, 32, 64, 96, 128, 159, 191, 223};
    ExpectDrawn(*red, kPaper, [&](Picture& p) {
        for (int32_t i = 0; i < 8; ++i)
            p.DrawLine({i, 3}, {i, 9}, 0xFF0040C0u | kReds[i] << 16, false, 255, 1.0f);
        PaintMarker(p, 7);
    }, "colour-ramp-red");

    root.SetGeometry(0, 0, 300, 100);
    red->SetGeometry(0, 0, 256, 25);  // the last column stops below 255: 255/256 x 255 rounds to 254
    red->displayColour = 0xFF112233u;
    Picture p({256, 25}, 1.0f);
    DrawWindow(p, red);
    const auto pixels = p.Pixels();
    EXPECT_EQ(pixels[std::size_t(20 * 256)], 0xFF002233u);
    EXPECT_EQ(pixels[std::size_t(20 * 256 + 255)], 0xFFFE2233u);
}

TEST_F(RampTest, AlphaRampBlendsOverACheckerboardOfFourRows) {
    alpha->SetGeometry(0, 0, 12, 25);
    alpha->displayColour = 0xFFFF0000u;
    alpha->SetHandlePosition(0);
    ExpectDrawn(*alpha, kPaper, [&](Picture& p) {
        // Columns at x 0, 5, 10 with rows at y 3, 8, 13, 18; dark first, then the previous column's last.
        for (int32_t col = 0; col < 3; ++col)
            for (int32_t row = 0; row < 4; ++row) {
                const bool dark = (col + row) % 2 == 0;  // four cells a column: a true checkerboard
                p.FillRect({5 * col, 5 * col + 4, 3 + 5 * row, 7 + 5 * row}, 1,
                           dark ? RGBASlider::kCheckerDark : RGBASlider::kCheckerLight, 255);
            }
        for (int32_t i = 0; i < 12; ++i) {
            const auto a = uint8_t(std::lround(double(i) / 12.0 * 255.0));
            p.DrawLine({i, 3}, {i, 22}, 0xFFFF0000u, false, a, 1.0f);
        }
        PaintMarker(p, 0);
    }, "colour-ramp-alpha");
}

}  // namespace
}  // namespace UI
