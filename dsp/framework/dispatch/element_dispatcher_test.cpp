/*
 * Tests how parameter values travel between the GUI side and the audio side of an element
 * dispatcher, and how parameters are registered. Most dispatch cases use a live host with a parent
 * whose gain is linked to a child: a GUI-side set changes the GUI value at once and queues a
 * command, processing applies the command, and a poll brings audio-side changes back to the GUI.
 * Recorded signals, host reports, audio callbacks and in-flight counts show which of these steps
 * took place. The registration tests collect fault texts and compare them with exact lists.
 */
#include "dsp/framework/dispatch/element_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace {

using DSP::ChangeTag;
using DSP::kAudioSide;
using DSP::kGuiSide;
using DSP::MakeChangeTag;

// Keeps each change report as an element and a parameter name, so a test can tell a reported
// change from one that must stay silent.
class RecordingHost : public DSP::TestElementHost {
public:
    void OnParamValueChanged(DSP::Element* element, const String& name) override {
        hostChanges.push_back({element, name});
    }
    // Parent and child share one host and a linked change can touch both, so reports are counted
    // per element.
    [[nodiscard]] size_t ChangesOf(const DSP::Element* element) const {
        return static_cast<size_t>(
            std::count_if(hostChanges.begin(), hostChanges.end(),
                          [element](const auto& change) { return change.first == element; }));
    }
    std::vector<std::pair<DSP::Element*, String>> hostChanges;
};

constexpr const char* kModeNames[] = {"Low", "Mid", "High"};

// Parameters: 0 "Gain" float [0, 10] default 5, 1 "On" bool default false, 2 "Mode" enum [2, 4] default 3.
class Dispatcher : public DSP::ElementDispatcher {
public:
    // The values serve as the registration indices and have to run from 0 without gaps.
    enum : uint32_t { kGain, kOn, kMode };

    Dispatcher(DSP::ElementHost* host, const String& name, Dispatcher* child = nullptr)
        : ElementDispatcher(host, name, 48000.0f, 1) {
        // The child is already fully built when it comes in, so its gain exists by the time the
        // link below is made.
        if (child != nullptr) AddChildElement(child);
        defaultSeenBeforeFinish = true;
        auto gain = RegisterFloatParam(kGain, "Gain", {0.0f, 10.0f}, 5.0f, &gain_,
                                       [this](float value, ChangeTag tag) {
                                           // Stores whether the update bracket was open at the
                                           // moment of the call, which could not be found out
                                           // afterwards.
                                           audioCalls.push_back({value, tag, updateOpen});
                                       });
        // The variable starts at 0, so reading 5 here proves that registration itself wrote the
        // default, before the finishing call.
        defaultSeenBeforeFinish = gain_ == 5.0f;
        gain.SetUnitText("dB").SetHostFlag();
        if (child != nullptr) gain.LinkTo(child, kGain);
        RegisterBoolParam(kOn, "On", false, &on);
        RegisterEnumParam(kMode, "Mode", {2, 4}, 3, kModeNames, &mode);
        // Called from this class's own constructor body, where the virtual bracket hooks already
        // resolve to the overrides below. A base class constructor could not reach them.
        FinishParamRegistration();
    }

    void OnParamUpdateBegin() override { updateOpen = true; }
    void OnParamUpdateEnd() override { updateOpen = false; }
    void ParamChangesDispatched(bool anyChanged) override { hookResults.push_back(anyChanged); }

    struct AudioCall {
        float value;
        ChangeTag tag;
        bool insideBracket;
    };

    float gain_ = 0.0f;
    bool on = true;
    unsigned mode = 0;
    bool updateOpen = false;
    bool defaultSeenBeforeFinish = false;
    std::vector<AudioCall> audioCalls;
    std::vector<bool> hookResults;
};

// A processing host that is live: commands queue until the next Process.
struct Fixture {
    // The member initialisers have already built child and parent when this body runs, so both
    // registered their parameters before the host went live.
    Fixture() {
        host.live = true;
        parent.Reset();
        // Cleared after Reset, so the calls made during registration are gone and a case sees only
        // its own.
        parent.audioCalls.clear();
        child.audioCalls.clear();
        // The listeners record into these; room ahead keeps the audio path free of allocations.
        parent.audioCalls.reserve(16);
        child.audioCalls.reserve(16);
        signalled.clear();
        // Connected last, so that nothing from the setup lands in the list of signalled values.
        connection = parent.GetDispatchList()
                         .Find<float>(Dispatcher::kGain)
                         ->GetChangedSignal()
                         ->Connect(receiver, [this](float value) { signalled.push_back(value); });
    }
    void Process() {
        float left[4] = {}, right[4] = {};
        float* buffers[] = {left, right};
        // Processing the parent covers the child too: the cases rely on the child's queued
        // commands having run after this call.
        parent.Process(4, buffers);
        parent.Idle();
    }
    [[nodiscard]] int32_t InFlight(uint32_t index) const {
        return parent.GetDispatchList().FindAny(index)->GetCommandsInFlight();
    }

    // Declaration order matters: the host is needed by both elements and the child by the parent's
    // constructor. Destruction runs the other way round, so the parent goes before the child it
    // links to, and the host goes last.
    RecordingHost host;
    Dispatcher child{&host, "Child"};
    Dispatcher parent{&host, "Parent", &child};
    struct Receiver : Trackable {
    } receiver;
    // Declared after the parent, so it is destroyed before the dispatch record whose signal it is
    // connected to.
    ScopedConnection connection;
    std::vector<float> signalled;
};

TEST(ElementDispatcher, RegistrationWritesDefaultsAndBroadcastsOnceInsideTheBracket) {
    RecordingHost host;
    Dispatcher element(&host, "E");
    EXPECT_TRUE(element.defaultSeenBeforeFinish);
    // Only the gain has an audio callback, so a single call means that the default was broadcast
    // once, not once at registration and again at the finish.
    ASSERT_EQ(element.audioCalls.size(), 1u);
    EXPECT_EQ(element.audioCalls[0].value, 5.0f);
    EXPECT_EQ(element.audioCalls[0].tag, 0u);
    EXPECT_TRUE(element.audioCalls[0].insideBracket);
    EXPECT_EQ(element.mode, 3u);
    EXPECT_EQ(element.GetNumParams(), 3u);
    EXPECT_EQ(element.FindParam("Gain").unitText, "dB");
    EXPECT_TRUE(element.FindParam("Gain").hostFlag);
    EXPECT_EQ(element.GetParamName(2), "Mode");
    // Indices 0 to 2 are taken; one past the end gives a null string.
    EXPECT_TRUE(element.GetParamName(3).IsNull());
    EXPECT_TRUE(element.IsFullyConstructed());
}

// One row per behaviour of the GUI-to-audio dispatch; each runs on a fresh parent with a linked child.
struct DispatchCase {
    const char* name;
    std::function<void(Fixture&)> run;
};

// Each row is a name for the failure message and a function that drives the fixture. In the
// fixture the gain starts at 5 on both sides, with a range of 0 to 10.
const DispatchCase kDispatchCases[] = {
    {"gui set above max clamps on both sides",
     [](Fixture& f) {
         f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 12.0f);
         EXPECT_EQ(f.parent.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(10.0f));
         // The clamped 10 is on the GUI side already, while the audio variable has to wait for the
         // queued command.
         EXPECT_EQ(f.InFlight(Dispatcher::kGain), 1);
         f.Process();
         EXPECT_EQ(f.parent.gain_, 10.0f);
         EXPECT_EQ(f.InFlight(Dispatcher::kGain), 0);
         // One entry for the whole round trip: the set signalled, and the audio side applying the
         // same value did not signal again.
         EXPECT_EQ(f.signalled, std::vector<float>{10.0f});
         EXPECT_EQ(f.host.ChangesOf(&f.parent), 1u);
     }},
    {"equal second set posts nothing but the link still runs",
     [](Fixture& f) {
         f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 7.0f);
         // Empties the queue first, so the zero count checked below can only mean that the
         // repeated set posted nothing.
         f.Process();
         f.child.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 1.0f);  // the link must set it back
         f.Process();
         // The parent holds 7 already, so it needs no command of its own, but the child was moved
         // to 1 and must return to 7 through the link.
         f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 7.0f);
         EXPECT_EQ(f.InFlight(Dispatcher::kGain), 0);
         EXPECT_EQ(f.child.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(7.0f));
     }},
    {"two sets in flight hold the poll back",
     [](Fixture& f) {
         f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 1.0f);
         f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 2.0f);
         EXPECT_EQ(f.InFlight(Dispatcher::kGain), 2);
         // Drops the signals of the two sets themselves; only what the poll adds is of interest.
         f.signalled.clear();
         // The audio side still holds 5 while the GUI shows 2. A poll that ignored the two pending
         // commands would take the old 5 for a change and throw the user's value back.
         f.parent.DispatchParamChanges();
         EXPECT_TRUE(f.signalled.empty());
         EXPECT_EQ(f.parent.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(2.0f));
         f.Process();
         f.parent.DispatchParamChanges();
         EXPECT_TRUE(f.signalled.empty());  // the audio side agrees with the GUI now
         EXPECT_EQ(f.parent.gain_, 2.0f);
     }},
    {"host change on the gui side is not reported back",
     [](Fixture& f) {
         auto* param = f.parent.FindFloatParam("Gain");
         // The true in the tag marks the change as coming from the host. Listeners on the GUI
         // still hear of it, but the host is not told about its own change.
         param->SetValue(kGuiSide, 3.0f, MakeChangeTag(kGuiSide, true));
         EXPECT_EQ(f.signalled, std::vector<float>{3.0f});
         EXPECT_EQ(f.host.ChangesOf(&f.parent), 0u);
     }},
    {"host change on the audio side is polled without reporting",
     [](Fixture& f) {
         auto* param = f.parent.FindFloatParam("Gain");
         // The host mark has to survive the way from the audio side through the poll, or the poll
         // would report the change to the host.
         param->SetValue(kAudioSide, 4.0f, MakeChangeTag(kAudioSide, true));
         f.parent.DispatchParamChanges();
         EXPECT_EQ(f.signalled, std::vector<float>{4.0f});
         EXPECT_EQ(f.host.ChangesOf(&f.parent), 0u);
         // The hook receives true because this poll found a change to hand over.
         EXPECT_EQ(f.parent.hookResults.back(), true);
     }},
    {"audio side set by processing code is polled and reported",
     [](Fixture& f) {
         // Differs from the case above in not being marked as a host change, so the same poll now
         // sends one report.
         f.parent.SetFloatParamValue(kAudioSide, Dispatcher::kGain, 6.0f);
         EXPECT_TRUE(f.signalled.empty());
         // No poll is called on the child; this one call on the parent is enough for the child's
         // GUI side to read 6 below.
         f.parent.DispatchParamChanges();
         EXPECT_EQ(f.signalled, std::vector<float>{6.0f});
         EXPECT_EQ(f.host.ChangesOf(&f.parent), 1u);
         // The link set the child's audio variable directly; the child's GUI side learns it by polling.
         EXPECT_EQ(f.child.gain_, 6.0f);
         EXPECT_EQ(f.child.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(6.0f));
     }},
    {"bool nonzero is true, enum above max is max",
     [](Fixture& f) {
         f.parent.SetBoolParamValue(kGuiSide, Dispatcher::kOn, 5);
         // The mode runs from 2 to 4, so 9 ends up as 4 once the command has run.
         f.parent.SetEnumParamValue(kGuiSide, Dispatcher::kMode, 9);
         f.Process();
         EXPECT_TRUE(f.parent.on);
         EXPECT_EQ(f.parent.mode, 4u);
     }},
    {"gui value only: unclamped, signalled, reported, not posted",
     [](Fixture& f) {
         // 25 lies outside the range of 0 to 10 and is kept as it is. The audio variable stays at
         // 5, because this call changes only the GUI side and posts no command.
         f.parent.SetFloatParamGUIValue(Dispatcher::kGain, 25.0f);
         EXPECT_EQ(f.parent.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(25.0f));
         EXPECT_EQ(f.signalled, std::vector<float>{25.0f});
         EXPECT_EQ(f.host.ChangesOf(&f.parent), 1u);
         EXPECT_EQ(f.InFlight(Dispatcher::kGain), 0);
         EXPECT_EQ(f.parent.gain_, 5.0f);
     }},
    {"link forwards the gui change and stays quiet on its audio application",
     [](Fixture& f) {
         f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 8.0f);
         EXPECT_EQ(f.child.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(8.0f));
         // The link set the child on its GUI side, which queued a command in the child's own
         // record.
         EXPECT_EQ(f.child.GetDispatchList().FindAny(Dispatcher::kGain)->GetCommandsInFlight(), 1);
         f.Process();
         // One audio-side application for the child: its own command, not a second one from the link.
         ASSERT_EQ(f.child.audioCalls.size(), 1u);
         // The tag names the GUI side as the origin, so the call came from the child's own
         // command. Had the link also run when the parent's command was applied, the child would
         // have been set twice.
         EXPECT_EQ(f.child.audioCalls[0].tag, MakeChangeTag(kGuiSide, false));
         EXPECT_EQ(f.child.gain_, 8.0f);
     }},
    {"non-finite floats never reach either side",
     [](Fixture& f) {
         // Infinity is dropped, not clamped to the maximum of 10, and NaN could not be clamped in
         // a useful way since its comparisons are false. Each way of setting the value is tried,
         // on both sides and by name.
         for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
             f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, bad);
             f.parent.SetFloatParamValue(kAudioSide, Dispatcher::kGain, bad);
             f.parent.SetFloatParamGUIValue(Dispatcher::kGain, bad);
             f.parent.SetParamValueByName(kGuiSide, "Gain", bad);
         }
         f.Process();
         f.parent.DispatchParamChanges();
         EXPECT_EQ(f.parent.gain_, 5.0f);
         EXPECT_EQ(f.parent.GetParamValueByName(kGuiSide, "Gain"), DSP::ParamValue(5.0f));
         EXPECT_TRUE(f.signalled.empty());
         // The link must not have carried a bad value to the child either.
         EXPECT_EQ(f.child.gain_, 5.0f);
     }},
    {"wrong kinds and unknown names change nothing",
     [](Fixture& f) {
         // Index and name are right here, but the kind is not: a bool set on a float parameter
         // must not be converted to 1.
         f.parent.SetBoolParamValue(kGuiSide, Dispatcher::kGain, true);
         f.parent.SetParamValueByName(kGuiSide, "Gain", true);
         f.parent.SetFloatParamValue(kGuiSide, 99, 1.0f);
         // Counting up an index without a parameter has no effect, so the query below still
         // answers false.
         f.parent.IncrementCommandsInFlight(99);
         EXPECT_FALSE(f.parent.HasCommandsInFlight(99));
         EXPECT_EQ(f.InFlight(Dispatcher::kGain), 0);
         // An unknown name reads as a float zero.
         EXPECT_EQ(f.parent.GetParamValueByName(kGuiSide, "Nope"), DSP::ParamValue(0.0f));
     }},
    {"own commands bracketed by in-flight counts hold polling back",
     [](Fixture& f) {
         // Stands for an element that sends its own command: it raises the count before the audio
         // side changes and lowers it when done.
         f.parent.IncrementCommandsInFlight(Dispatcher::kGain);
         f.parent.SetFloatParamValue(kAudioSide, Dispatcher::kGain, 9.0f);
         f.parent.DispatchParamChanges();
         EXPECT_TRUE(f.signalled.empty());
         f.parent.DecrementCommandsInFlight(Dispatcher::kGain);
         // The change to 9 was held back, not lost; the first poll after the count returns to zero
         // delivers it.
         f.parent.DispatchParamChanges();
         EXPECT_EQ(f.signalled, std::vector<float>{9.0f});
     }},
};

TEST(ElementDispatcher, DispatchesBetweenTheSides) {
    for (const DispatchCase& c : kDispatchCases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps values, pending commands and recorded calls from
        // leaking into the next case.
        Fixture f;
        c.run(f);
    }
}

TEST(ElementDispatcher, GetParamValueReadsEitherSideByIndex) {
    Fixture f;
    f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 7.0f);  // queued: the audio side still has 5
    // An audio-side set is visible there at once, with no processing in between, unlike the
    // GUI-side set above.
    f.parent.SetBoolParamValue(kAudioSide, Dispatcher::kOn, true);
    using DSP::ParamValue;
    EXPECT_EQ(f.parent.GetParamValue(kGuiSide, Dispatcher::kGain), ParamValue(7.0f));
    EXPECT_EQ(f.parent.GetParamValue(kAudioSide, Dispatcher::kGain), ParamValue(5.0f));
    EXPECT_EQ(f.parent.GetParamValue(kAudioSide, Dispatcher::kOn), ParamValue(true));
    EXPECT_EQ(f.parent.GetParamValue(kGuiSide, Dispatcher::kMode), ParamValue(3u));
    EXPECT_EQ(f.parent.GetParamValue(kGuiSide, 17), ParamValue(0.0f));  // no parameter there
    f.Process();
    EXPECT_EQ(f.parent.GetParamValue(kAudioSide, Dispatcher::kGain), ParamValue(7.0f));
}

// An element built with the option off finishes its own construction: until then neither it nor its
// children count as fully constructed.
class LateReady : public DSP::ElementDispatcher {
public:
    LateReady(DSP::ElementHost* host, Dispatcher* child)
        : ElementDispatcher(host, "Late", 48000.0f, 1, {.markRegistrationFinished = false}) {
        // From here on the child's answer depends on this element too, although the child finished
        // its own registration earlier.
        AddChildElement(child);
        RegisterFloatParam(0, "Level", {0.0f, 1.0f}, 0.5f, &level);
        FinishParamRegistration();
        // Both answers are stored here because they change with the last call of this constructor;
        // a test could not observe them later.
        readyAfterFinish = IsFullyConstructed();
        childReadyAfterFinish = child->IsFullyConstructed();
        SetRegistrationFinished();
    }
    float level = 0.0f;
    // Starts as true, so the false that the test expects can only come from the constructor.
    bool readyAfterFinish = true;
    bool childReadyAfterFinish = true;
};

TEST(ElementDispatcher, ReadyAtFinishCanBeLeftToTheElement) {
    RecordingHost host;
    Dispatcher child(&host, "Child");
    EXPECT_TRUE(child.IsFullyConstructed());  // the default option marks it at the end of registration
    LateReady late(&host, &child);
    EXPECT_FALSE(late.readyAfterFinish);
    // The child was ready on its own a moment before; being added to an unfinished parent made it
    // answer false.
    EXPECT_FALSE(late.childReadyAfterFinish);
    EXPECT_TRUE(late.IsFullyConstructed());
    EXPECT_TRUE(child.IsFullyConstructed());
}

TEST(ElementDispatcher, EnumValueNamesFollowTheRange) {
    RecordingHost host;
    Dispatcher element(&host, "E");
    DSP::ElementDispatcherParamEnum* mode = element.FindEnumParam("Mode");
    ASSERT_NE(mode, nullptr);
    // Three names cover the values 2 to 4, so a name's position is the value minus 2: value 2 is
    // at position 0 and value 4 at position 2.
    EXPECT_EQ(mode->GetValueName(2), "Low");
    EXPECT_EQ(mode->GetValueName(4), "High");
    EXPECT_TRUE(mode->GetValueName(5).IsNull());
    // Below the minimum, where subtracting 2 from an unsigned 1 would wrap to a huge position.
    EXPECT_TRUE(mode->GetValueName(1).IsNull());
    // A lookup finds a parameter only under its own kind, even when the name exists.
    EXPECT_EQ(element.FindFloatParam("Mode"), nullptr);
}

// Registers whatever the test asks for and records the fault texts.
class FaultyDispatcher : public DSP::ElementDispatcher {
public:
    // The callback runs inside the constructor, so each test can choose its own parameters without
    // a class of its own.
    FaultyDispatcher(DSP::ElementHost* host, const std::function<void(FaultyDispatcher&)>& registerParams)
        : ElementDispatcher(host, "Faulty", 48000.0f, 1) {
        registerParams(*this);
        FinishParamRegistration();
        FinishParamRegistration();  // does the work once
    }
    // Reached during construction, since registration happens in this class's own constructor
    // body; by then the list of faults is already initialised.
    void OnRegistrationFault(const String& text) override { faults.push_back(text); }

    float values[4] = {};
    std::vector<String> faults;
};

TEST(ElementDispatcher, ReportsRegistrationFaults) {
    struct FaultCase {
        const char* name;
        std::function<void(FaultyDispatcher&)> registerParams;
        std::vector<String> faults;
        uint32_t numParams;
    };
    const FaultCase cases[] = {
        {"gap at index 1",
         [](FaultyDispatcher& e) {
             e.RegisterFloatParam(0, "A", {0, 1}, 0, &e.values[0]);
             // Only one parameter exists at this point, so C lands at position 1 instead of 2. One
             // message names the missing index, the other the mismatch, and C is kept, which makes
             // two parameters.
             e.RegisterFloatParam(2, "C", {0, 1}, 0, &e.values[2]);
         },
         {"Parameter index 1 has not been registered",
          "Parameter registration for parameter index 2 returned in the wrong index: 1"},
         2},
        {"duplicate name",
         [](FaultyDispatcher& e) {
             e.RegisterFloatParam(0, "A", {0, 1}, 0, &e.values[0]);
             // The index is free but the name is taken, so the second registration is refused with
             // two messages and only the first parameter remains.
             e.RegisterFloatParam(1, "A", {0, 1}, 0, &e.values[1]);
         },
         {"Parameter \"A\" has already been registered",
          "Parameter registration for parameter index 1 failed. Was there already a parameter with the same "
          "ID?"},
         1},
        {"dense and unique",
         [](FaultyDispatcher& e) {
             e.RegisterFloatParam(0, "A", {0, 1}, 0, &e.values[0]);
         },
         {},
         1},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        FaultyDispatcher element(&host, c.registerParams);
        // Compares the whole list, so order matters and a fault reported once more by the second
        // finishing call would also fail.
        EXPECT_EQ(element.faults, c.faults);
        EXPECT_EQ(element.GetNumParams(), c.numParams);
    }
}

TEST(ElementDispatcher, ParamAtAWrongPositionIsStillFoundByName) {
    RecordingHost host;
    FaultyDispatcher element(&host, [](FaultyDispatcher& e) {
        e.RegisterFloatParam(0, "A", {0, 1}, 0, &e.values[0]);
        // The default of 0.5 is chosen so the answer differs from the zero that an unknown name
        // gives.
        e.RegisterFloatParam(2, "C", {0, 1}, 0.5f, &e.values[2]);
    });
    EXPECT_EQ(element.GetParamValueByName(kGuiSide, "C"), DSP::ParamValue(0.5f));
}

TEST(ElementDispatcher, ProxiesCopyTheChildParameter) {
    RecordingHost host;
    Dispatcher child(&host, "Child");
    // Left empty on purpose: registration fills it in, and the test reads the result below.
    std::optional<float> chosenDefault;
    FaultyDispatcher proxy(&host, [&](FaultyDispatcher& e) {
        e.AddChildElement(&child);
        e.RegisterChildParam(0, "Mode", &child, "Mode");
        // The proxy may have a narrower range than the child. The child's default of 5 lies within
        // 4 to 6 and is the value handed back.
        e.RegisterChildFloatParam(1, "Narrow", &child, "Gain", {4.0f, 6.0f}, chosenDefault);
        std::optional<float> none;
        // A range whose maximum is below its minimum means no range of its own, so the proxy takes
        // the child's 0 to 10.
        e.RegisterChildFloatParam(2, "Wide", &child, "Gain", {1.0f, 0.0f}, none);
        e.RegisterChildParam(3, "Gain", &child, "Gain");
    });
    EXPECT_TRUE(proxy.faults.empty());
    const auto* mode = proxy.FindEnumParam("Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetRange(), (DSP::value_range<unsigned>{2, 4}));
    EXPECT_EQ(mode->GetValueName(3), "Mid");
    EXPECT_EQ(proxy.FindFloatParam("Narrow")->GetRange(), (DSP::value_range<float>{4.0f, 6.0f}));
    EXPECT_EQ(proxy.FindFloatParam("Wide")->GetRange(), (DSP::value_range<float>{0.0f, 10.0f}));
    EXPECT_EQ(chosenDefault, 5.0f);
    // The unit text was set on the child only, so finding it here shows that the description was
    // copied along.
    EXPECT_EQ(proxy.FindParam("Gain").unitText, "dB");

    // A GUI change of the proxy reaches the child's GUI side at once and its audio side by its own command.
    proxy.SetEnumParamValue(kGuiSide, 0, 4);
    EXPECT_EQ(child.GetParamValueByName(kGuiSide, "Mode"), DSP::ParamValue(4u));
    float left[4] = {}, right[4] = {};
    float* buffers[] = {left, right};
    proxy.Process(4, buffers);
    EXPECT_EQ(child.mode, 4u);
}

TEST(ElementDispatcher, AudioSideNeverAllocates) {
    Fixture f;
    f.parent.SetFloatParamValue(kGuiSide, Dispatcher::kGain, 2.0f);
    f.parent.SetEnumParamValue(kGuiSide, Dispatcher::kMode, 4);
    // The buffers live on the stack and are set up before the count starts.
    float left[256] = {}, right[256] = {};
    float* buffers[] = {left, right};
    // The GUI-side sets above are outside the count; only applying their commands and the direct
    // audio-side set must do without allocations.
    DSP::Testing::StartCountingAllocations();
    f.parent.Process(256, buffers);
    f.parent.SetFloatParamValue(kAudioSide, Dispatcher::kGain, 3.0f);  // with its link into the child
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // 3 is the value of the last set, not the 2 from the queue, so the link did run within the
    // counted stretch.
    EXPECT_EQ(f.child.gain_, 3.0f);
}

}  // namespace
