/*
 * Runs the console's parameter tests: it parses the command line into arguments, sends a visitor
 * through the elements of the DSP set and reports the outcome. Each repetition has its own random
 * source and results, copies its table as text and, in the modes that write, tells the delegate
 * that the history changed. The last repetition also queues a message box, which a timer opens
 * later. Argument errors skip all of this and show a box at once.
 */
#include "diagnostics/console/param_test_runner.h"

#include <ctime>
#include <memory>

#include "diagnostics/console/console_command.h"
#include "diagnostics/console/param_randomization.h"
#include "dsp/framework/elements/element_impl.h"
#include "dsp/framework/sets/dsp_set_base.h"
#include "ui/native/host/simple_timer.h"

namespace ConsoleCommand {

namespace {

// Indexed by ParamTestFilter, so the order must match that enum. The parser turns a position here
// into a filter, and the table heading turns it back into a word.
constexpr const char* kFilterWords[] = {"session", "config", "all"};

struct ModeText {
    const char* word;
    const char* title;
};
// Indexed by ParamTestMode, so the order must match that enum. The word selects the mode and the
// title heads its message box.
constexpr ModeText kModes[] = {
    {"scramble", "Param Scramble"},
    {"default", "Param Set Defaults"},
    {"comptodefault", "Param Comp To Defaults"},
    {"comptoseed", "Param Comp To Seed"},
    {"snapshot", "Param Snapshot"},
};

String Flag(bool value) {
    return String(value ? "1" : "0");
}

// The counts and mismatches are those of the last repetition, because each repetition starts with
// empty results.
String OutcomeText(const ParamTestArgs& args, const ParamTestResults& results) {
    const ParamTestCounts& c = results.counts;
    switch (args.mode) {
    case ParamTestMode::Scramble:
        // Each optional piece brings its own trailing space, so leaving one out doesn't double a
        // space. With nondefault and 2 repetitions the text reads "params to non-default values 2
        // times successfully".
        return String("Scrambled params %1%2successfully. Paste into Excel for details.")
            .Arg(args.nondefault ? "to non-default values " : "")
            .Arg(args.repetitions != 1 ? String("%1 times ").Arg(args.repetitions) : String(""));
    case ParamTestMode::Default:
        return String("Set params to default values successfully. Paste into Excel for details.");
    case ParamTestMode::CompToDefault:
        return String("%1 of %2 params match their default values (%3 have a range that only allow the default "
                      "value). %4Paste into Excel for details.")
            .Arg(c.equalDefault)
            .Arg(c.visited)
            .Arg(c.singleValued)
            .Arg(results.firstDefaultMismatch.IsEmpty()
                     ? String("")
                     : String("First mismatch: %1.  ").Arg(results.firstDefaultMismatch));
    case ParamTestMode::CompToSeed:
        return String("%1 of %2 params match random values for the given seed (%3 have a range that only allows "
                      "a single value, so they'll always match). %4Paste into Excel for details.")
            .Arg(c.equalDrawn)
            .Arg(c.visited)
            .Arg(c.singleValued)
            .Arg(results.firstSeedMismatch.IsEmpty() ? String("")
                                                     : String("First mismatch: %1.  ").Arg(results.firstSeedMismatch));
    case ParamTestMode::Snapshot:
        return String("Paste into Excel to see a snapshot of params.");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return String("");
}

}  // namespace

ParamTestMode ParseParamTestMode(const String& line) {
    // Compares only the start of the line, so `scrambled` also selects Scramble. Snapshot, the
    // fifth entry, needs no test because it is the fallback.
    for (int mode = 0; mode < 4; ++mode)
        if (line.StartsWith(String(kModes[mode].word), false)) return static_cast<ParamTestMode>(mode);
    return ParamTestMode::Snapshot;
}

std::expected<ParamTestArgs, Util::ErrorVariant<ParseCommandParamArgsError>> ParseParamTestArgs(
    const String& line) {
    ParamTestArgs args;
    args.mode = ParseParamTestMode(line);
    args.set = args.mode == ParamTestMode::Scramble || args.mode == ParamTestMode::Default;
    std::vector<String> words;
    line.Simplify().Split(' ', words);
    // Word 0 is the command itself. Words that fit none of the tests below are ignored without an
    // error.
    for (size_t i = 1; i < words.size(); ++i) {
        const String word = words[i].ToLower();
        bool filter = false;
        for (int f = 0; f < 3; ++f)
            if (word == kFilterWords[f]) {
                // A later filter word replaces an earlier one: `snapshot all session` ends with
                // the session filter.
                args.filter = static_cast<ParamTestFilter>(f);
                filter = true;
            }
        if (filter) continue;
        if (word == "nondefault" &&
            (args.mode == ParamTestMode::Scramble || args.mode == ParamTestMode::CompToSeed)) {
            args.nondefault = true;
        } else if (args.mode == ParamTestMode::Scramble && word.EndsWith(String("x"))) {
            // `3x` gives 3 repetitions and `0x` gives none. If the part before the x isn't a
            // number, the count stays as it was.
            if (const auto count = word.Left(word.Length() - 1).ToUInt()) args.repetitions = *count;
        } else if (const auto seed = word.ToUInt()) {
            // The last number wins: `scramble 5 7` uses seed 7.
            args.seed = *seed;
            args.seedGiven = true;
        }
    }
    if (args.mode == ParamTestMode::CompToSeed && !args.seedGiven)
        return std::unexpected(ParseCommandParamArgsError(
            "When comparing to a seed, a random seed must be given. We have a seed need that you need to feed, "
            "agreed?",
            1));
    // A given seed is used for each repetition, so repeating would only write the same values
    // again. `1x` with a seed is still accepted.
    if (args.repetitions > 1 && args.seedGiven)
        return std::unexpected(ParseCommandParamArgsError(
            "When scrambling params with more than one repetition, don't provide a seed. Your seed greed cannot "
            "proceed!",
            2));
    return args;
}

void Manager::RunParamTest(const String& line) {
    const auto parsed = ParseParamTestArgs(line);
    if (!parsed) {
        ShowBox(String("Error"), parsed.error().GetMessage(), 0);
        return;
    }
    const ParamTestArgs& args = *parsed;
    DSP::DSPSetBase* set = delegate.GetDSPSet();
    // With a count of 0 the body never runs: nothing is copied and no box is queued.
    for (uint32_t repetition = 1; repetition <= args.repetitions; ++repetition) {
        // Without a given seed the clock supplies one. It appears in the table's first row, so the
        // run can be compared later with `comptoseed`.
        const uint32_t seed = args.seedGiven ? args.seed : static_cast<uint32_t>(std::time(nullptr));
        auto random = std::make_shared<RandGeneratorDelegate>(seed);
        const uint32_t usedSeed = random->GetSeed();
        CopyText(String("Running repetition %1 of %2 with random seed %3 (mode = %4, set = %5, set non-default = "
                        "%6, filter = %7)")
                     .Arg(repetition)
                     .Arg(args.repetitions)
                     .Arg(usedSeed)
                     .Arg(static_cast<int>(args.mode))
                     .Arg(Flag(args.set))
                     .Arg(Flag(args.nondefault))
                     .Arg(static_cast<int>(args.filter)));
        // Fresh for each repetition; otherwise the counts and table rows would pile up.
        ParamTestResults results;
        // The thirteen headings must keep the order in which the visitor writes its columns.
        results.table = String("Param snapshot\tFilter = %1\tRandom seed = %2\n")
                            .Arg(kFilterWords[static_cast<int>(args.filter)])
                            .Arg(usedSeed) +
                        "Element Name\tParam Type\tParam Name\tSerialization Type\tMin Value\tMax Value\tDefault "
                        "Value\tOriginal Value\tNew Value\tChange?\tEqual Default?\tSeed Value\tMatch Seed?\n";
        // Filled by position, so it depends on the member order of ParamTestOptions. The config
        // filter skips session parameters, the session filter skips config ones, and "all" skips
        // neither.
        const ParamTestOptions options{args.nondefault, args.set, args.filter == ParamTestFilter::Config,
                                       args.filter == ParamTestFilter::Session,
                                       args.mode == ParamTestMode::Scramble};
        // Without a DSP set the table still goes out, with its two heading rows only.
        if (set != nullptr) {
            for (const auto& [name, element] : set->GetElements()) {
                auto* impl = dynamic_cast<DSP::ElementImpl*>(element.get());
                if (impl == nullptr) continue;
                impl->BeginParamUpdate();
                // One visitor per element, because it carries the element's name. The random
                // source and the results are shared, so the draws continue from one element to the
                // next.
                ParamRandomizationVisitor visitor(random, results, impl->GetName(), options);
                impl->VisitParams(visitor);
                impl->EndParamUpdate();
            }
        }
        // Once per repetition, after the last element, and not in the modes that only read.
        if (args.set) delegate.NotifyHistoryChanged();
        CopyText(results.table);
        if (repetition == args.repetitions)
            ShowMessageBoxLater(String(kModes[static_cast<int>(args.mode)].title), OutcomeText(args, results));
    }
}

void Manager::ShowMessageBoxLater(String title, String text) {
    // One message at a time: while a text or a timer is pending, a new message is dropped, not
    // queued behind it.
    if (!pendingTitle.IsEmpty() || !pendingText.IsEmpty() || messageTimer) return;
    pendingTitle = std::move(title);
    pendingText = std::move(text);
    messageTimer = std::make_unique<UI::SimpleTimer>([this] { ShowPendingMessageBox(); }, 0, false, nullptr);
}

void Manager::ShowPendingMessageBox() {
    messageTimer.reset();
    if (pendingTitle.IsEmpty() || pendingText.IsEmpty()) return;
    ShowBox(pendingTitle, pendingText, 0);
    // Cleared only after ShowBox returns, so a message that arrives before then is still dropped.
    // A second call finds the texts empty and shows nothing.
    pendingTitle = String();
    pendingText = String();
}

}  // namespace ConsoleCommand
