/*
 * Runs real commands from a table and compares the whole optional, so that a silent success ("")
 * and no answer (nullopt) stay distinct.
 */
#include "platform/shell/run_program.h"

#include <gtest/gtest.h>

namespace Platform::Shell {
namespace {

TEST(RunAndReadOutput, AnswersTheOutputOfASuccessfulRunOnly) {
    // A row that names no max gets 1 << 20 bytes. The row with 9 prints ten digits, one byte past
    // its limit, which pins the boundary from above.
    struct Case { const char* name; std::vector<std::string> argv; std::optional<std::string> expected; std::size_t max = 1 << 20; };
    const Case cases[] = {
        {"output kept byte for byte", {"printf", "a b\n/c d\n"}, "a b\n/c d\n"},
        {"arguments are not parsed by a shell", {"printf", "%s|", "$(echo x); y", "*"}, "$(echo x); y|*|"},
        {"silent success", {"true"}, ""},
        {"non-zero status", {"sh", "-c", "echo partial; exit 3"}, std::nullopt},
        {"missing program", {"vn-no-such-program-here"}, std::nullopt},
        {"empty vector", {}, std::nullopt},
        {"NUL in an argument", {"printf", std::string("a\0b", 3)}, std::nullopt},
        {"too much output", {"printf", "0123456789"}, std::nullopt, 9},
        {"stdin is empty", {"cat"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunAndReadOutput(c.argv, c.max), c.expected);
    }
}

}  // namespace
}  // namespace Platform::Shell
