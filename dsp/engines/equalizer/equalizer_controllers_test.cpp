/*
 * Tests the controllers on a real two-band element in a test host. The tests write through one
 * controller and read through another, such as a slope stored and the raw Q read back, which shows
 * that both work on the same parameters. The fixture takes the set from the element and offers
 * short cuts to the first band.
 */
#include "dsp/engines/equalizer/equalizer_controllers.h"

#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/equalizer_iir.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace Controller::Equalizer {
namespace {

using DSP::Shared::EqualizerIIR::EqualizerIIR;
using DSP::Shared::EqualizerIIR::Settings;
using DSP::Shared::EqualizerIIR::Shape;

struct Receiver : Trackable {};

class EqualizerControllersTest : public testing::Test {
protected:
    EqualizerControllersTest() {
        Settings settings;
        settings.bandCount = 2;
        element = std::make_unique<EqualizerIIR>(&host, 48000.0f, 2, settings);
        // The element owns the set. The cast gives null for a set of another type, which the first
        // test asserts against.
        set = dynamic_cast<ControllerSet*>(element->GetControllerSet());
    }

    void SetShape(Shape shape) { Shapes()->SetValue(static_cast<std::uint32_t>(shape)); }
    // Parameter names count bands from 1 while GetBandController counts from 0, so "Band 1" and
    // index 0 are the same band.
    EnumParam* Shapes() { return set->GetEnumController("Band 1 Shape"); }
    FloatParam* RawQ() { return set->GetFloatController("Band 1 Q"); }
    BandController& Band() { return *set->GetBandController(0); }

    // Declared before the element, which is built with a pointer to it, so that it is destroyed
    // after the element.
    DSP::TestElementHost host;
    std::unique_ptr<EqualizerIIR> element;
    ControllerSet* set = nullptr;
    Receiver receiver;
};

TEST_F(EqualizerControllersTest, GivesOneBandControllerPerBand) {
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->GetBandController(1), nullptr);
    EXPECT_EQ(set->GetBandController(2), nullptr);
    EXPECT_NE(set->GetFloatController("Boost/Flatten Gain"), nullptr);
}

TEST_F(EqualizerControllersTest, FlatCutsPresentTheirQAsASlope) {
    SetShape(Shape::kFlatLowPass);
    RawQ()->SetValue(5.0f);
    // Raw 5.0 lies at (5 − 0.2) / 11.8, about 0.41 of the range, in the step of the 24 dB slope.
    // The result is a table value, so exact comparison works.
    EXPECT_EQ(Band().GetQController().GetValue(), 24.0f);
    EXPECT_EQ(Band().GetFlatSlopeController().GetValue(), 2u);
    Band().GetFlatSlopeController().SetValue(3);
    EXPECT_EQ(RawQ()->GetValue(), 12.0f);
    EXPECT_EQ(Band().GetQController().GetValue(), 48.0f);
    EXPECT_EQ(Band().GetFlatSlopeController().GetValueName(1), String("12"));
    EXPECT_TRUE(Band().GetFlatSlopeController().GetValueName(4).IsNull());
    // The raw default 0.707 lies in the first slope step.
    EXPECT_EQ(Band().GetFlatSlopeController().GetDefault(), 0u);
}

TEST_F(EqualizerControllersTest, QControllerMapsEachShapesUnitOntoTheRawRange) {
    struct MapCase {
        const char* name;
        Shape shape;
        float presented, raw;
    };
    // The raw values follow from the inverse mapping: vintage 0.5 × 11.8 + 0.2 = 6.1, resonance
    // (2.5 − 0.2) / 2.3 = 1, the top of the range. A bell shows its raw Q unchanged.
    const MapCase kCases[] = {
        {"shelf bottom", Shape::kLowShelf, 1.0f, 0.2f},
        {"shelf top", Shape::kLowShelf, 24.0f, 12.0f},
        {"vintage middle", Shape::kVintageHighShelf, 0.5f, 6.1f},
        {"resonance top", Shape::kResonantLowShelf, 2.5f, 12.0f},
        {"bell raw", Shape::kBell, 3.0f, 3.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set before the Q, which is converted with the shape in force when it is stored.
        SetShape(c.shape);
        Band().GetQController().SetValue(c.presented);
        EXPECT_NEAR(RawQ()->GetValue(), c.raw, 1e-5f);
        EXPECT_NEAR(Band().GetQController().GetValue(), c.presented, 1e-5f);
    }
    SetShape(Shape::kLowShelf);
    EXPECT_EQ(Band().GetQController().GetRange(), (value_range<float>{1.0f, 24.0f}));
}

TEST_F(EqualizerControllersTest, AShapeChangeReannouncesTheQInItsNewUnit) {
    // Set before the listeners are connected, so that what they record comes from the shape
    // change.
    RawQ()->SetValue(12.0f);
    std::vector<float> qSeen;
    std::vector<BandParams> bandSeen;
    Band().GetQController().GetChangedSignal().Connect(receiver, [&](const float& q) { qSeen.push_back(q); });
    Band().GetChangedSignal().Connect(receiver, [&](const BandParams& p) { bandSeen.push_back(p); });
    SetShape(Shape::kResonantHighShelf);
    // Stops the test before back() is called on an empty vector. How often the Q is announced is
    // left open; only the last value counts.
    ASSERT_FALSE(qSeen.empty());
    EXPECT_FLOAT_EQ(qSeen.back(), 2.5f);
    ASSERT_FALSE(bandSeen.empty());
    EXPECT_FLOAT_EQ(bandSeen.back().q, 2.5f);
}

TEST_F(EqualizerControllersTest, StoringABandValueChangesEveryPartAndSignalsOnce) {
    std::vector<BandParams> seen;
    Band().GetChangedSignal().Connect(receiver, [&](const BandParams& p) { seen.push_back(p); });
    // The Q of 12 is in the high shelf's unit and not raw, so the shape has to be stored before
    // it.
    const BandParams value{2500.0f, -6.0f, 12.0f, static_cast<std::uint32_t>(Shape::kHighShelf), true};
    Band().SetValue(value);
    // One signal although five parameters are stored; a signal from any single setter would add an
    // entry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], value);
    // Compared exactly, so the Q must survive the way to its raw value and back without a rounding
    // difference.
    EXPECT_EQ(Band().GetValue(), value);
    EXPECT_EQ(set->GetFloatController("Band 1 Frequency")->GetValue(), 2500.0f);
    // 12 in the shelf's unit: (12 − 1) / 23 × 11.8 + 0.2 raw, even though the band was a bell before.
    EXPECT_NEAR(set->GetFloatController("Band 1 Q")->GetValue(), 11.0f / 23.0f * 11.8f + 0.2f, 1e-5f);
    EXPECT_TRUE(set->GetBoolController("Band 1 Enable")->GetValue());
}

}  // namespace
}  // namespace Controller::Equalizer
