// Pixel buffers, blends, blits and direct primitives on tiny buffers whose pixels are derived by hand.

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/draw/pixel_blit.h"
#include "ui/native/draw/pixel_primitives.h"
#include "ui/native/draw/resample.h"

namespace UI {
namespace {

// Also serves as a mask: OR-ing it into a random value makes that pixel opaque.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// ---- blends

struct BlendCase {
    const char* name;
    // One signature for all the blends, so that a single loop can run the table; the wrappers
    // below adapt each function to it.
    uint32_t (*blend)(uint32_t d, uint32_t s, uint32_t a);
    uint32_t d, s, a, expected;
};

uint32_t Opaque(uint32_t d, uint32_t s, uint32_t a) {
    return BlendOpaque(d, s, a);
}
uint32_t Weighted(uint32_t d, uint32_t s, uint32_t a) {
    // The two weights must add up to 256, the divisor of the blend.
    return BlendOpaqueWeighted(d, s, a, 256 - a);
}
uint32_t Premultiplied(uint32_t d, uint32_t s, uint32_t a) {
    return BlendPremultiplied(d, s, a);
}
uint32_t Doubled(uint32_t d, uint32_t s, uint32_t a) {
    return BlendDoubled(d, s, a);
}
// The weight is ignored, because this blend reads the alpha from the source pixel; its table rows
// pass 0.
uint32_t Over(uint32_t d, uint32_t s, uint32_t) {
    return BlendOver(d, s);
}

// Columns are destination, source, weight and result. In "doubled 64" the weight becomes 128, so
// white over black gives (255 x 128 + 128) >> 8 = 128, while the alpha stays at the larger of 0
// and 64.
const BlendCase kBlendCases[] = {
    {"opaque 255 keeps the source alpha", Opaque, 0xFF102030, 0x80AABBCC, 255, 0x80AABBCC},
    {"opaque 0 leaves", Opaque, 0x80102030, 0xFFAABBCC, 0, 0x80102030},
    {"opaque half", Opaque, kBlack, kWhite, 128, 0xFF808080},  // (255 x 128 + 128) >> 8
    {"weighted 100 over black", Weighted, kBlack, kWhite, 100, 0xFF646464},
    {"premultiplied half red over blue", Premultiplied, 0xFF0000FF, 0x80800000, 128, 0xFF80007F},
    // a >= 128 copies the colour; the alpha is the larger one.
    {"doubled 200 over alpha 250", Doubled, 0xFA445566, 0xC8112233, 200, 0xFA112233},
    {"doubled 64 doubles the weight", Doubled, 0x00000000, 0x40FFFFFF, 64, 0x40808080},
    {"doubled 0 leaves", Doubled, 0x11223344, kWhite, 0, 0x11223344},
    // (255 x 255 + 128) >> 8 = 254: the weights are 8-bit, so white never quite reaches 255.
    {"over white 128 on transparent", Over, 0x00000000, 0x80FFFFFF, 0, 0x80FEFEFE},
    {"over half red on opaque blue", Over, 0xFF0000FF, 0x80FF0000, 0, 0xFF80007F},
    {"over opaque source", Over, 0x12345678, 0xFF0A0B0C, 0, 0xFF0A0B0C},
    {"over transparent source", Over, 0x12345678, 0x000A0B0C, 0, 0x12345678},
};

TEST(PixelBlend, HandDerivedResults) {
    for (const auto& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.blend(c.d, c.s, c.a), c.expected);
    }
}

TEST(PixelBlend, ColorOverScalesTheSourceAlphaByCoverage) {
    // round(255 x 0.5) = 128 by ties to even, then the over blend above.
    EXPECT_EQ(BlendColorOver(0, kWhite, 0.5f), 0x80FEFEFEu);
    // Zero coverage has to return the destination bit for bit, its alpha of 0x11 included.
    EXPECT_EQ(BlendColorOver(0x11223344, kWhite, 0.0f), 0x11223344u);
    // A coverage that is not a number counts as none, so a bad value from a caller's arithmetic
    // leaves the pixel alone.
    EXPECT_EQ(BlendColorOver(0x11223344, kWhite, std::numeric_limits<float>::quiet_NaN()), 0x11223344u);
    EXPECT_EQ(BlendColorOver(0x11223344, 0xFFABCDEF, 1.0f), 0xFFABCDEFu);
}

TEST(PixelBlend, ScaledAlphaIsRoundedDivisionForEveryPair) {
    for (uint32_t as = 0; as < 256; ++as) {
        for (uint32_t a = 0; a < 256; ++a) {
            // (2n + 255) / 510 is n / 255 rounded to nearest in whole numbers: 128 x 128 = 16384
            // gives 33023 / 510 = 64. No tie can occur, because 255 is odd.
            ASSERT_EQ(ScaleAlpha(as, a), (2 * as * a + 255) / 510) << as << " x " << a;
        }
    }
}

// ---- buffers

TEST(DIBits, NegativeSizeHasNoPixelsToChange) {
    auto bits = DIBits::Create({-3, 4}, {0x12345678, true});
    // One negative side makes both sides -1, although the height asked for was 4.
    EXPECT_EQ(bits->size, (Size{-1, -1}));
    EXPECT_EQ(bits->PixelCount(), 0u);
    bits->FillRGB(0xFF0000FF);
    // The first element can be read even with a pixel count of 0, and it still holds the creation
    // colour, so the fill wrote nothing.
    EXPECT_EQ(bits->pixels[0], 0x12345678u);
}

TEST(DIBits, FillRGBKeepsEachAlphaAndCloneIsDeep) {
    auto bits = DIBits::Create({2, 1}, {0x80FFFFFF, true});
    // Gives the two pixels different alphas, so a fill that wrote one alpha everywhere would show.
    bits->pixels[1] = kWhite;
    bits->FillRGB(0x000000FF);
    EXPECT_EQ(bits->pixels[0], 0x800000FFu);
    EXPECT_EQ(bits->pixels[1], 0xFF0000FFu);
    // The flag and the scale are set by hand before cloning, so the checks below show that they
    // travel with the pixels.
    bits->transparent = true;
    bits->scale = 2.0f;
    auto copy = bits->Clone();
    copy->pixels[0] = 0;
    EXPECT_EQ(bits->pixels[0], 0x800000FFu);
    EXPECT_TRUE(copy->transparent);
    EXPECT_EQ(copy->scale, 2.0f);
    EXPECT_EQ(copy->stride, 2);
}

TEST(DIBSection, CopyIsIndependentAndMoveLeavesNoPixels) {
    Native::DIBSection a({3, 2}, 1.5f);
    // The first pixel must sit on a 64-byte boundary, which also meets the 16 bytes the vector
    // blits look for.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Bits()) % 64, 0u);
    EXPECT_EQ(a.Stride(), 3);
    // Index 5 is the last pixel of the 3 x 2 section: row 1 x stride 3 + column 2.
    a.Bits()[5] = 7;
    Native::DIBSection b(a);
    b.Bits()[5] = 9;
    // Writing 9 through the copy must leave the 7 here, which it would not if the two shared a
    // buffer.
    EXPECT_EQ(a.Bits()[5], 7u);
    EXPECT_EQ(b.GetScale(), 1.5f);
    Native::DIBSection c(std::move(a));
    EXPECT_EQ(a.Bits(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
    EXPECT_EQ(c.Bits()[5], 7u);
}

// ---- aligned clipping

struct AlignCase {
    const char* name;
    // Rectangles are written left, right, top, bottom, with both ends included.
    Rect source, destination;
    std::optional<Rect> clip;
    BlitRects expected;
};

// In the row with the source at -5, clamping its left edge to 0 moves the destination's left edge
// to 5; the destination then ends at column 7, the last of 8, which leaves three columns and so
// source 0..2.
const AlignCase kAlignCases[] = {
    {"inside", {1, 2, 1, 2}, {3, 4, 0, 1}, std::nullopt, {{1, 2, 1, 2}, {3, 4, 0, 1}}},
    {"source starts at x -5", {-5, 4, 0, 0}, {0, 9, 0, 0}, std::nullopt, {{0, 2, 0, 0}, {5, 7, 0, 0}}},
    {"source past its right edge", {4, 9, 0, 0}, {0, 5, 0, 0}, std::nullopt, {{4, 7, 0, 0}, {0, 3, 0, 0}}},
    {"destination starts at -2", {0, 3, 0, 0}, {-2, 1, 0, 0}, std::nullopt, {{2, 3, 0, 0}, {0, 1, 0, 0}}},
    {"clip cuts", {0, 7, 0, 7}, {0, 7, 0, 7}, Rect{2, 3, 4, 5}, {{2, 3, 4, 5}, {2, 3, 4, 5}}},
    {"outside gives empty", {0, 3, 0, 0}, {20, 23, 0, 0}, std::nullopt, {{0, -1, 0, 0}, {20, 19, 0, 0}}},
};

TEST(AlignBlitRects, ClipsBothRectanglesTogether) {
    for (const auto& c : kAlignCases) {
        SCOPED_TRACE(c.name);
        // Source and destination are both 8 x 8, so 7 is the last valid index on either side.
        const BlitRects r = AlignBlitRects(c.source, c.destination, {8, 8}, {8, 8}, c.clip);
        EXPECT_EQ(r.source, c.expected.source);
        EXPECT_EQ(r.destination, c.expected.destination);
    }
}

// ---- blits

// A w x h buffer of one colour with a blit's arguments over all of it.
struct Pixels {
    int32_t width, height;
    std::vector<uint32_t> data;
    // Rows are packed without padding, which is why the width doubles as the stride wherever a
    // stride is asked for.
    Pixels(int32_t w, int32_t h, uint32_t colour) : width(w), height(h), data(size_t(w) * h, colour) {}
    uint32_t& At(int32_t x, int32_t y) { return data[size_t(y) * width + x]; }
    // The target points into data, so the buffer must outlive it and must not be resized while it
    // is in use.
    PixelTarget Target() { return {data.data(), width, Rect::FromXYWH(0, 0, width, height)}; }
};

// The rectangle is the whole source and is not clipped, so the destination has to be at least as
// large.
BlitArgs Whole(Pixels& source, Pixels& destination) {
    return {source.data.data(),      source.width,      Rect::FromXYWH(0, 0, source.width, source.height),
            destination.data.data(), destination.width, {0, 0}};
}

TEST(Blit, PremultipliedOfOpaqueCopiesOfTransparentLeaves) {
    Pixels opaque(5, 2, 0xFF123456), transparent(5, 2, 0x00000000), d(5, 2, 0xFF654321);
    // The transparent source goes first, while the destination still has its own colour; after the
    // opaque copy both buffers would be equal and the order could hide an error. Width 5 leaves
    // one pixel over after a group of four.
    BlitPremultiplied(Whole(transparent, d));
    EXPECT_EQ(d.data, Pixels(5, 2, 0xFF654321).data);
    BlitPremultiplied(Whole(opaque, d));
    EXPECT_EQ(d.data, opaque.data);
}

TEST(Blit, ModesOfTheSpecialAlphas) {
    // White at alpha 128 over opaque black turns the weight into the gray level, so each result
    // shows which alpha was used: 128 gives 0x80, ScaleAlpha(128, 128) = 64 gives 0x40, and a
    // doubled weight gives full white.
    const uint32_t s = 0x80FFFFFF, d0 = kBlack;
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and fix the flag
        // and alpha of each mode.
        void (*blit)(const BlitArgs&);
        uint32_t expected;
    };
    const Case cases[] = {
        {"copy", [](const BlitArgs& a) { BlitPixels(false, a, 255); }, s},
        {"own alpha", [](const BlitArgs& a) { BlitPixels(true, a, 255); }, 0xFF808080},
        {"half of own alpha", [](const BlitArgs& a) { BlitPixels(true, a, 128); }, 0xFF404040},  // a' = 64
        {"layer copy", [](const BlitArgs& a) { CompositeLayerPixels(false, a, 255); }, s},
        {"layer doubled", [](const BlitArgs& a) { CompositeLayerPixels(true, a, 255); }, 0xFFFFFFFF},
        {"bitmap copy", [](const BlitArgs& a) { CompositeBitmapPixels(false, a, 0); }, s},
        {"bitmap alpha 255", [](const BlitArgs& a) { CompositeBitmapPixels(true, a, 255); }, 0xFF808080},
        {"over", [](const BlitArgs& a) { BlitOver(a); }, 0xFF808080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels source(6, 1, s), destination(6, 1, d0);
        c.blit(Whole(source, destination));
        EXPECT_EQ(destination.data, Pixels(6, 1, c.expected).data);
    }
}

TEST(Blit, DitherIsRepeatableAndWithinOneLevel) {
    Pixels source(7, 3, 0), first(7, 3, 0), second(7, 3, 0);
    // A fixed seed makes the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (auto& p : source.data)
        p = random();
    for (auto& p : first.data)
        p = random() | kBlack;
    // Both destinations must start out identical, or the comparison of the two results would say
    // nothing about the dither.
    second.data = first.data;
    const Pixels before = first;
    CompositeBitmapPixels(true, Whole(source, first), 0);
    CompositeBitmapPixels(true, Whole(source, second), 0);
    EXPECT_EQ(first.data, second.data);
    for (size_t i = 0; i < first.data.size(); ++i) {
        // The reference is the same blend without noise, taken from the pixels saved before the
        // blit.
        const uint32_t plain = BlendOpaque(before.data[i], source.data[i], source.data[i] >> 24);
        for (int shift = 0; shift < 32; shift += 8) {
            // The channels become signed before the subtraction, as an unsigned difference would
            // wrap below zero. Noise of at most half a level can push a rounded result over one
            // boundary, hence the limit of 1.
            const int a = int((first.data[i] >> shift) & 0xFF), b = int((plain >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 1) << i;
        }
    }
}

// The four-pixel paths against the per-pixel ones on random pixels, odd sizes and unaligned offsets.
TEST(Blit, VectorPathsEqualScalarBitForBit) {
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Widths 1 to 37 cover rows too short for one group of four as well as every remainder
        // after the last group.
        const int32_t w = 1 + int32_t(random() % 37), h = 1 + int32_t(random() % 5);
        // The spare columns make room for the offsets: a source start of up to 2 needs w + 2
        // columns, and a destination start of up to 4 needs w + 4.
        Pixels source(w + 3, h, 0), a(w + 5, h, 0);
        for (auto& p : source.data)
            p = random();
        // Alphas 0 and 255 are the special lanes: make them common.
        for (auto& p : source.data) {
            // About a quarter of the source pixels are changed, half of them to alpha 255 and half
            // to alpha 0.
            if (random() % 4 == 0) p = (p & 0x00FFFFFFu) | (random() % 2 ? 0xFF000000u : 0u);
        }
        for (auto& p : a.data)
            p = random();
        // The right edge and the destination pointer are placeholders, filled in for each run. The
        // destination column of 0 to 4 changes the alignment of the row's first pixel.
        const BlitArgs base{
            source.data.data(),        source.width, {int32_t(random() % 3), 0, 0, h - 1}, nullptr, a.width,
            {int32_t(random() % 5), 0}};
        for (const uint8_t alpha : {uint8_t{255}, uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}}) {
            for (const bool blend : {false, true}) {
                // Each path gets its own copy of the same destination, because a blit overwrites
                // what it blends with.
                Pixels vector = a, scalar = a;
                BlitArgs args = base;
                args.sourceRect.right = args.sourceRect.left + w - 1;
                args.destination = vector.data.data();
                BlitPixels(blend, args, alpha);
                args.destination = scalar.data.data();
                Detail::BlitPixelsScalar(blend, args, alpha);
                // Compares the whole buffers, so a pixel written outside the rectangle by just one
                // of the paths fails too.
                ASSERT_EQ(vector.data, scalar.data) << "alpha " << int(alpha) << " blend " << blend;
            }
        }
        const std::pair<void (*)(const BlitArgs&), void (*)(const BlitArgs&)> pairs[] = {
            {BlitPremultiplied, Detail::BlitPremultipliedScalar}, {BlitOver, Detail::BlitOverScalar}};
        for (const auto& [vectorBlit, scalarBlit] : pairs) {
            Pixels vector = a, scalar = a;
            BlitArgs args = base;
            args.sourceRect.right = args.sourceRect.left + w - 1;
            args.destination = vector.data.data();
            vectorBlit(args);
            args.destination = scalar.data.data();
            scalarBlit(args);
            ASSERT_EQ(vector.data, scalar.data) << (vectorBlit == BlitOver ? "over" : "premultiplied");
        }
    }
}

// The fill's four-pixel path against the rule written out per channel, on random pixels and odd widths.
TEST(FillRectPixels, EveryPixelFollowsTheChannelRule) {
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        Pixels p(13, 3, 0);
        for (auto& v : p.data)
            v = random();
        const Pixels before = p;
        const uint32_t colour = random() | kBlack;
        // The remainder lies in 0 to 254, which keeps the setting path out and the special case of
        // alpha 0 in.
        const auto alpha = uint8_t(random() % 255);  // 255 sets
        // Left is 0 to 3 and right 4 to 12, so widths run from 2 to 13 and stay within the 13
        // columns.
        const Rect rect{int32_t(random() % 4), int32_t(4 + random() % 9), 0, 2};
        FillRectPixels(p.Target(), rect, colour, alpha);
        const uint32_t m = alpha == 0 ? 255 : 256 - alpha;
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 13; ++x) {
                const uint32_t d = before.data[size_t(y) * 13 + x];
                // Pixels left and right of the rectangle are expected to keep their old value,
                // which catches a group of four that runs past the edge.
                uint32_t expected = d;
                if (x >= rect.left && x <= rect.right) {
                    expected = std::min(255u, (d >> 24) + alpha) << 24;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t c = (d >> shift) & 0xFF, k = (colour >> shift) & 0xFF;
                        // The scaled destination is rounded but the added colour is cut down, and
                        // the two are added only afterwards; rounding the sum once would give
                        // other values.
                        expected |= std::min(255u, (c * m + 128) / 256 + k * alpha / 255) << shift;
                    }
                }
                ASSERT_EQ(p.At(x, y), expected) << x << "," << y << " alpha " << int(alpha);
            }
        }
    }
}

TEST(Blit, SectionToSectionIsClipped) {
    auto target = std::make_shared<Native::DIBSection>(Size{4, 4}, 1.0f);
    std::fill_n(target->Bits(), 16, kBlack);
    Native::DIBSection source({4, 4}, 1.0f);
    std::fill_n(source.Bits(), 16, kWhite);
    // At (-1, 2) the first source column and the last two rows fall outside the target, and the
    // clip then cuts off row 3. What remains is row 2, columns 0 to 2.
    source.BlitTo({0, 0}, {4, 4}, target, {-1, 2}, false, 255, Rect{0, 3, 0, 2});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(target->Bits()[y * 4 + x], (y == 2 && x <= 2) ? kWhite : kBlack) << x << "," << y;
        }
    }
}

// ---- direct primitives

// A picture as text rows: '.' untouched, '#' the colour, anything else checked by the caller.
void ExpectPicture(Pixels& p, const std::vector<const char*>& rows, uint32_t background, uint32_t colour) {
    // The picture needs at least one string per buffer row and one character per column, as both
    // are indexed unchecked. Other characters, such as the letters for partly covered pixels, pass
    // without a check.
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            const char c = rows[y][x];
            if (c == '.') {
                EXPECT_EQ(p.At(x, y), background) << x << "," << y;
            } else if (c == '#') {
                EXPECT_EQ(p.At(x, y), colour) << x << "," << y;
            }
        }
    }
}

TEST(FillRectPixels, BlendsAndSets) {
    Pixels p(4, 4, kWhite);
    FillRectPixels(p.Target(), {0, 3, 0, 3}, kBlack, 64);
    EXPECT_EQ(p.data, Pixels(4, 4, 0xFFBFBFBF).data);  // 255 x 192 / 256 = 191.25, alpha stays 255

    Pixels column(4, 4, kBlack);
    // A strip one pixel wide, at alpha 255, must set its column and leave both neighbours alone.
    FillRectPixels(column.Target(), {1, 1, 0, 3}, kWhite, 255);
    ExpectPicture(column,
                  {
                      ".#..",
                      ".#..",
                      ".#..",
                      ".#..",
                  },
                  kBlack, kWhite);
}

TEST(FrameRectPixels, LeavesOutEdgesBeyondTheClipAndBlendsCornersOnce) {
    Pixels clipped(6, 6, kBlack);
    PixelTarget t = clipped.Target();
    // The clip starts one row below the rectangle's top edge, so that edge must vanish and not
    // move down to row 1.
    t.clip = {0, 5, 1, 5};
    FrameRectPixels(t, {1, 4, 0, 4}, kWhite, 255);
    ExpectPicture(clipped,
                  {
                      "......",
                      ".#..#.",
                      ".#..#.",
                      ".#..#.",
                      ".####.",
                      "......",
                  },
                  kBlack, kWhite);

    Pixels faint(4, 4, kBlack);
    // With a partial alpha, a corner drawn by both a row and a column would come out brighter than
    // the rest of the border.
    FrameRectPixels(faint.Target(), {0, 3, 0, 3}, kWhite, 100);
    ExpectPicture(faint,
                  {
                      "####",
                      "#..#",
                      "#..#",
                      "####",
                  },
                  kBlack, 0xFF646464);  // once: 100, twice: 161
}

TEST(DrawLinePixels, PlotsTheStepsAndBlendsEveryPoint) {
    Pixels p(5, 3, kBlack);
    // Four steps across and two down: the shorter axis advances after the first and the third
    // point, which gives rows of one, two and two pixels.
    DrawLinePixels(p.Target(), {0, 0}, {4, 2}, kWhite, 255);
    ExpectPicture(p, {"#....", ".##..", "...##"}, kBlack, kWhite);

    // Alpha 0 must leave the diagonal alone, as every other alpha-0 path does.
    Pixels none(5, 3, kBlack);
    DrawLinePixels(none.Target(), {0, 0}, {4, 2}, kWhite, 0);
    EXPECT_EQ(none.data, Pixels(5, 3, kBlack).data);

    Pixels half(5, 3, kBlack);
    PixelTarget t = half.Target();
    // Hides only the starting point. The other four must stay where the unclipped line puts them,
    // so the walk has to begin at the real end and not at the clip.
    t.clip = {1, 4, 0, 2};
    DrawLinePixels(t, {0, 0}, {4, 2}, kWhite, 128);
    ExpectPicture(half, {".....", ".##..", "...##"}, kBlack, 0xFF808080);
}

TEST(FillRoundedBandPixels, CornersAreQuarterDiscsAndRadiusZeroDrawsNothing) {
    Pixels none(6, 6, kBlack);
    FillRoundedBandPixels(none.Target(), {0, 5, 0, 5}, 0, kWhite, 255);
    EXPECT_EQ(none.data, Pixels(6, 6, kBlack).data);

    // Radius 2: R = 2 rows per corner. Row 0.5 from the centre line reaches e = sqrt(3.75) = 1.94 (one pixel
    // full, the next at coverage 0.94, alpha 239 -> 238); row 1.5 reaches sqrt(1.75) = 1.32 (coverage 0.32,
    // alpha 82 -> 82).
    Pixels band(6, 6, kBlack);
    FillRoundedBandPixels(band.Target(), {0, 5, 0, 5}, 2, kWhite, 255);
    // The letters mark the partly covered pixels, which the loop below checks by value.
    ExpectPicture(band,
                  {
                      "a####a",
                      "b####b",
                      "##..##",
                      "##..##",
                      "b####b",
                      "a####a",
                  },
                  kBlack, kWhite);
    for (const Point corner : {Point{0, 0}, Point{5, 0}, Point{0, 5}, Point{5, 5}}) {
        // 0x52 is 82, the level worked out above for row 1.5; the next check's 0xEE is 238, for
        // row 0.5.
        EXPECT_EQ(band.At(corner.x, corner.y), 0xFF525252u);
        EXPECT_EQ(band.At(corner.x, corner.y == 0 ? 1 : 4), 0xFFEEEEEEu);
    }
}

TEST(FrameRoundedRectPixels, TheEdgePixelOfTheArcIsFullyCovered) {
    Pixels p(10, 10, kBlack);
    // The corner centres lie at 3 and 6 on both axes, so an offset of 3 reaches 0 or 9. With no
    // straight edges drawn, white there can come only from the arcs.
    FrameRoundedRectPixels(p.Target(), {0, 9, 0, 9}, 3, 0, kWhite, 255);  // thickness 0: arcs only
    // Offset (3, 0) from each corner centre lies on the rectangle's edge.
    for (const Point edge : {Point{9, 3}, Point{9, 6}, Point{0, 3}, Point{0, 6}, Point{3, 0}, Point{6, 9}}) {
        EXPECT_EQ(p.At(edge.x, edge.y), kWhite) << edge.x << "," << edge.y;
    }
    // Drawn in black over the white arcs, so anything this call painted at (9, 3) would show.
    FrameRoundedRectPixels(p.Target(), {0, 9, 0, 9}, 0, 2, kBlack, 255);
    EXPECT_EQ(p.At(9, 3), kWhite);  // radius 0 draws nothing
}

// ---- resampling

uint32_t Gray(uint32_t level) {
    // Repeats the level in all three colour bytes: 10 gives 0xFF0A0A0A. Levels above 255 would
    // spill into the next byte.
    return 0xFF000000u | level * 0x010101u;
}

// Scales a picture one row high, so each expected result can be written as a short list of
// columns. Parts of the row outside the destination rectangle keep the background.
std::vector<uint32_t> Resampled(const std::vector<uint32_t>& source, int32_t destinationWidth,
                                Rect destination, int filter, bool blend = false, uint8_t alpha = 255,
                                uint32_t background = kBlack) {
    std::vector<uint32_t> out(size_t(destinationWidth), background);
    const int32_t w = int32_t(source.size());
    ResampleBlit({source.data(), w, {w, 1}, Rect::FromXYWH(0, 0, w, 1)}, out.data(), destinationWidth,
                 {destinationWidth, 1}, destination, std::nullopt, blend, alpha, filter);
    return out;
}

TEST(ResampleBlit, BoxAndBilinearColumns) {
    const uint32_t a = Gray(10), b = Gray(20);
    EXPECT_EQ(Resampled({a, b}, 4, {0, 3, 0, 0}, 0), (std::vector<uint32_t>{a, a, b, b}));
    // Reduction by 2: column 0 alone, then pairs (1, 2) and (3, 4).
    const std::vector<uint32_t> six{Gray(0), Gray(40), Gray(80), Gray(120), Gray(160), Gray(200)};
    // The pairs average to (40 + 80) / 2 = 60 and (120 + 160) / 2 = 140; the last source column,
    // 200, is not used.
    EXPECT_EQ(Resampled(six, 3, {0, 2, 0, 0}, 0), (std::vector<uint32_t>{Gray(0), Gray(60), Gray(140)}));
    // Bilinear x2: column 1 lies at x = 0.25, mixing columns 0 and 1 as 0.75 : 0.25.
    EXPECT_EQ(Resampled({Gray(0), Gray(200)}, 4, {0, 3, 0, 0}, 1)[1], Gray(50));
    // Filter 2 draws nothing, so the background stays.
    EXPECT_EQ(Resampled({a, b}, 4, {0, 3, 0, 0}, 2), std::vector<uint32_t>(4, kBlack));
}

TEST(ResampleBlit, ACutDestinationKeepsItsScale) {
    // Eight columns starting at x = -4 in a buffer four wide: the visible half of the picture, not all of it.
    const std::vector<uint32_t> four{Gray(0), Gray(1), Gray(2), Gray(3)};
    // Four source columns over eight make a scale of 2, so the visible columns 4 to 7 show source
    // columns 2, 2, 3 and 3. Fitting the source to the visible part would give 0, 1, 2, 3.
    EXPECT_EQ(Resampled(four, 4, {-4, 3, 0, 0}, 0),
              (std::vector<uint32_t>{Gray(2), Gray(2), Gray(3), Gray(3)}));
}

TEST(ResampleBlit, EqualSizesBlitAndBlendsUseTheAlpha) {
    const std::vector<uint32_t> source{0xFFFFFFFFu, 0x80FFFFFFu};
    std::vector<uint32_t> expected(2, kBlack);
    // The expected row comes from the plain blit, as sizes that match must give its exact result:
    // weights 128 and 64, hence grays 0x80 and 0x40.
    BlitPixels(true, {source.data(), 2, {0, 1, 0, 0}, expected.data(), 2, {0, 0}}, 128);
    EXPECT_EQ(Resampled(source, 2, {0, 1, 0, 0}, 0, true, 128), expected);
    // Alpha 255 blends the resampled value over the destination.
    EXPECT_EQ(Resampled({0x80FFFFFFu}, 2, {0, 1, 0, 0}, 0, true, 255), std::vector<uint32_t>(2, 0xFF808080u));
}

TEST(ScaledCopyTo, ClampsBothRectanglesAndTakesTheTransparentFlag) {
    auto source = DIBits::Create({2, 2}, {Gray(9), true});
    source->transparent = true;
    auto target = DIBits::Create({4, 4}, {kBlack, true});
    // The source columns -1..5 are cut to 0..1 and the target rows 0..9 to 0..3, so the whole
    // target is covered. With a source of one colour, every scaled pixel must be that colour
    // whatever the filter does.
    source->ScaledCopyTo({-1, 5, 0, 1}, *target, {0, 3, 0, 9});
    EXPECT_TRUE(target->transparent);
    EXPECT_EQ(std::vector<uint32_t>(target->pixels.get(), target->pixels.get() + 16),
              std::vector<uint32_t>(16, Gray(9)));
}

}  // namespace
}  // namespace UI
