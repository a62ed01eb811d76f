// Memory drawing contexts and their vector path, on contexts of a few logical pixels whose device pixels are
// derived by hand. With VN_DRAW_PICTURES set to a folder, the pictures are also written there as PNG.

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "ui/native/draw/agg_render_helper.h"
#include "ui/native/draw/hot_draw.h"
#include "ui/native/draw/image.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"
#include "ui/native/draw/text_drawer.h"

namespace UI {
namespace {

// Pixels are compared whole, alpha byte included. This is the value the tests expect in a newly
// sized buffer.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Takes device pixels, not logical ones, and checks no bounds: x and y must lie inside the bitmap.
uint32_t Pixel(const BaseMemoryDrawContext& c, int x, int y) {
    const auto b = c.GetBitmap();
    return b->Bits()[y * b->Stride() + x];
}

// The device pixels as text rows: '#' equal to colour, '.' equal to the background, others unchecked.
void ExpectPicture(const BaseMemoryDrawContext& c, const std::vector<const char*>& rows, uint32_t colour,
                   uint32_t background = kOpaqueBlack) {
    const Size size = c.GetBitmap()->GetSize();
    // A failed ASSERT leaves just this helper, so a picture of the wrong size fails the test while
    // the caller goes on to its next checks.
    ASSERT_EQ(size.height, int32_t(rows.size()));
    for (int y = 0; y < size.height; ++y) {
        ASSERT_EQ(size.width, int32_t(std::strlen(rows[y])));
        for (int x = 0; x < size.width; ++x) {
            if (rows[y][x] == '#') {
                EXPECT_EQ(Pixel(c, x, y), colour) << x << "," << y;
            } else if (rows[y][x] == '.') {
                EXPECT_EQ(Pixel(c, x, y), background) << x << "," << y;
            }
        }
    }
}

// Does nothing unless the environment variable is set. The result of the encoder is discarded, so
// a picture that can't be written fails no test.
void SavePicture(const BaseMemoryDrawContext& c, const char* name) {
    const char* folder = std::getenv("VN_DRAW_PICTURES");
    if (!folder) return;
    // Each device pixel as a 16 x 16 block, so that a person can see single pixels.
    constexpr int kZoom = 16;
    const auto snapshot = c.Snapshot();
    const int w = snapshot->size.width, h = snapshot->size.height;
    Bmp::Bitmap bitmap(uint32_t(w * kZoom), uint32_t(h * kZoom));
    for (int y = 0; y < h * kZoom; ++y) {
        for (int x = 0; x < w * kZoom; ++x) {
            // Integer division repeats one snapshot pixel over a whole block: x from 0 to 15 reads
            // column 0, x = 16 reads column 1. The snapshot's rows are taken to be w pixels apart.
            const uint32_t p = snapshot->pixels[std::size_t(y / kZoom) * w + x / kZoom];
            const std::size_t i = std::size_t(y) * w * kZoom + x;
            bitmap.red[i] = float((p >> 16) & 0xFF);
            bitmap.green[i] = float((p >> 8) & 0xFF);
            bitmap.blue[i] = float(p & 0xFF);
        }
    }
    (void)EncodePNG(String(folder) + "/" + name + ".png", bitmap, false, {});
}

// An offscreen context that is sized on construction, so that a test can draw at once.
struct Context : OffscreenMemoryDrawContext {
    Context(Size size, float scale) : OffscreenMemoryDrawContext("Test") { SetSize(size, scale); }
};

// ---- size, clip, presenting

TEST(MemoryDrawContext, SameSizeKeepsPixelsNewSizeIsOpaqueBlack) {
    // These rows hold no '#', so the colour argument goes unused and the check is for the black
    // background alone.
    Context c({2, 2}, 1.0f);
    ExpectPicture(c, {"..", ".."}, kOpaqueWhite);
    c.FillRect({0, 1, 0, 1}, 1, kOpaqueWhite, 255);
    // The same size and scale again must keep the white pixels; the wider size after it must start
    // from black.
    c.SetSize({2, 2}, 1.0f);
    ExpectPicture(c, {"##", "##"}, kOpaqueWhite);
    c.SetSize({3, 2}, 1.0f);
    ExpectPicture(c, {"...", "..."}, kOpaqueWhite);
    c.SetSize({3, 2}, 2.0f);  // same logical size, new scale: a new buffer too
    EXPECT_EQ(c.GetBitmap()->GetSize(), (Size{6, 4}));
    EXPECT_EQ(Pixel(c, 5, 3), kOpaqueBlack);
}

TEST(MemoryDrawContext, ClipIsClampedToTheLogicalArea) {
    // Rectangles list left, right, top, bottom, all inclusive, so a 100 x 50 area is {0, 99, 0,
    // 49}. A clip to the right of it keeps its left edge and gets right = left - 1, which is the
    // empty form: {200, 199, ...}.
    struct Case {
        const char* name;
        Rect in, expected;
    };
    const Case cases[] = {
        {"larger than the area", {-5, 500, -5, 500}, {0, 99, 0, 49}},
        {"right of the area", {200, 300, 0, 10}, {200, 199, 0, 10}},
        {"inside", {3, 4, 5, 6}, {3, 4, 5, 6}},
    };
    Context c({100, 50}, 1.0f);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.SetClipRect(k.in);
        EXPECT_EQ(c.GetClipRect(), k.expected);
    }
}

// Records what the context asks of the platform. Its own address serves as the device context
// handle, so the checks on dc show that the handle obtained is the one used for the copy and then
// released.
struct FakePresenter : Native::BitmapPresenter {
    struct Blit {
        Point offset;
        Rect pixels;
        Point destination;
        Rect bounds;
    };
    std::vector<Blit> blits;
    int released = 0;
    Native::DeviceContextHandle GetDeviceContext(Native::WindowHandle) override { return this; }
    void ReleaseDeviceContext(Native::WindowHandle, Native::DeviceContextHandle dc) override {
        EXPECT_EQ(dc, this);
        ++released;
    }
    void BlitBitmap(const Native::DIBSection&, Native::WindowHandle, Native::DeviceContextHandle dc,
                    const Point& offset, const Rect& pixels, const Point& destination,
                    const Rect& bounds) override {
        EXPECT_EQ(dc, this);
        blits.push_back({offset, pixels, destination, bounds});
    }
};

TEST(MemoryDrawContext, PresentsScaledRectsThenClipsToNothingUntilTheNextSize) {
    FakePresenter presenter;
    Native::SetBitmapPresenter(&presenter);
    MemoryDrawContext c("Window Memory DrawContext");
    c.SetSize({10, 10}, 2.0f);
    c.SetPresentOffset({7, 8});
    c.SetPresentBounds({0, 4, 0, 4});
    // Two rectangles in one call, with a null device context, so the presenter is asked for one.
    // The first scales to left 1 x 2 = 2 and right (2 + 1) x 2 - 1 = 5: the right edge is
    // inclusive, so it ends at the last device pixel of logical column 2.
    c.Present({{1, 2, 1, 2}, {0, 0, 5, 5}}, nullptr, nullptr);
    // The presenter lives on this stack frame and the registry doesn't own it, so it is removed
    // before an ASSERT can leave the test.
    Native::SetBitmapPresenter(nullptr);
    ASSERT_EQ(presenter.blits.size(), 2u);
    EXPECT_EQ(presenter.blits[0].pixels, (Rect{2, 5, 2, 5}));
    EXPECT_EQ(presenter.blits[0].destination, (Point{2, 2}));
    // The present offset is handed over as it was set, not multiplied by the scale.
    EXPECT_EQ(presenter.blits[0].offset, (Point{7, 8}));
    EXPECT_EQ(presenter.blits[1].bounds, (Rect{0, 4, 0, 4}));
    // One release for the call, not one per rectangle.
    EXPECT_EQ(presenter.released, 1);
    // Once presented, the context answers a new clip with the empty rectangle. SetSize opens it
    // again, even with an unchanged size and scale, as the next lines show.
    c.SetClipRect({0, 5, 0, 5});
    EXPECT_EQ(c.GetClipRect(), (Rect{0, -1, 0, -1}));
    c.SetSize({10, 10}, 2.0f);
    c.SetClipRect({0, 5, 0, 5});
    EXPECT_EQ(c.GetClipRect(), (Rect{0, 5, 0, 5}));
}

// ---- direct drawing

TEST(MemoryDrawContext, FillRectOutlineIsOneLogicalPixelAtEveryScale) {
    Context c({4, 4}, 2.0f);
    // Drawn before the outline, so that anything this mode painted in the middle would show up
    // where the picture expects dots.
    c.FillRect({0, 3, 0, 3}, 2, kOpaqueWhite, 255);  // no such mode
    c.FillRect({0, 3, 0, 3}, 0, kOpaqueWhite, 255);
    ExpectPicture(c,
                  {
                      "########",
                      "########",
                      "##....##",
                      "##....##",
                      "##....##",
                      "##....##",
                      "########",
                      "########",
                  },
                  kOpaqueWhite);
    SavePicture(c, "outline_scale2");
}

TEST(MemoryDrawContext, DrawRectTakesTheVectorPathForLargeRadii) {
    // Width 3 on 10 x 40 (3 / 10 < 0.4): a band three pixels wide. Width 5 (0.5): a one-pixel vector stroke.
    Context direct({10, 40}, 1.0f), vector({10, 40}, 1.0f);
    direct.DrawRect({0, 9, 0, 39}, 3, 0, 0xFFFFFF, 255);
    vector.DrawRect({0, 9, 0, 39}, 5, 0, 0xFFFFFF, 255);
    SavePicture(direct, "rect_band3");
    SavePicture(vector, "rect_stroke5");
    // Row 20 lies halfway down the 40 rows, clear of the corners, so these checks see the straight
    // left side: columns 0 to 2 for the band, column 0 for the stroke.
    EXPECT_EQ(Pixel(direct, 2, 20), kOpaqueWhite);
    EXPECT_EQ(Pixel(direct, 3, 20), kOpaqueBlack);
    EXPECT_EQ(Pixel(vector, 0, 20), kOpaqueWhite);  // the stroke on pixel centres covers column 0 exactly
    EXPECT_EQ(Pixel(vector, 1, 20), kOpaqueBlack);

    // Width 0: filled in mode 1, nothing in mode 0.
    Context zero({4, 4}, 1.0f);
    zero.DrawRect({0, 3, 0, 3}, 0, 0, 0xFFFFFF, 255);
    ExpectPicture(zero,
                  {
                      "....",
                      "....",
                      "....",
                      "....",
                  },
                  kOpaqueWhite);
    zero.DrawRect({0, 3, 0, 3}, 0, 1, 0xFFFFFF, 255);
    ExpectPicture(zero,
                  {
                      "####",
                      "####",
                      "####",
                      "####",
                  },
                  kOpaqueWhite);
}

TEST(MemoryDrawContext, LinesGoDirectOnlyWhenThinUnsmoothedAndUnscaled) {
    Context direct({5, 3}, 1.0f);
    direct.SetOrigin({1, 0});
    // The origin (1, 0) moves the ends to (0, 0) and (4, 2). The line falls half a row per column,
    // and the expected picture takes a half to the next row: column 1 at 0.5 is in row 1, column 3
    // at 1.5 in row 2.
    direct.DrawLine(-1, 0, 3, 2, 0xFFFFFF, false, 255);
    ExpectPicture(direct, {"#....", ".##..", "...##"}, kOpaqueWhite);

    // A pixel that is neither pure black nor pure white is partly covered, which shows that the
    // line was anti-aliased.
    const auto hasPartial = [](const BaseMemoryDrawContext& c) {
        const Size s = c.GetBitmap()->GetSize();
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                if (Pixel(c, x, y) != kOpaqueBlack && Pixel(c, x, y) != kOpaqueWhite) return true;
            }
        }
        return false;
    };
    Context smooth({5, 3}, 1.0f), wide({5, 3}, 1.0f);
    smooth.DrawLine({0, 0}, {4, 2}, 0xFFFFFF, true, 255, 1.0f);
    // Antialiasing is off here, so the width of 1.5 alone has to send the line down the vector
    // path.
    wide.DrawLine({0, 0}, {4, 2}, 0xFFFFFF, false, 255, 1.5f);
    EXPECT_TRUE(hasPartial(smooth));
    EXPECT_TRUE(hasPartial(wide));

    Context none({5, 3}, 1.0f);
    // NaN and infinity must draw nothing. The absence of partial pixels would also hold for a
    // solid white line, so the start pixel is checked as well.
    none.DrawLine({0, 0}, {4, 2}, 0xFFFFFF, false, 255, std::nanf(""));
    none.DrawLine({0, 0}, {4, 2}, 0xFFFFFF, true, 255, INFINITY);
    EXPECT_FALSE(hasPartial(none));
    EXPECT_EQ(Pixel(none, 0, 0), kOpaqueBlack);
}

TEST(MemoryDrawContext, PixelsCoverRoundedDeviceBlocks) {
    Context c15({4, 4}, 1.5f);  // 6 x 6 pixels; (1, 1) -> corner round(1.5) = 2, side round(1.5) = 2
    c15.DrawPixel({1, 1}, 0xFFFFFF, 255);
    ExpectPicture(c15,
                  {
                      "......",
                      "......",
                      "..##..",
                      "..##..",
                      "......",
                      "......",
                  },
                  kOpaqueWhite);

    // The 10 x 10 logical area becomes 4 x 4 device pixels.
    Context c04({10, 10}, 0.4f);  // side round(0.4) = 0: nothing
    c04.DrawPixel({5, 5}, 0xFFFFFF, 255);
    ExpectPicture(c04,
                  {
                      "....",
                      "....",
                      "....",
                      "....",
                  },
                  kOpaqueWhite);
}

TEST(MemoryDrawContext, DottedLineKeepsItsPhaseWhenClipped) {
    Context c({11, 1}, 1.0f);
    // The dots belong to columns 3, 5, 7 and 9, counted from the start of the line. The clip
    // removes column 3 and leaves the others in place; counting from the clip edge would give 4,
    // 6, 8 and 10.
    c.SetClipRect({4, 10, 0, 0});
    c.DrawDottedLine(false, 0, 3, 9, 0xFFFFFF, 255);
    ExpectPicture(c, {".....#.#.#."}, kOpaqueWhite);

    Context column({1, 5}, 1.0f);
    // The end at 4 is included, and white at alpha 128 over black gives 128 (0x80) in each colour
    // channel.
    column.DrawDottedLine(true, 0, 0, 4, 0xFFFFFF, 128);
    ExpectPicture(column,
                  {
                      "#",
                      ".",
                      "#",
                      ".",
                      "#",
                  },
                  0xFF808080);
}

// ---- text

struct FakeFont : TextDrawer {
    Point anchor;
    Rect box, clip;
    int calls = 0;
    Rect result{1, 2, 1, 2};
    Rect DrawTextThroughHandle(const Point& point, const String&, uint32_t, uint8_t, const Rect& clipRect,
                               const std::shared_ptr<Native::DIBSection>& target, int, int,
                               const Rect& alignBox) override {
        EXPECT_TRUE(target);
        anchor = point, box = alignBox, clip = clipRect;
        ++calls;
        return result;
    }
};

TEST(MemoryDrawContext, TextAnchorTakesTheOriginExceptWhereCentred) {
    Context c({20, 20}, 1.0f);
    c.SetOrigin({10, 5});
    FakeFont font;
    // Centred horizontally and at the start vertically: x stays the bare offset 1, while y takes
    // the origin, 2 + 5 = 7. The box moves by the whole origin, and the clip stays in coordinates
    // of the whole buffer.
    c.DrawTextInRect(font, {0, 9, 0, 9}, {1, 2}, "x", 0, 255, 1, 0);
    EXPECT_EQ(font.anchor, (Point{1, 7}));
    EXPECT_EQ(font.box, (Rect{10, 19, 5, 14}));
    EXPECT_EQ(font.clip, (Rect{0, 19, 0, 19}));
    c.DrawText(font, {1, 2}, "x", 0, 255);
    EXPECT_EQ(font.anchor, (Point{11, 7}));
    EXPECT_EQ(font.box, (Rect{10, 9, 5, 4}));  // the empty box, moved
}

// The observer captures nothing, so it leaves its results in these variables; -1 means that it
// hasn't been called.
int observedBytes = -1;
void* observedContext = nullptr;

TEST(MemoryDrawContext, TextDrawsReachTheObserverAndTheTextOnlyMarks) {
    int token = 0;
    SetTextDrawObserver(
        [](void* context, int, int bytes) { observedContext = context, observedBytes = bytes; }, &token);
    // Mode 3 is active whatever the keyboard and pointer do, so this test needs no input object.
    HotdrawMode = 3;
    HotdrawTextOnly = true;
    SeedHotDrawColours(1);  // x = 214013 + 2531011 = 2745024, k = 41: red 91

    Context offscreen({4, 4}, 1.0f);
    FakeFont font;
    offscreen.DrawText(font, {0, 0}, "abc", 0, 255);
    // A plain offscreen context neither calls the observer nor marks its text, although both are
    // switched on.
    EXPECT_EQ(observedBytes, -1);
    ExpectPicture(offscreen,
                  {
                      "....",
                      "....",
                      "....",
                      "....",
                  },
                  0);

    MemoryDrawContext memory("Memory");
    memory.SetSize({4, 4}, 1.0f);
    // The same draw on a MemoryDrawContext does both. The observer gets the three bytes of "abc"
    // and the pointer it was registered with, and the font's result {1, 2, 1, 2} is filled with
    // red 91, which is 0x5B.
    memory.DrawText(font, {0, 0}, "abc", 0, 255);
    EXPECT_EQ(observedBytes, 3);
    EXPECT_EQ(observedContext, &token);
    ExpectPicture(memory,
                  {
                      "....",
                      ".##.",
                      ".##.",
                      "....",
                  },
                  0xFF5B0000);

    // Mode, flag and observer outlast the test, and the observer's context points to a local
    // variable, so all of them are put back.
    HotdrawMode = 0;
    HotdrawTextOnly = false;
    SetTextDrawObserver(nullptr, nullptr);
}

TEST(HotDraw, ModesAndAFailedPointerQuery) {
    struct Input : HotDrawInput {
        bool caps = false;
        std::optional<Point> pointer;
        bool IsCapsLockToggled() override { return caps; }
        std::optional<Point> GetPointerScreenPosition() override { return pointer; }
    } input;
    SetHotDrawInput(&input);
    struct Case {
        const char* name;
        uint32_t mode;
        bool caps;
        std::optional<Point> pointer;
        bool active;
    };
    // Mode 1 follows caps lock, and mode 2 asks for the pointer within the 20 x 20 pixels at the
    // screen's top left. Compared unsigned, -1 becomes 4294967295 and lies outside. A failed
    // pointer query counts as active.
    const Case cases[] = {
        {"off", 0, true, Point{0, 0}, false},
        {"caps off", 1, false, Point{0, 0}, false},
        {"caps on", 1, true, std::nullopt, true},
        {"pointer in the corner", 2, false, Point{19, 19}, true},
        {"pointer just outside", 2, false, Point{20, 0}, false},
        {"pointer left of the screen", 2, false, Point{-1, 0}, false},  // compared unsigned
        {"pointer query fails", 2, false, std::nullopt, true},
        {"always", 3, false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotdrawMode = c.mode;
        input.caps = c.caps;
        input.pointer = c.pointer;
        EXPECT_EQ(HotDrawActive(), c.active);
    }
    // The input object is local to this test, so it has to be unregistered before it goes out of
    // scope.
    HotdrawMode = 0;
    SetHotDrawInput(nullptr);
}

// ---- images and blits

TEST(MemoryDrawContext, ImageWithoutAVariantForTheScaleDrawsItsOneXResampled) {
    auto bits = DIBits::Create({2, 1});
    bits->pixels[0] = 0xFFFF0000u;
    bits->pixels[1] = 0xFF0000FFu;
    const Image image(bits);
    Context c({3, 2}, 2.0f);
    c.DrawImage(image, {0, 0}, 255);
    SavePicture(c, "image_1x_at_2");
    // 'R' and 'B' are unchecked by this helper, so the picture proves just that the surroundings
    // stay black; the loop below compares the colours. At scale 2 the 2 x 1 image covers 4 x 2
    // device pixels.
    ExpectPicture(c,
                  {
                      "RRBB..",
                      "RRBB..",
                      "......",
                      "......",
                  },
                  0);
    // Both colours must arrive unmixed: source column 0 fills device columns 0 and 1, source
    // column 1 fills 2 and 3, with no blended pixel at the border.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(Pixel(c, 0, y), 0xFFFF0000u);
        EXPECT_EQ(Pixel(c, 1, y), 0xFFFF0000u);
        EXPECT_EQ(Pixel(c, 2, y), 0xFF0000FFu);
        EXPECT_EQ(Pixel(c, 3, y), 0xFF0000FFu);
        EXPECT_EQ(Pixel(c, 4, y), kOpaqueBlack);
    }
}

TEST(MemoryDrawContext, BitmapOfTheSameScaleBlitsAtTheScaledPoint) {
    // At scale 2 these 2 x 2 pixels are one logical pixel, hence the source rectangle {0, 0, 0, 0}
    // below. White at alpha 0x80 over opaque black gives 0x80 in each channel.
    auto bits = DIBits::Create({2, 2}, {0x80FFFFFF, true});
    bits->transparent = true;
    bits->scale = 2.0f;
    Context c({3, 3}, 2.0f);
    c.SetOrigin({1, 0});
    c.DrawBitmap(*bits, {0, 0, 0, 0}, {0, 1}, 255);  // logical (1, 1) -> device (2, 2), a 2 x 2 block
    ExpectPicture(c,
                  {
                      "......",
                      "......",
                      "..##..",
                      "..##..",
                      "......",
                      "......",
                  },
                  0xFF808080);
}

TEST(MemoryDrawContext, AnEmptyClipLetsNoBlitThrough) {
    // Opaque white, so that a single pixel slipping past the clip would show against the black.
    auto bits = DIBits::Create({2, 2}, {kOpaqueWhite, true});
    Context c({2, 2}, 1.0f);
    c.SetClipRect({5, 9, 0, 1});  // outside: {5, 4, 0, 1}
    c.DrawBitmap(*bits, {0, 1, 0, 1}, {0, 0}, 255);
    c.DrawBitmapScaled(*bits, {0, 1, 0, 1}, {0, 1, 0, 1}, 255);
    // A one-pixel source stretched over the whole area, in addition to the one-to-one case above,
    // must stop at the empty clip too.
    c.DrawBitmapScaled(*bits, {0, 0, 0, 0}, {0, 1, 0, 1}, 255);
    c.CompositeBitmap(*bits, {0, 1, 0, 1}, {0, 0}, 0);
    ExpectPicture(c, {"..", ".."}, kOpaqueWhite);
}

TEST(MemoryDrawContext, SnapshotAndCaptureAreDeviceSized) {
    Context c({3, 2}, 2.0f);
    // Logical pixel (1, 0) covers device columns 2 and 3 of rows 0 and 1, so the snapshot's pixel
    // 2 lies inside the fill and differs from the background.
    c.FillRect({1, 1, 0, 0}, 1, 0x123456, 128);
    const auto snapshot = c.Snapshot();
    EXPECT_EQ(snapshot->size, (Size{6, 4}));
    EXPECT_EQ(snapshot->scale, 2.0f);
    EXPECT_FALSE(snapshot->transparent);
    EXPECT_EQ(snapshot->pixels[2], Pixel(c, 2, 0));

    // The rect partly outside is clipped; alpha is forced opaque.
    c.Clear();
    // Of logical columns 2 to 5 just column 2 exists, which is 2 x 2 device pixels at scale 2.
    // Clear left transparent black, so an opaque result shows that the capture sets the alpha
    // itself.
    const auto capture = CaptureFramePixels(&c, {2, 5, 1, 1}, 2.0f);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->size, (Size{2, 2}));
    EXPECT_EQ(capture->scale, 2.0f);
    EXPECT_EQ(capture->pixels[0], kOpaqueBlack);
    // Right below left is an empty rectangle, which gives a null result, as a null context does.
    EXPECT_FALSE(CaptureFramePixels(&c, {2, 1, 0, 0}, 2.0f));
    EXPECT_FALSE(CaptureFramePixels(nullptr, {0, 1, 0, 1}, 1.0f));
}

TEST(MemoryDrawContext, WithoutABufferNothingIsDrawnOrRead) {
    // SetSize is never called, so there is no buffer: each draw must return without effect, the
    // font must not be reached, and the scale reads as 1.
    OffscreenMemoryDrawContext c("Empty");
    FakeFont font;
    auto bits = DIBits::Create({2, 2}, {kOpaqueWhite, true});
    c.FillRect({0, 1, 0, 1}, 1, 0, 255);
    c.DrawRect({0, 9, 0, 9}, 5, 1, 0, 255);
    c.DrawLine({0, 0}, {5, 5}, 0, true, 255, 2.0f);
    c.DrawPixel({0, 0}, 0, 255);
    c.DrawDottedLine(false, 0, 0, 9, 0, 255);
    c.DrawBitmap(*bits, {0, 1, 0, 1}, {0, 0}, 255);
    c.DrawBitmapScaled(*bits, {0, 1, 0, 1}, {0, 3, 0, 3}, 255);
    c.CompositeBitmap(*bits, {0, 1, 0, 1}, {0, 0}, 0);
    c.Clear();
    c.DrawText(font, {0, 0}, "x", 0, 255);
    EXPECT_EQ(font.calls, 0);
    EXPECT_FALSE(c.Snapshot());
    EXPECT_EQ(c.GetScale(), 1.0f);
}

TEST(MemoryDrawContext, CompositesWorkInDevicePixels) {
    Context source({2, 1}, 2.0f), target({4, 2}, 2.0f);
    source.Clear();
    source.FillRect({0, 0, 0, 0}, 1, 0xFFFFFF, 255);  // device columns 0 and 1 white, 2 and 3 transparent
    target.SetOrigin({1, 0});
    // The origin is added as device pixels: (0, 1) + (1, 0) = (1, 1), where scaling it would start
    // at column 2. Source columns 0 to 3 land on 1 to 4, and the transparent half leaves columns 3
    // and 4 black.
    target.CompositeDrawContext(source, {0, 3, 0, 0}, {0, 1}, true, 255);
    ExpectPicture(target,
                  {
                      "........",
                      ".##.....",
                      "........",
                      "........",
                  },
                  kOpaqueWhite);
}

// ---- vector path: our parameters, not AGG's rasteriser

TEST(AGGRenderHelper, StrokeOffsetPutsStrokesOnPixelCentres) {
    // Traced: at scale 1 and width 1 the offset is (1 / 1 + 0) / 2 = 0.5. At scale 1.5 the rounded
    // width is 2, which is even, so just (0 + 0.5) / 2 = 0.25 remains. These values are exact in
    // binary, so equality is fair.
    EXPECT_EQ(AGGRenderHelperRGBA::StrokeOffset(1.0f, 1.0f), 0.5f);
    EXPECT_EQ(AGGRenderHelperRGBA::StrokeOffset(2.0f, 1.0f), 0.5f);
    EXPECT_EQ(AGGRenderHelperRGBA::StrokeOffset(1.5f, 1.0f), 0.25f);
    EXPECT_EQ(AGGRenderHelperRGBA::StrokeOffset(1.0f, 2.0f), 0.0f);
}

TEST(AGGRenderHelper, OnePixelLineAtScaleTwoCoversTwoWholeRows) {
    // (1, 1) -> (5, 1) strokes from device (3, 3) to (11, 3) two pixels wide: rows 2 and 3, columns 3 to 10.
    Context c({7, 3}, 2.0f);
    // The offset at scale 2 is 0.5, so the ends lie at (1 + 0.5) x 2 = 3 and (5 + 0.5) x 2 = 11.
    // Both fall on pixel edges, which is why no partly covered pixel is expected.
    c.DrawLine({1, 1}, {5, 1}, 0xFFFFFF, false, 255, 1.0f);
    SavePicture(c, "line_scale2");
    ExpectPicture(c,
                  {
                      "..............",
                      "..............",
                      "...########...",
                      "...########...",
                      "..............",
                      "..............",
                  },
                  kOpaqueWhite);
}

TEST(AGGRenderHelper, StrokedRectangleEdgeSitsAtTheOffset) {
    // Scale 1.5, offset 0.25: the left edge of {2, ...} is centred at (2 + 0.25) x 1.5 = 3.375, 1.5 wide, so
    // it covers column 3 whole, column 2 by 0.375 and column 4 by 0.125.
    Context c({12, 12}, 1.5f);
    c.DrawRect({2, 9, 2, 9}, 1, 0, 0xFFFFFF, 255);
    SavePicture(c, "stroke_scale15");
    // Row 9 crosses the left edge far from the rounded corners. The stroke spans 3.375 - 0.75 =
    // 2.625 to 3.375 + 0.75 = 4.125, which gives the shares of columns 2, 3 and 4.
    const auto level = [&](int x) { return int(Pixel(c, x, 9) & 0xFF); };
    EXPECT_EQ(level(3), 255);
    EXPECT_NEAR(level(2), 0.375 * 255, 3);
    EXPECT_NEAR(level(4), 0.125 * 255, 3);
    EXPECT_EQ(level(5), 0);
}

// Coverage of a device pixel by the rounded rectangle [l, r] x [t, b] (logical, pixel edges) with corner
// radius k, drawn at scale s from a device origin, from 16 x 16 samples; and whether the pixel reaches into a
// corner square, where the arcs are polygons.
struct Coverage {
    double value;
    bool corner;
};

Coverage RoundedRectCoverage(int px, int py, double s, int origin, double l, double t, double r, double b,
                             double k) {
    int inside = 0;
    bool corner = false;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            // Takes the centre of each sample cell and maps it back from device pixels to logical
            // units: first the origin is subtracted, then the scale divided out.
            const double x = (px - origin + (i + 0.5) / 16) / s, y = (py - origin + (j + 0.5) / 16) / s;
            // Comes before the test for outside samples, so that a pixel just beyond a rounded
            // corner also gets the looser tolerance.
            corner |= (x < l + k || x > r - k) && (y < t + k || y > b - k);
            if (x < l || x > r || y < t || y > b) continue;
            // Finds the nearest point of the rectangle shrunk by k. Beside a straight edge the
            // distance to it is at most k, so this test can reject samples in the corners alone.
            // std::clamp needs l + k <= r - k and t + k <= b - k; here 3 <= 6 and 3 <= 4.
            const double cx = std::clamp(x, l + k, r - k), cy = std::clamp(y, t + k, b - k);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= k * k) ++inside;
        }
    }
    return {inside / 256.0, corner};
}

TEST(AGGRenderHelper, FilledRoundedRectMatchesASupersampledReference) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        Context c({12, 10}, scale);
        c.SetOrigin({1, 1});
        // The shape spans 0 to 9 across and 0 to 7 down. At scale 1.5 the origin rounds to 2
        // device pixels, so the right edge falls at 2 + 9 x 1.5 = 15.5 and column 15 is expected
        // half covered.
        c.DrawRect({0, 8, 0, 6}, 3, 1, 0xFFFFFF, 255);  // 3 / 7 >= 0.4: vector fill, edges at right + 1
        SavePicture(c, scale == 1.0f ? "fill_scale1" : scale == 1.5f ? "fill_scale15" : "fill_scale2");
        // Arcs at approximation scale 1 are cut by chords about 1/8 logical pixel deep, which the display
        // scale magnifies; straight edges and the inside must match closely.
        const double cornerTolerance = 0.05 + 0.125 * scale;
        const Size size = c.GetBitmap()->GetSize();
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                // The origin (1, 1) is rounded to device pixels before the shape is placed.
                const Coverage expected =
                    RoundedRectCoverage(x, y, scale, RoundHalfAway(scale), 0, 0, 9, 7, 3);
                EXPECT_NEAR((Pixel(c, x, y) & 0xFF) / 255.0, expected.value,
                            expected.corner ? cornerTolerance : 0.02)
                    << x << "," << y;
            }
        }
    }
}

// A helper over a black buffer of its own, at scale 1.
struct HelperFixture {
    // Declared before helper, because members are built in this order and helper takes its pixel
    // pointer from here.
    Native::DIBSection bits{{16, 16}, 1.0f};
    AGGRenderHelperRGBA helper{bits.Bits(), {16, 16}, 16, 1.0f};
    // A section's pixels start unspecified, so all 16 x 16 = 256 are set before a test reads them.
    HelperFixture() { std::fill_n(bits.Bits(), 256, kOpaqueBlack); }
    // Reads the blue byte alone, which is enough because these tests draw in white and grey levels
    // are equal in all channels.
    int Level(int x, int y) const { return int(bits.Bits()[y * 16 + x] & 0xFF); }
};

TEST(AGGRenderHelper, StrokeRadiiAreLimitedToHalfTheSide) {
    // Radius 50 on a 10 x 10 rectangle strokes the circle of radius 4.5 through the edge centres.
    HelperFixture f;
    // The offset of 0.5 puts the edges at 0.5 and 9.5, a side of 9, so the radius is cut from 50
    // to 4.5. The ring then reaches 5 from the centre (5, 5), while the nearest point of pixel (0,
    // 0) is about 5.7 away and must stay black.
    f.helper.StrokeRoundedRect({0, 9, 0, 9}, 50, 50, 1.0f, {255, 255, 255, 255}, 1.0f);
    EXPECT_GT(f.Level(0, 5), 200);
    EXPECT_EQ(f.Level(0, 0), 0);
    // The last row and column lie well outside the rectangle and would catch an arc that strays
    // across the buffer.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f.Level(i, 15), 0);
        EXPECT_EQ(f.Level(15, i), 0);
    }
}

TEST(AGGRenderHelper, AGammaStaysForLaterDraws) {
    // A width-1 line centred on y = 1 covers rows 0 and 1 by half: 128 at gamma 1, (1/2)^2 x 255 = 64 at 2.
    HelperFixture f;
    f.helper.StrokeLine(0, 1, 16, 1, 1.0f, {255, 255, 255, 255});
    EXPECT_NEAR(f.Level(5, 0), 128, 1);
    const float xs[2] = {0, 16}, ys[2] = {8, 8};
    // Drawn for its gamma of 2. It covers rows 7 and 8, so it doesn't touch row 4, which is
    // measured next. StrokeLine takes no gamma of its own and uses the one left here.
    f.helper.StrokeDashedLine(xs, ys, 1.0f, 2.0f, 2.0f, 0.0f, 2.0f, {255, 255, 255, 255});
    f.helper.StrokeLine(0, 5, 16, 5, 1.0f, {255, 255, 255, 255});
    EXPECT_NEAR(f.Level(5, 4), 64, 1);
}

TEST(AGGRenderHelper, HelperFollowsTheOriginAndIsRebuiltWithANewBuffer) {
    Context c({8, 8}, 2.0f);
    c.DrawLine({0, 0}, {1, 0}, 0xFFFFFF, false, 255, 1.0f);
    // Casting by value throws if the cache is empty or holds another type, so this also checks
    // that the first line stored a helper.
    const auto first = std::any_cast<std::shared_ptr<AGGRenderHelperRGBA>>(c.RenderHelperCache());
    c.SetOrigin({3, 3});
    c.DrawLine({0, 0}, {1, 0}, 0xFFFFFF, false, 255, 1.0f);
    // Moving the origin must not build a new helper: the same one reads the current origin when it
    // draws.
    EXPECT_EQ(std::any_cast<std::shared_ptr<AGGRenderHelperRGBA>>(c.RenderHelperCache()), first);
    EXPECT_EQ(Pixel(c, 7, 7), kOpaqueWhite);  // (3.5, 3.5) x 2 = 7: the new origin applies
    // A new size brings a new buffer, so the cached helper, tied to the former pixels, has to be
    // dropped.
    c.SetSize({9, 8}, 2.0f);
    EXPECT_FALSE(c.RenderHelperCache().has_value());
    c.SetOrigin({0, 0});
    c.DrawLine({0, 0}, {1, 0}, 0xFFFFFF, false, 255, 1.0f);
    // The line starts at (0 + 0.5) x 2 = 1 and covers rows 0 and 1, so white here shows that a
    // fresh helper draws into the new buffer.
    EXPECT_EQ(Pixel(c, 1, 1), kOpaqueWhite);
}

}  // namespace
}  // namespace UI
