#pragma once

// Services an instance builds into its construction and its host notifications: the allocation-log
// hand-over, the re-instantiation watch ("reinstantiate.txt" and the file change checker), and its executor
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

/// A file's modification stamp folded into 32 bits (seconds and nanoseconds, so two edits within a second
/// differ), or -1 when it cannot be read.
[[nodiscard]] int32_t GetFileModificationStamp(const std::filesystem::path& path);

/// Watches paths that existed at construction; Tick (the 100 ms UI timer) emits the change signal for each
/// path whose stamp changed, disappearance and return included. UI thread.
class FileChangeChecker {
public:
    using StampReader = std::function<int32_t(const std::filesystem::path&)>;
    explicit FileChangeChecker(std::vector<std::filesystem::path> paths,
                               StampReader readStamp = GetFileModificationStamp);

    void Tick();
    [[nodiscard]] Signal<std::filesystem::path>& GetChangeSignal() noexcept { return changed; }
    [[nodiscard]] const std::vector<std::filesystem::path>& GetPaths() const noexcept { return paths; }

    static constexpr uint32_t kPeriodMs = 100;

private:
    StampReader readStamp;
    std::vector<std::filesystem::path> paths;
    std::vector<int32_t> stamps;
    Signal<std::filesystem::path> changed;
};

class PluginCore;

/// The re-instantiation watch over the files that folder/"reinstantiate.txt" lists: each change asks the
/// host to make the instance anew (host callback 21). Nothing when the list cannot be read; an empty
/// folder watches nothing. The connection ends with tracker.
[[nodiscard]] std::unique_ptr<FileChangeChecker> ArmReinstantiateWatcher(PluginCore& core,
                                                                         const Trackable& tracker,
                                                                         const std::filesystem::path& folder);

// ---- executor map -----------------------------------------------------------------------------------------

/// The instance's map: thread kinds 0 (processing) and 1 (UI), default settings, queue capacity 1024.
[[nodiscard]] std::shared_ptr<OperationChain::ExecutorMap> MakeInstanceExecutorMap();

}  // namespace Host
