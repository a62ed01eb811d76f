#pragma once

// Services an instance builds into its construction and its host notifications: the allocation-log
// hand-over, the re-instantiation watch ("reinstantiate.txt" and a file-change watcher), and its executor
// map. The housekeeping pass over the elements is the instance's own (plugin/instance/block_plan.h).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "plugin/host/host_abi.h"
#include "vnbase/util/executor_map.h"
#include "vnbase/util/file_change_watcher.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace Host {

// ---- allocation log (opcode 2) ----------------------------------------------------------------------------

struct AllocationLog {
    uint32_t counter = 0;
    std::vector<uint64_t> entries;
    uint64_t creationCaller = 0;
    uint64_t editorCaller = 0;
};

/// Answers the allocation-log block: 5 when one of its three answer pointers is null. A null entry buffer
/// is a size query: the counts are written and the log is kept. With a buffer, the entry-count field says
/// on the way in how many entries the buffer holds; one too small gets nothing copied (6) and the log is
/// kept; otherwise the entries are copied, and the log is handed over and emptied.
[[nodiscard]] Status TakeAllocationLogInto(AllocationLog& log, void* block);

// ---- re-instantiation watch -------------------------------------------------------------------------------

/// The paths listed in folder/fileName, one a line (runs of CR and LF separate lines, empty lines skipped),
/// each joined to folder. A missing file gives an empty list. Lines that would leave the folder (absolute,
/// or climbing out with "..") are dropped.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, String> ReadTextLines(
    const std::filesystem::path& folder, const String& fileName);

class PluginCore;

/// The re-instantiation watch over the files that folder/"reinstantiate.txt" lists: each change asks the
/// host to make the instance anew (host callback 21). Nothing for an empty folder or a list that cannot be
/// read; a missing list watches nothing. The owner polls the watcher from its UI timer; the connection ends
/// with tracker.
[[nodiscard]] std::unique_ptr<Util::FileChangeWatcher> ArmReinstantiateWatcher(PluginCore& core,
                                                                               const Trackable& tracker,
                                                                               const std::filesystem::path& folder);

// ---- executor map -----------------------------------------------------------------------------------------

/// The instance's map: thread kinds 0 (processing) and 1 (UI), default settings, queue capacity 1024.
[[nodiscard]] std::shared_ptr<OperationChain::ExecutorMap> MakeInstanceExecutorMap();

}  // namespace Host
