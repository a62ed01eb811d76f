/*
 * Pins down when a command's audio step, GUI step and deletion happen while the host is live,
 * stopped or locked. Commands log their steps or check their order, and the tests call
 * PostCommand, Process and Idle in a set sequence, so the expected log is exact. Process moves
 * commands from the incoming queue to the returned one, Idle picks them up there, and the host
 * counts each until it is finished.
 */
#include "dsp/framework/elements/element_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "dsp/framework/commands/commands_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace {

using DSP::TestElement;
using DSP::TestElementHost;

// Records its steps into a shared log ("<name>:dsp", "<name>:gui", "<name>:deleted"). `dspCycles` and
// `guiCycles` say how many times each step asks to go on.
class LoggingCommand : public DSP::DSPCommand {
public:
    // With the default counts the audio step returns true once, which sends the command on to its
    // GUI step, and that step's false ends it.
    LoggingCommand(std::vector<std::string>& log, std::string name, int dspCycles = 1, int guiCycles = 0)
        : log(log), name(std::move(name)), dspCycles(dspCycles), guiCycles(guiCycles) {}
    ~LoggingCommand() override { log.push_back(name + ":deleted"); }
    bool ExecuteOnDSP() override {
        log.push_back(name + ":dsp");
        // Compares before it decrements: a count of 1 gives true once and then false, a count of 0
        // gives false on the first step.
        return dspCycles-- > 0;
    }
    bool ExecuteOnGUI() override {
        log.push_back(name + ":gui");
        return guiCycles-- > 0;
    }

private:
    std::vector<std::string>& log;
    std::string name;
    int dspCycles;
    int guiCycles;
};

using Log = std::vector<std::string>;

class ElementCommands : public testing::Test {
protected:
    // A block of no frames and no buffers still drains the command queue, so these tests need no
    // audio data.
    void Process() { element.Process(0, nullptr); }

    TestElementHost host;
    TestElement element{&host, "E"};
    // Destroyed before the element, whose destructor deletes queued commands that write to this
    // log; a test must therefore finish its commands before it returns.
    Log log;
};

TEST_F(ElementCommands, WhileLiveTheAudioStepWaitsForTheNextBlockAndTheGuiStepForIdle) {
    host.live = true;
    element.PostCommand(new LoggingCommand(log, "a"));
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(host.GetOutstandingCount(), 1u);
    Process();
    EXPECT_EQ(log, (Log{"a:dsp"}));
    element.Idle();
    EXPECT_EQ(log, (Log{"a:dsp", "a:gui", "a:deleted"}));
    EXPECT_EQ(host.commandsFinished, 1u);
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
}

TEST_F(ElementCommands, WhileStoppedBothStepsRunInsidePostAfterEverythingQueuedChildrenFirst) {
    TestElement child(&host, "Child");
    element.AddChildElement(&child);
    host.live = true;
    element.PostCommand(new LoggingCommand(log, "parent"));
    child.PostCommand(new LoggingCommand(log, "child"));
    host.live = false;
    element.PostCommand(new LoggingCommand(log, "now"));
    // A post while stopped first drains the tree, children before their parent, and then runs both
    // steps of the new command. The two queued earlier have had only their audio step and wait for
    // an idle.
    EXPECT_EQ(log, (Log{"child:dsp", "parent:dsp", "now:dsp", "now:gui", "now:deleted"}));
    element.Idle();  // the queued two come back and finish, the child's through the child's idle
    // Five entries so far, plus a GUI step and a deletion for each of the two queued commands: 5 +
    // 4 = 9.
    EXPECT_EQ(log.size(), 9u);
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
}

TEST_F(ElementCommands, WhileStoppedButLockedThePostIsQueued) {
    Atomic::ScopedLock held(*host.GetProcessingLock());  // same thread: a re-entrant lock would be taken
    std::thread other([&] { element.PostCommand(new LoggingCommand(log, "a")); });
    other.join();
    EXPECT_TRUE(log.empty());
    Process();
    EXPECT_EQ(log, (Log{"a:dsp"}));
    element.Idle();
}

TEST_F(ElementCommands, StepsThatAskForAnotherCycleAlternateUntilOneStops) {
    host.live = true;
    // The GUI count of 2 gives true, true, false, so the command ends in the third round, after
    // three of its five possible audio cycles. The fourth round finds nothing to run.
    element.PostCommand(new LoggingCommand(log, "a", 5, 2));
    for (int i = 0; i < 4; ++i) {
        Process();
        element.Idle();
    }
    EXPECT_EQ(log, (Log{"a:dsp", "a:gui", "a:dsp", "a:gui", "a:dsp", "a:gui", "a:deleted"}));
}

TEST_F(ElementCommands, AFalseAudioStepSkipsTheGuiStep) {
    host.live = true;
    element.PostCommand(new LoggingCommand(log, "a", 0));
    Process();
    element.Idle();
    EXPECT_EQ(log, (Log{"a:dsp", "a:deleted"}));
}

TEST_F(ElementCommands, ACommandCancelledOnItsWayBackIsDeletedWithoutItsGuiStep) {
    host.live = true;
    auto* command = new LoggingCommand(log, "a");
    element.PostCommand(command);
    Process();
    // The command has already had its audio step and sits in the returned queue, so only the GUI
    // step is left to suppress. The pointer must not be used after the idle below, which deletes
    // the command.
    command->Cancel();
    element.CancelCommand(command);
    element.Idle();
    EXPECT_EQ(log, (Log{"a:dsp", "a:deleted"}));
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
}

TEST_F(ElementCommands, ALiveCommandCancelledBeforeTheNextBlockStillGetsItsAudioStep) {
    host.live = true;
    auto* command = new LoggingCommand(log, "a");
    element.PostCommand(command);
    command->Cancel();
    element.CancelCommand(command);
    Process();
    element.Idle();
    EXPECT_EQ(log, (Log{"a:dsp", "a:deleted"}));
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
}

TEST(ElementCommandsRebuild, AnElementDestroyedWithCommandsInBothQueuesDropsThemAndFinishesThem) {
    TestElementHost host;
    host.live = true;
    // Lives outside the element's scope because the deletions in the element's destructor still
    // write to it.
    Log log;
    {
        TestElement element{&host, "E"};
        element.PostCommand(new LoggingCommand(log, "returned"));
        element.Process(0, nullptr);
        element.PostCommand(new LoggingCommand(log, "incoming"));
        ASSERT_EQ(host.GetOutstandingCount(), 2u);
    }
    // The one still incoming is dropped without its audio step.
    std::ranges::sort(log);
    EXPECT_EQ(log, (Log{"incoming:deleted", "returned:deleted", "returned:dsp"}));
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
    EXPECT_EQ(host.commandsFinished, 2u);
}

TEST_F(ElementCommands, IdleWhileStoppedRunsQueuedWorkAndKeepsUnfinishedCommandsInOrder) {
    host.live = true;
    // The first idle runs audio (2, true) and GUI (1, true), so the command is queued again; the
    // second runs audio (1, true) and GUI (0, false), which ends it.
    element.PostCommand(new LoggingCommand(log, "a", 2, 1));
    element.PostCommand(new LoggingCommand(log, "b", 0));
    auto* cancelled = new LoggingCommand(log, "c");
    element.PostCommand(cancelled);
    // CancelCommand is not called here: the command's own cancelled state is enough to drop its
    // GUI step.
    cancelled->Cancel();
    host.live = false;
    element.Idle();
    // The cancelled one still gets its audio step; "a" asks for one more cycle and stays queued.
    EXPECT_EQ(log, (Log{"a:dsp", "a:gui", "b:dsp", "b:deleted", "c:dsp", "c:deleted"}));
    log.clear();
    element.Idle();
    EXPECT_EQ(log, (Log{"a:dsp", "a:gui", "a:deleted"}));
    EXPECT_EQ(element.idles, 2);
}

TEST_F(ElementCommands, FifteenHundredLivePostsAllRunAtTheNextDrainInOrder) {
    host.live = true;
    uint64_t next = 0, outOfOrder = 0;
    for (uint64_t i = 0; i < 1500; ++i)
        element.PostCommand(new DSP::NumberedCommand(i, next, outOfOrder));
    // 1500 exceeds the 1023 commands that fill the return queue in the next test, so this drain
    // has to add a block to it, and memory is available.
    Process();
    EXPECT_EQ(next, 1500u);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(element.drainsEmptied, 1);
    element.Idle();
    EXPECT_EQ(host.commandsFinished, 1500u);
}

TEST_F(ElementCommands, AFullReturnQueueStopsTheDrainAndLosesNothing) {
    host.live = true;
    host.ReserveOutstanding(4096);  // the host's bookkeeping must not allocate while allocations fail
    uint64_t next = 0, outOfOrder = 0;
    for (uint64_t i = 0; i < 1023; ++i)
        element.PostCommand(new DSP::NumberedCommand(i, next, outOfOrder));
    Process();  // the return queue is now full, and nobody idles
    // Created before allocations start to fail, since each command needs memory of its own.
    std::vector<DSP::DSPCommand*> more;
    for (uint64_t i = 1023; i < 2023; ++i)
        more.push_back(new DSP::NumberedCommand(i, next, outOfOrder));
    // No memory for the return queue's extra block: the drain must hold the commands back instead.
    DSP::Testing::FailAllocations(true);
    for (auto* command : more)
        element.PostCommand(command);
    DSP::Testing::FailAllocations(false);
    Process();
    // None of the 1000 held commands has run: an audio step is taken only when there is room to
    // hand the command back.
    EXPECT_EQ(next, 1023u);
    EXPECT_EQ(element.drainsEmptied, 1);  // this drain did not empty the incoming queue
    // Taking the 1023 commands back makes room again, so the next block can run the held ones:
    // 1023 + 1000 = 2023.
    element.Idle();
    Process();
    EXPECT_EQ(next, 2023u);
    EXPECT_EQ(outOfOrder, 0u);
    element.Idle();
    EXPECT_EQ(host.commandsFinished, 2023u);
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
}

TEST(ElementCommandsLifetime, DestructionDeletesQueuedCommandsAndReportsEach) {
    TestElementHost host;
    host.live = true;
    Log log;
    {
        TestElement element(&host, "E");
        element.PostCommand(new LoggingCommand(log, "waiting"));
        element.PostCommand(new LoggingCommand(log, "back"));
        element.Process(0, nullptr);
        // The first two are on their way back by now and this one is still incoming, so the
        // destructor finds commands in both queues.
        element.PostCommand(new LoggingCommand(log, "late"));
    }
    EXPECT_EQ(host.commandsFinished, 3u);
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
    // Exactly one: none would mean a leak, two a double deletion.
    EXPECT_EQ(std::count(log.begin(), log.end(), "late:deleted"), 1);
}

}  // namespace
