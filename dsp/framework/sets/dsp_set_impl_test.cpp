#include "dsp/framework/sets/dsp_set_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "controller/param_kinds.h"
#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"
#include "dsp/framework/meters/meter_test_support.h"

namespace {

using Controller::KeyValueCoding;

class Tessaly : public DSP::ElementDispatcher {
public:
    Tessaly(DSP::ElementHost* host, float sampleRate, int channelLayout)
        : ElementDispatcher(host, "Tessaly", sampleRate, channelLayout) {
        if (!(sampleRate > 0.0f)) throw std::invalid_argument("no sample rate");
        RegisterFloatParam(0, "AMOUNT", {0.0f, 1.0f}, 0.5f, &amount);
        RegisterBoolParam(1, "BYPASS", false, &bypass);
        FinishParamRegistration();
        meterObjects.emplace("Level", &level);
    }

    [[nodiscard]] bool AcceptsFormat(float, int) const override { return acceptsFormat; }
    [[nodiscard]] float GuiAmount() const {
        return std::get<float>(GetParamValueByName(DSP::kGuiSide, "AMOUNT"));
    }

    float amount = 0.0f;
    bool bypass = false;
    bool acceptsFormat = false;
    int idles = 0;
    DSP::Meter::TestMeter::Calls meterCalls;
    DSP::Meter::TestMeter level{meterCalls};

protected:
    void OnIdle() override { ++idles; }
};

// An element of another class under the same name.
class Other : public DSP::TestElement {
public:
    Other(DSP::ElementHost* host, float sampleRate, int channelLayout)
        : TestElement(host, "Tessaly", sampleRate, channelLayout) {}
};

// Builds "Tessaly" the way the product's set does: detach, then create.
class TestSet : public DSP::DSPSetImpl {
public:
    using DSPSetImpl::DSPSetImpl;

    void Initialize(float sampleRate, int channelLayout) override {
        WillInitialize.Emit();
        DetachElementParams("Tessaly", tessaly);
        (void)CreateElement("Tessaly", tessaly, sampleRate, channelLayout);
    }
    template <class T>
    bool Create(std::shared_ptr<T>& element, float sampleRate, const String& name = "Tessaly") {
        return CreateElement(name, element, sampleRate, 1);
    }

    std::shared_ptr<Tessaly> tessaly;
    // Each hook with the element's idle count at that moment (-1 without element).
    std::vector<std::pair<const char*, int>> hooks;

protected:
    void WillIdle() override { hooks.emplace_back("will", Idles()); }
    void DidIdle() override { hooks.emplace_back("did", Idles()); }

private:
    [[nodiscard]] int Idles() const { return tessaly != nullptr ? tessaly->idles : -1; }
};

struct Receiver : Trackable {};

struct DSPSetTest : ::testing::Test {
    [[nodiscard]] Controller::FloatParam* Amount() {
        return KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(set, "Tessaly.AMOUNT");
    }
    // Every value the persistent AMOUNT reports from now on.
    void ListenToAmount() {
        Amount()->GetChangedSignal().Connect(receiver,
                                             [this](const float& value) { reports.push_back(value); });
    }

    DSP::TestElementHost host;
    TestSet set{&host};
    Receiver receiver;
    std::vector<float> reports;
};

TEST_F(DSPSetTest, KeyPathsResolveFromTheEditorRoot) {
    Controller::KeyValueCodingMap root;  // as the editor's canvas registers its children
    root.emplace("dsp", static_cast<KeyValueCoding*>(&set));
    root.emplace("meter", static_cast<KeyValueCoding*>(set.GetMeterSet()));
    EXPECT_EQ(root.ObjectForKeyPath("dsp.Tessaly.AMOUNT"), nullptr);  // never registered

    set.Initialize(48000.0f, 1);
    struct Case {
        const char* path;
        Controller::KVCObject* expected;
    };
    const Case cases[] = {
        {"dsp.Tessaly.AMOUNT", Amount()},              // the persistent parameter
        {"meter.Tessaly.Level", &set.tessaly->level},  // the element's meter object
        {"dsp.Other.AMOUNT", nullptr},                 // no element of that name
        {"dsp.Tessaly.WIDTH", nullptr},                // no parameter of that name
        {"dsp.tessaly.AMOUNT", nullptr},               // element names compare case-sensitively
        {"meter.Tessaly.Spectrum", nullptr},           // no meter of that name
        {"dsp.Tessaly", nullptr},                      // a holder is no object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(root.ObjectForKeyPath(c.path), c.expected);
    }
    ASSERT_NE(Amount(), nullptr);
    EXPECT_EQ(Controller::HeldPointer<Controller::FloatParam>(root.ValueForKeyPath("dsp.Tessaly.AMOUNT")),
              Amount());
    EXPECT_NE(Controller::HeldPointer<Controller::BoolParam>(root.ValueForKeyPath("dsp.Tessaly.BYPASS")),
              nullptr);
    EXPECT_EQ(set.GetKeyMap(), std::set<String>{"Tessaly"});

    Amount()->SetValue(0.25f);
    EXPECT_EQ(set.tessaly->GuiAmount(), 0.25f);
}

TEST_F(DSPSetTest, BoundControlStaysBoundAcrossARebuild) {
    set.Initialize(48000.0f, 1);
    Controller::FloatParam* amount = Amount();
    ASSERT_NE(amount, nullptr);
    ListenToAmount();
    amount->SetValue(0.7f);
    const std::shared_ptr<Tessaly> old = set.tessaly;

    // While the new element is in the map but not yet attached, the control reads the fallback; what it
    // writes there stays there.
    std::vector<float> readWhileDetached;
    set.ElementAdded.Connect(receiver, [&](const String&, const std::shared_ptr<DSP::Element>&) {
        readWhileDetached.push_back(amount->GetValue());
        amount->SetValue(0.3f);
    });
    reports.clear();
    set.Initialize(96000.0f, 1);

    EXPECT_NE(set.tessaly, old);
    EXPECT_EQ(Amount(), amount);
    EXPECT_EQ(readWhileDetached, std::vector<float>{0.7f});
    EXPECT_EQ(set.tessaly->GuiAmount(), 0.5f);  // the new element's default, not the detached write
    EXPECT_EQ(amount->GetValue(), 0.5f);
    EXPECT_EQ(reports, (std::vector<float>{0.3f, 0.5f}));  // the write, then the switch to the new element

    reports.clear();
    set.tessaly->SetFloatParamValue(DSP::kGuiSide, 0, 0.8f);
    old->SetFloatParamValue(DSP::kGuiSide, 0, 0.1f);  // the old element is no longer followed
    EXPECT_EQ(reports, std::vector<float>{0.8f});
    amount->SetValue(0.6f);
    EXPECT_EQ(set.tessaly->GuiAmount(), 0.6f);
    EXPECT_EQ(old->GuiAmount(), 0.1f);
}

TEST_F(DSPSetTest, AudioSideChangesReachBoundControlsAtTheDispatch) {
    set.Initialize(48000.0f, 1);
    ListenToAmount();
    set.tessaly->SetFloatParamValue(DSP::kAudioSide, 0, 0.9f);
    EXPECT_TRUE(reports.empty());
    set.DispatchParamChanges();
    EXPECT_EQ(reports, std::vector<float>{0.9f});
}

TEST_F(DSPSetTest, SignalsAroundAReplacement) {
    struct Emission {
        const char* signal;
        DSP::Element* element;
        DSP::Element* inMap;
        bool attached;                 // a write to the persistent AMOUNT reaches the element
        Controller::KVCObject* meter;  // what "Tessaly.Level" resolves to in the meter set

        bool operator==(const Emission&) const = default;
    };
    std::vector<Emission> emissions;
    const auto record = [&](const char* signal) {
        return [&, signal](const String& name, const std::shared_ptr<DSP::Element>& element) {
            EXPECT_EQ(name, "Tessaly");
            bool attached = false;
            if (Controller::FloatParam* amount = Amount()) {
                const float probe = amount->GetValue() == 0.25f ? 0.75f : 0.25f;
                amount->SetValue(probe);
                attached = static_cast<Tessaly&>(*element).GuiAmount() == probe;
            }
            emissions.push_back({signal, element.get(), set.FindElementPointer("Tessaly"), attached,
                                 set.GetMeterSet()->ObjectForKeyPath("Tessaly.Level")});
        };
    };
    set.ElementRemoving.Connect(receiver, record("removing"));
    set.ElementAdded.Connect(receiver, record("added"));
    set.ElementRegistered.Connect(receiver, record("registered"));

    set.Initialize(48000.0f, 1);
    Tessaly* first = set.tessaly.get();
    Controller::KVCObject* firstLevel = &first->level;  // addresses only: the first element is gone below
    set.Initialize(44100.0f, 1);
    Tessaly* second = set.tessaly.get();
    Controller::KVCObject* secondLevel = &second->level;

    const std::vector<Emission> expected = {
        {"added", first, first, false, nullptr},
        {"registered", first, first, true, firstLevel},
        // The product's set detached before creating: the old element no longer follows.
        {"removing", first, first, false, firstLevel},
        // The old element and its meter are gone here: the meter set must not hand that out.
        {"added", second, second, false, nullptr},
        {"registered", second, second, true, secondLevel},
    };
    EXPECT_EQ(emissions, expected);
}

// The meter set publishes an element's meters under the element's own name, which need not be the name the
// set keeps it under.
TEST_F(DSPSetTest, ReplacedElementUnderAnotherNameLeavesNoMeterBehind) {
    std::shared_ptr<Tessaly> main;
    ASSERT_TRUE(set.Create(main, 48000.0f, "Main"));
    EXPECT_EQ(set.GetMeterSet()->ObjectForKeyPath("Tessaly.Level"), &main->level);

    std::vector<Controller::KVCObject*> whileAdded;
    set.ElementAdded.Connect(receiver, [&](const String&, const std::shared_ptr<DSP::Element>&) {
        whileAdded.push_back(set.GetMeterSet()->ObjectForKeyPath("Tessaly.Level"));
    });
    ASSERT_TRUE(set.Create(main, 44100.0f, "Main"));
    // The first element and its meter are gone here.
    EXPECT_EQ(whileAdded, std::vector<Controller::KVCObject*>{nullptr});
    EXPECT_EQ(set.GetMeterSet()->ObjectForKeyPath("Tessaly.Level"), &main->level);
}

TEST_F(DSPSetTest, ThrowingConstructorLeavesThePreviousElement) {
    set.Initialize(48000.0f, 1);
    const std::shared_ptr<Tessaly> old = set.tessaly;
    Controller::FloatParam* amount = Amount();
    amount->SetValue(0.7f);
    int added = 0;
    set.ElementAdded.Connect(receiver, [&](const String&, const std::shared_ptr<DSP::Element>&) { ++added; });

    EXPECT_THROW(set.Initialize(0.0f, 1), std::invalid_argument);
    EXPECT_EQ(set.tessaly, old);
    EXPECT_EQ(set.FindElement("Tessaly"), old);
    EXPECT_EQ(added, 0);
    // Already detached: the element and the persistent parameter no longer follow each other.
    old->SetFloatParamValue(DSP::kGuiSide, 0, 0.2f);
    EXPECT_EQ(amount->GetValue(), 0.7f);

    set.Initialize(48000.0f, 1);  // the next rebuild attaches the same parameter again
    EXPECT_EQ(Amount(), amount);
    EXPECT_EQ(amount->GetValue(), 0.5f);
}

TEST_F(DSPSetTest, ElementAcceptingTheFormatIsKept) {
    set.Initialize(48000.0f, 1);
    int replacements = 0;
    set.ElementAdded.Connect(receiver,
                             [&](const String&, const std::shared_ptr<DSP::Element>&) { ++replacements; });

    set.tessaly->acceptsFormat = true;
    std::shared_ptr<Tessaly> caller;  // the map's element is kept and handed to the caller
    EXPECT_FALSE(set.Create(caller, 96000.0f));
    EXPECT_EQ(caller, set.tessaly);
    EXPECT_EQ(set.tessaly->GetSampleRate(), 96000.0f);
    EXPECT_EQ(replacements, 0);

    // An element of another class cannot be handed out as one: it is rebuilt, whatever it accepts.
    std::shared_ptr<Other> other;
    EXPECT_TRUE(set.Create(other, 44100.0f));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(set.FindElement("Tessaly"), other);
    other->acceptsFormat = true;
    EXPECT_TRUE(set.Create(caller, 48000.0f));
    EXPECT_NE(caller.get(), static_cast<DSP::Element*>(other.get()));
    EXPECT_EQ(set.FindElement("Tessaly"), caller);
    EXPECT_EQ(replacements, 2);
}

TEST_F(DSPSetTest, IdleCallsTheHooksAroundTheElements) {
    set.Idle();
    EXPECT_EQ(set.hooks, (std::vector<std::pair<const char*, int>>{{"will", -1}, {"did", -1}}));

    set.Initialize(48000.0f, 1);
    set.hooks.clear();
    set.Idle();
    EXPECT_EQ(set.hooks, (std::vector<std::pair<const char*, int>>{{"will", 0}, {"did", 1}}));
}

TEST_F(DSPSetTest, LookupsOfAbsentNamesGiveNothing) {
    EXPECT_EQ(set.FindElement("Tessaly"), nullptr);
    EXPECT_EQ(set.FindElementPointer("Tessaly"), nullptr);
    EXPECT_FALSE(set.ValueForKey("Tessaly").has_value());
    EXPECT_TRUE(set.GetKeyMap().empty());
    set.DetachElementParams("Tessaly", nullptr);  // neither element nor holder: nothing to do

    set.Initialize(48000.0f, 1);
    EXPECT_EQ(set.FindElementPointer("Tessaly"), set.tessaly.get());
    EXPECT_EQ(&set.GetProcessingElements(), &set.GetElements());
    EXPECT_EQ(set.FindElement("Harmonizer"), nullptr);
}

}  // namespace
