/*
 * Turns one typed console line into registry changes, message boxes and clipboard text.
 * HandlePerfCommand puts the line in lower case and, holding the registry's lock, lets Answer pick
 * the branch; settings change at once, while boxes and copies are only queued in a Reply, which
 * Carry plays back after the lock is released. Log copying takes snapshots, wraps them in
 * ProfilerLogColumn values that share them, and has BuildProfilerLogTable render the text cell by
 * cell through FormatCell. Profiler pointers are borrowed from the registry and used here only
 * while the lock is held.
 */
#include "diagnostics/console/perf_command.h"

#include <cstring>
#include <map>

#include "controller/config_file.h"
#include "ui/core/helpers/window_system.h"
#include "vnbase/util/clipboard.h"

namespace ConsoleCommand {

namespace {

constexpr int kStop = 1, kExclamation = 2, kInformation = 4;

using Registry = DSP::BufferProfilerRegistry;
using Profiler = DSP::BufferProfiler;
using Snapshot = std::shared_ptr<const std::vector<Profiler::Result>>;

// What one command shows and copies, gathered under the registry's lock and carried out once it is let go:
// a box stays open as long as its reader likes, and a rebuild registers its profilers under that lock.
class Reply {
public:
    void Box(const char* caption, const String& text, int icon) {
        actions.push_back({false, caption, text, icon});
    }
    void Copy(const String& text) { actions.push_back({true, nullptr, text, 0}); }

    // Plays the actions in the order they were queued, so an overflow warning comes before the
    // clipboard is written and the confirmation after it.
    void Carry(UI::Native::NativeWindow owner) const {
        for (const Action& action : actions) {
            if (action.copy)
                Util::Clipboard::SetData(owner, std::nullopt, {}, action.text);
            else
                UI::ShowMessageBox(owner, String(action.caption), action.text, false, action.icon);
        }
    }

private:
    // Holds finished text and no profiler pointer, so it stays valid when profilers go away after
    // the lock is released. The caption is not owned: callers pass string literals, and anything
    // shorter-lived would dangle by the time Carry runs.
    struct Action {
        bool copy;
        const char* caption;
        String text;
        int icon;
    };
    std::vector<Action> actions;
};

// Key 0 for profilers without a group, else the group number + 1; equal keys keep registration order.
std::multimap<uint32_t, Profiler*> GroupProfilers(const Registry& registry) {
    // Groups shift up by one to leave 0 to the ungrouped profilers, which therefore sort first:
    // group 0 has key 1, group 3 has key 4.
    std::multimap<uint32_t, Profiler*> groups;
    for (Profiler* p : registry.GetProfilers()) groups.emplace(p->GetGroup() ? *p->GetGroup() + 1 : 0, p);
    return groups;
}

void ShowStatus(Reply& reply, const Registry& registry) {
    const char* logging = !registry.IsPerfLoggingEnabled() ? "off" : registry.IsPaused() ? "paused" : "on";
    reply.Box("Perf Usage",
        String("Performance logging: %1\nDropout threshold: %2%\nDropout alerts: %3")
            .Arg(logging)
            .Arg(String::FromDouble(registry.GetDropoutThreshold(), 0))
            .Arg(registry.GetDropoutAlerts() ? "on" : "off"),
        kInformation);
}

void ShowUsage(Reply& reply) {
    static constexpr std::pair<const char*, const char*> kLines[] = {
        {"status", "%1 %2 | Shows inline profiler status"},
        {"log", "\n%1 %2 <0 or 1>| Enables or disables full data dumps to the clipboard (requires reinstantiation)"},
        {"pause", "\n%1 %2 <0 or 1>| Pauses or unpauses profiler logging"},
        {"clearlog", "\n%1 %2 | Clears logged data from memory"},
        {"threshold", "\n%1 %2 <new threshold percent> | Sets dropout threshold"},
        {"showalerts", "\n%1 %2 <0 or 1>| Enables or disables dropout alerts"},
        {"list", "\n%1 %2 | Shows a list of all registered profilers"},
        {"copylog", "\n%1 %2 <profiler name or group index>| Copies the full data log for a profiler or profiler "
                    "group to the clipboard"},
    };
    String text("Velnora inline profiler supported commands\n\n");
    for (const auto& [word, line] : kLines) text += String(line).Arg("perf").Arg(word);
    reply.Box("Perf Usage", text, kInformation);
}

// Two missing parents count as the same. *b is read only when both hold a value, because the
// has_value comparison comes first.
bool SameParent(const std::optional<String>& a, const std::optional<String>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

void ListProfilers(Reply& reply, const Registry& registry) {
    String text("These are all of the registered profilers.\n");
    std::optional<uint32_t> key;
    std::optional<String> groupParent;
    for (const auto& [k, p] : GroupProfilers(registry)) {
        // An empty optional differs from any value, so the very first profiler opens a line even
        // when its key is 0.
        if (key != k) {
            key = k;
            groupParent = p->GetParent();
            if (k == 0)
                text += String("\nGlobal: %1").Arg(p->GetName());
            else
                text += String("\nGroup %1%2: %3")
                            .Arg(k - 1)
                            .Arg(p->GetParent() ? String(" (parent %1)").Arg(*p->GetParent()) : String(""))
                            .Arg(p->GetName());
        } else {
            text += String(", %1%2").Arg(p->GetName()).Arg(
                SameParent(p->GetParent(), groupParent) ? "" : " warning! inconsistent parent within group!");
        }
    }
    reply.Box("Profiler List", text, kInformation);
}

// Snapshot of one log, and whether it was full.
Snapshot TakeSnapshot(const Profiler& profiler, bool& full) {
    auto log = std::make_shared<std::vector<Profiler::Result>>();
    // A false return from CopyLog counts as full too. The flag is overwritten, not accumulated, so
    // a caller with several logs needs a fresh one per call and must combine them itself.
    full = !profiler.CopyLog(*log) || log->size() >= Profiler::kLogCapacity;
    return log;
}

void ExplainEmpty(Reply& reply, const Registry& registry, const String& subject) {
    if (!registry.IsPerfLoggingEnabled())
        reply.Box("Performance Logged",
            subject + " have results to report. You must enable logging with 'perf log 1' and reinstantiate.",
            kExclamation);
    else if (registry.IsPaused())
        reply.Box("No Events",
            subject + " have results to report. Logging is enabled but paused. You must unpause logging with 'perf "
                      "pause 0'.",
            kExclamation);
    else
        reply.Box("No Events",
            subject + " have results to report. Logging is enabled, so the DSP must not have processed any buffers "
                      "yet.",
            kExclamation);
}

void WarnOverflow(Reply& reply) {
    reply.Box("Overflow warning",
        String("Warning! Overflow has occurred, so these results are not the most recent. You can use perf clearlog "
               "to manually clear the log just before events of interest."),
        kExclamation);
}

String RateLine(const Profiler& profiler) {
    return String("Sampling rate %1 Hz\n").Arg(String::FromDouble(*profiler.GetSampleRate(), 0));
}

// Passes no parent column on, so load is measured against the profiler's own buffers. An empty log
// ends in one of three explanations and leaves the clipboard untouched.
void CopyProfilerLog(Reply& reply, const Registry& registry, const Profiler& profiler) {
    bool full = false;
    const Snapshot log = TakeSnapshot(profiler, full);
    if (log->empty()) {
        const String name = profiler.GetName();
        if (!registry.IsPerfLoggingEnabled())
            reply.Box("Performance Logged",
                String("Profiler %1 has no results to report. You must enable logging with 'perf log 1' and "
                       "reinstantiate.").Arg(name),
                kExclamation);
        else if (registry.IsPaused())
            reply.Box("No Events",
                String("Profiler %1 has no results to report. Logging is enabled but paused. You must unpause "
                       "logging with 'perf pause 0'.").Arg(name),
                kExclamation);
        else
            reply.Box("No Events",
                String("Profiler %1 has no results to report. Logging is enabled, so the DSP must not have "
                       "processed any buffers yet.").Arg(name),
                kExclamation);
        return;
    }
    if (full) WarnOverflow(reply);
    const bool rate = profiler.GetSampleRate().has_value();
    std::vector<ProfilerLogColumn> columns{{ProfilerLogColumnKind::Samples, &profiler, log},
                                           {ProfilerLogColumnKind::ElapsedMs, &profiler, log}};
    if (rate) {
        columns.push_back({ProfilerLogColumnKind::BufferTimeMs, &profiler, log});
        columns.push_back({ProfilerLogColumnKind::CpuPercent, &profiler, log});
    }
    const String text = String("Profiler %1\n").Arg(profiler.GetName()) + (rate ? RateLine(profiler) : String("")) +
                        "\n" + BuildProfilerLogTable(columns, false, std::nullopt);
    reply.Copy(text);
    reply.Box("Performance Logged", String("Profiler %1 results are on the clipboard.").Arg(profiler.GetName()),
        kInformation);
}

// The group must have at least one member, which CopyLogByNameOrGroup checks before calling.
// Parent lookup, matching rates and empty logs are checked in that order, and a failure queues one
// box and returns before anything is copied. The first member's parent and rate stand for the
// whole group.
void CopyProfilerGroupLog(Reply& reply, const Registry& registry, uint32_t group) {
    std::vector<std::pair<const Profiler*, Snapshot>> members;
    bool anyFull = false;
    for (const auto& [k, p] : GroupProfilers(registry))
        if (k == group + 1) {
            bool full = false;
            members.emplace_back(p, TakeSnapshot(*p, full));
            anyFull = anyFull || full;
        }
    const Profiler& first = *members.front().first;
    const Profiler* parent = nullptr;
    Snapshot parentLog;
    if (first.GetParent()) {
        parent = registry.FindProfiler(*first.GetParent());
        if (parent == nullptr) {
            reply.Box("Parent Not Found",
                String("Profiler '%1' gave '%2' as a parent, but '%3' cannot be found.")
                    .Arg(first.GetName())
                    .Arg(*first.GetParent())
                    .Arg(*first.GetParent()),
                kStop);
            return;
        }
        bool full = false;
        parentLog = TakeSnapshot(*parent, full);
        anyFull = anyFull || full;
    }
    const auto rate = first.GetSampleRate();
    // Longest log among parent and members, with SIZE_MAX as a marker for differing rates that
    // later members cannot undo. With one parent entry and members holding 1 and 2 entries, rows
    // goes 1, 1, 2. Rates are compared as optionals, so a group without any rate is consistent.
    size_t rows = parentLog ? parentLog->size() : 0;
    for (const auto& [p, log] : members) {
        if (p->GetSampleRate() != rate) rows = SIZE_MAX;
        else if (rows != SIZE_MAX) rows = std::max(rows, log->size());
    }
    if (rows == SIZE_MAX || (parent != nullptr && parent->GetSampleRate() != rate)) {
        reply.Box("Multi-rate profiling",
            String("The profilers in the group (including the parent, if any) don't have a consistent sampling "
                   "rate. This is currently unsupported."),
            kStop);
        return;
    }
    if (rows == 0) {
        ExplainEmpty(reply, registry,
                     String("None of the profilers in group %1 (or its parent, if any)").Arg(group));
        return;
    }
    if (anyFull) WarnOverflow(reply);

    std::vector<ProfilerLogColumn> columns;
    // An index rather than a pointer, because the push_back calls that follow can move the
    // columns.
    std::optional<uint32_t> parentColumn;
    if (parent != nullptr) {
        const bool parentRate = parent->GetSampleRate().has_value();
        columns.push_back({ProfilerLogColumnKind::Samples, parent, parentLog});
        if (parentRate) columns.push_back({ProfilerLogColumnKind::BufferTimeMs, parent, parentLog});
        // Taken just before the elapsed column is added, so it names that one: 2 with a sampling
        // rate, 1 without. FormatCell reads only its profiler and log, which the parent's other
        // columns share.
        parentColumn = static_cast<uint32_t>(columns.size());
        columns.push_back({ProfilerLogColumnKind::ElapsedMs, parent, parentLog});
        if (parentRate) columns.push_back({ProfilerLogColumnKind::CpuPercent, parent, parentLog});
        columns.push_back({ProfilerLogColumnKind::Blank, nullptr, nullptr});
    }
    String names;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto& [p, log] = members[i];
        if (i > 0) columns.push_back({ProfilerLogColumnKind::Blank, nullptr, nullptr});
        columns.push_back({ProfilerLogColumnKind::ElapsedMs, p, log});
        // Load is relative to the parent's buffer if there is a parent, otherwise to the member's
        // own samples.
        if (p->GetSampleRate()) columns.push_back({ProfilerLogColumnKind::CpuPercent, p, log});
        names += (i == 0 ? String("") : String(", ")) + p->GetName();
    }
    const String text = String("Profiler group %1: ").Arg(group) + names + "\n" +
                        (parent != nullptr ? String("Parent profiler: %1\n").Arg(parent->GetName()) : String("")) +
                        (rate ? RateLine(first) : String("")) + "\n" + BuildProfilerLogTable(columns, true, parentColumn);
    reply.Copy(text);
    reply.Box("Performance Logged", String("Profiler group %1 results are on the clipboard.").Arg(group), kInformation);
}

// Tries a number as a group first and as a profiler name second, so a profiler named "7" can be
// reached only while no group 7 exists.
void CopyLogByNameOrGroup(Reply& reply, const Registry& registry, const String& value) {
    const String target = value.Trim();
    if (target.IsEmpty()) {
        reply.Box("No Profiler Given", String("You must give a profiler name or index to copy results"), kStop);
        return;
    }
    // UINT32_MAX is kept out because adding 1 would wrap it to 0, the key of the ungrouped
    // profilers.
    if (const auto group = target.ToUInt(); group && *group != UINT32_MAX) {
        const auto groups = GroupProfilers(registry);
        if (groups.contains(*group + 1)) {
            CopyProfilerGroupLog(reply, registry, *group);
            return;
        }
    }
    // HandlePerfCommand has already put the target in lower case, so this relies on FindProfiler
    // ignoring case: "plugin" finds "Plugin".
    if (const Profiler* profiler = registry.FindProfiler(target)) {
        CopyProfilerLog(reply, registry, *profiler);
        return;
    }
    reply.Box("Profiler Not Found",
        String("'%1' is not a valid profiler name or group index.").Arg(target.ToLower()), kStop);
}

// The value after `word` when the arguments begin with it.
std::optional<String> After(const String& arguments, const char* word) {
    // A bare prefix test: "log1" yields "1" just as "log 1" does. A word without a value yields an
    // empty string, distinct from the nullopt of a different word.
    if (!arguments.StartsWith(String(word))) return std::nullopt;
    const String rest = arguments.Mid(static_cast<uint32_t>(std::strlen(word)));
    // Trimmed, so that "perf log 1" reads its number.
    return rest.IsNull() ? String("") : rest.Trim();
}

}  // namespace

// Works out the row's times and load whatever the column's kind, then prints the one asked for. A
// separator, a missing log or a row past the log's end gives an empty cell, so logs of different
// length can share a table. For 480 samples at 48000 Hz the buffer lasts 10 ms, and 2.5 ms of work
// gives 25.0 % CPU.
String ProfilerLogColumn::FormatCell(uint32_t row, const ProfilerLogColumn* parent) const {
    if (!results || profiler == nullptr || row >= results->size()) return String("");
    const Profiler::Result& entry = (*results)[row];
    const float elapsed = entry.elapsedSeconds * 1000.0f;
    const auto frames = entry.samples;
    float buffer = 0.0f, cpu = 0.0f;
    if (const auto secondsPerSample = profiler->GetSecondsPerSample()) {
        buffer = static_cast<float>(frames) * *secondsPerSample * 1000.0f;
        if (parent != nullptr) {
            // Without a usable parent entry the cell is blank for every kind, elapsed time
            // included, because this returns before the switch. A profiler without seconds per
            // sample never gets here and ignores the parent.
            if (!parent->results || parent->profiler == nullptr || row >= parent->results->size() ||
                !parent->profiler->GetSecondsPerSample())
                return String("");
            // The parent's buffer replaces the profiler's own: 2 ms against a parent buffer of 10
            // ms is 20.0 %, however many samples the profiler itself logged.
            buffer = static_cast<float>((*parent->results)[row].samples) * *parent->profiler->GetSecondsPerSample() *
                     1000.0f;
        }
        cpu = elapsed / buffer * 100.0f;
    }
    // A negative time blanks the profiler's other columns in this row too, its sample count among
    // them.
    if (elapsed < 0.0f) return String("");
    switch (kind) {
    case ProfilerLogColumnKind::ElapsedMs: return String::FromDouble(elapsed, 2);
    case ProfilerLogColumnKind::Samples: return String::FromUInt(frames);
    case ProfilerLogColumnKind::BufferTimeMs: return String::FromDouble(buffer, 2);
    case ProfilerLogColumnKind::CpuPercent: return String::FromDouble(cpu, 1);
    case ProfilerLogColumnKind::Blank: return String("");
    }
    return String("");
}

String BuildProfilerLogTable(const std::vector<ProfilerLogColumn>& columns, bool withNames,
                             std::optional<uint32_t> parentColumn) {
    // Indexed by the enum's numeric value, so the order must follow ProfilerLogColumnKind and a
    // new kind needs its title at the same position.
    static constexpr const char* kTitles[] = {"Elapsed (ms)", "Samples", "Buffer Time (ms)", "% CPU", ""};
    // Builds one line from a function of the column index. Empty cells keep their tab, so n
    // columns give n - 1 tabs and stay aligned.
    const auto line = [&](auto&& cell) {
        String text("");
        for (size_t i = 0; i < columns.size(); ++i) text += (i == 0 ? String("") : String("\t")) + cell(i);
        return text + "\n";
    };
    String table("");
    if (withNames)
        table += line([&](size_t i) {
            // Names only the first of adjacent columns of one profiler. A separator's null
            // profiler prints nothing and makes the column after it count as a new one.
            const bool differs = i == 0 || columns[i].profiler != columns[i - 1].profiler;
            return differs && columns[i].profiler != nullptr ? columns[i].profiler->GetName() : String("");
        });
    table += line([&](size_t i) { return String(kTitles[static_cast<int>(columns[i].kind)]); });
    size_t rows = 0;
    for (const auto& c : columns)
        if (c.results) rows = std::max(rows, c.results->size());
    const ProfilerLogColumn* parent = parentColumn ? &columns[*parentColumn] : nullptr;
    for (uint32_t row = 0; row < rows; ++row)
        table += line([&](size_t i) { return columns[i].FormatCell(row, parent); });
    return table;
}

namespace {

// Must run under the registry's lock. Words without a value have to match exactly, the others only
// as a prefix, so "perf listing" shows the usage while "perf log" is accepted without a number.
void Answer(Reply& reply, const String& lowered, Registry& registry) {
    // Blocks the settings as well as the listings: with no profiler registered, not even "perf log
    // 1" is carried out.
    if (registry.GetProfilers().empty()) {
        reply.Box("No Profilers Available",
            String("There are no profilers registered at this time. You must instrument at least one function with "
                   "a BufferProfiler in order to use the inline profiling tools."),
            kStop);
        return;
    }
    const String arguments = lowered.Length() > 4 ? lowered.Mid(4).Trim() : String("");
    if (arguments == "status") {
        ShowStatus(reply, registry);
    } else if (const auto value = After(arguments, "log")) {
        // Changes the stored setting, not the registry in use. A missing or unreadable number
        // leaves it as it was, and the box appears either way.
        if (const auto number = value->ToUInt())
            (void)Util::ConfigFile(String(Registry::kSettingsPath))
                .SetBool(String(Registry::kEnablePerfLoggingName), *number != 0);
        reply.Box("Reinstantiation Required",
            String("You must reinstantiate for logging enable/disable to take effect."), kInformation);
    } else if (const auto value = After(arguments, "pause")) {
        // Any non-zero number pauses. Text that is no number changes nothing, and the status box
        // then shows the unchanged state.
        if (const auto number = value->ToUInt()) registry.SetPaused(*number != 0);
        ShowStatus(reply, registry);
    } else if (arguments == "clearlog") {
        for (Profiler* p : registry.GetProfilers()) p->RequestClear();
        reply.Box("Logs Cleared", String("Logged data has been cleared."), kInformation);
    } else if (const auto value = After(arguments, "threshold")) {
        if (const auto number = value->ToFloat()) registry.SetDropoutThreshold(*number);
        ShowStatus(reply, registry);
    } else if (const auto value = After(arguments, "showalerts")) {
        if (const auto number = value->ToUInt()) registry.SetDropoutAlerts(*number != 0);
        ShowStatus(reply, registry);
    } else if (arguments == "list") {
        ListProfilers(reply, registry);
    } else if (const auto value = After(arguments, "copylog")) {
        CopyLogByNameOrGroup(reply, registry, *value);
    } else {
        ShowUsage(reply);
    }
}

}  // namespace

void HandlePerfCommand(UI::Native::NativeWindow owner, const String& line, Registry& registry) {
    const String lowered = line.ToLower();
    if (!lowered.StartsWith(String("perf"))) return;
    // Declared outside the locked block so that the queued actions outlive the lock.
    Reply reply;
    {
        const auto lock = registry.Lock();
        Answer(reply, lowered, registry);
    }
    reply.Carry(owner);
}

}  // namespace ConsoleCommand
