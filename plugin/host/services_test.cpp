/*
 * Runs the instance services against a real TestPlugin and watches which requests reach the host.
 * The fixture installs RecordOpcode as the host callback, which appends each opcode to the
 * fixture's list, so the tests can compare the exact sequence of calls. Two plain tests need no
 * instance and check the version text and the executor map.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/analytics/analytics_test_support.h"
#include "plugin/host/instance_analytics.h"
#include "plugin/host/instance_services.h"
#include "plugin/host/test_plugin_test_support.h"

namespace {

// Leads the plain callback function to the running fixture's list. SetUp assigns it before
// creating the plugin, because RecordOpcode dereferences it without a null check.
std::vector<uint32_t>* hostCalls = nullptr;

int32_t RecordOpcode(int32_t, uint32_t opcode, uint64_t, uint64_t, void* block) {
    hostCalls->push_back(opcode);
    if (opcode == Host::HostOpcode::kMessage) {
        EXPECT_EQ(Host::Load<uint32_t>(block, 0), Host::kReinstantiateRequest);
    }
    return 1;  // no answer: the core keeps what it has
}

class InstanceServices : public ::testing::Test {
protected:
    void SetUp() override {
        hostCalls = &calls;
        Host::CreationArgs args;
        args.callback = &RecordOpcode;
        args.sampleRate = 44100.0f;
        args.layout = 1;
        plugin = std::make_unique<HostTest::TestPlugin>(args);
    }
    void TearDown() override { hostCalls = nullptr; }

    std::vector<uint32_t> calls;
    std::unique_ptr<HostTest::TestPlugin> plugin;
};

TEST(MakeApplicationVersionText, JoinsVersionAndBuild) {
    Host::DefinitionValues values;
    values.versionText = "1.1.0";
    values.buildNumber = 109;
    EXPECT_EQ(Host::MakeApplicationVersionText(values), "1.1.0.109");
}

TEST_F(InstanceServices, AnalyticsUsesTheInstanceSettingsWithoutARegistryRootAndAsksForHostInfo) {
    Analytics::Testing::MemoryConfigFile settings;
    auto manager = Host::SetUpAnalytics(*plugin, &settings);
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsEnabled()) << "nothing configured, nothing sent";
    // The list holds a single opcode, so creating the plugin in SetUp made no host call of its
    // own.
    EXPECT_EQ(calls, (std::vector<uint32_t>{Host::HostOpcode::kHostInfo}));
    // The id is written to the settings even though the manager stays disabled.
    EXPECT_TRUE(settings.Has("GenteratedRandomID"));
    EXPECT_EQ(Host::SetUpAnalytics(*plugin, nullptr), nullptr) << "no settings, no manager";
}

TEST_F(InstanceServices, ReinstantiateWatcherAsksTheHostOncePerChange) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vn_host_watch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "reinstantiate.txt") << "watched.txt\n";
    std::ofstream(folder / "watched.txt") << "1";
    struct Tracker : Trackable {
    } tracker;
    auto watcher = Host::ArmReinstantiateWatcher(*plugin, tracker, folder);
    ASSERT_NE(watcher, nullptr);
    ASSERT_EQ(watcher->GetPaths().size(), 1u);
    // A poll with no change since arming must stay silent.
    watcher->Poll();
    EXPECT_TRUE(calls.empty());
    // The file grows from one byte to two, so its size differs even if both writes get the same
    // timestamp.
    std::ofstream(folder / "watched.txt") << "22";
    // One change followed by three polls must give exactly one request.
    watcher->Poll();
    watcher->Poll();
    watcher->Poll();
    EXPECT_EQ(calls, (std::vector<uint32_t>{Host::HostOpcode::kMessage}));
    std::filesystem::remove_all(folder);
    // An empty folder path yields no watcher.
    EXPECT_EQ(Host::ArmReinstantiateWatcher(*plugin, tracker, {}), nullptr);
}

TEST(MakeInstanceExecutorMap, HasBothThreadKinds) {
    const auto map = Host::MakeInstanceExecutorMap();
    EXPECT_TRUE(map->HasChannel(0, 1));
    EXPECT_TRUE(map->HasChannel(1, 0));
}

}  // namespace
