#include "plugin/instance/plugin_ui_code_token.h"

#include <xmmintrin.h>

#include <utility>

namespace Instance {

namespace {

constexpr uint32_t kFlushToZero = 1u << 15;
constexpr uint32_t kDenormalsAreZero = 1u << 6;
constexpr uint32_t kDenormalMask = 1u << 8;
constexpr uint32_t kUnderflowMask = 1u << 11;

}  // namespace

uint32_t UICodeControlWord(uint32_t current) noexcept {
    return current | kFlushToZero | kDenormalsAreZero | kDenormalMask | kUnderflowMask;
}

PluginUICodeToken::Scope::Scope(std::shared_ptr<PluginUICodeToken> token) : token(std::move(token)) {
    if (this->token) this->token->Open();
}

PluginUICodeToken::Scope::~Scope() {
    if (token) token->Close();
}

void PluginUICodeToken::Open() {
    useCount.fetch_add(1);
    if (owner.load() == std::this_thread::get_id()) {
        ++ownerDepth;
        return;
    }
    // Another thread may hold the token: Enter waits for the UI section, after which this thread owns it.
    Enter();
    owner.store(std::this_thread::get_id());
    ownerDepth = 1;
}

void PluginUICodeToken::Close() {
    useCount.fetch_sub(1);
    if (--ownerDepth > 0) return;
    owner.store(std::thread::id{});
    Leave();
}

PluginUICodeToken::PluginUICodeToken(std::shared_ptr<Atomic::CriticalSection> uiLock, UICodeHost* instance)
    : uiLock(std::move(uiLock)), instance(instance) {}

bool PluginUICodeToken::IsReopenPending() const {
    const auto* host = instance.load(std::memory_order_acquire);
    return host == nullptr || host->IsReopenPending();
}

void PluginUICodeToken::Enter() {
    bool told = false;
    if (auto* host = instance.load(std::memory_order_acquire)) {
        host->NotifyUICodeBegin();
        told = true;
    }
    uiLock->Section().Enter();
    // Written only under the section: a thread waiting above must not touch what the holder reads.
    hostToldBegin = told;
    if (enterHook) enterHook();
    if (controlWordSaved) {
        _mm_setcsr(savedControlWord);
        controlWordSaved = false;
    }
    savedControlWord = _mm_getcsr();
    controlWordSaved = true;
    _mm_setcsr(UICodeControlWord(savedControlWord));
    hostCallDepth = 0;
    active = true;
}

void PluginUICodeToken::Leave() {
    active = false;
    if (controlWordSaved) {
        _mm_setcsr(savedControlWord);
        controlWordSaved = false;
    }
    if (leaveHook) leaveHook();
    const bool told = std::exchange(hostToldBegin, false);
    uiLock->Section().Leave();
    // A detached instance is gone: the end of UI code is not reported through it (its host connection
    // went with it), and nothing of it is touched.
    if (auto* host = instance.load(std::memory_order_acquire); host && told) host->NotifyUICodeEnd();
}

bool PluginUICodeToken::HeldByCaller() const noexcept {
    // Only the holding thread reads active: host callbacks from other threads are not UI code.
    return owner.load() == std::this_thread::get_id() && active;
}

void PluginUICodeToken::OnHostCallBegin() {
    if (!HeldByCaller()) return;
    ++hostCallDepth;
    if (leaveHook) leaveHook();
}

void PluginUICodeToken::OnHostCallEnd() {
    if (!HeldByCaller()) return;
    if (--hostCallDepth == 0 && enterHook) enterHook();
}

}  // namespace Instance
