#pragma once

// Functions of a shared library that is opened on the first call of any of them instead of being linked:
// the call sites keep calling the library's own names, which are defined here, hidden, as small jumps
// through a slot each. A slot starts empty; the first call opens the library (LoadedLibrary), looks its
// function up, fills the slot and goes on into it with the caller's arguments untouched, so a process that
// never calls the library (a command-line render) neither loads nor binds it and the libraries it needs.
//
// When the library or the function is missing, the slot gets a function that returns zero (a null
// pointer, False, 0): callers meet what they already handle from the library's first call (no display,
// no extension). Any thread but the audio thread: the first call of each function takes a lock of ours
// and the dynamic loader's; later calls cost one indirect jump. A name is listed once per program or module.
//
// x86-64 System V only. A function that takes its arguments on the stack or in vector registers passes
// them through unchanged; nothing here knows a signature.
//
//     // one .cpp per library, kept out of unity builds; vn_first_call_library (CMake) does that and
//     // gives it the soname of the library found as VN_FIRST_CALL_SONAME:
//     #define VN_ZLIB_FUNCTIONS(X) X(crc32) X(zlibVersion)
//     VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_ZLIB_FUNCTIONS)

#include "platform/kernel/loaded_library.h"

namespace Platform::FirstCall {

struct Library;

/// One function's slot. `target` is read by the jump, written once its function is found.
struct Slot {
    void* target;
    const char* name;
    Library* library;
};

/// The library the slots of one list open, once; opened on the first call of any of its functions.
struct Library {
    const char* soname;
    LoadedLibrary opened;  // under the binding's lock
    bool tried;
};

/// Finds `slot`'s function (opening its library the first time) and fills the slot; the zero function
/// when it is missing. Called by the jumps, never directly.
extern "C" [[gnu::visibility("hidden")]] void* VnFirstCallBind(Slot* slot) noexcept;

}  // namespace Platform::FirstCall

// clang-format off
// The jump for `symbol`, named `symbol`, through `vn_first_call_slot_<symbol>`.
#define VN_FIRST_CALL_JUMP(symbol)                                                  \
    asm(".text\n"                                                                   \
        ".p2align 4\n"                                                              \
        ".globl " #symbol "\n"                                                      \
        ".hidden " #symbol "\n"                                                     \
        ".type " #symbol ", @function\n" #symbol ":\n"                              \
        ".cfi_startproc\n"                                                          \
        "    movq vn_first_call_slot_" #symbol "(%rip), %r11\n"                     \
        "    testq %r11, %r11\n"                                                    \
        "    jz 1f\n"                                                               \
        "    jmp *%r11\n"                                                           \
        "1:  leaq vn_first_call_slot_" #symbol "(%rip), %r11\n"                     \
        "    jmp vn_first_call_resolve\n"                                           \
        ".cfi_endproc\n"                                                            \
        ".size " #symbol ", .-" #symbol "\n");

#define VN_FIRST_CALL_SLOT(symbol)                                                  \
    extern "C" {                                                                    \
    [[gnu::used, gnu::visibility("hidden")]] constinit ::Platform::FirstCall::Slot  \
        vn_first_call_slot_##symbol{nullptr, #symbol, &vnFirstCallLibrary};         \
    }                                                                               \
    VN_FIRST_CALL_JUMP(symbol)

/// Defines every function of `list` (an X-macro of names) as bound to `soname` on first call. Once per
/// program or module for each library, in a file of its own (the jumps are top-level assembly).
#define VN_FIRST_CALL_LIBRARY(soname, list)                                         \
    namespace {                                                                     \
    constinit ::Platform::FirstCall::Library vnFirstCallLibrary{soname, {}, false}; \
    }                                                                               \
    list(VN_FIRST_CALL_SLOT)
// clang-format on
