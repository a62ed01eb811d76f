#pragma once

// A change that the GUI side hands to an element's audio side: the audio step runs at the start of the
// element's next processing call (or on the GUI thread under the processing lock while processing is not
// live), then the GUI step runs on the GUI thread. Commands are created and deleted on the GUI side only;
// between PostCommand and deletion the element's queues own them.
//
// Cancelling drops only the command's return to the GUI side: once posted, its audio step still runs, so no
// queued edit is lost when an editor closes and cancels what it posted. A command whose element is destroyed
// (a rebuild replaces the element) is deleted with the element's queues, audio step or not, and reported to
// the host as finished; counts of commands in flight that live in the element go with it.

namespace DSP {

class DSPCommand {
public:
    DSPCommand() = default;
    // The element's queues and the host's outstanding list refer to the command by address.
    DSPCommand(const DSPCommand&) = delete;
    DSPCommand& operator=(const DSPCommand&) = delete;

    /// The audio step, under the processing lock. False finishes the command and skips its GUI step.
    [[nodiscard]] virtual bool ExecuteOnDSP() = 0;
    /// The GUI step. True asks for another cycle (audio step, then GUI step again); false finishes.
    [[nodiscard]] virtual bool ExecuteOnGUI() { return false; }
    [[nodiscard]] virtual bool IsPending() const { return pending; }
    /// Marks the command cancelled; the GUI side finishes it the next time it looks at it, without its GUI
    /// step. A cancelled command still waiting in the incoming queue gets its audio step first.
    virtual void Cancel() { cancelled = true; }
    virtual ~DSPCommand() = default;

    // Written by whichever side runs a step; the queues hand the command over with release and acquire, so
    // only one side touches it at a time.
    bool pending = true;
    bool cancelled = false;
};

/// Where a command can be posted without knowing the element's type.
class DSPCommandMailbox {
public:
    virtual ~DSPCommandMailbox() = default;
    /// GUI thread. Takes ownership of the command.
    virtual void PostCommand(DSPCommand* command) = 0;
};

}  // namespace DSP
