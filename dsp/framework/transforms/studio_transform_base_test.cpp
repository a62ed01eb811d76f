/*
 * Runs the studio transform's preparation, host parameters, delegates, block processing and reset
 * against a small set, element and host defined here. The fixture builds each transform over the
 * embedded archive, with a scratch folder through which a test can supply its own map texts.
 * Prepare has to come before most checks, because it creates the elements and then fills the
 * parameter list and its handles from them. The set, the delegates and the signal listeners write
 * to one shared log, so a single comparison shows the order of events across all of them.
 */
#include "dsp/framework/transforms/studio_transform_base.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/profiler_test_support.h"
#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "resources/embedded_archive.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using DSP::ElementParam;
using DSP::ElementParamEnum;
using DSP::ParamKind;
using DSP::ParamValue;

constexpr const char* kProductMap = "DSP/Tessaly.txt";
// One name for each value of WAVE's range, 0 to 2.
constexpr const char* kWaveNames[] = {"Sine", "Saw", "Square"};

// The product's macro element in small: the five mapped parameters plus an enumeration. WIDTH's range
// follows the sample rate, so a rebuilt element is told apart from the one the list was described from.
class MacroElement : public DSP::ElementDispatcher {
public:
    MacroElement(DSP::ElementHost* host, const String& name, float sampleRate, int channelLayout)
        : ElementDispatcher(host, name, sampleRate, channelLayout) {
        RegisterFloatParam(0, "AMOUNT", {0.0f, 100.0f}, 50.0f, &amount).SetUnitText("%");
        // The maximum is 48 at 48000 and 96 at 96000, which lets a test tell from the range alone
        // which construction a record or handle came from.
        RegisterFloatParam(1, "WIDTH", {0.0f, sampleRate / 1000.0f}, 1.0f, &width);
        RegisterFloatParam(2, "HUMANIZE", {0.0f, 100.0f}, 0.0f, &humanize);
        RegisterBoolParam(3, "BYPASS", false, &bypass);
        RegisterBoolParam(4, "SOLO", false, &solo);
        // The product map has no line for this parameter, so tests reach it through their own map
        // texts. Its default of 1 is what an untouched handle reads.
        RegisterEnumParam(5, "WAVE", {0, 2}, 1, kWaveNames, &wave);
        FinishParamRegistration();
    }

    // Counts the runs of ResetState on this instance. It is still 0 after Prepare; a plain Reset
    // repeated straight away leaves it alone, while a HardReset raises it again.
    int resetStates = 0;
    // Which construction this is: a rebuilt element may live at its predecessor's address.
    const int serial = ++constructions;
    // Shared by all tests in the process, so only a difference between two serials means anything,
    // not the number itself.
    static inline int constructions = 0;

protected:
    void ResetState() noexcept override { ++resetStates; }

private:
    float amount = 0.0f, width = 0.0f, humanize = 0.0f;
    bool bypass = false, solo = false;
    unsigned wave = 0;
};

// Rebuilds its two elements at every Initialize, as a set whose elements cannot change format does.
class FakeSet : public DSP::DSPSetBase {
public:
    FakeSet(DSP::ElementHost& host, std::vector<std::string>& log) : host(host), log(log) {}

    void Initialize(float sampleRate, int channelLayout) override {
        WillInitialize.Emit();
        log.push_back("Initialize " + std::to_string(static_cast<int>(sampleRate)) + " " +
                      std::to_string(channelLayout));
        // Dropping the old elements first means a new one may be allocated at a freed address, so
        // tests compare serials instead of pointers.
        elements.clear();
        for (const char* name : {"Tessaly", "Aux"})
            elements[name] = std::make_shared<MacroElement>(&host, name, sampleRate, channelLayout);
    }
    void Idle() override {}
    void DispatchParamChanges() override {}
    // Null for an unknown name, which the transform turns into an empty handle.
    [[nodiscard]] std::shared_ptr<DSP::Element> FindElement(const String& name) const override {
        const auto found = elements.find(name);
        return found == elements.end() ? nullptr : found->second;
    }
    [[nodiscard]] const DSP::ElementMap& GetElements() const override { return elements; }
    // The temporary shared pointer ends here, but the map keeps its own, so the raw pointer holds
    // until the next Initialize.
    [[nodiscard]] DSP::Element* FindElementPointer(const String& name) const override {
        return FindElement(name).get();
    }
    // Reset walks this map. Its order puts "Aux" before "Tessaly", although Initialize creates
    // them the other way round.
    [[nodiscard]] const DSP::ElementMap& GetProcessingElements() const override { return elements; }

    // The cast holds because Initialize puts nothing but MacroElement into the map. The reference
    // must not be used after another Initialize.
    [[nodiscard]] MacroElement& Macro(const char* name) const {
        return static_cast<MacroElement&>(*elements.at(name));
    }

private:
    DSP::ElementHost& host;
    std::vector<std::string>& log;
    DSP::ElementMap elements;
};

class FakeHost : public DSP::TransformHost {
public:
    // Prepare passes its own arguments to the set, so tests can prepare at 44100 or 96000 although
    // this stays at 48000.
    [[nodiscard]] float GetSampleRate() const override { return 48000.0f; }
    [[nodiscard]] int GetChannelLayout() const override { return 1; }
    [[nodiscard]] uint32_t GetNumChannels() const override { return 2; }
    [[nodiscard]] DSP::ElementHost& GetElementHost() override { return elementHost; }

private:
    DSP::TestElementHost elementHost;
};

// Each delegate logs when it is made and when it is gone, numbered per kind.
class LoggedDelegate : public DSP::TransformIdleDelegate {
public:
    LoggedDelegate(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
        // The parameter of the same name has already been moved from, so the text has to come from
        // the member.
        log.push_back(this->name + " made");
    }
    ~LoggedDelegate() override { log.push_back(name + " gone"); }
    void Idle() override { log.push_back(name + " idle"); }

private:
    std::vector<std::string>& log;
    std::string name;
};

struct ProcessCall {
    char step = 0;  // 'B'efore, 'P'rocess, 'A'fter
    uint32_t frames = 0;
    // Kept to compare the pointer itself; the samples behind it are not read.
    float** channels = nullptr;
};

class TestTransform : public DSP::StudioTransformBase {
public:
    TestTransform(FakeHost& host, std::vector<String> maps, Util::EmbeddedResources& resources,
                  DSP::BufferProfilerRegistry& profilers, std::vector<std::string>& log)
        : StudioTransformBase(host, std::move(maps), resources, profilers),
          set(host.GetElementHost(), log),
          log(log) {}

    // Returning null sends Prepare down its branch without a set and makes Reset skip the
    // elements.
    [[nodiscard]] DSP::DSPSetBase* GetDSPSet() override { return hasSet ? &set : nullptr; }
    [[nodiscard]] bool CountsTowardLatency(DSP::Side, const DSP::ElementMap::value_type&) override {
        return true;
    }

    FakeSet set;
    bool hasSet = true;
    // While false, both factories return null and their counters stand still, so the first
    // delegate really made is number 1.
    bool makesDelegates = false;
    // A fixed array lets the noexcept processing steps record without allocating.
    std::array<ProcessCall, 3> calls{};
    size_t callCount = 0;

protected:
    void BeforeProcess(uint32_t frames, float** channels) noexcept override { Record('B', frames, channels); }
    void Process(uint32_t frames, float** channels) noexcept override { Record('P', frames, channels); }
    void AfterProcess(uint32_t frames, float** channels) noexcept override { Record('A', frames, channels); }
    [[nodiscard]] std::unique_ptr<DSP::TransformDelegate> CreateOwnedDelegate() override {
        if (!makesDelegates) return nullptr;
        return std::make_unique<LoggedDelegate>(log, "owned " + std::to_string(++ownedMade));
    }
    [[nodiscard]] std::unique_ptr<DSP::TransformIdleDelegate> CreateIdleDelegate() override {
        if (!makesDelegates) return nullptr;
        return std::make_unique<LoggedDelegate>(log, "idle " + std::to_string(++idleMade));
    }

private:
    // Calls past the third are not stored but are still counted, so a surplus step shows up as a
    // wrong callCount instead of a write beyond the array.
    void Record(char step, uint32_t frames, float** channels) noexcept {
        if (callCount < calls.size()) calls[callCount] = {step, frames, channels};
        ++callCount;
    }

    std::vector<std::string>& log;
    int ownedMade = 0;
    int idleMade = 0;
};

struct TransformReceiver : Trackable {};

class StudioTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(resources.Load(Resources::RegisterEmbeddedArchive(),
                                   String(Util::EmbeddedResources::kResourceName)));
        // A file put into the scratch folder is found under its resource name, while a name
        // without a file there, such as the product map, still comes from the archive.
        resources.SetOverrideFolder(FilePath(scratch.Root().string()));
    }

    // Returns the transform unprepared. Maps are read at the first Prepare that has a set, so
    // scratch files must be written before that call.
    std::unique_ptr<TestTransform> Make(std::vector<String> maps = {kProductMap}) {
        return std::make_unique<TestTransform>(host, std::move(maps), resources, profilers, log);
    }
    // Connects to every signal of the preparation so that `log` shows their order.
    void LogSignals(TestTransform& transform) {
        // Reading the rate from the profiler proves that the new one is in place before the
        // signal: a second Prepare at 44100 logs 44100, not the earlier 48000.
        transform.WillPrepare.Connect(receiver, [this, &transform] {
            log.push_back("WillPrepare at " +
                          std::to_string(static_cast<int>(*transform.GetProfiler()->GetSampleRate())));
        });
        transform.Configured.Connect(receiver, [this] { log.push_back("Configured"); });
        transform.DidPrepare.Connect(receiver, [this] { log.push_back("DidPrepare"); });
    }

    ScratchFolder scratch;
    Util::EmbeddedResources resources;
    DSP::Testing::ProfilerRegistryFixture profilerFixture;
    // Has to be declared after profilerFixture, whose Build supplies the reference.
    DSP::BufferProfilerRegistry& profilers = profilerFixture.Build();
    FakeHost host;
    // The set and the delegates keep references to this and delegates write to it as they are
    // destroyed, so it must outlive every transform. Tests hold theirs in local variables, which
    // end before the fixture does.
    std::vector<std::string> log;
    TransformReceiver receiver;
};

// The first and third column of a map line, plus the kind the element registered. The element
// column is "Tessaly" throughout and is checked directly.
struct ExpectedRecord {
    const char* displayName;
    const char* key;
    ParamKind kind;
};

// The position here is the host's parameter index, from AMOUNT at 0 to SOLO at 4. Display names
// may differ from the keys: "Separation" is WIDTH and "Effect-Only" is SOLO.
constexpr ExpectedRecord kProductRecords[] = {
    {"Amount", "AMOUNT", ParamKind::kFloat},      {"Separation", "WIDTH", ParamKind::kFloat},
    {"Variation", "HUMANIZE", ParamKind::kFloat}, {"Bypass", "BYPASS", ParamKind::kBool},
    {"Effect-Only", "SOLO", ParamKind::kBool},
};

void ExpectProductRecords(const std::vector<DSP::PluginParameterInfo>& records) {
    // Protects the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // carries on.
    ASSERT_EQ(records.size(), std::size(kProductRecords));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(kProductRecords[i].displayName);
        EXPECT_EQ(records[i].elementName, "Tessaly");
        EXPECT_EQ(records[i].paramName, kProductRecords[i].key);
        EXPECT_EQ(records[i].info.name, kProductRecords[i].displayName);
        EXPECT_EQ(records[i].info.GetKind(), kProductRecords[i].kind);
    }
}

TEST_F(StudioTransformTest, HostParametersComeFromTheEmbeddedMapInItsOrder) {
    auto transform = Make();
    transform->Prepare(48000.0f, 1);

    ExpectProductRecords(transform->GetHostParams());
    const auto& amount = std::get<DSP::ParamInfo::Float>(transform->GetHostParams()[0].info.values);
    // The map supplies only names, so the default, range and unit text must have come from the
    // registered parameter.
    EXPECT_EQ(amount.defaultValue, 50.0f);
    EXPECT_EQ(amount.range, (DSP::value_range<float>{0.0f, 100.0f}));
    EXPECT_EQ(transform->GetHostParams()[0].info.unitText, "%");

    // The processing context reads the element's audio values through the handles.
    MacroElement& macro = transform->set.Macro("Tessaly");
    macro.SetParamValueByName(DSP::kAudioSide, "AMOUNT", 25.0f);
    macro.SetParamValueByName(DSP::kAudioSide, "SOLO", true);
    ASSERT_EQ(transform->GetHostParamHandles().size(), 5u);
    EXPECT_EQ(transform->GetHostParamValue(0), ParamValue(25.0f));
    EXPECT_EQ(transform->GetHostParamValue(4), ParamValue(true));
    EXPECT_EQ(transform->GetHostParamValue(5), ParamValue(0.0f));  // past the list
}

TEST_F(StudioTransformTest, UnusableMapsContributeNothing) {
    struct BadMap {
        const char* name;
        const char* resource;
        const char* text;  // null: no file
    };
    // No part of a bad map counts, not even the complete first line of "DSP/Cut.txt". The column
    // check matters because records are cut from a flat list three values at a time: with four
    // fields per line, the second record would otherwise be "x", "Separation", "Tessaly".
    const BadMap kBadMaps[] = {
        {"empty resource name", "", nullptr},
        {"missing resource", "DSP/Missing.txt", nullptr},
        {"empty file", "DSP/Empty.txt", ""},
        {"unparsable", "DSP/Cut.txt", "Amount\tTessaly\tAMOUNT\r\nWidth\tTessaly"},
        // The reader takes the column count from the first line: every record then has four fields.
        {"four fields on the first line", "DSP/Four.txt",
         "Amount\tTessaly\tAMOUNT\tx\r\nSeparation\tTessaly\tWIDTH\ty\r\n"},
        {"two columns", "DSP/Two.txt", "Amount\tTessaly\r\nSeparation\tTessaly\r\n"},
    };
    for (const BadMap& bad : kBadMaps) {
        SCOPED_TRACE(bad.name);
        // An empty text still creates a file, which keeps "empty file" apart from "missing
        // resource".
        if (bad.text != nullptr) scratch.Put(bad.resource, bad.text);
        // A bad map before the good one takes no index away from it.
        auto transform = Make({String(bad.resource), String(kProductMap)});
        transform->Prepare(48000.0f, 1);
        ExpectProductRecords(transform->GetHostParams());
        EXPECT_EQ(transform->GetHostParamHandles().size(), 5u);
    }
}

TEST_F(StudioTransformTest, UnknownElementOrKeyGivesAnEmptyFloatThatReadsZero) {
    // The first line has an unknown element, the second an unknown key, the third is good. The
    // good one must stay at index 2, since failed lines keep their place.
    scratch.Put("DSP/Odd.txt", "Ghost\tNobody\tAMOUNT\r\nLost\tTessaly\tNOPE\r\nWave\tTessaly\tWAVE\r\n");
    auto transform = Make({String("DSP/Odd.txt")});
    transform->Prepare(48000.0f, 1);

    const auto& records = transform->GetHostParams();
    ASSERT_EQ(records.size(), 3u);
    for (size_t i : {0u, 1u}) {
        SCOPED_TRACE(records[i].info.name);
        const auto* values = std::get_if<DSP::ParamInfo::Float>(&records[i].info.values);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->defaultValue, 0.0f);
        EXPECT_TRUE(values->range.IsEmpty());
        EXPECT_EQ(records[i].info.hostRole, DSP::ParamDescription::kNoHostRole);
        // A default-built ElementParamVariant holds the float alternative, so the handle exists as
        // a type but is bound to nothing.
        const auto* handle = std::get_if<ElementParam<float>>(&transform->GetHostParamHandles()[i]);
        ASSERT_NE(handle, nullptr);
        EXPECT_FALSE(*handle);
        EXPECT_EQ(transform->GetHostParamValue(static_cast<uint32_t>(i)), ParamValue(0.0f));
    }
    EXPECT_EQ(records[0].elementName, "Nobody");
    EXPECT_EQ(records[1].paramName, "NOPE");

    // A known enumeration keeps its kind in the record, the handle and the value.
    EXPECT_EQ(records[2].info.GetKind(), ParamKind::kEnum);
    EXPECT_TRUE(std::get<ElementParamEnum>(transform->GetHostParamHandles()[2]));
    // 1 is WAVE's registered default. It has to arrive as an unsigned value, because a ParamValue
    // holding 1.0f would not compare equal.
    EXPECT_EQ(transform->GetHostParamValue(2), ParamValue(1u));
}

TEST_F(StudioTransformTest, HostParametersAreSetAndReadByIndexOnEitherSide) {
    scratch.Put("DSP/Odd.txt",
                "Ghost\tNobody\tAMOUNT\r\nAmount\tTessaly\tAMOUNT\r\nSolo\tTessaly\tSOLO\r\n"
                "Wave\tTessaly\tWAVE\r\n");
    auto transform = Make({String("DSP/Odd.txt")});
    transform->Prepare(48000.0f, 1);
    ASSERT_EQ(transform->GetHostParams().size(), 4u);

    // `taken` is the result expected from SetHostParamValue. `expected` also fixes the kind read
    // back: float, bool or unsigned.
    struct Case {
        DSP::Side side;
        uint32_t index;
        float value;
        bool taken;
        ParamValue expected;
    };
    // The host always sends a float and the parameter's kind decides the outcome. For SOLO, 0.5
    // becomes true and 0 false. For WAVE, 1.9 becomes 1, so fractions are cut and not rounded, and
    // -3 is held at the range's lower end, 0. The rows share one transform and each is read back
    // at once, on the side it was set on.
    const Case kCases[] = {
        {DSP::kGuiSide, 1, 30.0f, true, 30.0f}, {DSP::kAudioSide, 1, 25.0f, true, 25.0f},
        {DSP::kGuiSide, 2, 1.0f, true, true},   {DSP::kAudioSide, 2, 0.5f, true, true},
        {DSP::kGuiSide, 2, 0.0f, true, false},  {DSP::kGuiSide, 3, 2.0f, true, 2u},
        {DSP::kAudioSide, 3, -3.0f, true, 0u},  {DSP::kGuiSide, 3, 1.9f, true, 1u},
        {DSP::kGuiSide, 0, 5.0f, false, 0.0f},  // empty handle
        {DSP::kGuiSide, 4, 5.0f, false, 0.0f},  // past the list
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "side " << static_cast<int>(c.side) << " index " << c.index << " value " << c.value);
        EXPECT_EQ(transform->SetHostParamValue(c.side, c.index, c.value), c.taken);
        EXPECT_EQ(transform->GetHostParamValue(c.side, c.index), c.expected);
    }
    // The processing form reads the audio side.
    EXPECT_EQ(transform->GetHostParamValue(1), transform->GetHostParamValue(DSP::kAudioSide, 1));
}

TEST_F(StudioTransformTest, ListIsBuiltOnceAndHandlesFollowTheRebuiltElement) {
    auto transform = Make();
    transform->Prepare(48000.0f, 1);
    // Copied as a number, because the next Prepare makes the set drop this element.
    const int oldSerial = transform->set.Macro("Tessaly").serial;

    transform->Prepare(96000.0f, 1);
    MacroElement& macro = transform->set.Macro("Tessaly");
    ASSERT_NE(macro.serial, oldSerial);
    const auto& records = transform->GetHostParams();
    ExpectProductRecords(records);
    // Described from the first element (48 kHz) ...
    EXPECT_EQ(std::get<DSP::ParamInfo::Float>(records[1].info.values).range.max, 48.0f);
    // ... bound to the new one (96 kHz).
    const auto& width = std::get<ElementParam<float>>(transform->GetHostParamHandles()[1]);
    ASSERT_TRUE(width);
    // The handle must name the element now in the set, otherwise the processing context would keep
    // reading the replaced one.
    EXPECT_EQ(width->GetElement(), &macro);
    EXPECT_EQ(width->GetRange().max, 96.0f);
    // 70 lies beyond the old maximum of 48 but inside the new one of 96.
    macro.SetParamValueByName(DSP::kAudioSide, "WIDTH", 70.0f);
    EXPECT_EQ(transform->GetHostParamValue(1), ParamValue(70.0f));
}

// The product gives the transform its set after construction: a Prepare before that must not freeze an
// undescribed list.
TEST_F(StudioTransformTest, PrepareWithoutASetLeavesTheListForLater) {
    auto transform = Make();
    transform->hasSet = false;
    transform->Prepare(48000.0f, 1);
    // Without a set there are no elements to visit, and the call must still be harmless.
    transform->Reset();
    EXPECT_TRUE(transform->GetHostParams().empty());
    // The profiler is made before Prepare asks for the set, so it exists even here.
    EXPECT_NE(transform->GetProfiler(), nullptr);

    transform->hasSet = true;
    // The list is still empty, so this Prepare builds it as a first one would.
    transform->Prepare(48000.0f, 1);
    ExpectProductRecords(transform->GetHostParams());
    EXPECT_EQ(std::get<DSP::ParamInfo::Float>(transform->GetHostParams()[0].info.values).defaultValue, 50.0f);
}

TEST_F(StudioTransformTest, PrepareReplacesTheProfilerAndSignalsAroundConfigure) {
    auto transform = Make();
    // Set before the first Prepare, yet no delegate appears in that log: Configure replaces an
    // idle delegate that exists and does not create the first one. That takes CreateDelegates.
    transform->makesDelegates = true;
    LogSignals(*transform);
    transform->Prepare(48000.0f, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"WillPrepare at 48000", "Initialize 48000 1", "Configured",
                                             "DidPrepare"}));
    // The next Prepare deletes this profiler, so the pointer serves only for comparison. The
    // addresses must differ, because the new profiler is built while the old one is still alive.
    const DSP::BufferProfiler* firstProfiler = transform->GetProfiler();

    log.clear();
    transform->CreateDelegates();
    EXPECT_EQ(log, (std::vector<std::string>{"owned 1 made", "idle 1 made"}));

    // The idle delegate is replaced after the set was rebuilt; the owned one stays.
    log.clear();
    transform->Prepare(44100.0f, 2);
    // "idle 2 made" precedes "idle 1 gone" because the factory's result exists before the
    // assignment deletes the old delegate.
    EXPECT_EQ(log, (std::vector<std::string>{"WillPrepare at 44100", "Initialize 44100 2", "idle 2 made",
                                             "idle 1 gone", "Configured", "DidPrepare"}));

    {
        // The block ends the lock before the transform, and its profiler with it, is destroyed
        // below.
        const auto lock = profilers.Lock();
        const std::vector<DSP::BufferProfiler*> listed = profilers.GetProfilers();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_NE(listed[0], firstProfiler);
        EXPECT_EQ(listed[0], transform->GetProfiler());
        EXPECT_EQ(listed[0]->GetName(), "Plugin");
        EXPECT_EQ(listed[0]->GetGroup(), 0u);
        EXPECT_EQ(listed[0]->GetSampleRate(), 44100.0f);
        EXPECT_FALSE(listed[0]->GetParent().has_value());
    }

    log.clear();
    transform.reset();
    EXPECT_TRUE(profilers.GetProfilers().empty());
    // Members are destroyed in reverse order of declaration, and the base class declares the idle
    // delegate after the owned one.
    EXPECT_EQ(log, (std::vector<std::string>{"idle 2 gone", "owned 1 gone"}));
}

TEST_F(StudioTransformTest, IdleReachesOnlyAnIdleDelegate) {
    auto transform = Make();
    transform->Prepare(48000.0f, 1);
    transform->CreateDelegates();  // the product makes none
    transform->Idle();
    EXPECT_EQ(log, (std::vector<std::string>{"Initialize 48000 1"}));

    transform->makesDelegates = true;
    transform->CreateDelegates();
    // Drops the "made" lines, so that only the forwarded Idle call is left to compare.
    log.clear();
    transform->Idle();
    EXPECT_EQ(log, (std::vector<std::string>{"idle 1 idle"}));
}

TEST_F(StudioTransformTest, ProcessBlockRunsItsThreeStepsWithTheSameArguments) {
    auto transform = Make();
    transform->Prepare(48000.0f, 1);
    std::array<float, 64> left{}, right{};
    std::array<float*, 2> channels{left.data(), right.data()};
    transform->ProcessBlock(64, channels.data());

    // Has to be exactly three: fewer would leave default entries in `calls`, and more would mean a
    // step ran twice.
    ASSERT_EQ(transform->callCount, 3u);
    const char steps[] = {'B', 'P', 'A'};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(transform->calls[i].step, steps[i]);
        EXPECT_EQ(transform->calls[i].frames, 64u);
        EXPECT_EQ(transform->calls[i].channels, channels.data());
    }
}

// What the bracket saw: the element and how many state resets it had run at that moment.
struct BracketCall {
    std::string element;
    bool begin;
    int resetStates;
    friend bool operator==(const BracketCall&, const BracketCall&) = default;
};

// `context` is the vector given to SetResetBracket, which must live through each Reset. The cast
// relies on FakeSet holding only MacroElement objects.
void RecordBracket(void* context, DSP::Element* element, bool begin) {
    auto& calls = *static_cast<std::vector<BracketCall>*>(context);
    calls.push_back(
        {element->GetName().ToStdString(), begin, static_cast<MacroElement*>(element)->resetStates});
}

TEST_F(StudioTransformTest, ResetBracketsEachElementInMapOrder) {
    struct ResetCase {
        const char* name;
        bool bracket;
        bool useHardReset;
        std::vector<BracketCall> calls;  // over two Resets in a row
        int resetStatesAfter;            // of each element
    };
    // In the first Reset each element's begin call sees 0 and its end call 1. In the second, a
    // plain reset adds nothing, so begin and end both see 1, while a hard reset runs the state
    // reset again and the end call sees 2.
    const ResetCase kCases[] = {
        {"no bracket: plain resets, the second finds nothing to do", false, false, {}, 1},
        {"bracket with plain resets",
         true,
         false,
         {{"Aux", true, 0},
          {"Aux", false, 1},
          {"Tessaly", true, 0},
          {"Tessaly", false, 1},
          {"Aux", true, 1},
          {"Aux", false, 1},
          {"Tessaly", true, 1},
          {"Tessaly", false, 1}},
         1},
        {"bracket with hard resets rerun the state reset",
         true,
         true,
         {{"Aux", true, 0},
          {"Aux", false, 1},
          {"Tessaly", true, 0},
          {"Tessaly", false, 1},
          {"Aux", true, 1},
          {"Aux", false, 2},
          {"Tessaly", true, 1},
          {"Tessaly", false, 2}},
         2},
    };
    for (const ResetCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new transform for each case makes the counts start at 0.
        auto transform = Make();
        transform->Prepare(48000.0f, 1);
        std::vector<BracketCall> calls;
        if (c.bracket) transform->SetResetBracket({&RecordBracket, &calls, c.useHardReset});
        // Moves the position off 0, so the check after Reset proves that Reset put it back.
        transform->AdvanceFramePosition(1000);

        transform->Reset();
        EXPECT_EQ(transform->GetFramePosition(), 0u);
        EXPECT_TRUE(transform->IsResetMarked());
        transform->Reset();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(transform->set.Macro("Aux").resetStates, c.resetStatesAfter);
        EXPECT_EQ(transform->set.Macro("Tessaly").resetStates, c.resetStatesAfter);
    }
}

}  // namespace
