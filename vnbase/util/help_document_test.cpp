/*
 * Checks the manual opener in two layers. A table of paths and topics is compared with the exact
 * string built for the opener, which starts no program and needs none of the files to exist. A
 * fixture then runs the whole call against replacement openers to check the reported result.
 */
#include "vnbase/util/help_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/shell/open_with_shell.h"

namespace Util {
namespace {

// Topic 7 appears twice to show that the first entry wins, and its blank shows the encoding.
constexpr HelpTopicAnchor kAnchors[] = {{3, "#tuning"}, {7, "#more options"}, {7, "#second"}};

struct TargetCase {
    const char* name;
    const char* path;
    std::optional<int32_t> topic;
    std::string expected;
};

TEST(HelpDocumentTarget, OpensWebPagesAsFileUrls) {
    const TargetCase cases[] = {
        {"web page", "/opt/Tessaly/Manual.html", std::nullopt, "file:///opt/Tessaly/Manual.html"},
        {"topic anchor", "/opt/Tessaly/Manual.html", 3, "file:///opt/Tessaly/Manual.html#tuning"},
        {"first of two entries, blank encoded", "/opt/Tessaly/Manual.htm", 7,
         "file:///opt/Tessaly/Manual.htm#more%20options"},
        {"topic not in the table", "/opt/Tessaly/Manual.html", 99, "file:///opt/Tessaly/Manual.html"},
        {"capital .HTM is a web page too", "/opt/Tessaly/MANUAL.HTM", 3,
         "file:///opt/Tessaly/MANUAL.HTM#tuning"},
        {"blanks and non-ASCII bytes escaped", "/opt/My Help/M\xC3\xBC.html", std::nullopt,
         "file:///opt/My%20Help/M%C3%BC.html"},
        {"'#' in the path is no fragment", "/opt/C#/Manual.html", std::nullopt,
         "file:///opt/C%23/Manual.html"},
        {"simplified", "/opt/Tessaly/./docs/../Manual.html", std::nullopt, "file:///opt/Tessaly/Manual.html"},
        {"pdf opens as its path", "/opt/Tessaly/docs/../Manual.PDF", 3, "/opt/Tessaly/Manual.PDF"},
        {"other files open as their path", "/opt/Tessaly/Manual.chm", 3, "/opt/Tessaly/Manual.chm"},
        {"no path", "", 3, ""},
    };
    // Every case shares kAnchors, so a case without an anchor in its result got there by its topic
    // or its file type, not by an empty table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Detail::HelpDocumentTarget(String(c.path), c.topic, kAnchors), c.expected);
    }
}

// A browser is never started: the opener is replaced by programs that only report success or failure.
class OpenHelpDocumentTest : public ::testing::Test {
protected:
    // Runs after a failed expectation too, so the replaced opener does not carry over into later
    // tests.
    void TearDown() override { Platform::Shell::SetOpenerProgram({}); }
};

TEST_F(OpenHelpDocumentTest, AnswersWhatTheOpenerAnswers) {
    // The standard programs true and false ignore their arguments and only exit with success or
    // failure, so the manual need not exist.
    Platform::Shell::SetOpenerProgram("true");
    EXPECT_TRUE(OpenHelpDocument(String("/opt/Tessaly/Manual.html"), 3, kAnchors));
    // The opener would still report success here; false can only come from the check for an empty
    // path.
    EXPECT_FALSE(OpenHelpDocument(String(""), std::nullopt, {}));
    Platform::Shell::SetOpenerProgram("false");
    EXPECT_FALSE(OpenHelpDocument(String("/opt/Tessaly/Manual.pdf"), std::nullopt, {}));
}

}  // namespace
}  // namespace Util
