/*
 * Tests the parameter visitor, the argument parser and the whole runner. The visitor tests use
 * parameters that live in memory and a random source that hands out chosen values, so each row can
 * be worked out by hand. The runner tests send console lines to a manager working on the product's
 * DSP set, then read the message boxes of a test platform and the table on the clipboard. There
 * the parameter count comes from the table itself, so the tests don't depend on how many
 * parameters the product has.
 */
#include "diagnostics/console/param_randomization.h"
#include "diagnostics/console/param_test_runner.h"

#include <deque>

#include <gtest/gtest.h>

#include "diagnostics/console/console_command.h"
#include "dsp/framework/params/element_param.h"
#include "plugin/product/transform_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "vnbase/util/clipboard.h"

namespace ConsoleCommand {
namespace {

using Strings = std::vector<String>;

// ---- the visitor over hand-made parameters ----------------------------------------------------------------

template <class T, class Base = DSP::ElementParamImplBase<T>>
class FakeParam : public Base {
public:
    // The starting value is stored as given, without clamping, and the storage kind goes into the
    // description, where the visitor looks for it.
    FakeParam(T min, T max, T def, T value, uint32_t storage) : range{min, max}, def(def), value(value) {
        description.storage = storage;
    }
    T GetValue(DSP::Side) const override { return value; }
    // Clamps to the range as it stores, so the value read back can differ from the one written.
    // The side and the change tag are ignored.
    void SetValue(DSP::Side, const T& v, DSP::ChangeTag) override { value = DSP::ClampValue(range, v); }
    DSP::value_range<T> GetRange() const override { return range; }
    T GetDefault() const override { return def; }
    const DSP::ParamDescription& GetDisplayInfo() const override { return description; }
    void BeginEdit() override {}
    void EndEdit() override {}
    DSP::Element* GetElement() const override { return nullptr; }
    String GetName() const override { return String("p"); }

    DSP::value_range<T> range;
    T def, value;
    DSP::ParamDescription description;
};

// Takes its behavior from FakeParam over the enum base class. The visitor writes enum values as
// numbers, so an empty name does no harm here.
class FakeEnum : public FakeParam<unsigned, DSP::ElementParamEnumImplBase> {
public:
    using FakeParam::FakeParam;
    String GetValueName(unsigned) const override { return String(); }
};

// Hands out the values a test chose, then 0.
class ScriptedRandom : public RandGeneratorDelegate {
public:
    // Gives the base class no seed and so no generator; the values come from the queue alone.
    explicit ScriptedRandom(std::deque<float> values) : RandGeneratorDelegate(std::nullopt), values(std::move(values)) {}
    float GetRandomValue() override {
        // Counted before the queue is checked, so a draw past the end of the script still shows up
        // in the total.
        ++draws;
        if (values.empty()) return 0.0f;
        const float v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<float> values;
    int draws = 0;
};

constexpr uint32_t kSession = DSP::ParamDescription::kStorageInstanceState;
constexpr uint32_t kConfig = DSP::ParamDescription::kStorageRegistry;
constexpr uint32_t kNowhere = DSP::ParamDescription::kStorageNowhere;

// Holds what a visitor needs and outlives it. The visitor keeps references to `results` and
// `options`, so a test may change an option before it visits, and rows from several visitors
// collect in one table.
struct VisitorRig {
    std::shared_ptr<ScriptedRandom> random;
    ParamTestResults results;
    ParamTestOptions options{false, true, false, true, true};  // scramble, session only

    explicit VisitorRig(std::deque<float> values) : random(std::make_shared<ScriptedRandom>(std::move(values))) {}
    // Makes a new visitor on each call, as the runner does for each element. The script goes on
    // where the last visitor left it, because the random source is shared.
    ParamRandomizationVisitor Visitor() { return ParamRandomizationVisitor(random, results, String("Pitch"), options); }
    Strings Rows() const {
        Strings rows;
        results.table.Split('\n', rows);
        // Each row ends in a line break, so splitting can leave an empty piece after the last row;
        // it isn't a row and is dropped.
        if (!rows.empty() && rows.back().IsEmpty()) rows.pop_back();
        return rows;
    }
};

TEST(ParamRandomizationVisitor, WritesOneRowPerParameterFromOneDrawEach) {
    VisitorRig rig({0.7325f});
    auto impl = std::make_shared<FakeParam<float>>(0.0f, 100.0f, 50.0f, 50.0f, kSession);
    DSP::ElementParam<float> handle(impl);
    rig.Visitor().VisitFloatParam(String("Amount"), handle);
    // The draw gives (100 - 0) x 0.7325 + 0 = 73.25. After the original value of 50 come the new
    // value, 1 for changed, 0 for not the default, the drawn value and 1 for matching it.
    EXPECT_EQ(rig.Rows(), Strings{String("Pitch\tfloat\tAmount\tparam\t0.000000\t100.000000\t50.000000\t50.000000\t"
                                         "73.250000\t1\t0\t73.250000\t1")});
    EXPECT_FLOAT_EQ(impl->value, 73.25f);
    EXPECT_EQ(rig.results.firstDefaultMismatch, "Element Pitch float param Amount value 73.250000 default 50.000000");
    // The value read back equals the drawn one, so only the default mismatch is recorded.
    EXPECT_TRUE(rig.results.firstSeedMismatch.IsEmpty());
}

TEST(ParamRandomizationVisitor, RoundsEnumDrawsAndSkipsByStorage) {
    // Over the range 0 to 3 these draws give 0.3, 0.6 and 3.0, which round to 0, 1 and 3.
    VisitorRig rig({0.1f, 0.2f, 1.0f});
    Strings drawn;
    for (int i = 0; i < 3; ++i) {
        auto impl = std::make_shared<FakeEnum>(0u, 3u, 0u, 0u, kSession);
        DSP::ElementParamEnum handle(impl);
        rig.Visitor().VisitEnumParam(String("Mode"), handle);
        drawn.push_back(String::FromUInt(impl->value));
    }
    EXPECT_EQ(drawn, (Strings{String("0"), String("1"), String("3")}));

    // Derived parameters, and the storage the filter leaves out, take no draw and give no row.
    auto none = std::make_shared<FakeParam<bool>>(false, true, false, false, kNowhere);
    // Left out by the rig's options, which skip config parameters, while the one before it is left
    // out under any options.
    auto config = std::make_shared<FakeParam<bool>>(false, true, false, false, kConfig);
    DSP::ElementParam<bool> noneHandle(none), configHandle(config);
    rig.Visitor().VisitBoolParam(String("Derived"), noneHandle);
    rig.Visitor().VisitBoolParam(String("Stored"), configHandle);
    // Still the three draws of the enum loop: the two skipped parameters must not move the random
    // sequence on.
    EXPECT_EQ(rig.random->draws, 3);
    EXPECT_EQ(rig.Rows().size(), 3u);
    EXPECT_EQ(rig.results.counts.visited, 3u);
}

TEST(ParamRandomizationVisitor, NondefaultMovesAwayFromTheDefault) {
    struct Case {
        const char* name;
        float min, max, def, r;
        float written;
    };
    // The draws are picked to land on the default: 0.5 over 0 to 10 gives 5, and 0.0 gives 0. In
    // the last case both ends are 2, so there is no other value to move to.
    const Case cases[] = {
        {"drawn default becomes the minimum", 0.0f, 10.0f, 5.0f, 0.5f, 0.0f},
        {"default at the minimum becomes the maximum", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f},
        {"single-valued range stays", 2.0f, 2.0f, 2.0f, 0.3f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VisitorRig rig({c.r});
        rig.options.nondefault = true;
        // The parameter starts at its default, so a missing write would show in the first two
        // cases.
        auto impl = std::make_shared<FakeParam<float>>(c.min, c.max, c.def, c.def, kSession);
        DSP::ElementParam<float> handle(impl);
        rig.Visitor().VisitFloatParam(String("F"), handle);
        EXPECT_EQ(impl->value, c.written);
    }
    // Each draw lands on the default it is paired with: 0.9 gives true for the default true, and
    // 0.1 gives false for the default false. Both must then be flipped, so the order of the loop
    // below has to match this order.
    VisitorRig rig({0.9f, 0.1f});
    rig.options.nondefault = true;
    for (const bool def : {true, false}) {
        auto impl = std::make_shared<FakeParam<bool>>(false, true, def, def, kSession);
        DSP::ElementParam<bool> handle(impl);
        rig.Visitor().VisitBoolParam(String("B"), handle);
        EXPECT_EQ(impl->value, !def);
    }
}

// Range (1, 0): the draw is (0 - 1) x 0.4 + 1.
TEST(ParamRandomizationVisitor, AnEmptyHandleIsDescribedButNotSet) {
    VisitorRig rig({0.4f});
    // A handle with no parameter behind it. The row is still written and the draw still taken, but
    // default, original and new value all read 0.
    DSP::ElementParam<float> empty;
    rig.Visitor().VisitFloatParam(String("Gone"), empty);
    EXPECT_EQ(rig.Rows(), Strings{String("Pitch\tfloat\tGone\tparam\t1.000000\t0.000000\t0.000000\t0.000000\t"
                                         "0.000000\t0\t1\t0.600000\t0")});
    // Counts as single-valued because the minimum, 1, isn't below the maximum, 0.
    EXPECT_EQ(rig.results.counts.singleValued, 1u);
    // The value 0 equals the default 0 but not the drawn 0.6, so this is the seed mismatch.
    // Nothing was written even though the rig's options ask for it.
    EXPECT_EQ(rig.results.firstSeedMismatch, "Element Pitch float param Gone value 0.000000 seed 0.600000");
}

// ---- argument words ---------------------------------------------------------------------------------------

TEST(ParseParamTestArgs, ReadsWordsInAnyCaseAndRefusesSeedMisuse) {
    // When `code` isn't 0 the fields after it aren't checked, so their values in those cases mean
    // nothing.
    struct Case {
        const char* line;
        int code;  // 0: parsed
        ParamTestMode mode;
        ParamTestFilter filter;
        uint32_t repetitions, seed;
        bool seedGiven, nondefault;
    };
    using M = ParamTestMode;
    using F = ParamTestFilter;
    // The cases cover both error codes, the last of two seeds or filters winning, words in mixed
    // case, and words that a mode doesn't use. In `default 5x config`, `5x` is neither a
    // repetition count nor a seed, so both keep their defaults.
    const Case cases[] = {
        {"scramble 0x", 0, M::Scramble, F::Session, 0, 0, false, false},
        {"scramble 3x 42", 2, M::Scramble, F::Session, 0, 0, false, false},
        {"scramble 42 3x", 2, M::Scramble, F::Session, 0, 0, false, false},
        {"scramble 1x 42", 0, M::Scramble, F::Session, 1, 42, true, false},
        {"scramble 5 7", 0, M::Scramble, F::Session, 1, 7, true, false},
        {"scramble ALL NonDefault", 0, M::Scramble, F::All, 1, 0, false, true},
        {"comptoseed", 1, M::CompToSeed, F::Session, 0, 0, false, false},
        {"comptoseed nondefault 42", 0, M::CompToSeed, F::Session, 1, 42, true, true},
        {"snapshot all session", 0, M::Snapshot, F::Session, 1, 0, false, false},
        {"default 5x config", 0, M::Default, F::Config, 1, 0, false, false},
        {"comptodefault nondefault", 0, M::CompToDefault, F::Session, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto args = ParseParamTestArgs(String(c.line));
        if (c.code != 0) {
            ASSERT_FALSE(args.has_value());
            EXPECT_EQ(args.error().GetCode(), c.code);
            EXPECT_EQ(args.error().GetDomain(), "ConsoleCommand::ParseCommandParamArgsError");
            // A failed parse holds no arguments, so the checks below must not run for it.
            continue;
        }
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(args->mode, c.mode);
        EXPECT_EQ(args->filter, c.filter);
        EXPECT_EQ(args->repetitions, c.repetitions);
        EXPECT_EQ(args->seed, c.seed);
        EXPECT_EQ(args->seedGiven, c.seedGiven);
        EXPECT_EQ(args->nondefault, c.nondefault);
    }
}

// ---- the runner over the product's DSP set ----------------------------------------------------------------

struct ProductDelegate : Delegate {
    // The frame and the set stay null until the fixture's SetUp fills them in; this struct owns
    // neither.
    UI::Frame* frame = nullptr;
    DSP::DSPSetBase* set = nullptr;
    // Counts the calls to NotifyHistoryChanged, which lets a test check that a scramble reports
    // its changes once, not once for each parameter.
    int bulkChanges = 0;
    UI::Frame* GetFrame() override { return frame; }
    Util::ConfigFile* GetConfigFile() override { return nullptr; }
    void HandleUnmatchedCommand(const String&) override {}
    void ShowPaletteEditor() override {}
    void SetResourceDirectory(const std::optional<String>&) override {}
    String GetVersionText() override { return String(); }
    DSP::DSPSetBase* GetDSPSet() override { return set; }
    void NotifyHistoryChanged() override { ++bulkChanges; }
    void SendPresetMessage(const ConsoleCommandPresetMessage&, bool) override {}
    void ShowScriptConsole() override {}
    void GetEnvironmentInfo(std::map<String, String>&) override {}
};

class ParamTests : public ::testing::Test {
protected:
    // The manager already holds the delegate by now, so the pointers are put into that same
    // delegate before the first command runs.
    void SetUp() override {
        delegate.frame = f.frame.get();
        delegate.set = transform->GetDSPSet();
    }
    /// The box the line queued, as "caption|text", after the timer's tick.
    String Run(const char* line) {
        // Removes boxes left by earlier commands, so a command that shows nothing returns an empty
        // string instead of an old message.
        f.platform.messageBoxes.clear();
        manager.ExecuteCommand(String(line));
        // Stands in for the timer's tick. If the command queued nothing, the call does nothing.
        manager.ShowPendingMessageBox();
        return f.platform.messageBoxes.empty()
                   ? String()
                   : f.platform.messageBoxes.back().caption + "|" + f.platform.messageBoxes.back().text;
    }
    // Reads the clipboard as rows of cells: row 0 is the title row, row 1 the headings, and
    // parameters start at row 2. Call it before another command replaces the clipboard text.
    static std::vector<Strings> Table() {
        Strings lines;
        Util::Clipboard::GetText(nullptr, 1u << 24).Split('\n', lines);
        std::vector<Strings> rows;
        for (const String& line : lines)
            if (!line.IsEmpty()) {
                rows.emplace_back();
                line.Split('\t', rows.back());
            }
        return rows;
    }

    // Members are built in this order and destroyed in reverse: the transform comes from the rig
    // above it, and the manager is given the delegate above it. Keep the order when adding
    // members.
    UI::Testing::FrameFixture f;
    DSP::Testing::TransformRig rig;
    std::unique_ptr<DSP::Transform> transform = rig.Make();
    ProductDelegate delegate;
    Manager manager{delegate};
};

TEST_F(ParamTests, ScrambleThenCompareWithTheSeedMatchesEveryParameter) {
    EXPECT_EQ(Run("scramble 1234"), "Param Scramble|Scrambled params successfully. Paste into Excel for details.");
    // One repetition, so one notification for the whole set.
    EXPECT_EQ(delegate.bulkChanges, 1);
    const std::vector<Strings> scrambled = Table();
    // Two heading rows and at least two parameters; with fewer, the checks below would prove
    // little.
    ASSERT_GT(scrambled.size(), 3u);
    EXPECT_EQ(scrambled[0], (Strings{String("Param snapshot"), String("Filter = session"), String("Random seed = 1234")}));
    EXPECT_EQ(scrambled[1].size(), 13u);
    const uint32_t visited = static_cast<uint32_t>(scrambled.size() - 2);
    for (size_t i = 2; i < scrambled.size(); ++i) {
        ASSERT_EQ(scrambled[i].size(), 13u);
        // Without a filter word the session filter applies, so parameters of other storage must
        // not appear.
        EXPECT_EQ(scrambled[i][3], "param");
    }

    // The same seed and filter visit the same parameters and draw the same values, so each value
    // left by the scramble must match its draw.
    const String compared = Run("comptoseed 1234");
    EXPECT_TRUE(compared.StartsWith(String("Param Comp To Seed|%1 of %1 params match random values").Arg(visited).Arg(visited)))
        << compared;
    EXPECT_EQ(compared.Find("First mismatch"), std::nullopt) << compared;
    // Comparing changes nothing: the same table comes back with every row's new value as before.
    const std::vector<Strings> again = Table();
    ASSERT_EQ(again.size(), scrambled.size());
    // Column 8 is the new value, the one read back after any write.
    for (size_t i = 2; i < again.size(); ++i) EXPECT_EQ(again[i][8], scrambled[i][8]);
}

TEST_F(ParamTests, DefaultsThenCompareWithDefaultsMatchesEveryParameter) {
    (void)Run("scramble all 99");
    // The scramble before this moves parameters off their defaults, so the comparison that follows
    // can't pass merely because nothing had changed.
    EXPECT_EQ(Run("default all"), "Param Set Defaults|Set params to default values successfully. Paste into Excel for details.");
    const String compared = Run("comptodefault all");
    // Taken from the table of the comparison just run, less its two heading rows.
    const uint32_t visited = static_cast<uint32_t>(Table().size() - 2);
    EXPECT_TRUE(compared.StartsWith(String("Param Comp To Defaults|%1 of %1 params match their default values").Arg(visited).Arg(visited)))
        << compared;
    EXPECT_EQ(compared.Find("First mismatch"), std::nullopt);
}

TEST_F(ParamTests, ErrorsShowAtOnceAndZeroRepetitionsDoNothing) {
    // A marker text: if it is still there after a command, that command copied nothing.
    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("before"));
    // No repetition means no box either, so the result is the empty string.
    EXPECT_EQ(Run("scramble 0x"), String());
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 1000), "before");
    f.platform.messageBoxes.clear();
    // Calls the manager directly instead of through Run, which would also open a pending box. The
    // error must be there without that step.
    manager.ExecuteCommand(String("comptoseed"));
    ASSERT_EQ(f.platform.messageBoxes.size(), 1u);
    EXPECT_EQ(f.platform.messageBoxes[0].caption, "Error");
    EXPECT_EQ(f.platform.messageBoxes[0].text,
              "When comparing to a seed, a random seed must be given. We have a seed need that you need to feed, "
              "agreed?");
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 1000), "before");
    // Two repetitions give a single box, because only the last one queues it.
    EXPECT_EQ(Run("scramble nondefault 2x"),
              "Param Scramble|Scrambled params to non-default values 2 times successfully. Paste into Excel for "
              "details.");
}

TEST_F(ParamTests, ASecondMessageWhilePendingIsDropped) {
    manager.ShowMessageBoxLater(String("A"), String("first"));
    manager.ShowMessageBoxLater(String("B"), String("second"));
    f.platform.messageBoxes.clear();
    // The first call shows "first" and clears it. The second would show "second" if that message
    // had been kept, so a single box proves that it was dropped.
    manager.ShowPendingMessageBox();
    manager.ShowPendingMessageBox();
    ASSERT_EQ(f.platform.messageBoxes.size(), 1u);
    EXPECT_EQ(f.platform.messageBoxes[0].text, "first");
}

}  // namespace
}  // namespace ConsoleCommand
