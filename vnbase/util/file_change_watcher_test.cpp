/*
 * Runs a real watcher over files in a scratch folder and checks which names its signal delivers
 * and at which poll. The fixture's Watch builds the watcher and connects a handler that appends
 * each file name to told; Told runs the two polls a finished burst needs and returns what arrived.
 * The starting files are put in place before the watcher exists, so their creation queues no
 * notice.
 */
#include "vnbase/util/file_change_watcher.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vnbase/util/scratch_folder_test_support.h"

namespace {

struct Receiver : Trackable {};

// The kernel queues a notice before the call that caused it returns, so each step is seen by the next poll.
class FileChangeWatcherTest : public ::testing::Test {
protected:
    void Watch(std::vector<std::filesystem::path> paths) {
        watcher = std::make_unique<Util::FileChangeWatcher>(std::move(paths));
        // Without an inotify descriptor Poll returns at once, and the expectations of an empty
        // list would pass without checking anything.
        ASSERT_GE(watcher->GetDescriptor(), 0);
        (void)watcher->GetChangeSignal().Connect(receiver,
                                                 [this](std::filesystem::path p) { told.push_back(p.filename()); });
    }
    /// Two polls: the one that reads a burst and the one that finds the file quiet again.
    std::vector<std::filesystem::path> Told() {
        told.clear();
        watcher->Poll();
        watcher->Poll();
        return told;
    }

    ScratchFolder scratch;
    // Declared before the watcher, so it outlives the watcher and its signal when the members are
    // destroyed in reverse order.
    Receiver receiver;
    std::unique_ptr<Util::FileChangeWatcher> watcher;
    std::vector<std::filesystem::path> told;
};

TEST_F(FileChangeWatcherTest, EachWayOfChangingAFileIsToldOnceAndOtherFilesNot) {
    scratch.Put("watched.txt", "1");
    scratch.Put("other.txt", "1");
    const std::filesystem::path watched = scratch.Root() / "watched.txt";
    Watch({watched});
    const std::vector<std::filesystem::path> once{"watched.txt"};
    EXPECT_TRUE(Told().empty());

    struct Step {
        const char* name;
        std::function<void()> act;
        bool toldOnce;
    };
    const Step steps[] = {
        {"written", [&] { scratch.Put("watched.txt", "22"); }, true},
        {"touched", [&] { ASSERT_EQ(::utimensat(AT_FDCWD, watched.c_str(), nullptr, 0), 0); }, true},
        {"replaced by a rename, as editors save",
         [&] {
             // The temporary file's own notices carry a name that is not in the list; the rename
             // is what names watched.txt.
             scratch.Put("watched.txt.tmp", "333");
             std::filesystem::rename(scratch.Root() / "watched.txt.tmp", watched);
         },
         true},
        {"deleted", [&] { std::filesystem::remove(watched); }, true},
        {"made again", [&] { scratch.Put("watched.txt", "4"); }, true},
        {"another file in the folder", [&] { scratch.Put("other.txt", "5"); }, false},
        {"read only", [&] { std::ifstream(watched).get(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Told(), step.toldOnce ? once : std::vector<std::filesystem::path>{});
    }
}

TEST_F(FileChangeWatcherTest, ABurstIsToldAtTheFirstQuietPollAndFilesInListOrder) {
    scratch.Put("a.txt", "1");
    scratch.Put("sub/b.txt", "1");
    // The list has b before a while a changes first, so the expected order can come only from the
    // list.
    Watch({scratch.Root() / "sub/b.txt", scratch.Root() / "a.txt"});
    scratch.Put("a.txt", "2");
    watcher->Poll();
    scratch.Put("a.txt", "3");  // still the same burst
    scratch.Put("sub/b.txt", "2");
    watcher->Poll();
    EXPECT_TRUE(told.empty());
    // a.txt had news in polls 1 and 2 and b.txt in poll 2, so this third poll is the first to find
    // both quiet.
    watcher->Poll();
    EXPECT_EQ(told, (std::vector<std::filesystem::path>{"b.txt", "a.txt"}));
    watcher->Poll();
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(FileChangeWatcherTest, AFileInAMissingFolderIsNeverToldAndAnEmptyListWatchesNothing) {
    scratch.Put("a.txt", "1");
    Watch({scratch.Root() / "missing/x.txt", scratch.Root() / "a.txt"});
    // Folders are looked up once, in the constructor, so one created afterwards gets no watch.
    std::filesystem::create_directories(scratch.Root() / "missing");
    scratch.Put("missing/x.txt", "1");
    EXPECT_TRUE(Told().empty());
    Watch({});
    scratch.Put("a.txt", "2");
    EXPECT_TRUE(Told().empty());
}

TEST_F(FileChangeWatcherTest, AReceiverMayDestroyTheWatcher) {
    scratch.Put("a.txt", "1");
    scratch.Put("b.txt", "1");
    watcher = std::make_unique<Util::FileChangeWatcher>(
        std::vector<std::filesystem::path>{scratch.Root() / "a.txt", scratch.Root() / "b.txt"});
    int calls = 0;
    (void)watcher->GetChangeSignal().Connect(receiver, [&](std::filesystem::path) {
        ++calls;
        watcher.reset();  // re-armed: the old one goes from inside its own signal
    });
    scratch.Put("a.txt", "2");
    scratch.Put("b.txt", "2");
    // The first poll marks both files pending; the second emits a.txt, whose handler destroys the
    // watcher. Poll then finds its life token expired and returns before b.txt, hence one call.
    watcher->Poll();
    watcher->Poll();
    EXPECT_EQ(watcher, nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
