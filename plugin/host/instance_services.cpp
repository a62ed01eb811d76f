/*
 * Hands the allocation log to the host's block, reads lists of file paths kept inside a folder,
 * and builds an instance's file watcher and executor map. The watcher takes its paths from the
 * list reader and turns a change signal into a re-instantiation request on the core. The log and
 * the core belong to the caller, while the watcher and the map are handed over to it.
 */
#include "plugin/host/instance_services.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "plugin/host/host_abi.h"
#include "plugin/host/plugin_core.h"

namespace Host {

Status TakeAllocationLogInto(AllocationLog& log, void* block) {
    using namespace AllocationLogBlock;
    auto* counter = static_cast<uint32_t*>(LoadPointer(block, kCounter));
    auto* constant = static_cast<uint32_t*>(LoadPointer(block, kConstant));
    auto* entryCount = static_cast<uint32_t*>(LoadPointer(block, kEntryCount));
    auto* entries = static_cast<uint64_t*>(LoadPointer(block, kEntries));
    if (counter == nullptr || constant == nullptr || entryCount == nullptr) return Status::NoBlock;
    // The field is both input and output, so the capacity has to be read before the count
    // overwrites it.
    const uint32_t capacity = *entryCount;
    const auto count = static_cast<uint32_t>(log.entries.size());
    *counter = log.counter;
    *constant = kConstantValue;
    *entryCount = count;
    // The two caller values go into the block itself, not through pointers held in it.
    Store<uint64_t>(block, kCreationCaller, log.creationCaller);
    Store<uint64_t>(block, kEditorCaller, log.editorCaller);
    if (entries == nullptr) return Status::Success;
    // The true count is already written by now, so the caller can come back with a larger buffer:
    // 5 entries against room for 3 report 5, copy nothing and keep the log.
    if (capacity < count) return Status::Unsupported;
    if (count > 0) std::memcpy(entries, log.entries.data(), count * sizeof(uint64_t));
    // Only the entries and the counter start again; the two caller values stay for later queries.
    log.entries.clear();
    log.counter = 0;
    return Status::Success;
}

std::expected<std::vector<std::filesystem::path>, String> ReadTextLines(const std::filesystem::path& folder,
                                                                        const String& fileName) {
    const std::filesystem::path file = folder / fileName.CStr();
    std::error_code error;
    // With the error code passed in, a failed lookup does not throw and counts as a missing file.
    if (!std::filesystem::exists(file, error)) return std::vector<std::filesystem::path>{};
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::unexpected(String("cannot read ") + String(file.string()));
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) return std::unexpected(String("cannot read ") + String(file.string()));

    std::vector<std::filesystem::path> paths;
    const std::filesystem::path base = folder.lexically_normal();
    std::size_t start = 0;
    while (start < bytes.size()) {
        // CR LF needs no special case: in "a\r\nb" the line "a" ends at 1, the next pass finds an
        // empty line at 2, and "b" runs from 3 to the end of the data.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        // A line holding a NUL is dropped: the lexical check sees all of it while the system stops at the
        // NUL ("..\0x" names the parent folder).
        if (end > start && bytes.find('\0', start) >= end) {
            const std::filesystem::path line(bytes.substr(start, end - start));
            // Normalizing first resolves inner dots, so "a/../b" is kept as "b" while "a/../../b"
            // shows up as a leading ".." below.
            const std::filesystem::path joined = (folder / line).lexically_normal();
            const auto relative = joined.lexically_relative(base);
            // A watched file stays inside the folder: no absolute lines, no climbing out.
            if (!line.is_absolute() && !relative.empty() && *relative.begin() != "..")
                paths.push_back(joined);
        }
        start = end + 1;
    }
    return paths;
}

// The handler holds the core by reference, so the core must outlive the connection, which lasts as
// long as tracker.
std::unique_ptr<Util::FileChangeWatcher> ArmReinstantiateWatcher(PluginCore& core, const Trackable& tracker,
                                                                 const std::filesystem::path& folder) {
    if (folder.empty()) return nullptr;
    auto paths = ReadTextLines(folder, String("reinstantiate.txt"));
    if (!paths) return nullptr;
    auto watcher = std::make_unique<Util::FileChangeWatcher>(std::move(*paths));
    (void)watcher->GetChangeSignal().Connect(
        tracker, [&core](const std::filesystem::path&) { (void)core.RequestReinstantiation(); });
    return watcher;
}

std::shared_ptr<OperationChain::ExecutorMap> MakeInstanceExecutorMap() {
    return std::make_shared<OperationChain::ExecutorMap>(std::vector<OperationChain::ThreadKind>{0, 1},
                                                         OperationChain::ExecutorMap::Settings{});
}

}  // namespace Host
