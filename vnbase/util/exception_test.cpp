/*
 * Pins the exact text GetDescription builds, with and without a recorded throw site, and checks
 * that Throw keeps the error number it found on entry.
 */
#include "vnbase/util/exception.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(Exception, UnsetThrowSiteReadsEmptyFileLineMinusOneAndAllOnes) {
    // Without SetThrowSite the defaults stay: line -1, and an error of 0xFFFFFFFF that prints
    // unsigned as 4294967295.
    const Exception::Base exception(String("oops"));
    EXPECT_EQ(exception.GetDescription(), "Base:\n\toops\n\t (-1): Thrown, GetLastError(): 4294967295\n");
}

TEST(Exception, SubclassesAppendTheirName) {
    Util::Exception::DataStreamIO stream(String("Can't read 5 bytes"));
    stream.SetThrowSite(String("vnbase/util/bytestream"), 42, 2);
    const String base =
        "Base:\n\tCan't read 5 bytes\n\tvnbase/util/bytestream (42): Thrown, GetLastError(): 2\n";
    // The base text already ends in a newline, so the added one leaves a blank line before the
    // class name.
    EXPECT_EQ(stream.GetDescription(), base + "\nDataStreamIO\n");

    Util::Exception::TabDelimitedValuesParse parse(String("Can't read 5 bytes"));
    parse.SetThrowSite(String("vnbase/util/bytestream"), 42, 2);
    EXPECT_EQ(parse.GetDescription(), base + "\nTabDelimitedValuesParse\n");
}

TEST(Exception, ThrowRecordsSiteAndTheErrorBeforeConstruction) {
    // ENOENT is 2 on Linux, the number expected in the text below.
    errno = ENOENT;
    try {
        Exception::Throw<Util::Exception::DataStreamIO>(String("m"), "vnbase/util/filestream", 17);
    } catch (const Exception::Base& caught) {
        EXPECT_EQ(caught.GetMessage(), "m");
        EXPECT_EQ(caught.GetDescription(),
                  "Base:\n\tm\n\tvnbase/util/filestream (17): Thrown, GetLastError(): 2\n\nDataStreamIO\n");
        return;
    }
    FAIL() << "nothing thrown";
}

}  // namespace
