/*
 * Runs four reader threads against one shared reader while the main thread rewrites the override
 * file twenty times, and counts results that do not begin with the expected text. No archive is
 * loaded, so the bytes can come only from the file on disk.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

// Instance and editor threads look files up through the override while one of them changes on disk.
TEST(EmbeddedResourcesThreads, OverrideLookupsFromSeveralThreads) {
    const ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.Root();
    std::filesystem::create_directories(folder / "UI");
    const auto write = [&](int version) {
        std::ofstream(folder / "UI/style.json", std::ios::trunc) << "version " << version;
        // Each version gets a time further ahead, so stamps differ between rewrites. A time in the
        // future also keeps the version unsettled, so lookups keep reading the file.
        std::filesystem::last_write_time(
            folder / "UI/style.json",
            std::filesystem::file_time_type::clock::now() + std::chrono::seconds(version));
    };
    write(0);

    Util::EmbeddedResources reader;
    reader.SetOverrideFolder(FilePath(folder.string()));
    std::atomic<bool> stop{false};
    std::atomic<int> badReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto resource = reader.GetResource(String("UI/style.json"));
                if (resource.data == nullptr) continue;  // caught between truncate and write
                // Only the fixed 8-byte prefix is compared, since any version number may be
                // current.
                if (std::string(reinterpret_cast<const char*>(resource.data), 8) != "version ") ++badReads;
            }
        });
    }
    for (int version = 1; version <= 20; ++version) {
        write(version);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The readers loop until this is set, so it has to come before the joins; after them the count
    // is final.
    stop = true;
    for (auto& thread : readers)
        thread.join();
    EXPECT_EQ(badReads.load(), 0);
}

}  // namespace
