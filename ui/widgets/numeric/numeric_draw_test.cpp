// The numeric widgets' pictures: each drawn at display scales 1 and 2 into a memory context and compared
// pixel for pixel with a reference built from the rectangles, texts and alphas derived by hand from the
// drawing rules (set VN_DRAW_PICTURES to a folder to keep PNGs of both).

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/numeric/numeric_test_support.h"
#include "ui/widgets/numeric/scrub_text.h"
#include "ui/widgets/numeric/simple_slider_group.h"

namespace UI {
namespace {

using namespace Testing;

constexpr Colour kTrack = 0xFF888888u, kHandle = 0xFFAAAAAAu;

struct NumericDrawTest : ::testing::Test, NumericFixture {
    template <class Reference>
    void Expect(Window& w, Reference&& reference, const std::string& name) {
        ExpectDrawn(w, kWhite, std::forward<Reference>(reference), name);
    }
};

// The track filled grey and outlined black, then the handle, lighter, outlined black.
void DrawSliderReference(Picture& p, Rect track, Rect handle, uint8_t alpha = 255) {
    p.FillRect(track, 1, kTrack, alpha);
    for (const Span& s : Outline(track, kBlack, alpha)) p.FillRect(s.rect, 1, s.colour, s.alpha);
    p.FillRect(handle, 1, kHandle, alpha);
    for (const Span& s : Outline(handle, kBlack, alpha)) p.FillRect(s.rect, 1, s.colour, s.alpha);
}

TEST_F(NumericDrawTest, SliderDrawsTrackAndHandleAtItsPosition) {
    Slider horizontal(frame, nullptr, "h", 0);
    horizontal.SetGeometry(0, 0, 40, 9);
    horizontal.SetHandlePosition(12);
    Expect(horizontal, [](Picture& p) { DrawSliderReference(p, {0, 39, 0, 8}, {12, 26, 0, 8}); }, "slider-horizontal");

    // Vertical positions count up from the bottom: the handle's top row is height - 15 - position.
    Slider vertical(frame, nullptr, "v", 1);
    vertical.SetGeometry(0, 0, 9, 40);
    vertical.SetHandlePosition(5);
    Expect(vertical, [](Picture& p) { DrawSliderReference(p, {0, 8, 0, 39}, {0, 8, 20, 34}); }, "slider-vertical");

    horizontal.SetEnabled(false);  // dimmed to 120 of 255
    Expect(horizontal, [](Picture& p) { DrawSliderReference(p, {0, 39, 0, 8}, {12, 26, 0, 8}, 120); }, "slider-disabled");
}

TEST_F(NumericDrawTest, DisabledGroupDimsSliderAndLabels) {
    Controller::FloatParamMemory param(0.5f, {0.0f, 1.0f}, String(""));
    Window panel(frame, &root, "panel");
    panel.SetGeometry(0, 0, 180, 40);
    SimpleSliderGroup group(frame, &panel, "Mix", String("Mix"), 0, &param);
    group.SetGeometry(20, 18, 65, 12);
    group.SetEnabled(false);
    const int32_t lh = font->GetLineHeight();
    Expect(panel, [&](Picture& p) {
        // Dimmed once, by the group: the window core's alphas combine by subtraction, so the slider's own
        // 120 on top would leave nothing.
        DrawSliderReference(p, {20, 84, 18, 29}, {45, 59, 18, 29}, 120);
        p.DrawText(*font, {20, 18 + 6 - (lh + 2) - lh / 2}, "Mix", kBlack, 90);
        p.DrawText(*font, {20 + 65 + 5, 18 + 6 - lh / 2}, "0.5", kBlack, 120);  // the readout with the slider
    }, "group-disabled");
    EXPECT_EQ(group.GetSlider()->GetEffectiveAlpha(), 120);
}

TEST_F(NumericDrawTest, SimpleGroupShowsLabelSliderAndReadout) {
    Controller::FloatParamMemory param(0.5f, {0.0f, 1.0f}, String(""));
    Window panel(frame, &root, "panel");
    panel.SetGeometry(0, 0, 180, 40);
    SimpleSliderGroup group(frame, &panel, "Mix", String("Mix"), 0, &param);
    group.SetGeometry(20, 18, 65, 12);  // track 50: 0.5 is position 25
    const int32_t lh = font->GetLineHeight();
    Expect(panel, [&](Picture& p) {
        DrawSliderReference(p, {20, 84, 18, 29}, {45, 59, 18, 29});
        // The label sits above the group: top = T + H/2 - (lh + 2) - lh/2, its default offset.
        p.DrawText(*font, {20, 18 + 6 - (lh + 2) - lh / 2}, "Mix", kBlack, 255);
        // The readout's left edge 5 pixels right of the group, centred on its middle row.
        p.DrawText(*font, {20 + 65 + 5, 18 + 6 - lh / 2}, "0.5", kBlack, 255);
    }, "group-horizontal");
}

TEST_F(NumericDrawTest, ScrubTextDrawsItsNumberWithADottedUnderline) {
    Controller::FloatParamMemory param(42.0f, {0.0f, 100.0f}, String(""));
    Window panel(frame, &root, "panel");
    panel.SetGeometry(0, 0, 60, 16);
    ScrubText scrub(frame, &panel, "Freq", &param);
    scrub.SetGeometry(0, 0, 60, 16);
    scrub.SetColor(0xFF2050A0u);
    scrub.underline = true;
    ASSERT_TRUE(scrub.SetProperty<HAlignment>("Text Justification", HAlignment::Right));
    ASSERT_TRUE(scrub.SetProperty<unsigned>("Readout Y Offset", 1u));
    Expect(panel, [&](Picture& p) {
        const int32_t t = font->GetStringWidth("42.0", p.GetScale());
        p.DrawText(*font, {60 - t, 1}, "42.0", 0xFF2050A0u, 255);
        for (int32_t x = 60 - t; x < 60; x += 2) p.DrawPixel({x, 1 + font->GetAscent() + 1}, 0xFF2050A0u, 255);
    }, "scrub-underlined");

    scrub.underline = false;
    scrub.SetEnabled(false);  // 136 of 255
    Expect(panel, [&](Picture& p) {
        const int32_t t = font->GetStringWidth("42.0", p.GetScale());
        p.DrawText(*font, {60 - t, 1}, "42.0", 0xFF2050A0u, 136);
    }, "scrub-disabled");
}

}  // namespace
}  // namespace UI
