#pragma once

// Commands for tests of the mailbox.

#include <cstdint>

#include "dsp/framework/commands/dsp_command.h"

namespace DSP {

/// Its audio step compares its number with the count of audio steps so far, counting those out of order.
/// Both counters belong to the side that runs audio steps. The GUI step finishes it.
class NumberedCommand : public DSPCommand {
public:
    NumberedCommand(uint64_t number, uint64_t& nextOnAudio, uint64_t& outOfOrder)
        : number(number), nextOnAudio(nextOnAudio), outOfOrder(outOfOrder) {}
    bool ExecuteOnDSP() override {
        if (number != nextOnAudio) ++outOfOrder;
        ++nextOnAudio;
        return true;
    }

private:
    uint64_t number;
    uint64_t& nextOnAudio;
    uint64_t& outOfOrder;
};

}  // namespace DSP
