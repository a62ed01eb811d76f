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
    if (this->token && this->token->useCount.fetch_add(1) == 0) this->token->Enter();
}

PluginUICodeToken::Scope::~Scope() {
    if (token && token->useCount.fetch_sub(1) == 1) token->Leave();
}

PluginUICodeToken::PluginUICodeToken(std::shared_ptr<Atomic::CriticalSection> uiLock, UICodeHost* instance)
    : uiLock(std::move(uiLock)), instance(instance) {}

bool PluginUICodeToken::IsReopenPending() const {
    const auto* host = instance.load(std::memory_order_acquire);
    return host == nullptr || host->IsReopenPending();
}

void PluginUICodeToken::Enter() {
    if (auto* host = instance.load(std::memory_order_acquire)) {
        host->NotifyUICodeBegin();
        hostToldBegin = true;
    }
    uiLock->Section().Enter();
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
    uiLock->Section().Leave();
    // A detached instance is gone: the end of UI code is not reported through it (its host connection
    // went with it), and nothing of it is touched.
    if (auto* host = instance.load(std::memory_order_acquire); host && hostToldBegin) host->NotifyUICodeEnd();
    hostToldBegin = false;
}

void PluginUICodeToken::OnHostCallBegin() {
    if (!active) return;
    ++hostCallDepth;
    if (leaveHook) leaveHook();
}

void PluginUICodeToken::OnHostCallEnd() {
    if (!active) return;
    if (--hostCallDepth == 0 && enterHook) enterHook();
}

}  // namespace Instance
