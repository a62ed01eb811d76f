#include "platform/kernel/first_call.h"

#include <mutex>

namespace Platform::FirstCall {
namespace {

std::mutex& BindingLock() noexcept {
    static std::mutex lock;
    return lock;
}

}  // namespace

extern "C" char vn_first_call_zero[];  // below

extern "C" void* VnFirstCallBind(Slot* slot) noexcept {
    void* target = __atomic_load_n(&slot->target, __ATOMIC_ACQUIRE);
    if (target != nullptr) return target;
    const std::lock_guard hold(BindingLock());
    Library& library = *slot->library;
    if (!library.tried) {
        library.tried = true;
        library.opened = LoadedLibrary::Open(library.soname);
    }
    target = library.opened.Symbol(slot->name);
    if (target == nullptr) target = vn_first_call_zero;
    __atomic_store_n(&slot->target, target, __ATOMIC_RELEASE);
    return target;
}

}  // namespace Platform::FirstCall

// The first call of a function lands here with its slot in r11 and the caller's arguments in place: every
// register that can carry one (rdi, rsi, rdx, rcx, r8, r9, rax for a variadic call's vector count,
// xmm0-7) is kept across the binding, and the stack is as the caller left it when the function is entered.
asm(".text\n"
    ".p2align 4\n"
    ".globl vn_first_call_resolve\n"
    ".hidden vn_first_call_resolve\n"
    ".type vn_first_call_resolve, @function\n"
    "vn_first_call_resolve:\n"
    ".cfi_startproc\n"
    "    pushq %rbp\n"
    ".cfi_def_cfa_offset 16\n"
    ".cfi_offset %rbp, -16\n"
    "    movq %rsp, %rbp\n"
    ".cfi_def_cfa_register %rbp\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %rdx\n"
    "    pushq %rcx\n"
    "    pushq %r8\n"
    "    pushq %r9\n"
    "    pushq %rax\n"
    "    subq $136, %rsp\n"  // eight vector registers, and the stack 16-byte aligned for the call
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    movq %r11, %rdi\n"
    "    call VnFirstCallBind\n"
    "    movq %rax, %r11\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    addq $136, %rsp\n"
    "    popq %rax\n"
    "    popq %r9\n"
    "    popq %r8\n"
    "    popq %rcx\n"
    "    popq %rdx\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    popq %rbp\n"
    ".cfi_def_cfa %rsp, 8\n"
    "    jmp *%r11\n"
    ".cfi_endproc\n"
    ".size vn_first_call_resolve, .-vn_first_call_resolve\n"
    // What a missing function returns: zero in every return register.
    ".p2align 4\n"
    ".globl vn_first_call_zero\n"
    ".hidden vn_first_call_zero\n"
    ".type vn_first_call_zero, @function\n"
    "vn_first_call_zero:\n"
    ".cfi_startproc\n"
    "    xorl %eax, %eax\n"
    "    xorl %edx, %edx\n"
    "    pxor %xmm0, %xmm0\n"
    "    pxor %xmm1, %xmm1\n"
    "    ret\n"
    ".cfi_endproc\n"
    ".size vn_first_call_zero, .-vn_first_call_zero\n");
