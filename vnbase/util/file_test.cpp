/*
 * Exercises File on real files in a scratch folder, and on a device and a pipe for failures that
 * ordinary files do not give. A table runs each listed open mode against a missing and an existing
 * file, and further tests check error values, sizes, whole-file reads, text mode, closing and
 * modification times. Operations return their errors as values, so the tests look at the code,
 * message and errno and then often go on using the same File.
 */
#include "vnbase/util/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using Util::File;

// The helpers take plain names and place them in the scratch folder, so tests do not touch each
// other's files.
class FileTest : public ::testing::Test {
protected:
    [[nodiscard]] FilePath PathOf(const char* name) const { return scratch.PathOf(name); }
    void Put(const char* name, const std::string& bytes) const { scratch.Put(name, bytes); }
    [[nodiscard]] std::string Contents(const char* name) const { return scratch.Contents(name); }

    ScratchFolder scratch;
    // Refers to what scratch returns, so scratch has to be declared, and thus built, first.
    const std::filesystem::path& root = scratch.Root();
};

// What each open mode does to a missing file and to an existing one holding "old".
struct ModeCase {
    const char* name;
    File::OpenMode mode;
    bool opensMissing;  // a missing file is opened, and so created
    bool opensExisting;
    const char* firstRead;   // the first byte read from the existing file ("" when empty), nullptr: no read
    const char* afterWrite;  // the existing file after writing "N" at position 0, nullptr: not writable
};

// The rows show how the bits combine. Write alone empties the file, but together with Read it
// keeps the bytes, so "N" replaces just the first one and "old" becomes "Nld". Append sends the
// write to the end whatever the position, giving "oldN". The extra bit 0x01 changes nothing about
// opening, reading or writing, yet GetMode must still return it.
const ModeCase kModeCases[] = {
    {"Read", File::OpenMode::Read, false, true, "o", nullptr},
    {"Read with bit 0x01", File::OpenMode::Read | static_cast<File::OpenMode>(0x01), false, true, "o",
     nullptr},
    {"Write alone truncates", File::OpenMode::Write, true, true, nullptr, "N"},
    {"Write with Truncate", File::OpenMode::Write | File::OpenMode::Truncate, true, true, nullptr, "N"},
    {"Append", File::OpenMode::Append, true, true, nullptr, "oldN"},
    {"Write with Append", File::OpenMode::Write | File::OpenMode::Append, true, true, nullptr, "oldN"},
    {"ReadWrite keeps the bytes", File::OpenMode::ReadWrite, true, true, "o", "Nld"},
    {"Read and Write keep the bytes", File::OpenMode::Read | File::OpenMode::Write, true, true, "o", "Nld"},
    {"ReadWrite with Truncate", File::OpenMode::ReadWrite | File::OpenMode::Truncate, true, true, "", "N"},
    {"ReadWrite with Append", File::OpenMode::ReadWrite | File::OpenMode::Append, true, true, "o", "oldN"},
    {"Exclusive", File::OpenMode::Write | File::OpenMode::Exclusive, true, false, nullptr, nullptr},
};

TEST_F(FileTest, EveryOpenMode) {
    for (const auto& c : kModeCases) {
        SCOPED_TRACE(c.name);
        // The row before may have created this file, so it is removed to let each mode start
        // without it.
        std::filesystem::remove(root / "missing");
        File missing(PathOf("missing"));
        EXPECT_EQ(missing.Open(c.mode).has_value(), c.opensMissing);
        EXPECT_EQ(missing.IsOpen(), c.opensMissing);
        // Close must succeed here for modes that failed to open as well.
        ASSERT_TRUE(missing.Close().has_value());
        EXPECT_EQ(std::filesystem::exists(root / "missing"), c.opensMissing);

        // Writes the contents afresh, since the previous row may have changed them.
        Put("existing", "old");
        File existing(PathOf("existing"));
        const auto opened = existing.Open(c.mode);
        ASSERT_EQ(opened.has_value(), c.opensExisting);
        if (!c.opensExisting) {
            EXPECT_EQ(opened.error().GetCode(), 2);
            EXPECT_EQ(opened.error().GetErrno(), EEXIST);
            // Nothing was opened, so there is nothing to read or write for this row.
            continue;
        }
        EXPECT_EQ(existing.GetMode(), c.mode);
        if (c.firstRead != nullptr) {
            char byte = 0;
            const auto read = existing.Read(&byte, 1);
            // An empty expected text means that the open emptied the file, so reading one byte has
            // to fail.
            EXPECT_EQ(read.has_value(), *c.firstRead != '\0');
            if (read) {
                EXPECT_EQ(byte, *c.firstRead);
            }
            // The read moved the position to 1. Without going back, "N" would land on the second
            // byte and give "oNd" instead of "Nld".
            ASSERT_TRUE(existing.Seek(0).has_value());
        }
        // The write is tried even in modes that cannot write. For those rows the check that counts
        // is the last one, that the file still holds "old".
        const auto written = existing.Write("N", 1);
        if (c.afterWrite != nullptr) {
            EXPECT_TRUE(written.has_value());
        }
        (void)existing.Close();
        // Compared after the close, because written bytes may sit in a buffer until then.
        EXPECT_EQ(Contents("existing"), c.afterWrite != nullptr ? c.afterWrite : "old");
    }
}

TEST_F(FileTest, OpenMissingForReadFailsWithErrno) {
    File file(PathOf("missing"));
    const auto opened = file.Open(File::OpenMode::Read);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().GetCode(), 2);
    EXPECT_EQ(opened.error().GetMessage(), "Error opening file");
    EXPECT_EQ(opened.error().GetErrno(), ENOENT);
    EXPECT_EQ(opened.error().GetPath(), PathOf("missing"));
    EXPECT_FALSE(file.IsOpen());
    // A failed open for reading must not leave a new file behind.
    EXPECT_FALSE(file.Exists());
}

// Every error value of the operations on a closed or short file, with its arguments.
TEST_F(FileTest, ErrorValuesCarryTheirArguments) {
    Put("four", "abcd");
    File file(PathOf("four"));
    char buffer[10] = {};

    // The file has not been opened yet. Read, write and seek each refuse with their own code, 3, 4
    // and 0, and put the requested count or position in the message.
    const auto readClosed = file.Read(buffer, 10);
    ASSERT_FALSE(readClosed);
    EXPECT_EQ(readClosed.error().GetCode(), 3);
    EXPECT_EQ(readClosed.error().GetMessage(), "Attempt to read 10 bytes when not open");
    // The refusal comes from the state of the File and not from the system, so there is no errno.
    EXPECT_FALSE(readClosed.error().GetErrno().has_value());

    const auto writeClosed = file.Write("x", 1);
    ASSERT_FALSE(writeClosed);
    EXPECT_EQ(writeClosed.error().GetCode(), 4);
    EXPECT_EQ(writeClosed.error().GetMessage(), "Attempt to write 1 bytes when not open");

    const auto seekClosed = file.Seek(7);
    ASSERT_FALSE(seekClosed);
    EXPECT_EQ(seekClosed.error().GetCode(), 0);
    EXPECT_EQ(seekClosed.error().GetMessage(), "Attempt to seek to 7 when not open");

    // ReadAll first needs the number of bytes left, which a closed file cannot tell, so the
    // message speaks of that count and not of a read.
    const auto readAllClosed = file.ReadAll();
    ASSERT_FALSE(readAllClosed);
    EXPECT_EQ(readAllClosed.error().GetCode(), 3);
    EXPECT_EQ(readAllClosed.error().GetMessage(), "Could not get the number of bytes remaining");

    ASSERT_TRUE(file.Open(File::OpenMode::Read));
    // Ten bytes are asked for and four exist. The counts travel as separate arguments, "10" for %1
    // and "4" for %2, next to the unfilled format text.
    const auto shortRead = file.Read(buffer, 10);
    ASSERT_FALSE(shortRead);
    EXPECT_EQ(shortRead.error().GetCode(), 3);
    EXPECT_EQ(shortRead.error().GetFormat(), "Attempt to read %1 bytes, only read %2 bytes");
    ASSERT_EQ(shortRead.error().GetArgs().size(), 2u);
    EXPECT_EQ(shortRead.error().GetArgs()[0], "10");
    EXPECT_EQ(shortRead.error().GetArgs()[1], "4");
    // Unlike the refusals on a closed file, a short read carries an errno; its value is left open
    // here.
    EXPECT_TRUE(shortRead.error().GetErrno().has_value());
    EXPECT_EQ(shortRead.error().GetPath(), PathOf("four"));
    EXPECT_TRUE(file.IsOpen());  // a failed read leaves the file usable

    // The time is asked of a File that was never opened, so a missing path shows up as an error of
    // this call.
    const auto time = File(PathOf("missing")).GetModificationTime();
    ASSERT_FALSE(time);
    EXPECT_EQ(time.error().GetCode(), 0);
    EXPECT_EQ(time.error().GetMessage(), "Error getting file time");
    EXPECT_FALSE(time.error().GetErrno().has_value());
}

TEST_F(FileTest, WriteToReadOnlyStreamFailsWithCounts) {
    Put("ro", "abc");
    File file(PathOf("ro"));
    ASSERT_TRUE(file.Open(File::OpenMode::Read));
    const auto written = file.Write("xyz", 3);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().GetCode(), 4);
    EXPECT_EQ(written.error().GetMessage(), "Attempt to write 3 bytes, only wrote 0 bytes");
    // EBADF is what the system reports for a write through a descriptor opened for reading.
    EXPECT_EQ(written.error().GetErrno(), EBADF);
}

// Failures only the system can produce: a full device at the flush, a pipe that cannot seek.
TEST_F(FileTest, CloseAndSeekFailuresCarryErrno) {
    // On Linux this device accepts an open but answers writes with ENOSPC. The single byte fits in
    // the buffer, so Write succeeds and the error first appears when Close flushes it. A caller
    // who ignores the result of Close would miss the lost data.
    File full(FilePath("/dev/full"));
    ASSERT_TRUE(full.Open(File::OpenMode::Write));
    ASSERT_TRUE(full.Write("x", 1));  // buffered
    const auto closed = full.Close();
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().GetCode(), 5);
    EXPECT_EQ(closed.error().GetMessage(), "Close failed");
    EXPECT_EQ(closed.error().GetErrno(), ENOSPC);
    EXPECT_FALSE(full.IsOpen());  // closed all the same

    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    File pipe(PathOf("pipe"));
    // Opening a pipe for both reading and writing does not wait on Linux for another process to
    // open the other end, so the test cannot hang here.
    ASSERT_TRUE(pipe.Open(File::OpenMode::ReadWrite));
    const auto seek = pipe.Seek(3);
    ASSERT_FALSE(seek);
    EXPECT_EQ(seek.error().GetCode(), 0);
    EXPECT_EQ(seek.error().GetMessage(), "Seek to 3 failed");
    // A pipe has no position to move, which the system reports as ESPIPE.
    EXPECT_EQ(seek.error().GetErrno(), ESPIPE);
}

TEST_F(FileTest, ReadAllRefusesWhatA32BitCountCannotHold) {
    Put("huge", "");
    // The size is 2 to the power 32 plus 1, or 4294967297. Cut to 32 bits it would become 1, and a
    // read of one byte would pass for the whole file.
    std::filesystem::resize_file(root / "huge", 0x100000001ull);  // sparse: nothing is written
    File file(PathOf("huge"));
    ASSERT_TRUE(file.Open(File::OpenMode::Read));
    const auto all = file.ReadAll();
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().GetCode(), 3);
    EXPECT_EQ(all.error().GetMessage(), "File of 4294967297 bytes is too large to read whole");
}

TEST_F(FileTest, NothingToReadOrWriteSucceeds) {
    // The file is never opened, so these calls also show that a null buffer or a zero count is
    // accepted before the check for an open file.
    File file(PathOf("none"));
    EXPECT_TRUE(file.Read(nullptr, 5));
    EXPECT_TRUE(file.Write("x", 0));
}

TEST_F(FileTest, SizeAndRemaining) {
    Put("data", "abcdef");
    File file(PathOf("data"));
    EXPECT_EQ(file.GetSize(), 6u);  // from the path while closed
    // Unlike the size, the remaining count depends on a position, which a closed file does not
    // have.
    EXPECT_FALSE(file.GetRemaining().has_value());
    ASSERT_TRUE(file.Open(File::OpenMode::Read));
    ASSERT_TRUE(file.Seek(4));
    EXPECT_EQ(file.GetRemaining(), 2u);
    // Seeking past the end is allowed and succeeds, although the file has just 6 bytes.
    ASSERT_TRUE(file.Seek(10));
    EXPECT_EQ(file.GetRemaining(), 0u);  // beyond the end, never a wrapped count
    // An empty path gives no size at all, which differs from a size of 0.
    EXPECT_FALSE(File(FilePath("")).GetSize().has_value());
    EXPECT_FALSE(File(PathOf("missing")).GetSize().has_value());
}

TEST_F(FileTest, ReadAllFromThePosition) {
    Put("empty", "");
    Put("data", "abcdef");
    File empty(PathOf("empty"));
    ASSERT_TRUE(empty.Open(File::OpenMode::Read));
    // An empty file is a success with no bytes, so callers can tell it from a failed read.
    const auto none = empty.ReadAll();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    File file(PathOf("data"));
    ASSERT_TRUE(file.Open(File::OpenMode::Read));
    // Reading starts at the current position: two of six bytes are skipped and four come back.
    ASSERT_TRUE(file.Seek(2));
    const auto rest = file.ReadAll();
    ASSERT_TRUE(rest);
    EXPECT_EQ(std::string(rest->begin(), rest->end()), "cdef");

    // ReadWholeFile opens the file itself, so a missing file comes back as the error of the open,
    // with code 2, and not as a read error.
    const auto whole = Util::ReadWholeFile(PathOf("data"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 6u);
    const auto missing = Util::ReadWholeFile(PathOf("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().GetCode(), 2);
}

TEST_F(FileTest, TextModeTranslatesLineEnds) {
    Put("crlf", "a\r\nb");
    File file(PathOf("crlf"));
    ASSERT_TRUE(file.Open(File::OpenMode::Read | File::OpenMode::Text));
    // Filled with "x" so that the fourth place shows what Read did with it: the pair "\r\n"
    // shrinks to one byte, and the place left over holds zero instead of "x".
    char buffer[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(file.Read(buffer, 4));  // four bytes consumed, three delivered
    // The explicit length 4 makes the final zero part of the comparison.
    EXPECT_EQ(std::string(buffer, 4), std::string("a\nb\0", 4));
    ASSERT_TRUE(file.Close());

    File out(PathOf("written"));
    ASSERT_TRUE(out.Open(File::OpenMode::Write | File::OpenMode::Truncate | File::OpenMode::Text));
    // The count is that of the caller's bytes before translation. Four go in and six reach the
    // file, because each "\n" gains a "\r".
    ASSERT_TRUE(out.Write("x\ny\n", 4));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(Contents("written"), "x\r\ny\r\n");
}

TEST_F(FileTest, CloseTwiceSucceeds) {
    File file(PathOf("new"));
    ASSERT_TRUE(file.Open(File::OpenMode::Write | File::OpenMode::Truncate));
    EXPECT_TRUE(file.Close());
    // Closing a closed file is a success that does nothing, and the mode is back to no bits set.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetMode(), File::OpenMode{});
}

TEST_F(FileTest, ModificationTimeFollowsTheFile) {
    Put("timed", "x");
    File file(PathOf("timed"));
    const auto first = file.GetModificationTime();
    ASSERT_TRUE(first);
    // Moves the stored time forward instead of waiting. A step of whole seconds leaves any
    // fraction unchanged, so the two results differ by exactly 5.
    std::filesystem::last_write_time(
        root / "timed", std::filesystem::last_write_time(root / "timed") + std::chrono::seconds(5));
    const auto second = file.GetModificationTime();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second - *first, 5);
}

}  // namespace
