// Failing system calls stand in for a full disk, a failing flush and a failing close: each leaves no
// temporary, keeps the older file and names the system's reason.

#include "tools/host/atomic_output.h"

#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/host/sound_files.h"

namespace {

namespace fs = std::filesystem;
using StandaloneHost::AtomicOutput;
using StandaloneHost::FileCalls;

// The fake disk: how many more bytes it takes, and what the flush and the close answer.
std::size_t room = 0;
int flushError = 0;
int closeError = 0;

// Takes what fits and refuses the rest, as a filling disk does: with room for 10, a write of 100
// bytes returns 10 and the next call fails with ENOSPC. AtomicOutput::Write thus goes through its
// short-write path before it meets the error.
ssize_t WriteWithinRoom(int descriptor, const void* bytes, size_t count) {
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t taken = std::min(count, room);
    room -= taken;
    return ::write(descriptor, bytes, taken);
}
int Flush(int descriptor) {
    if (flushError == 0) return ::fsync(descriptor);
    errno = flushError;
    return -1;
}
int Close(int descriptor) {
    // The descriptor is really closed even when a failure is to be reported; otherwise each
    // failing case would leak one.
    const int closed = ::close(descriptor);
    if (closeError == 0) return closed;
    errno = closeError;
    return -1;
}
constexpr FileCalls kFakeDisk{&WriteWithinRoom, &Flush, &Close};

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name give each test a folder of its own, so runs side by
        // side do not delete each other's files.
        dir = fs::temp_directory_path() / ("atomic_output_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "out.state";
        // The unnamed stream closes at the end of the statement, so the older content is in the
        // file before a test reads it.
        std::ofstream(path) << "older";
        // The fake disk is global: without this reset a test would start with the room and errors
        // the one before it left.
        room = 1 << 20;
        flushError = closeError = 0;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path path;  // set with dir: as a default member it would name a file in the shared working folder
};

// What the fake disk does in one case, and in reason the errno whose text Error must carry.
struct FailureCase {
    const char* name;
    std::size_t room;
    int flushError, closeError, reason;
};

TEST_F(Output, AFailureAnywhereKeepsTheOlderFileAndSaysWhy) {
    const FailureCase cases[] = {
        {"full at once", 0, 0, 0, ENOSPC},
        {"full midway", 10, 0, 0, ENOSPC},
        {"the flush fails", 1 << 20, EIO, 0, EIO},
        {"the close fails", 1 << 20, 0, EDQUOT, EDQUOT},
    };
    // More than the room of 10 and far less than 1 << 20, so the last two cases pass the write and
    // fail at their own step.
    const std::string bytes(100, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        room = c.room;
        flushError = c.flushError;
        closeError = c.closeError;
        AtomicOutput output(path.string(), kFakeDisk);
        ASSERT_TRUE(output.Open());
        (void)output.Write(bytes.data(), bytes.size());
        EXPECT_FALSE(output.Commit());
        EXPECT_EQ(output.Error(), "cannot write " + path.string() + ": " + std::strerror(c.reason));
        EXPECT_EQ(Contents(path), "older");
        EXPECT_FALSE(fs::exists(output.TemporaryPath()));
    }
}

TEST_F(Output, ACommitReplacesTheFileAndAnAbandonedOneLeavesNothing) {
    {
        AtomicOutput output(path.string(), kFakeDisk);
        ASSERT_TRUE(output.Open());
        ASSERT_TRUE(output.Write("newer", 5));
        ASSERT_TRUE(output.Commit()) << output.Error();
    }
    EXPECT_EQ(Contents(path), "newer");
    {
        // Never committed: the end of this scope runs the destructor, which has to remove the
        // temporary before the checks below.
        AtomicOutput output(path.string(), kFakeDisk);
        ASSERT_TRUE(output.Open());
        ASSERT_TRUE(output.Write("partly", 6));
    }
    EXPECT_EQ(Contents(path), "newer");
    EXPECT_FALSE(fs::exists(dir / "out.state.partial"));

    // The folder does not exist, so the temporary cannot be created and Open itself reports
    // ENOENT.
    AtomicOutput nowhere((dir / "missing/out.state").string(), kFakeDisk);
    EXPECT_FALSE(nowhere.Open());
    EXPECT_NE(nowhere.Error().find(std::strerror(ENOENT)), std::string::npos) << nowhere.Error();
}

// libsndfile writes through the output: a disk that fills in the header or in the samples fails the file.
TEST_F(Output, ASoundFileOnAFullDiskIsNotCommitted) {
    for (const std::size_t header : {std::size_t{0}, std::size_t{100}}) {
        SCOPED_TRACE(header);
        // The 1000 mono 16-bit samples need 2000 bytes, so neither room is enough.
        room = header;
        AtomicOutput output(path.string(), kFakeDisk);
        ASSERT_TRUE(output.Open());
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = StandaloneHost::OpenSoundOutput(output, info);
        // With no room the open may already fail and give null; Commit has to refuse in either
        // case.
        if (file != nullptr) {
            const std::vector<float> samples(1000, 0.25f);
            EXPECT_LT(sf_writef_float(file, samples.data(), 1000), 1000);
            // Closed before the commit, since libsndfile may still write through the output while
            // closing.
            sf_close(file);
        }
        EXPECT_FALSE(output.Commit());
        EXPECT_EQ(output.Error(), "cannot write " + path.string() + ": " + std::strerror(ENOSPC));
        EXPECT_EQ(Contents(path), "older");
        EXPECT_FALSE(fs::exists(output.TemporaryPath()));
    }
}

}  // namespace
