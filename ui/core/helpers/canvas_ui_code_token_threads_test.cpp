#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/helpers/canvas_ui_code_token.h"

namespace UI {
namespace {

// Every first user's Begin is matched by a last user's End; a torn count would lose or double one.
class CountingToken : public CanvasUICodeToken {
public:
    void BeginUICode() override { ++begins; }
    void EndUICode() override { ++ends; }
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
};

TEST(CanvasUICodeScope, ScopesOnSeveralThreadsKeepTheCountExact) {
    auto token = std::make_shared<CountingToken>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([token] {
            for (int i = 0; i < 20000; ++i) {
                const CanvasUICodeScope outer(token);
                const CanvasUICodeScope inner(token);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(token->GetUseCount(), 0);
    EXPECT_GT(token->begins.load(), 0);
    EXPECT_EQ(token->begins.load(), token->ends.load());
}

}  // namespace
}  // namespace UI
