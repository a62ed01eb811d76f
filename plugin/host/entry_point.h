#pragma once

// The host boundary's one entry: the module exports it as PluginCoreCallback (C linkage). Per call it checks
// the magic number and the opcode, runs the opcode's guards in their stated order (core null 4, block null
// 5, selector refused 2; some after the section is entered), holds the section the opcode's rule names for
// the whole call, and forwards to one operation of the instance. It keeps no state.
//
// Section rules: none (0, 1, 7, 40); either (selector 0 processing, 1 UI, 2 or more refused); any (25 to
// 28: 1 UI, every other value processing); processing only (22 to 24); UI only (29 to 33); unlocked (38,
// 39). Opcode 38 enters the section its sub-command's work needs: the UI section to count and name the
// elements, the processing section to store transform values, none for the process-wide switches.
// Opcodes 17, 20 and 21 on the UI selector take the processing section first and then the UI section: their
// work needs both, and the lock order everywhere is processing, then UI.
//
// Never throws: an exception from an instance leaves through the section's release and becomes status 6.
// Null pointers inside a block (records, channel buffers, transport record, answer and chunk pointers)
// answer 5; non-finite parameter values and sample rates answer 6.

#include <cstdint>

#include "plugin/host/host_abi.h"

namespace Host {

/// The section rule of an opcode, exposed for the tests of the rule table.
enum class SectionRule { None, Either, Any, ProcessingOnly, UIOnly, Unlocked };
[[nodiscard]] SectionRule SectionRuleOf(uint32_t opcode) noexcept;

[[nodiscard]] int32_t PluginCoreCallback(int32_t magic, uint32_t opcode, uint64_t selector, void* core,
                                         void* args) noexcept;

}  // namespace Host
