// Value controls: the value texts and the parser they share, and the sprite-sheet dial on the scripted
// window system (frames, drags, wheel, resets, pixels at scales 1 and 2 against references built here).

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller/memory_params.h"
#include "platform/fonts/test_fonts_test_support.h"
#include "platform/raster2d/font.h"
#include "properties/controller_references.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/dialogs/in_place_edit.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "views/core/view_window.h"
#include "views/core/flex.h"
#include "views/core/view_controls.h"
#include "views/core/view_test_support.h"
#include "views/draw/draw_context.h"
#include "views/draw/draw_context_test_support.h"
#include "views/draw/typeface_resolution.h"
#include "views/value_controls/edit_text.h"
#include "views/value_controls/in_place_editing.h"
#include "views/value_controls/knob.h"
#include "views/value_controls/knob_display.h"
#include "views/value_controls/primitive_knob.h"
#include "views/value_controls/scrub_text.h"
#include "views/value_controls/value_text.h"

namespace Plexa {
namespace {

namespace ME = UI::MouseEvent;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- value texts ------------------------------------------------------------------------------------------

TEST(ParseValueText, ReadsTheKiloAndUnitForms) {
    struct Case {
        const char* name;
        const char* text;
        const char* unit;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"kilo", "2k", "ms", 2000},
        {"plain number is no unit form", "1.5", "ms", std::nullopt},
        {"unit", "1.5 ms", "ms", 1.5f},
        {"kilo unit", "1.5 kms", "ms", 1500},
        {"upper case typed", "1.5 MS", "ms", 1.5f},
        {"blanks collapsed and trimmed", "  2 \t k ", "", 2000},
        // The lower-cased text never ends in a unit with capitals: kept as stated.
        {"unit with capitals never matches", "1.5 Hz", "Hz", std::nullopt},
        {"suffix alone", "ms", "ms", std::nullopt},
        {"suffix after no number", "abc k", "", std::nullopt},
        {"no unit and no k", "12", "", std::nullopt},
        {"kilo beyond float range", "1e38k", "", std::nullopt},  // would be infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseValueText(c.text, c.unit), c.expected);
    }
}

TEST(TypedChange, CommitsOnlyFiniteChangedValues) {
    struct Case {
        const char* name;
        const char* typed;
        const char* start;
        const char* unit;
        bool unitForms;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"unit form", "2k", "1.50", "ms", true, 2000},
        {"plain number", "1.25", "1.50", "ms", true, 1.25f},
        {"leading plus", "+3", "1.50", "", true, 3},
        {"unchanged start text", "1.50", "1.50", "", true, std::nullopt},
        {"blanks added only", " 1. 50 ", "1.50", "", true, std::nullopt},
        // Non-finite entries would reach the parameter and the audio side.
        {"nan refused", "nan", "1.50", "", true, std::nullopt},
        {"inf refused", "inf", "1.50", "", true, std::nullopt},
        {"infinity refused", "-infinity", "1.50", "", true, std::nullopt},
        {"leftover character", "1.5x", "1.50", "", true, std::nullopt},
        {"empty", "", "1.50", "", true, std::nullopt},
        {"enum: no unit forms", "2k", "0", "", false, std::nullopt},
        {"enum: a number", "2", "One", "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TypedChange(c.typed, c.start, c.unit, c.unitForms), c.expected);
    }
}

ReadoutFormat Fmt(int32_t places = 2, std::optional<int32_t> precision = std::nullopt, bool plus = false,
                  bool units = true, bool separator = true) {
    return ReadoutFormat{places, precision, plus, units, separator};
}

TEST(FormatReadout, ShowsSignDecimalsPrecisionAndUnits) {
    struct Case {
        const char* name;
        float value;
        const char* unit;
        ReadoutFormat format;
        const char* expected;
    };
    const Case cases[] = {
        {"unit", 12.25f, "dB", Fmt(), "12.25 dB"},
        {"empty unit has no trailing blank", 12.25f, "", Fmt(), "12.25"},
        {"units hidden", 12.25f, "dB", Fmt(2, std::nullopt, false, false), "12.25"},
        {"no separator", 5, "%", Fmt(0, std::nullopt, false, true, false), "5%"},
        {"precision 3: 12.5", 12.5f, "", Fmt(2, 3), "12.5"},
        {"precision 3: 123.25", 123.25f, "", Fmt(2, 3), "123"},
        {"precision 3: 0.5", 0.5f, "", Fmt(2, 3), "0.50"},
        {"precision 3: minus is no digit", -12.5f, "", Fmt(2, 3), "-12.5"},
        {"plus: zero has none", 0, "", Fmt(2, std::nullopt, true), "0.00"},
        {"plus above zero", 0.5f, "", Fmt(2, std::nullopt, true), "+0.50"},
        {"plus: negative keeps its minus", -0.5f, "", Fmt(2, std::nullopt, true), "-0.50"},
        // A layout file's -3 places would make the formatter throw; 500 would build a huge text.
        {"negative places", 1.25f, "", Fmt(-3), "1"},
        {"huge places", 0.5f, "", Fmt(500), "0.50000000000000000000"},
        {"negative precision", 7.5f, "", Fmt(2, -4), "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatReadout(c.value, c.unit, c.format), c.expected);
    }
}

TEST(FloatScale, LinearMapsBothWaysAndStaysFinite) {
    const FloatScale linear = FloatScale::Linear();
    EXPECT_EQ(linear.name, "linear");
    EXPECT_FLOAT_EQ(ScalePosition(linear, 50, {0, 100}), 0.5f);
    EXPECT_FLOAT_EQ(*ScaleValue(linear, 0.25f, {-10, 10}), -5);
    // A range without width ("range(5,5)") or reversed gives position 0, not a division by zero.
    EXPECT_EQ(ScalePosition(linear, 5, {5, 5}), 0);
    EXPECT_EQ(ScalePosition(linear, 3, {10, 0}), 0);
    EXPECT_EQ(*ScaleValue(linear, 0.7f, {10, 0}), 10);
    const FloatScale broken{[](float, FloatRange) { return kNaN; }, [](float, FloatRange) { return kNaN; }, "nan"};
    EXPECT_EQ(ScalePosition(broken, 1, {0, 1}), 0);
    EXPECT_EQ(ScaleValue(broken, 1, {0, 1}), std::nullopt);
    EXPECT_EQ(ScalePosition(FloatScale{}, 1, {0, 1}), 0);
}

TEST(ArrowKeyMove, StepsByKeyAndModifiers) {
    using T = KeyMove::Target;
    struct Case {
        const char* name;
        int32_t key;
        uint32_t modifiers;
        T target;
        float step;
        int32_t enumStep;
    };
    const Case cases[] = {
        {"up", 38, 0, T::Step, 1, 1},
        {"right", 39, 0, T::Step, 1, 1},
        {"shift up", 38, ModifierBits::kShift, T::Step, 10, 1},
        {"ctrl up", 38, ModifierBits::kControl, T::Step, 0.1f, 1},
        {"windows key is fine too", 38, ModifierBits::kWindows, T::Step, 0.1f, 1},
        {"shift ctrl up", 38, ModifierBits::kShift | ModifierBits::kControl, T::Step, 1, 1},
        {"down", 40, 0, T::Step, -1, -1},
        {"left", 37, 0, T::Step, -1, -1},
        {"page up", 33, 0, T::Step, 10, 2},
        {"shift page up", 33, ModifierBits::kShift, T::Step, 100, 2},
        {"page down", 34, 0, T::Step, -10, -2},
        {"end", 35, ModifierBits::kShift, T::Minimum, 0, 0},
        {"home", 36, 0, T::Maximum, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<KeyMove> move = ArrowKeyMove(c.key, c.modifiers);
        ASSERT_TRUE(move.has_value());
        EXPECT_EQ(move->target, c.target);
        EXPECT_FLOAT_EQ(move->step, c.step);
        EXPECT_EQ(move->enumStep, c.enumStep);
    }
    EXPECT_EQ(ArrowKeyMove(113, 0), std::nullopt);
    EXPECT_EQ(ArrowKeyMove(32, 0), std::nullopt);
}

TEST(EnumIndex, RoundsPositionsAndHoldsTypedValuesToTheRange) {
    const Controller::value_range<uint32_t> range{0, 4};
    EXPECT_EQ(EnumIndexAt(0.6f, range), 2u);  // 2.4 + 0.5 truncated
    EXPECT_EQ(EnumIndexAt(0.9f, range), 4u);
    EXPECT_EQ(EnumIndexAt(kNaN, range), 0u);
    EXPECT_EQ(EnumIndexAt(0.5f, {3, 3}), 3u);
    EXPECT_FLOAT_EQ(EnumPosition(3, range), 0.75f);
    EXPECT_EQ(EnumPosition(3, {3, 3}), 0);
    // A negative entry would wrap to a huge index; a NaN conversion is undefined.
    EXPECT_EQ(EnumIndexOfTypedValue(-2, range), 0u);
    EXPECT_EQ(EnumIndexOfTypedValue(3.9f, range), 3u);
    EXPECT_EQ(EnumIndexOfTypedValue(1e30f, range), 4u);
    EXPECT_EQ(EnumIndexOfTypedValue(kNaN, {1, 4}), 1u);
}

// ---- the dial ---------------------------------------------------------------------------------------------

Raster2D::Image Solid(int32_t w, int32_t h, uint32_t colour) {
    return *Raster2D::Image::FromPixels(w, h, std::vector<Raster2D::PMColor>(static_cast<size_t>(w * h), colour));
}

// `count` frames of `size` points in `columns` columns; frame i is filled with colours[i], the 2x variant
// with the same colours at twice the pixels.
Image Sheet(int32_t size, int32_t columns, const std::vector<uint32_t>& colours, float scale) {
    const int32_t rows = (static_cast<int32_t>(colours.size()) + columns - 1) / columns;
    const auto px = static_cast<int32_t>(static_cast<float>(size) * scale);
    std::vector<Raster2D::PMColor> pixels(static_cast<size_t>(px * columns * px * rows), 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        const int32_t x0 = static_cast<int32_t>(i) % columns * px, y0 = static_cast<int32_t>(i) / columns * px;
        for (int32_t y = 0; y < px; ++y)
            for (int32_t x = 0; x < px; ++x) pixels[static_cast<size_t>((y0 + y) * px * columns + x0 + x)] = colours[i];
    }
    return *Image::FromVariants({{scale, *Raster2D::Image::FromPixels(px * columns, px * rows, std::move(pixels))}});
}

SpriteSheet MakeSheet(int32_t count, int32_t frameW, int32_t frameH, Image image) {
    return SpriteSheet{count, frameW, frameH, std::move(image)};
}

TEST(PrimitiveKnobFrames, PicksAndPlacesFramesAndRefusesSheetsThatMakeNoSense) {
    struct Case {
        const char* name;
        int32_t count, frameW, frameH, imageW, imageH;
        float position;
        std::optional<Rect> source;
    };
    const Case cases[] = {
        {"position 0", 128, 64, 64, 512, 1024, 0, Rect{{0, 0}, {64, 64}}},
        {"position 1: frame 127", 128, 64, 64, 512, 1024, 1, Rect{{448, 960}, {64, 64}}},
        {"position 0.5: t 63.5 gives frame 64", 128, 64, 64, 512, 1024, 0.5f, Rect{{0, 512}, {64, 64}}},
        {"one frame at any position", 1, 20, 10, 20, 10, 0.8f, Rect{{0, 0}, {20, 10}}},
        // Not square: two 20-wide columns, so the third frame starts the second 10-high row.
        {"wide frames: the third at the start of row two", 3, 20, 10, 40, 20, 1, Rect{{0, 10}, {20, 10}}},
        {"wide frames: the second beside the first", 3, 20, 10, 40, 20, 0.5f, Rect{{20, 0}, {20, 10}}},
        // Positions outside 0..1 and NaN would index outside the sheet.
        {"position above 1", 4, 10, 10, 20, 20, 7, Rect{{10, 10}, {10, 10}}},
        {"position NaN", 4, 10, 10, 20, 20, kNaN, Rect{{0, 0}, {10, 10}}},
        // Divisions by zero and negative indices.
        {"no frames", 0, 10, 10, 20, 20, 0.5f, std::nullopt},
        {"frame without width", 4, 0, 10, 20, 20, 0.5f, std::nullopt},
        {"frame wider than the sheet", 4, 600, 10, 512, 20, 0.5f, std::nullopt},
        {"count beyond the picture", 9, 10, 10, 20, 20, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dial = View::Make<Primitive::Knob>();
        dial->SetSpriteSheet(MakeSheet(c.count, c.frameW, c.frameH, *Image::FromVariants({{1.0f, Solid(c.imageW, c.imageH, 0xFF00FF00)}})));
        dial->SetValue(c.position);
        EXPECT_EQ(dial->FrameSource(dial->FrameIndexAt(dial->GetValue())), c.source);
        EXPECT_EQ(dial->GetIntrinsicSize(), (Size{static_cast<float>(std::max(c.frameW, 0)), static_cast<float>(c.frameH)}));
        Testing::Surface s(8, 8, 1);
        Tamsel::DrawContext dc(s.classic);
        dial->Draw(RectF{{0, 0}, {8, 8}}, dc);  // must not crash on any of them
        if (!c.source) s.ExpectOnly(0, 0, 0, 0, 0);
    }
    auto dial = View::Make<Primitive::Knob>(RectF{{0, 0}, {30, 20}});
    EXPECT_EQ(dial->GetIntrinsicSize(), (Size{30, 20}));
    dial->SetSpriteSheet(std::nullopt);
    EXPECT_EQ(dial->GetIntrinsicSize(), (Size{10, 10}));
}

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST(PrimitiveKnobDrawing, CentresTheFrameOfThePositionAtEachScale) {
    struct Case {
        const char* name;
        const char* png;
        float scale, position;
        int32_t l, t, r, b;  // device pixels
        uint32_t colour;
    };
    // Three 2 x 2 frames in two columns, drawn in a 6 x 4 view: each lands at (2, 1).
    const Case cases[] = {
        {"first frame at 1", "first_x1", 1, 0, 2, 1, 4, 3, kRed},
        {"middle frame at 1", "middle_x1", 1, 0.5f, 2, 1, 4, 3, kGreen},
        {"last frame (second row) at 2", "last_x2", 2, 1, 4, 2, 8, 6, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dial = View::Make<Primitive::Knob>(RectF{{0, 0}, {6, 4}});
        dial->SetSpriteSheet(MakeSheet(3, 2, 2, Sheet(2, 2, {kRed, kGreen, kBlue}, c.scale)));
        for (const bool cached : {true, false}) {
            dial->SetFrameCacheEnabled(cached);
            dial->SetValue(c.position);
            Testing::Surface s(6, 4, c.scale);
            Tamsel::DrawContext dc(s.classic);
            dial->Draw(RectF{{0, 0}, {6, 4}}, dc);
            if (cached) s.Png(std::string("views_value_controls_dial_") + c.png);
            s.ExpectOnly(c.l, c.t, c.r, c.b, c.colour);
        }
    }
}

// A dial in a focusable parent in a 100 x 100 frame, its requests recorded.
struct DialFixture : ::testing::Test {
    class FocusableParent : public View, public CanFocus {
    public:
        using View::View;
    };

    UI::Testing::FrameFixture ui;
    std::shared_ptr<FocusableParent> parent = View::Make<FocusableParent>(RectF{{0, 0}, {100, 100}});
    std::shared_ptr<Primitive::Knob> dial = View::Make<Primitive::Knob>(RectF{{20, 20}, {40, 40}});
    std::vector<std::string> calls;
    std::vector<float> requests;

    DialFixture() {
        parent->SetFlexEnabled(false);
        parent->GetBackingWindow().SetParent(nullptr, ui.frame.get());
        ui.frame->SetRootWindow(&parent->GetBackingWindow());
        parent->AddChild(dial);
    }
    /// A new dial in the old one's place, without callbacks.
    void Replace() {
        dial->RemoveFromParent();
        dial = View::Make<Primitive::Knob>(RectF{{20, 20}, {40, 40}});
        parent->AddChild(dial);
    }
    void Record() {
        dial->SetCallbacks({[this] { calls.push_back("begin"); },
                            [this](float p) {
                                calls.push_back("value");
                                requests.push_back(p);
                            },
                            [this] { calls.push_back("reset"); }, [this] { calls.push_back("end"); }});
    }
    bool Mouse(int type, int x, int y, float dx = 0, float dy = 0) {
        return ui.frame->HandleMouse(type, UI::Point{x, y}, type == ME::kMove ? UI::Modifier::kLeftButton : 0u, dx, dy);
    }
    void Modifiers(bool shift, bool ctrl, bool alt) {
        ui.platform.shift = shift, ui.platform.ctrl = ctrl, ui.platform.alt = alt;
    }
};

TEST_F(DialFixture, DragsRequestFromThePressPointAndFocusTheParent) {
    struct Case {
        const char* name;
        float start;
        bool ctrl;
        int32_t upBy;
        float expected;
    };
    const Case cases[] = {
        {"50 up from 0.2", 0.2f, false, 50, 0.4f},
        {"50 up with ctrl", 0.2f, true, 50, 0.22f},
        {"beyond the range", 0.2f, false, 1000, 1},
        {"below the press point", 0.5f, false, -25, 0.4f},
    };
    Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear(), requests.clear();
        dial->SetValue(c.start);
        ui.frame->SetFocus(nullptr);
        Modifiers(false, c.ctrl, false);
        EXPECT_TRUE(Mouse(ME::kLeftDown, 40, 40));
        Mouse(ME::kMove, 40, 40 - c.upBy);
        Mouse(ME::kLeftUp, 40, 40 - c.upBy);
        EXPECT_EQ(calls, (std::vector<std::string>{"begin", "value", "end"}));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NEAR(requests[0], c.expected, 1e-6);
        EXPECT_FLOAT_EQ(dial->GetValue(), c.start);  // the owner decides what is shown
        EXPECT_EQ(ui.frame->GetFocusWindow(), &parent->GetBackingWindow());
    }
    // Without callbacks the dial moves itself.
    Replace();
    dial->SetValue(0.2f);
    Modifiers(false, false, false);
    Mouse(ME::kLeftDown, 40, 40);
    Mouse(ME::kMove, 40, 15);
    EXPECT_NEAR(dial->GetValue(), 0.3f, 1e-6);
    Mouse(ME::kLeftUp, 40, 15);
    Mouse(ME::kMove, 40, 0);
    EXPECT_NEAR(dial->GetValue(), 0.3f, 1e-6);  // no drag after the release
}

TEST_F(DialFixture, WheelStepsDependOnAmountModifiersAndSensitivity) {
    struct Case {
        const char* name;
        float dx, dy;
        bool shift, ctrl;
        float sensitivity;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"notch", 0, 120, false, false, 0.4f, 0.515f},
        {"notch with shift", 0, 120, true, false, 0.4f, 0.53f},
        {"notch with ctrl", 0, 120, false, true, 0.4f, 0.5015f},
        {"touch pad 40", 0, 40, false, false, 0.4f, 0.55f},
        {"60 is used as it is", 0, 60, false, false, 0.4f, 0.575f},
        {"61 is divided by 10", 0, 61, false, false, 0.4f, 0.507625f},
        {"shift takes a mostly horizontal movement", 120, 10, true, false, 0.4f, 0.53f},
        {"towards the user", 0, -120, false, false, 0.4f, 0.485f},
        // The step divides by the sensitivity: 0 would give infinity or NaN.
        {"sensitivity 0", 0, 120, false, false, 0, std::nullopt},
        {"negative sensitivity", 0, 120, false, false, -1, std::nullopt},
    };
    Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        dial->SetValue(0.5f);
        dial->sensitivity = c.sensitivity;
        Modifiers(c.shift, c.ctrl, false);
        Mouse(ME::kWheel, 40, 40, c.dx, c.dy);
        if (!c.expected) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NEAR(requests[0], *c.expected, 1e-6);
    }
    dial->sensitivity = 0;
    Modifiers(false, false, false);
    Mouse(ME::kLeftDown, 40, 40);
    Mouse(ME::kMove, 40, 0);
    Mouse(ME::kLeftUp, 40, 0);
    EXPECT_TRUE(requests.empty());
}

TEST_F(DialFixture, DoubleAndAltPressesResetAndStartNoGesture) {
    Record();
    Modifiers(false, false, true);
    Mouse(ME::kLeftDown, 40, 40);
    Mouse(ME::kMove, 40, 0);
    Mouse(ME::kLeftUp, 40, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"reset", "end"}));
    calls.clear();
    Modifiers(false, false, false);
    Mouse(ME::kLeftDown, 40, 40);
    Mouse(ME::kLeftUp, 40, 40);
    Mouse(ME::kLeftDoubleClick, 40, 40);
    Mouse(ME::kLeftUp, 40, 40);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end", "reset", "end"}));

    Replace();
    dial->SetValue(0.7f);
    Mouse(ME::kLeftDoubleClick, 40, 40);
    EXPECT_EQ(dial->GetValue(), 0);
}

// ---- the headless back end: injected input, the in-place entry, the manual clock ----------------------------

using Primitive::InPlaceEditing;
using UI::Native::InPlaceEvent;
using EntryKind = InPlaceEvent::Kind;

// The in-place entry's window system side: answers the events given in advance and records each opening.
class ScriptedEntry final : public UI::Native::InPlaceEditBackend {
public:
    bool Open(UI::Native::NativeWindow, const UI::Native::InPlaceEditGeometry& geometry,
              const UI::Native::InPlaceEditFont& font, const String& text) override {
        opened.push_back(geometry);
        fonts.push_back(font);
        offered.push_back(text.Utf8());
        return true;
    }
    std::optional<InPlaceEvent> Peek() override {
        return next < events.size() ? std::optional<InPlaceEvent>(events[next]) : std::nullopt;
    }
    void Consume() override { ++next; }
    void Show(const String&, uint32_t, uint32_t) override {}
    void Close() override {}

    /// The user types `text` and presses Enter.
    void Accept(const std::string& text) {
        Script({{EntryKind::Character, 0, String(text)}, {EntryKind::KeyDown, 13, {}}});
    }
    void Cancel() { Script({{EntryKind::KeyDown, 27, {}}}); }
    void Script(std::vector<InPlaceEvent> given) {
        events = std::move(given);
        next = 0;
    }

    std::vector<InPlaceEvent> events;
    std::size_t next = 0;
    std::vector<UI::Native::InPlaceEditGeometry> opened;
    std::vector<UI::Native::InPlaceEditFont> fonts;
    std::vector<std::string> offered;
};

// A view window in a host window of the headless back end, with the scripted entry installed. The root lays
// out nothing: children keep their frames.
struct HeadlessFixture : ::testing::Test {
    // Puts the previous factory and entry back after everything else is gone.
    struct Installed {
        Installed(UI::Native::PlatformSupportFactoryImpl* factory, UI::Native::InPlaceEditBackend* entry)
            : factory(UI::Native::PlatformSupportFactoryImpl::SetInstance(factory)),
              entry(UI::Native::InPlaceEditBackend::SetInstance(entry)) {}
        ~Installed() {
            UI::Native::InPlaceEditBackend::SetInstance(entry);
            UI::Native::PlatformSupportFactoryImpl::SetInstance(factory);
        }
        UI::Native::PlatformSupportFactoryImpl* factory;
        UI::Native::InPlaceEditBackend* entry;
    };

    bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    UI::Native::PlatformSupportFactoryHeadless factory;
    ScriptedEntry entry;
    Installed installed{&factory, &entry};
    Windowing::HeadlessWindowSystem& system = factory.Headless();
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>("Views");
    std::shared_ptr<NativeViewHost> host = NativeViewHost::Make(canvas.get(), "Views");
    std::shared_ptr<Window> window = [this] {
        auto w = std::make_shared<Window>();
        w->Create(canvas, RectF{{40, 30}, {200, 100}}, host);
        return w;
    }();
    std::shared_ptr<View> root = window->GetRootView();

    HeadlessFixture() {
        root->SetFlexEnabled(false);
        Dispatch();
        // The frame learns that the pointer is over it only when it attaches to its host: say so here.
        window->GetFrame()->pointerInside = true;
    }
    ~HeadlessFixture() override {
        root.reset();
        window.reset();
    }
    void Dispatch() {
        while (system.Loop().DispatchOnce()) {
        }
    }
    [[nodiscard]] Windowing::WindowId Id() {
        return static_cast<UI::Native::LayerHostWindow&>(host->GetHostWindow()).WindowId();
    }
    void Mouse(Windowing::EventType type, int32_t x, int32_t y, int32_t wheel = 0) {
        system.InjectMouse(Id(), type, {x, y}, wheel);
        Dispatch();
    }
    void Click(int32_t x, int32_t y) {
        Mouse(Windowing::EventType::LButtonDown, x, y);
        Mouse(Windowing::EventType::LButtonUp, x, y);
    }
    void DoubleClick(int32_t x, int32_t y) {
        Click(x, y);
        Mouse(Windowing::EventType::LButtonDoubleClick, x, y);
        Mouse(Windowing::EventType::LButtonUp, x, y);
    }
    void Key(uint32_t vk) {
        system.InjectKey(vk, true);
        system.InjectKey(vk, false);
        Dispatch();
    }
    void Advance(uint32_t ms) {
        system.Clock().Advance(ms);
        Dispatch();
    }
    [[nodiscard]] UI::Frame& ui() { return *window->GetFrame(); }
    /// The entry's centre in frame coordinates.
    [[nodiscard]] UI::Point EntryCentre(const UI::Native::InPlaceEditGeometry& g) {
        const Windowing::Point origin = system.ClientToScreen(Id(), {0, 0});
        const int32_t w = g.rect.right - g.rect.left + 1;
        return {g.rect.left + w / 2 - origin.x, g.rect.top + 9 - origin.y};
    }
};

TEST_F(HeadlessFixture, EditTextOpensTheEntryOverItselfOnTheQualifyingPress) {
    auto box = View::Make<View>(RectF{{60, 30}, {80, 40}});
    box->SetFlexEnabled(false);
    root->AddChild(box);
    auto edit = View::Make<Primitive::EditText>(RectF{{40, 20}, {40, 16}});  // at (100, 50) in the root
    box->AddChild(edit);
    edit->SetText("start");

    // Trigger 0: a single click opens on its release, 60 wide, centred at (120, 58), with the label's text.
    entry.Accept("abc");
    Click(110, 55);
    ASSERT_EQ(entry.opened.size(), 1u);
    EXPECT_EQ(entry.opened[0].rect.right - entry.opened[0].rect.left + 1, 60);
    EXPECT_EQ(EntryCentre(entry.opened[0]), (UI::Point{120, 58}));
    EXPECT_EQ(entry.opened[0].alignment, 1);  // a label centres its text
    EXPECT_EQ(entry.offered[0], "start");
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(ui().GetFocusWindow(), &edit->GetBackingWindow());

    // Trigger 1: a single click does not open; the second press of a double click does, on its release.
    edit->SetEditTrigger(InPlaceEditing::kDoubleClickTrigger);
    edit->SetAlignment(TextAlignment::Right);
    Click(110, 55);
    EXPECT_EQ(entry.opened.size(), 1u);
    entry.Cancel();
    DoubleClick(110, 55);
    ASSERT_EQ(entry.opened.size(), 2u);
    EXPECT_EQ(entry.opened[1].alignment, 2);
    EXPECT_EQ(edit->GetText(), "abc");

    // With callbacks the text goes to the owner and the label keeps its own; empty or cancelled entries
    // are dropped.
    std::vector<std::string> log;
    edit->SetEditCallbacks(Primitive::EditCallbacks{[] { return std::optional<std::string>("offered"); },
                                                    [&](std::string& t) { log.push_back("commit " + t); },
                                                    [&] { log.push_back("dropped"); }});
    edit->SetEditTrigger(0);
    entry.Accept("xyz");
    Click(110, 55);
    entry.Script({{EntryKind::KeyDown, 8, {}}, {EntryKind::KeyDown, 13, {}}});  // erases the offered text
    Click(110, 55);
    entry.Cancel();
    Click(110, 55);
    EXPECT_EQ(entry.offered.back(), "offered");
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(log, (std::vector<std::string>{"commit xyz", "dropped", "dropped"}));

    // A view in no window opens nothing.
    auto loose = View::Make<Primitive::EditText>(RectF{{0, 0}, {10, 10}});
    EXPECT_EQ(loose->BeginEdit(), InPlaceEditing::Outcome::NotOpened);
    EXPECT_EQ(entry.opened.size(), 5u);
}

TEST_F(HeadlessFixture, KnobDisplayFollowsTheEnterLeaveAndHoldDelays) {
    using S = KnobDisplay::State;
    std::vector<S> shown;
    KnobDisplay display([&](S s) { shown.push_back(s); });

    // A pass shorter than the enter delay shows nothing.
    display.MouseEnter();
    Advance(100);
    display.MouseLeave();
    Advance(500);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(display.PendingTimerCount(), 0);

    // Resting: the first enter tick (250 ms, past 125) shows the readout; leaving brings the label back at
    // the first leave tick (100 ms, past 50).
    display.MouseEnter();
    Advance(249);
    EXPECT_TRUE(shown.empty());
    Advance(1);
    EXPECT_EQ(shown, (std::vector<S>{S::Hover}));
    EXPECT_EQ(display.PendingTimerCount(), 0);
    display.MouseLeave();
    Advance(100);
    EXPECT_EQ(shown, (std::vector<S>{S::Hover, S::Label}));

    // A brief exit and re-entry keeps the readout.
    shown.clear();
    display.MouseEnter();
    Advance(250);
    display.MouseLeave();
    Advance(40);
    display.MouseEnter();
    Advance(250);
    EXPECT_EQ(shown, (std::vector<S>{S::Hover}));

    // An interaction shows at once; the hold (1000 ms, past 500) ends it and falls back to what the pointer
    // says; leaving during the hold decides the state after it.
    shown.clear();
    display.SetActive();
    EXPECT_EQ(shown, (std::vector<S>{S::Interaction}));
    display.StartHoldTimer();
    display.MouseLeave();
    Advance(100);
    EXPECT_EQ(display.GetState(), S::Interaction);
    EXPECT_EQ(display.PendingTimerCount(), 1);
    Advance(899);
    EXPECT_EQ(display.GetState(), S::Interaction);
    Advance(1);
    EXPECT_EQ(shown, (std::vector<S>{S::Interaction, S::Label}));
    EXPECT_EQ(display.PendingTimerCount(), 0);

    // A new interaction cancels a pending hold.
    display.SetActive();
    display.StartHoldTimer();
    Advance(600);
    display.SetActive();
    Advance(2000);
    EXPECT_EQ(display.GetState(), S::Interaction);
}

TEST_F(HeadlessFixture, KnobDisplayDelaysAreWrapSafe) {
    system.Clock().Set(0xFFFFFF00u);  // the 32-bit tick count rolls over during the delays
    std::vector<KnobDisplay::State> shown;
    KnobDisplay display([&](KnobDisplay::State s) { shown.push_back(s); });
    display.MouseEnter();
    Advance(250);
    display.SetActive();
    display.StartHoldTimer();
    Advance(1000);
    EXPECT_EQ(shown, (std::vector<KnobDisplay::State>{KnobDisplay::State::Hover, KnobDisplay::State::Interaction,
                                                     KnobDisplay::State::Hover}));
}

// ---- scrub text and knob ----------------------------------------------------------------------------------

constexpr uint32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
constexpr uint32_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kUp = 38, kF2 = 113;

struct ControlFixture : HeadlessFixture {
    template <class T>
    std::shared_ptr<T> Add(RectF frame) {
        auto v = View::Make<T>(frame);
        root->AddChild(v);
        Dispatch();
        return v;
    }
    template <class T>
    static void Set(HasPropertiesBase& control, const char* key, T value) {
        ASSERT_TRUE(control.GetPropertyHolder().SetProperty(key, std::move(value))) << key;
    }
    void Hold(uint32_t vk, bool down) { system.SetKeyDown(vk, down); }
    void Drag(int32_t x, int32_t fromY, int32_t toY) {
        Mouse(Windowing::EventType::LButtonDown, x, fromY);
        system.SetKeyDown(0x01, true);
        const int32_t step = toY < fromY ? -10 : 10;
        for (int32_t y = fromY; y != toY; y += step) Mouse(Windowing::EventType::MouseMove, x, y + step);
        system.SetKeyDown(0x01, false);
        Mouse(Windowing::EventType::LButtonUp, x, toY);
    }
    std::vector<std::string> reports;
    void Report(HasUIControlPropertiesBase& control, HasPropertiesBase& holder) {
        Set(holder, "InteractionName", std::string("Amount"));
        control.SetInteractionFinishedWithDesc([this](const String& d) { reports.push_back(d.Utf8()); });
    }
};

TEST_F(ControlFixture, ScrubTextShowsItsValueAndScrubs) {
    Controller::FloatParamMemory amount(0, {0, 100}, "");
    auto scrub = Add<ScrubText>(RectF{{20, 70}, {80, 20}});
    Set(*scrub, "Controller", static_cast<Controller::FloatParam*>(&amount));
    Set(*scrub, "Display Leading Plus", true);
    EXPECT_EQ(scrub->GetText(), "0.00");  // no plus at 0
    amount.SetValue(0.5f);
    EXPECT_EQ(scrub->GetText(), "+0.50");
    Report(*scrub, *scrub);

    // 100 units upward at sensitivity 0.4 move the position by 0.4.
    amount.SetValue(50);
    Drag(60, 80, -20);
    EXPECT_NEAR(scrub->GetPosition(), 0.9f, 1e-5);
    EXPECT_NEAR(amount.GetValue(), 90, 1e-3);
    EXPECT_EQ(reports, (std::vector<std::string>{"Amount : +90.00"}));
    EXPECT_EQ(ui().GetFocusWindow(), &scrub->GetBackingWindow());

    struct Case {
        const char* name;
        float from;
        bool shift;
        int32_t wheel;
        uint32_t key;
        float expected;
    };
    const Case cases[] = {
        {"notch", 50, false, 120, 0, 65},               // 0.15 of the range
        {"notch with shift: 1.5, clamped", 50, true, 120, 0, 100},
        {"page down", 50, false, 0, kPageDown, 40},
        {"page down with shift, clamped", 50, true, 0, kPageDown, 0},
        {"up with shift", 50, true, 0, kUp, 60},
        {"end: the minimum", 50, false, 0, kEnd, 0},
        {"home: the maximum", 50, false, 0, kHome, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        amount.SetValue(c.from);
        Hold(kVkShift, c.shift);
        if (c.wheel != 0) Mouse(Windowing::EventType::MouseWheel, 60, 80, c.wheel);
        if (c.key != 0) Key(c.key);
        Hold(kVkShift, false);
        EXPECT_NEAR(amount.GetValue(), c.expected, 1e-3);
    }

    // Alt-click resets to the default, starts no drag and reports nothing.
    amount.SetValue(70);
    reports.clear();
    Hold(kVkMenu, true);
    Drag(60, 80, 40);
    Hold(kVkMenu, false);
    EXPECT_EQ(amount.GetValue(), 0);
    EXPECT_TRUE(reports.empty());

    // Enable Scrub false: presses and the wheel pass on, so nothing is captured or focused; keys still work.
    ui().SetFocus(nullptr);
    Set(*scrub, "Enable Scrub", false);
    amount.SetValue(50);
    Drag(60, 80, 20);
    Mouse(Windowing::EventType::MouseWheel, 60, 80, 120);
    EXPECT_EQ(amount.GetValue(), 50);
    EXPECT_EQ(ui().GetFocusWindow(), nullptr);

    // A sensitivity of 0 (what a missing property reads as) leaves drags and the wheel without effect.
    Set(*scrub, "Enable Scrub", true);
    Set(*scrub, "Sensitivity", 0.0f);
    Drag(60, 80, 20);
    Mouse(Windowing::EventType::MouseWheel, 60, 80, 120);
    EXPECT_EQ(amount.GetValue(), 50);
}

// The entry opens over its readout, centred on it, 1.5 times its width or as wide as the text it holds needs
// ("100.00" in an 18-point face is wider than the "100" shown), and in the readout's own face.
TEST_F(ControlFixture, ScrubTextOpensItsEntryOverItselfInItsFaceWideEnoughForTheText) {
    Controller::FloatParamMemory amount(100, {0, 100}, "%");
    auto scrub = Add<ScrubText>(RectF{{12, 60}, {30, 22}});
    Set(*scrub, "Controller", static_cast<Controller::FloatParam*>(&amount));
    Set(*scrub, "Readout Decimal Places", 0);
    Set(*scrub, "Show Units", false);
    const Typeface face(FontName{"Arial"}, 18);
    Set(*scrub, "Label Font", face);
    ASSERT_EQ(scrub->GetText(), "100");
    const float textWidth = Raster2D::Font(ResolveTypeface(face), 18).Measure("100.00").advance;
    ASSERT_GT(textWidth, 30 * 1.5f) << "the case needs a text wider than 1.5 times the readout";
    struct Case {
        const char* name;
        float width;  // of the readout
        int32_t expected;
    };
    const Case cases[] = {
        {"narrow readout: the text's width", 30, static_cast<int32_t>(std::ceil(textWidth)) + 8},
        {"wide readout: 1.5 times its width", 80, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scrub->UpdateFrame([&c](RectF& f) { f.size.width = c.width; });
        entry.Cancel();
        DoubleClick(20, 70);
        ASSERT_FALSE(entry.opened.empty());
        const UI::Native::InPlaceEditGeometry& g = entry.opened.back();
        EXPECT_EQ(g.rect.right - g.rect.left + 1, c.expected);
        EXPECT_EQ(EntryCentre(g), (UI::Point{static_cast<int32_t>(std::lround(12 + c.width / 2)), 71}));
        EXPECT_EQ(entry.offered.back(), "100.00");
        const UI::Native::InPlaceEditFont& font = entry.fonts.back();
        EXPECT_EQ(font.face, String("Arial"));
        EXPECT_EQ(font.height, -18);
        EXPECT_TRUE(font.smooth);
    }
    // Other entries keep the dialog font.
    EXPECT_EQ(UI::Native::CurrentInPlaceEditFont().face, String("MS Shell Dlg"));
}

TEST_F(ControlFixture, ScrubTextCommitsTypedValues) {
    Controller::FloatParamMemory time(1.234f, {0, 5000}, "ms");
    auto scrub = Add<ScrubText>(RectF{{20, 70}, {80, 20}});
    Set(*scrub, "Controller", static_cast<Controller::FloatParam*>(&time));
    EXPECT_EQ(scrub->GetText(), "1.23 ms");
    struct Case {
        const char* name;
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {"unchanged start text: not rounded", "1.23", 1.234f},
        {"blanks added only", " 1.2 3", 1.234f},
        {"kilo", "2k", 2000},
        {"plain", "1.5", 1.5f},
        {"unit", "1.5 ms", 1.5f},
        {"kilo unit", "1.5 kms", 1500},
        {"beyond the range: clamped", "9k", 5000},
        {"nan refused", "nan", 5000},
        {"no number", "fast", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entry.Accept(c.typed);
        DoubleClick(60, 80);
        EXPECT_FLOAT_EQ(time.GetValue(), c.expected);
    }
    EXPECT_EQ(entry.offered[0], "1.23");  // no sign, no unit
    // F2 and the keypad's Enter open the entry on their release.
    entry.Accept("7");
    Key(kF2);
    EXPECT_EQ(time.GetValue(), 7);
    entry.Accept("8");
    Key(4096);
    EXPECT_EQ(time.GetValue(), 8);
    // -3 places from a layout file would make the formatter throw.
    Set(*scrub, "Readout Decimal Places", -3);
    EXPECT_EQ(scrub->GetText(), "8 ms");
}

// The holder's names in the order they were added.
std::vector<std::string> NamesInOrder(const Util::PropertyHolder& holder) {
    std::map<int32_t, std::string> byOrder;
    for (const auto& [name, entry] : holder.GetProperties()) byOrder.emplace(entry.order, name.Utf8());
    std::vector<std::string> names;
    for (auto& [order, name] : byOrder) names.push_back(std::move(name));
    return names;
}

TEST_F(ControlFixture, ScrubTextRegistersItsGroupsInOrder) {
    auto scrub = Add<ScrubText>(RectF{{20, 70}, {80, 20}});
    const std::vector<std::string> names = NamesInOrder(scrub->GetPropertyHolder());
    const std::vector<std::string> first12(names.begin() + 1, names.begin() + 13);  // after "Class"
    EXPECT_EQ(first12, (std::vector<std::string>{"Inline Edit Decimal Places", "Enable Scrub", "Display Leading Plus",
                                                 "Background Color", "Border Color", "Scale", "Controller",
                                                 "Show Units", "Readout Decimal Places", "Label Font",
                                                 "Label Text Color", "Sensitivity"}));
    EXPECT_EQ(names[13], "aspect-ratio");  // the flex-item group, last declared first
    EXPECT_EQ(names.size(), 1u + 12 + 19 + 2);
    EXPECT_EQ(names[names.size() - 2], "InteractionFinishedWithDesc");
    // The default controller: a parameter of its own, 0 to 100 at 0.
    Controller::FloatParam* own = scrub->GetController();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetRange(), (FloatRange{0, 100}));
    EXPECT_EQ(scrub->GetText(), "0.00");
}

// 16 frames of 20 x 20 in four columns, frame i grey level 16 i.
Image KnobSheet(float scale) {
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 16; ++i) colours.push_back(0xFF000000u | (i * 16u) * 0x010101u);
    return Sheet(20, 4, colours, scale);
}

struct KnobFixture : ControlFixture {
    Controller::FloatParamMemory amount{50, {0, 100}, ""};
    std::shared_ptr<Knob> knob = [this] {
        auto k = Add<Knob>(RectF{{10, 10}, {70, 80}});
        Set(*k, "Sprite Sheet", std::optional<SpriteSheet>(MakeSheet(16, 20, 20, KnobSheet(1))));
        k->SetController(&amount);
        Set(*k, "Label Text", std::string("Amount"));
        Dispatch();
        return k;
    }();
    /// The dial's centre in frame coordinates.
    [[nodiscard]] UI::Point DialCentre() const {
        const PointF at = knob->GetDial().GetPositionInRoot();
        const Size size = knob->GetDial().GetFrame().size;
        return {static_cast<int32_t>(at.x + size.width / 2), static_cast<int32_t>(at.y + size.height / 2)};
    }
    [[nodiscard]] bool ShowsReadout() const { return knob->GetReadout().GetParent().lock() == knob; }
    [[nodiscard]] bool ShowsLabel() const { return knob->GetLabel().GetParent().lock() == knob; }
};

TEST_F(KnobFixture, StepsItsFloatParameterFromTheKeyboard) {
    EXPECT_FLOAT_EQ(knob->GetDial().GetValue(), 0.5f);
    Click(DialCentre().x, DialCentre().y);  // gives the knob the keyboard focus
    ASSERT_EQ(ui().GetFocusWindow(), &knob->GetBackingWindow());
    struct Case {
        const char* name;
        uint32_t key;
        bool shift, ctrl;
        float expected;
    };
    const Case cases[] = {
        {"up", kUp, false, false, 51},
        {"shift up", kUp, true, false, 60},
        {"ctrl up", kUp, false, true, 50.1f},
        {"shift ctrl up", kUp, true, true, 51},
        {"page up", kPageUp, false, false, 60},
        {"shift page up: clamped", kPageUp, true, false, 100},
        {"page down", kPageDown, false, false, 40},
        {"end", kEnd, false, false, 0},
        {"home", kHome, false, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        amount.SetValue(50);
        Hold(kVkShift, c.shift);
        Hold(kVkControl, c.ctrl);
        Key(c.key);
        Hold(kVkShift, false);
        Hold(kVkControl, false);
        EXPECT_NEAR(amount.GetValue(), c.expected, 1e-4);
    }
    EXPECT_FLOAT_EQ(knob->GetDial().GetValue(), 1);
}

TEST_F(KnobFixture, DrivesAnEnumParameter) {
    Controller::EnumParamMemory choice({"A", "B", "C", "D", "E"});
    Set(*knob, "Controller", EnumOrFloatController(static_cast<Controller::EnumParam*>(&choice)));
    knob->GetDial().RequestValue(0.6f);
    EXPECT_EQ(choice.GetValue(), 2u);  // 2.4 + 0.5 truncated
    EXPECT_EQ(knob->GetReadout().GetText(), "C");
    EXPECT_FLOAT_EQ(knob->GetDial().GetValue(), 0.5f);
    knob->GetDial().RequestValue(0.9f);
    EXPECT_EQ(choice.GetValue(), 4u);
    Click(DialCentre().x, DialCentre().y);
    choice.SetValue(3);
    Key(kPageUp);
    EXPECT_EQ(choice.GetValue(), 4u);
    choice.SetValue(0);
    Key(kPageDown);
    EXPECT_EQ(choice.GetValue(), 0u);
    Key(kHome);
    EXPECT_EQ(choice.GetValue(), 4u);

    // The entry opens with the value name; a number selects, a name or a negative number does not wrap.
    const struct {
        const char* typed;
        uint32_t expected;
    } typed[] = {{"2", 2}, {"B", 2}, {"-3", 0}, {"99", 4}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        entry.Accept(t.typed);
        Key(kF2);
        EXPECT_EQ(choice.GetValue(), t.expected);
    }
    EXPECT_EQ(entry.offered[0], "E");
}

TEST_F(KnobFixture, ReportsDragsAndResets) {
    amount.SetDefault(0);
    Report(*knob, *knob);
    const UI::Point c = DialCentre();
    Drag(c.x, c.y, c.y);
    EXPECT_EQ(reports, (std::vector<std::string>{"Amount : 50.00"}));
    reports.clear();
    DoubleClick(c.x, c.y);  // release, reset, release
    EXPECT_EQ(reports, (std::vector<std::string>{"Amount : 50.00", "Amount : 0.00", "Amount : 0.00"}));
    EXPECT_EQ(amount.GetValue(), 0);
    amount.SetValue(20);
    Hold(kVkMenu, true);
    Click(c.x, c.y);
    Hold(kVkMenu, false);
    EXPECT_EQ(amount.GetValue(), 0);
    // 50 units up from 20 at sensitivity 0.4: 20 more.
    reports.clear();
    amount.SetValue(20);
    Drag(c.x, c.y, c.y - 50);
    EXPECT_NEAR(amount.GetValue(), 40, 1e-3);
    EXPECT_EQ(reports, (std::vector<std::string>{"Amount : 40.00"}));
    // Without a name nothing is reported.
    Set(*knob, "InteractionName", std::string());
    Drag(c.x, c.y, c.y);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(KnobFixture, ShowsItsReadoutWhileHoveredAndAfterInteractions) {
    Controller::FloatParamMemory level(12.25f, {-60, 24}, "dB");
    knob->SetController(&level);
    EXPECT_EQ(knob->GetReadout().GetText(), "12.25 dB");
    EXPECT_TRUE(ShowsLabel());
    const UI::Point c = DialCentre();
    Mouse(Windowing::EventType::MouseMove, c.x, c.y);
    Mouse(Windowing::EventType::MouseMove, c.x, c.y + 1);
    EXPECT_EQ(knob->GetDisplay().PendingTimerCount(), 1);
    Advance(250);
    EXPECT_TRUE(ShowsReadout());
    Mouse(Windowing::EventType::MouseMove, 190, 90);
    Advance(100);
    EXPECT_TRUE(ShowsLabel());

    // A drag shows it at once; it stays the hold time after the release, also once the pointer left.
    Mouse(Windowing::EventType::LButtonDown, c.x, c.y);
    EXPECT_TRUE(ShowsReadout());
    Mouse(Windowing::EventType::LButtonUp, c.x, c.y);
    Mouse(Windowing::EventType::MouseMove, 190, 90);
    Advance(900);
    EXPECT_TRUE(ShowsReadout());
    Advance(100);
    EXPECT_TRUE(ShowsLabel());

    // An F2 release whose press the knob did not take opens nothing.
    Click(c.x, c.y);
    Advance(1000);
    system.InjectKey(kF2, false);
    Dispatch();
    EXPECT_TRUE(entry.opened.empty());

    // F2 on the focused knob: the readout takes the label's place and the entry opens over it; a
    // cancelled entry ends the interaction too, so the label comes back after the hold.
    entry.Cancel();
    Key(kF2);
    ASSERT_EQ(entry.opened.size(), 1u);
    EXPECT_EQ(entry.offered[0], "12.25");
    EXPECT_TRUE(ShowsReadout());
    Advance(1000);
    EXPECT_TRUE(ShowsLabel());
    entry.Accept("-6");
    Key(4096);
    EXPECT_EQ(level.GetValue(), -6);
    EXPECT_EQ(knob->GetReadout().GetText(), "-6.00 dB");

    // A knob in no window cannot open the entry its readout asked for: the label still comes back after
    // the hold.
    auto loose = View::Make<Knob>(RectF{{0, 0}, {70, 80}});
    loose->SetController(&level);
    EXPECT_EQ(loose->GetReadout().BeginEdit(), InPlaceEditing::Outcome::NotOpened);
    EXPECT_EQ(loose->GetDisplay().GetState(), KnobDisplay::State::Interaction);
    Advance(1000);
    EXPECT_EQ(loose->GetDisplay().GetState(), KnobDisplay::State::Label);
}

TEST_F(KnobFixture, GuardsValuesThatMakeNoSense) {
    // "range(5,5)" from a layout file: a range without width gives position 0.
    auto reading = EnumOrFloatControllerFromText("range(5,5)", nullptr);
    ASSERT_TRUE(reading);
    auto* entryOfController = knob->GetPropertyHolder().FindProperty("Controller");
    ASSERT_NE(entryOfController, nullptr);
    entryOfController->second.scratch = reading->source;
    ASSERT_TRUE(entryOfController->second.SetValue(std::any(reading->parameter)));
    EXPECT_EQ(knob->GetDial().GetValue(), 0);
    EXPECT_EQ(knob->GetReadout().GetText(), "5.00");

    knob->SetController(&amount);
    // A sensitivity of 0 leaves the wheel without effect; -3 places show none; a precision past 20 is 20.
    Set(*knob, "Sensitivity", 0.0f);
    Mouse(Windowing::EventType::MouseWheel, DialCentre().x, DialCentre().y, 120);
    EXPECT_EQ(amount.GetValue(), 50);
    Set(*knob, "Readout Decimal Places", -3);
    EXPECT_EQ(knob->GetReadout().GetText(), "50");
    Set(*knob, "Readout Decimal Places", 99);
    Set(*knob, "Readout Precision", std::optional<int>(99));
    EXPECT_EQ(knob->GetReadout().GetText(), "50.00000000000000000000");
    // Typed "nan" and "inf" are refused.
    for (const char* typed : {"nan", "inf", "-infinity"}) {
        entry.Accept(typed);
        Key(kF2);
        EXPECT_EQ(amount.GetValue(), 50);
    }
    // A sheet of 0 frames draws nothing.
    Set(*knob, "Sprite Sheet", std::optional<SpriteSheet>(MakeSheet(0, 20, 20, KnobSheet(1))));
    Testing::Surface s(20, 20, 1);
    Tamsel::DrawContext dc(s.classic);
    knob->GetDial().Draw(RectF{{0, 0}, {20, 20}}, dc);
    s.ExpectOnly(0, 0, 0, 0, 0);
}

TEST_F(KnobFixture, RegistersItsGroupsInOrder) {
    const std::vector<std::string> names = NamesInOrder(knob->GetPropertyHolder());
    ASSERT_EQ(names.size(), 1u + 19 + 13 + 2);
    EXPECT_EQ(names[1], "aspect-ratio");
    const std::vector<std::string> own(names.begin() + 20, names.begin() + 33);
    EXPECT_EQ(own, (std::vector<std::string>{"Inline Edit Decimal Places", "Scale", "Display Leading Plus", "Controller",
                                             "Show Units", "Readout Decimal Places", "Readout Precision", "Label Font",
                                             "Label Text Color", "Label Text", "Sprite Sheet", "Sensitivity",
                                             "Text Image Spacing"}));
    EXPECT_EQ(names[33], "InteractionFinishedWithDesc");
    EXPECT_TRUE(knob->ManagesChildFocus());
}

// ---- pixels ---------------------------------------------------------------------------------------------

constexpr Color kFieldBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

TEST(ScrubTextDrawing, FillsAndStrokesTheInsetRectangleUnderItsText) {
    Platform::Fonts::UseTestFontList();
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const auto px = [scale](float units) { return static_cast<int32_t>(units * scale); };
        // In a parent, so that a new text does not resize the views to the text.
        auto parent = View::Make<View>(RectF{{0, 0}, {40, 14}});
        parent->SetFlexEnabled(false);
        const RectF bounds{{0, 0}, {40, 14}};
        auto scrub = View::Make<ScrubText>(bounds);
        parent->AddChild(scrub);
        ASSERT_TRUE(scrub->GetPropertyHolder().SetProperty("Background Color", std::optional<Color>(kFieldBlue)));
        // The text invisible first: the fill alone covers exactly the bounds inset by 1.
        ASSERT_TRUE(scrub->GetPropertyHolder().SetProperty("Label Text Color", Color{1, 1, 1, 0}));
        {
            Testing::Surface s(40, 14, scale);
            Tamsel::DrawContext dc(s.classic);
            scrub->Draw(bounds, dc);
            s.ExpectOnly(px(1), px(1), px(39), px(13), 0xFF0000FF);
        }
        // With a white border and white Roboto text: the picture is the fill, the 1-unit stroke on the
        // inset rectangle and the label's own text over them, drawn here one by one.
        ASSERT_TRUE(scrub->GetPropertyHolder().SetProperty("Border Color", std::optional<Color>(kWhite)));
        ASSERT_TRUE(scrub->GetPropertyHolder().SetProperty("Label Text Color", kWhite));
        ASSERT_TRUE(scrub->GetPropertyHolder().SetProperty("Label Font", Typeface(FontName{"Roboto"}, 10)));
        Testing::Surface s(40, 14, scale);
        Tamsel::DrawContext dc(s.classic);
        scrub->Draw(bounds, dc);
        s.Png(std::string("views_value_controls_scrub_text_x") + (scale == 1 ? "1" : "2"));

        Testing::Surface reference(40, 14, scale);
        Tamsel::DrawContext rc(reference.classic);
        const Rect inset{{1, 1}, {38, 12}};
        rc.antiAlias = true;
        rc.fillColor = kFieldBlue;
        rc.FillRect(inset);
        rc.strokeColor = kWhite;
        rc.strokeWidth = 1;
        rc.StrokeRect(inset);
        scrub->RemoveFromParent();
        auto label = View::Make<Primitive::Label>(bounds);
        parent->AddChild(label);
        label->SetFont(Typeface(FontName{"Roboto"}, 10));
        label->SetTextColor(kWhite);
        label->SetText("0.00");
        label->Draw(bounds, rc);
        int differing = 0, ink = 0;
        for (int32_t y = 0; y < s.Height(); ++y)
            for (int32_t x = 0; x < s.Width(); ++x) {
                differing += s.At(x, y) != reference.At(x, y) ? 1 : 0;
                // Text ink: white pixels strictly inside the border.
                ink += x > px(2) && x < px(38) && y > px(2) && y < px(12) && (s.At(x, y) & 0xFF0000) > 0x800000 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(ink, px(8));
        // At scale 2 the stroke covers device pixels 1 and 2 of each edge exactly; pixel 0 stays empty.
        if (scale == 2) {
            EXPECT_EQ(s.At(0, 14), 0u);
            EXPECT_EQ(s.At(1, 14), 0xFFFFFFFFu);
            EXPECT_EQ(s.At(2, 14), 0xFFFFFFFFu);
            EXPECT_EQ(s.At(3, 14), 0xFF0000FFu);
        }
    }
}

TEST_F(KnobFixture, GalleryOfTheKnobOnTheHeadlessWindow) {
    Platform::Fonts::UseTestFontList();
    Set(*knob, "Label Font", Typeface(FontName{"Roboto"}, 11));
    Set(*knob, "Label Text Color", kWhite);
    window->GetFrame()->backgroundColor = 0xFF202830;
    const auto shot = [&](const char* name) {
        window->GetFrame()->Invalidate(nullptr, window->GetFrame()->GetFrameRect(), true);
        Dispatch();
        const Windowing::Rect client = system.GetGeometry(Id());
        const auto pixels = system.ReadPixels(Id(), {0, 0, client.width, client.height});
        Testing::WritePng(pixels.data(), client.width, client.height, client.width, name);
        return pixels;
    };
    // Position 0.5 of 16 frames: frame 8 (t = 7.5), grey 128, 20 x 20 at the dial's place.
    const auto pixels = shot("views_value_controls_knob_label_x1");
    const Windowing::Rect client = system.GetGeometry(Id());
    const PointF dial = knob->GetDial().GetPositionInRoot();
    EXPECT_EQ(knob->GetDial().GetFrame().size, (Size{20, 20}));
    for (const auto& [dx, dy] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}, {10, 10}}) {
        const auto x = static_cast<int32_t>(dial.x) + dx, y = static_cast<int32_t>(dial.y) + dy;
        EXPECT_EQ(pixels[static_cast<size_t>(y * client.width + x)] & 0xFFFFFF, 0x808080u) << dx << "," << dy;
    }
    EXPECT_EQ(dial.x, 10 + (70 - 20) / 2.0f);  // centred in the 70-wide column
    knob->GetDial().RequestValue(1);
    Mouse(Windowing::EventType::LButtonDown, DialCentre().x, DialCentre().y);
    (void)shot("views_value_controls_knob_readout_x1");
    // The headless window shows the top-left of a larger buffer: the 2x picture is drawn off-screen.
    // The knob keeps its place in the frame: (10, 10), 70 x 80.
    Testing::Surface s(80, 90, 2);
    UI::DrawWindow(s.classic, &knob->GetBackingWindow());
    s.Png("views_value_controls_knob_readout_x2");
    const int32_t dialX = static_cast<int32_t>(dial.x) * 2, dialY = static_cast<int32_t>(dial.y) * 2;
    EXPECT_EQ(s.At(dialX, dialY), 0xFFF0F0F0u);  // frame 15
    EXPECT_EQ(s.At(dialX + 39, dialY + 39), 0xFFF0F0F0u);
    EXPECT_EQ(s.At(dialX - 1, dialY), 0u);
    // Under the dial the 5-unit spacing stays empty; the readout's white text lies within its own frame.
    const PointF readout = knob->GetReadout().GetPositionInRoot();
    const Size readoutSize = knob->GetReadout().GetFrame().size;
    EXPECT_EQ(readout.y, dial.y + 20 + 5);
    int inkInside = 0, stray = 0;
    for (int32_t y = 0; y < s.Height(); ++y)
        for (int32_t x = 0; x < s.Width(); ++x) {
            if ((s.At(x, y) & 0xFF) < 0x80) continue;  // dark or empty
            const bool inDial = x >= dialX && x < dialX + 40 && y >= dialY && y < dialY + 40;
            const bool inReadout = x >= readout.x * 2 && x < (readout.x + readoutSize.width) * 2 && y >= readout.y * 2 &&
                                   y < (readout.y + readoutSize.height) * 2;
            inkInside += inReadout ? 1 : 0;
            stray += !inDial && !inReadout ? 1 : 0;
        }
    EXPECT_GT(inkInside, 50);
    EXPECT_EQ(stray, 0);
    Mouse(Windowing::EventType::LButtonUp, DialCentre().x, DialCentre().y);
    EXPECT_TRUE(ShowsReadout());
}

}  // namespace
}  // namespace Plexa
