#pragma once

// The console's "perf" command over the buffer profilers: the settings box, the stored logging switch, the
// pause, the dropout threshold and alerts, clearing the logs, the list by group, and copying one profiler's
// or one group's log to the clipboard as tab-separated text. Profilers are read only under the registry's
// lock. UI thread only; every outcome is a message box owned by `owner`.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "diagnostics/buffer_profiler.h"
#include "diagnostics/buffer_profiler_registry.h"
#include "ui/core/native/platform_support.h"
#include "vnbase/util/string.h"

namespace ConsoleCommand {

enum class ProfilerLogColumnKind : int { ElapsedMs = 0, Samples = 1, BufferTimeMs = 2, CpuPercent = 3, Blank = 4 };

struct ProfilerLogColumn {
    ProfilerLogColumnKind kind = ProfilerLogColumnKind::Blank;
    const DSP::BufferProfiler* profiler = nullptr;
    std::shared_ptr<const std::vector<DSP::BufferProfiler::Result>> results;

    /// Row `row`'s text; with a parent column the buffer time is the parent's entry in the same row.
    [[nodiscard]] String FormatCell(uint32_t row, const ProfilerLogColumn* parent) const;
};

/// Title row and data rows (and a names row first when asked), cells joined by tabs, every line ending "\n".
[[nodiscard]] String BuildProfilerLogTable(const std::vector<ProfilerLogColumn>& columns, bool withNames,
                                           std::optional<uint32_t> parentColumn);

/// The whole typed line; nothing for a line that does not begin with "perf" in any case.
void HandlePerfCommand(UI::Native::NativeWindow owner, const String& line, DSP::BufferProfilerRegistry& registry);

}  // namespace ConsoleCommand
