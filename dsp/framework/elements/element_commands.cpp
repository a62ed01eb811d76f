// The command mailbox of an element: posting on the GUI thread, the audio-side drain, and the GUI-side
// idle step that finishes returned commands and runs queued work while processing is stopped.

#include <cassert>

#include "dsp/framework/elements/element_impl.h"

namespace DSP {

namespace {

// One slot of every block stays free, so a block of 1024 slots takes 1023 commands.
constexpr uint64_t kSlotsPerBlock = 1024;
constexpr uint64_t kCommandsPerBlock = kSlotsPerBlock - 1;

}  // namespace

void ElementImpl::PostCommand(DSPCommand* command) {
    if (command == nullptr) return;
    host->OnCommandPosted(this, command);
    ++commandsOutstanding;
    ProvideReturnRoom();
    if (host->IsProcessingLive()) {
        Requeue(command);
        return;
    }
    Atomic::ScopedLock lock(*host->GetProcessingLock(), std::try_to_lock);
    if (!lock.IsLocked()) {
        Requeue(command);
        return;
    }
    RunNow(command);
}

void ElementImpl::RunNow(DSPCommand* command) {
    // Commands queued earlier, for this element and its children, apply before this one.
    DrainCommands();
    if (!command->ExecuteOnDSP()) command->pending = false;
    if (command->pending && !command->ExecuteOnGUI()) command->pending = false;
    if (!command->pending) {
        Finish(command);
        return;
    }
    if (!incoming.Enqueue(std::move(command))) Finish(command);  // no memory for another cycle
}

void ElementImpl::Requeue(DSPCommand* command) {
    if (incoming.Enqueue(std::move(command))) return;
    // The queue cannot grow: run the command now rather than lose it, waiting for the processing lock.
    Atomic::ScopedLock lock(*host->GetProcessingLock());
    RunNow(command);
}

void ElementImpl::Finish(DSPCommand* command) {
    host->OnCommandFinished(this, command);
    delete command;
    --commandsOutstanding;
}

void ElementImpl::ProvideReturnRoom() {
    // Every outstanding command may come back in one drain. The audio side must not allocate, so the GUI
    // side donates the blocks it will need; the drain still stops safely if a donation failed.
    while (commandsOutstanding > returnRoom) {
        if (!returned.DonateBlock(kSlotsPerBlock)) return;
        returnRoom += kCommandsPerBlock;
    }
}

void ElementImpl::DrainCommands() noexcept {
    for (ElementImpl* child : children)
        child->DrainCommands();
    DSPCommand* command = nullptr;
    while (true) {
        // A command taken must fit into the return queue: only the GUI side may delete it. When the queue
        // is full the rest waits in `incoming` for the next drain.
        if (!incoming.HasItems()) break;
        if (!returned.HasRoom()) return;
        if (!incoming.TryDequeue(command)) break;
        if (command->pending && !command->ExecuteOnDSP()) command->pending = false;
        const bool queued = returned.TryEnqueue(std::move(command));
        assert(queued);  // room only grows between HasRoom and here
        (void)queued;
    }
    OnCommandsDrained();
}

void ElementImpl::Idle() {
    DSPCommand* command = nullptr;
    while (returned.TryDequeue(command)) {
        if (command->cancelled) command->pending = false;
        if (command->pending && !command->ExecuteOnGUI()) command->pending = false;
        if (command->pending)
            Requeue(command);
        else
            Finish(command);
    }
    if (!host->IsProcessingLive()) {
        Atomic::ScopedLock lock(*host->GetProcessingLock(), std::try_to_lock);
        if (lock.IsLocked()) RunQueuedWorkStopped();
    }
    for (ElementImpl* child : children)
        child->Idle();
    OnIdle();
}

void ElementImpl::RunQueuedWorkStopped() {
    stillPending.clear();
    DSPCommand* command = nullptr;
    while (incoming.TryDequeue(command)) {
        if (command->pending && !command->ExecuteOnDSP()) command->pending = false;
        if (command->cancelled) command->pending = false;
        if (command->pending && !command->ExecuteOnGUI()) command->pending = false;
        if (command->pending)
            stillPending.push_back(command);
        else
            Finish(command);
    }
    for (DSPCommand* pending : stillPending) {
        if (!incoming.Enqueue(std::move(pending))) Finish(pending);
    }
    stillPending.clear();
}

}  // namespace DSP
