/*
 * Rebuilds a DSPSet for one format after another against a test element host and checks what
 * changes and what stays. The element must be a new one each time, while the macro values, the
 * controls bound to them and the set's entry for the name carry on. The fixture sets the macros
 * through the current element and reads them back from whichever element the set holds afterwards.
 * Failed rebuilds must leave the earlier state in place, and saved records must bring the values
 * into a second set.
 */
#include "plugin/product/dsp_set.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "controller/param_kinds.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/records/element_param_records.h"
#include "plugin/product/tessaly_param.h"

namespace {

using DSP::DSPSet;
using DSP::ParamValue;
using DSP::Side;
using DSP::TessalyElements::Tessaly;

struct LayoutCase {
    int code;
    uint32_t channels;
};

TEST(GetChannelCountForLayout, AnswersTheHostsTable) {
    // The named layouts follow no formula, as 11 has nine channels and 12 has eight, so they are
    // listed one by one. The generic run is tested at both ends: 15 gives 3 and 36 gives 24.
    const LayoutCase cases[] = {
        {0, 1},  {1, 2},  {2, 2},    {3, 3},   {4, 3},  {38, 3}, {5, 4},   {6, 4},   {7, 5},  {39, 5},
        {8, 6},  {40, 6}, {41, 6},   {42, 6},  {9, 7},  {10, 7}, {43, 7},  {12, 8},  {13, 8}, {44, 8},
        {11, 9}, {46, 9}, {14, 10},  {45, 10}, {15, 3}, {16, 4}, {30, 18}, {36, 24},  // the last generic code
        {37, 0},  // between the generic run and the named layouts
        {47, 0}, {-1, 0}, {1000, 0},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(DSP::GetChannelCountForLayout(c.code), c.channels) << c.code;
}

struct Receiver : Trackable {};

// The five macros at values none of them has by default.
const std::pair<TessalyParam::Value, ParamValue> kChangedMacros[] = {
    {TessalyParam::AMOUNT, 30.0f}, {TessalyParam::WIDTH, 80.0f}, {TessalyParam::HUMANIZE, 40.0f},
    {TessalyParam::BYPASS, true},  {TessalyParam::SOLO, true},
};

// The helpers ask the set for its element on each use and do not keep a pointer, so after a
// rebuild they work on the new one. They need an earlier successful Rebuild, because the element
// is null before it.
class ProductSet : public ::testing::Test {
protected:
    void SetMacros() {
        for (const auto& [param, value] : kChangedMacros)
            set.GetElement()->SetParamValueByName(Side::kGui, TessalyParamName(param), value);
    }
    void ExpectMacros(Side side) {
        for (const auto& [param, value] : kChangedMacros)
            EXPECT_EQ(set.GetElement()->GetParamValueByName(side, TessalyParamName(param)), value)
                << TessalyParamName(param);
    }
    // One short block, so that the audio side takes the commands the GUI side posted.
    void ProcessOnce() {
        // Two channel pointers are passed, so the set must have been built for a stereo layout.
        std::vector<float> left(64), right(64);
        float* channels[] = {left.data(), right.data()};
        set.GetElement()->Process(64, channels);
    }
    Controller::FloatParam* PersistentAmount() {
        // Looks up the element's holder by name and the parameter within it. The any_cast must
        // name the exact stored type; another one throws.
        auto* holder = std::any_cast<Controller::KeyValueCoding*>(set.ValueForKey(String("Tessaly")));
        return std::any_cast<Controller::FloatParam*>(holder->ValueForKey(String("AMOUNT")));
    }

    // Declared before the set, and so destroyed after it: the set keeps a pointer to the host
    // without owning it.
    DSP::TestElementHost host;
    DSPSet set{&host};
    Receiver receiver;
};

TEST_F(ProductSet, HasNoElementBeforeTheFirstRebuild) {
    EXPECT_EQ(set.GetElement(), nullptr);
    EXPECT_EQ(set.GetChannelCount(), 0u);
    EXPECT_TRUE(set.GetElements().empty());
}

TEST_F(ProductSet, EveryRebuildReplacesTheElementAndKeepsItsValues) {
    set.Rebuild(44100.0, 1);
    ASSERT_NE(set.GetElement(), nullptr);
    EXPECT_EQ(set.FindElement(String("Tessaly")), set.GetElement());
    EXPECT_EQ(set.GetChannelCount(), 2u);
    SetMacros();

    std::vector<std::shared_ptr<DSP::Element>> removed, added;
    // Connected after the first Rebuild, so the lists hold nothing but the replacements made in
    // the loop.
    set.ElementRemoving.Connect(
        receiver, [&](const String&, std::shared_ptr<DSP::Element> e) { removed.push_back(e); });
    set.ElementAdded.Connect(receiver,
                             [&](const String&, std::shared_ptr<DSP::Element> e) { added.push_back(e); });
    // The second round starts from an element that got its values by carry-over and not from
    // SetMacros, which shows that they survive repeated rebuilds.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        SCOPED_TRACE(rebuild);
        // Held, so the new element cannot take its predecessor's address.
        const std::shared_ptr<Tessaly> before = set.GetElement();
        set.Rebuild(44100.0, 1);
        EXPECT_NE(set.GetElement(), before);
        // One removal per rebuild. Fatal, because back() on an empty list is undefined.
        ASSERT_EQ(removed.size(), static_cast<size_t>(rebuild + 1));
        EXPECT_EQ(removed.back(), before);
        EXPECT_EQ(added.back(), set.GetElement());
        EXPECT_EQ(set.FindElement(String("Tessaly")), set.GetElement());
        ExpectMacros(Side::kGui);
    }
    // The values were checked on the GUI side so far; after one block they must have reached the
    // audio side of the last element too.
    ProcessOnce();
    ExpectMacros(Side::kAudio);
    EXPECT_EQ(set.GetElements().size(), 1u);
}

TEST_F(ProductSet, ARebuildForAnotherRateKeepsTheValuesAndFollowsTheLatency) {
    struct RateCase {
        double rate;
        uint32_t latency;
    };
    // The first rate returns at the end, so a latency kept from 96000 Hz would show as 4960 in
    // place of 2444.
    const RateCase cases[] = {{44100.0, 2444}, {48000.0, 2480}, {96000.0, 4960}, {44100.0, 2444}};
    set.Rebuild(48000.0, 1);
    SetMacros();
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.rate);
        set.Rebuild(c.rate, 1);
        EXPECT_EQ(set.GetElement()->GetSampleRate(), static_cast<float>(c.rate));
        EXPECT_EQ(set.GetElement()->GetLatency(Side::kAudio), c.latency);
        ExpectMacros(Side::kGui);
    }
}

TEST_F(ProductSet, ControlsStayBoundAcrossARebuild) {
    set.Rebuild(44100.0, 1);
    Controller::FloatParam* amount = PersistentAmount();
    ASSERT_NE(amount, nullptr);
    amount->SetValue(20.0f);
    // Goes from stereo to mono, so the binding must hold even when the new element has another
    // channel count.
    set.Rebuild(44100.0, 0);
    EXPECT_EQ(set.GetChannelCount(), 1u);
    // A control holds this pointer, so the parameter object itself must outlive the element it is
    // bound to.
    EXPECT_EQ(PersistentAmount(), amount);
    EXPECT_EQ(amount->GetValue(), 20.0f);
    // The other direction: a value set through the old pointer must arrive in the new element.
    amount->SetValue(70.0f);
    EXPECT_EQ(set.GetElement()->GetParamValueByName(Side::kGui, "AMOUNT"), ParamValue(70.0f));
}

struct BadFormat {
    const char* name;
    double rate;
    int layout;
};

// The old element stays in place, bound and with its values, when a new one cannot be built.
TEST_F(ProductSet, AFailedRebuildKeepsTheElementItHad) {
    const BadFormat cases[] = {
        {"layout 37", 44100.0, 37},
        {"negative layout", 44100.0, -2},
        {"rate 0", 0.0, 1},
        {"rate NaN", std::numeric_limits<double>::quiet_NaN(), 1},
    };
    set.Rebuild(44100.0, 1);
    SetMacros();
    for (const BadFormat& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Tessaly> before = set.GetElement();
        EXPECT_THROW(set.Rebuild(c.rate, c.layout), std::invalid_argument);
        EXPECT_EQ(set.GetElement(), before);
        EXPECT_EQ(set.FindElement(String("Tessaly")), before);
        // Rebuild takes over the new count before it builds the element: for layout 37 that is 0
        // for a moment, and the failure path has to put 2 back.
        EXPECT_EQ(set.GetChannelCount(), 2u);
        ExpectMacros(Side::kGui);
    }
    // Rebuild detaches the parameters before it tries to build, so this shows that the failure
    // path bound them again. The rebuild after it must then carry 60 over as usual.
    PersistentAmount()->SetValue(60.0f);
    EXPECT_EQ(set.GetElement()->GetParamValueByName(Side::kGui, "AMOUNT"), ParamValue(60.0f));
    set.Rebuild(44100.0, 1);
    EXPECT_EQ(set.GetElement()->GetParamValueByName(Side::kGui, "AMOUNT"), ParamValue(60.0f));
}

TEST_F(ProductSet, AFailedFirstRebuildLeavesTheSetEmpty) {
    // There is no earlier element here, so the failure path has a null one to go back to and must
    // not leave an entry under the name.
    EXPECT_THROW(set.Rebuild(44100.0, 37), std::invalid_argument);
    EXPECT_EQ(set.GetElement(), nullptr);
    EXPECT_TRUE(set.GetElements().empty());
    EXPECT_EQ(set.GetChannelCount(), 0u);
}

// What the instance saves of the set, applied to a fresh set, gives the same values.
TEST_F(ProductSet, ItsRecordsApplyToAFreshSet) {
    set.Rebuild(44100.0, 1);
    SetMacros();
    const Util::TypedValueDictionary state = DSP::WriteElementStates(set);

    DSPSet fresh(&host);
    fresh.Rebuild(44100.0, 1);
    // The fresh set still has its defaults, so the first member is false; applying the records
    // turns it true, and the second stays true throughout.
    EXPECT_EQ(DSP::CompareElementStates(fresh, state, 0.0f), (DSP::StateComparison{false, true}));
    DSP::ApplyElementStates(fresh, DSP::ReadElementStates(state));
    EXPECT_EQ(DSP::CompareElementStates(fresh, state, 0.0f), (DSP::StateComparison{true, true}));
    for (const auto& [param, value] : kChangedMacros)
        EXPECT_EQ(fresh.GetElement()->GetParamValueByName(Side::kGui, TessalyParamName(param)), value)
            << TessalyParamName(param);
    // Writing the fresh set out again must give the same dictionary, so nothing is lost or added
    // on the way through the records.
    EXPECT_EQ(DSP::WriteElementStates(fresh), state);
}

}  // namespace
