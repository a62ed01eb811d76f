/*
 * Checks how errors turn a format and its arguments into a message, what they report about
 * themselves, and that copies and variants keep those answers. FileError serves as the ordinary
 * concrete error, and a small local class overrides the format to show which calls go through the
 * virtual interface.
 */
#include "vnbase/util/error.h"

#include <gtest/gtest.h>

#include <memory>

#include "vnbase/util/file_error.h"

namespace {

using Util::FileError;

struct MessageCase {
    const char* name;
    const char* format;
    std::vector<uint32_t> arguments;
    const char* expected;
};

const MessageCase kMessageCases[] = {
    {"no arguments", "Error opening file", {}, "Error opening file"},
    {"placeholders in order",
     "Attempt to read %1 bytes, only read %2 bytes",
     {4, 0},
     "Attempt to read 4 bytes, only read 0 bytes"},
    {"surplus argument is appended", "Close failed", {7}, "Close failed7"},
};

TEST(Error, MessageFillsPlaceholdersInOrder) {
    for (const auto& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        FileError error(FileError::kRead, c.format, FilePath("/f"));
        for (const uint32_t argument : c.arguments)
            error.AddArg(argument);
        // Each argument fills the lowest placeholder left: 4 replaces %1, then 0 replaces %2. With
        // no placeholder left, 7 is appended to the text.
        EXPECT_EQ(error.GetMessage(), c.expected);
    }
}

TEST(Error, SixtyFourBitArgumentsAreDecimal) {
    FileError error(FileError::kSeekOrTime, "Seek to %1 failed", FilePath("/f"));
    // 0x100000000 is 2^32, one more than uint32_t can hold; cut to 32 bits it would print as 0.
    error.AddArg(uint64_t{0x100000000});
    EXPECT_EQ(error.GetMessage(), "Seek to 4294967296 failed");
}

TEST(Error, EmptyArgumentListHasNoFirstArgument) {
    const FileError error(FileError::kOpen, "Error opening file", FilePath("/f"));
    EXPECT_EQ(error.GetArgs().data(), nullptr);
    EXPECT_EQ(error.GetArgs().size(), 0u);
    EXPECT_EQ(error.GetDomain(), "File");
    EXPECT_EQ(error.GetCode(), 2);
}

// The message is built through the virtual interface, so a class that overrides the format changes it.
class RenamedError : public Util::BasicError<RenamedError> {
public:
    static constexpr const char* kDomain = "Test";
    RenamedError() : BasicError(9, "original %1") {}
    [[nodiscard]] String GetFormat() const override { return String("renamed %1"); }
};

TEST(Error, MessageUsesOverriddenFormat) {
    RenamedError error;
    // The cast picks the overload, as a plain int would convert equally well to both unsigned
    // types and be ambiguous.
    error.AddArg(uint32_t{1});
    EXPECT_EQ(error.GetMessage(), "renamed 1");
}

TEST(Error, CopyKeepsEveryFieldAfterTheOriginalIsGone) {
    auto original =
        std::make_unique<FileError>(FileError::kRead, "Attempt to read %1 bytes", FilePath("/a/b"), 2);
    original->AddArg(uint32_t{10});
    const FileError copy = *original;
    // Destroying the original first shows that the copy owns its path and arguments.
    original.reset();
    EXPECT_EQ(copy.GetPath(), "/a/b");
    EXPECT_EQ(copy.GetErrno(), 2);
    ASSERT_EQ(copy.GetArgs().size(), 1u);
    EXPECT_EQ(copy.GetArgs()[0], "10");
    EXPECT_EQ(copy.GetMessage(), "Attempt to read 10 bytes");
}

TEST(ErrorVariant, AnswersWhatTheHeldErrorAnswers) {
    FileError held(FileError::kWrite, "Attempt to write %1 bytes when not open", FilePath("/x"));
    held.AddArg(uint32_t{3});
    // The variant stores its own copy of held, and the base reference below shows that the answers
    // also come through Error.
    const Util::ErrorVariant<FileError, RenamedError> variant(held);
    const Util::Error& error = variant;
    EXPECT_EQ(error.GetDomain(), "File");
    EXPECT_EQ(error.GetCode(), 4);
    EXPECT_EQ(error.GetFormat(), "Attempt to write %1 bytes when not open");
    EXPECT_EQ(error.GetArgs().size(), 1u);
    EXPECT_EQ(error.GetMessage(), "Attempt to write 3 bytes when not open");

    const Util::ErrorVariant<FileError, RenamedError> other{RenamedError()};
    EXPECT_EQ(other.GetDomain(), "Test");
    // No argument was added, so %1 stays in the text; the overridden format is still the one used.
    EXPECT_EQ(other.GetMessage(), "renamed %1");
}

}  // namespace
