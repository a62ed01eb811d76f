#include "plugin/instance/plugin_ui_code_token.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Instance::PluginUICodeToken;

struct FakeInstance : Instance::UICodeHost {
    void NotifyUICodeBegin() override { log += "5"; }
    void NotifyUICodeEnd() override { log += "4"; }
    [[nodiscard]] bool IsReopenPending() const override { return reopenPending; }
    std::string log;
    bool reopenPending = false;
};

// Whether another thread could take the UI lock right now.
bool LockIsFree(Atomic::CriticalSection& lock) {
    bool free = false;
    std::thread([&] {
        free = lock.Section().TryEnter();
        if (free) lock.Section().Leave();
    }).join();
    return free;
}

class UICodeTokenTest : public ::testing::Test {
protected:
    std::shared_ptr<Atomic::CriticalSection> uiLock = std::make_shared<Atomic::CriticalSection>(String("UI"));
    std::optional<FakeInstance> instance{std::in_place};
    std::shared_ptr<PluginUICodeToken> token = std::make_shared<PluginUICodeToken>(uiLock, &*instance);
};

TEST_F(UICodeTokenTest, NestedScopesTellTheHostOnceAndHoldTheLock) {
    {
        PluginUICodeToken::Scope outer(token);
        EXPECT_FALSE(LockIsFree(*uiLock));
        {
            PluginUICodeToken::Scope inner(token);
            EXPECT_EQ(instance->log, "5");
        }
        EXPECT_TRUE(token->IsActive());
    }
    EXPECT_EQ(instance->log, "54");
    EXPECT_TRUE(LockIsFree(*uiLock));
    EXPECT_FALSE(token->IsActive());
}

TEST_F(UICodeTokenTest, SwitchesTheControlWordAndRestoresIt) {
    const uint32_t before = _mm_getcsr();
    {
        PluginUICodeToken::Scope scope(token);
        EXPECT_EQ(_mm_getcsr(), Instance::UICodeControlWord(before));
        EXPECT_NE(_mm_getcsr() & (1u << 15), 0u);  // flush to zero
        EXPECT_NE(_mm_getcsr() & (1u << 6), 0u);   // denormals are zero
    }
    EXPECT_EQ(_mm_getcsr(), before);
}

TEST_F(UICodeTokenTest, NestedHostCallbacksStepTheHooksAsideOnce) {
    std::string hooks;
    token->SetEnterHook([&] { hooks += "E"; });
    token->SetLeaveHook([&] { hooks += "L"; });
    PluginUICodeToken::Scope scope(token);
    token->OnHostCallBegin();
    token->OnHostCallBegin();
    token->OnHostCallEnd();
    EXPECT_EQ(hooks, "ELL");
    token->OnHostCallEnd();
    EXPECT_EQ(hooks, "ELLE");  // only after the outer callback returns
    EXPECT_EQ(token->GetHostCallDepth(), 0);
}

TEST_F(UICodeTokenTest, HostCallbacksOutsideUICodeDoNothing) {
    int hookRuns = 0;
    token->SetLeaveHook([&] { ++hookRuns; });
    token->OnHostCallBegin();
    token->OnHostCallEnd();
    EXPECT_EQ(hookRuns, 0);
    EXPECT_EQ(token->GetHostCallDepth(), 0);
}

TEST_F(UICodeTokenTest, ReopenPendingFollowsTheInstanceUntilItIsGone) {
    instance->reopenPending = false;
    EXPECT_FALSE(token->IsReopenPending());
    instance->reopenPending = true;
    EXPECT_TRUE(token->IsReopenPending());
    instance->reopenPending = false;
    token->DetachInstance();
    instance.reset();
    EXPECT_TRUE(token->IsReopenPending());
}

TEST_F(UICodeTokenTest, ATokenOutlivingItsInstanceOnlyTakesTheLock) {
    token->DetachInstance();
    instance.reset();  // ASan reports any later touch of the instance
    {
        PluginUICodeToken::Scope scope(token);
        EXPECT_FALSE(LockIsFree(*uiLock));
    }
    EXPECT_TRUE(LockIsFree(*uiLock));
}

TEST_F(UICodeTokenTest, AnInstanceDeletedInsideAScopeIsNotToldTheEnd) {
    {
        PluginUICodeToken::Scope scope(token);
        EXPECT_EQ(instance->log, "5");
        token->DetachInstance();
        instance.reset();
    }
    EXPECT_TRUE(LockIsFree(*uiLock));
}

// The processing thread reports a latency change inside a UI code scope while the UI thread may hold one:
// its scope must wait for the UI section instead of riding on the other thread's count, and must leave the
// section on its own thread.
TEST_F(UICodeTokenTest, AScopeOnAnotherThreadWaitsForTheSectionAndLeavesItItself) {
    std::atomic<bool> starting{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> sawLockHeld{false};
    std::thread other;
    {
        PluginUICodeToken::Scope held(token);
        other = std::thread([&] {
            starting = true;
            PluginUICodeToken::Scope scope(token);
            inside = true;
            sawLockHeld = !LockIsFree(*uiLock);
        });
        while (!starting)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(inside.load());  // still waiting for the section this thread holds
        EXPECT_EQ(token->GetUseCount(), 2);
    }
    other.join();
    EXPECT_TRUE(inside.load());
    EXPECT_TRUE(sawLockHeld.load());
    EXPECT_TRUE(LockIsFree(*uiLock));  // each thread left what it entered
    EXPECT_EQ(token->GetUseCount(), 0);
}

}  // namespace
