#pragma once

// A memory surface of the window core for drawing tests: pixels read back and written to PNG for a person
// to look at (with VN_PNG_DIR set).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/native/draw/memory_draw_context.h"
#include "views/core/view_test_support.h"

namespace Plexa::Testing {

// A logical w x h surface at a scale; pixels are premultiplied 0xAARRGGBB.
struct Surface {
    UI::OffscreenMemoryDrawContext classic{"test"};
    Surface(int32_t w, int32_t h, float scale) {
        classic.SetSize(UI::Size{w, h}, scale);
        classic.Clear();
    }
    [[nodiscard]] int32_t Width() const { return classic.GetBitmap()->GetSize().width; }
    [[nodiscard]] int32_t Height() const { return classic.GetBitmap()->GetSize().height; }
    [[nodiscard]] uint32_t At(int32_t x, int32_t y) const {
        const auto& b = *classic.GetBitmap();
        return b.Bits()[y * b.Stride() + x];
    }
    /// Device pixels inside the rectangle (left, top inclusive; right, bottom exclusive) are `inside`, all
    /// others transparent.
    void ExpectOnly(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t inside) const {
        int wrong = 0;
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x) {
                const uint32_t want = x >= l && x < r && y >= t && y < b ? inside : 0;
                if (At(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << At(x, y) << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
    void Png(const std::string& name) const {
        const auto& b = *classic.GetBitmap();
        WritePng(b.Bits(), Width(), Height(), b.Stride(), name);
    }
};

}  // namespace Plexa::Testing
