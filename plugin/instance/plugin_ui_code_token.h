#pragma once

// The token through which UI code that runs outside a wrapper call (editor messages, the instance timer,
// the canvas tick) behaves as if it ran inside one: it holds the instance's UI section, tells the host that
// UI code begins and ends, switches the floating-point mode, and tells whether its instance still exists.
// The instance makes one token and shares it with its context, canvas and timers; the token can outlive the
// instance, whose destructor detaches it, after which the token reaches nothing of the instance.
//
// Threads: UI code, which may run on more than one thread (the host's UI thread, the timer thread, the
// processing thread telling the UI side of a latency change while processing is idle). Nesting is counted
// per thread: a scope opened on a thread that does not hold the token enters it (and waits for the UI
// section), so every scope runs under the section and the section is left on the thread that entered it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "ui/core/helpers/canvas_ui_code_token.h"
#include "vnbase/util/critical_section.h"

namespace Instance {

/// What the token reaches of its instance while attached.
class UICodeHost {
public:
    virtual ~UICodeHost() = default;
    /// Host callbacks 5 and 4 on the UI selector.
    virtual void NotifyUICodeBegin() = 0;
    virtual void NotifyUICodeEnd() = 0;
    /// True while an editor reopen is pending after a rebuild.
    [[nodiscard]] virtual bool IsReopenPending() const = 0;
};

/// Also the canvas's token: the editor's timers and messages run under the same section and scope.
class PluginUICodeToken : public UI::CanvasUICodeToken {
public:
    /// Enters the token on construction unless the calling thread holds it already, leaves it on
    /// destruction when that thread's outermost scope closes, so nested scopes tell the host once.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<PluginUICodeToken> token);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<PluginUICodeToken> token;
    };

    PluginUICodeToken(std::shared_ptr<Atomic::CriticalSection> uiLock, UICodeHost* instance);
    ~PluginUICodeToken() override = default;
    // Holders share one token by pointer; a copy would hold the lock a second time behind their backs.
    PluginUICodeToken(const PluginUICodeToken&) = delete;
    PluginUICodeToken& operator=(const PluginUICodeToken&) = delete;

    [[nodiscard]] virtual const std::shared_ptr<Atomic::CriticalSection>& GetUILock() const { return uiLock; }
    /// The instance's reopen flag; true once the instance is gone.
    [[nodiscard]] bool IsReopenPending() const override;
    /// Tells the host (while attached), takes the UI section, runs the enter hook, switches the control word.
    virtual void Enter();
    /// The reverse of Enter. A scope still open when its instance went away ends without telling the host.
    virtual void Leave();

    // UI::CanvasUICodeToken: the canvas's scopes are the instance's.
    [[nodiscard]] Atomic::CriticalSection* GetLock() override { return uiLock.get(); }
    void BeginUICode() override { Open(); }
    void EndUICode() override { Close(); }

    /// Around every host callback made from UI code: the UI framework's hooks step aside while the host runs.
    void OnHostCallBegin();
    void OnHostCallEnd();

    /// Called by the instance's destructor: from now on nothing of the instance is reached.
    void DetachInstance() noexcept { instance.store(nullptr, std::memory_order_release); }

    void SetEnterHook(std::function<void()> hook) { enterHook = std::move(hook); }
    void SetLeaveHook(std::function<void()> hook) { leaveHook = std::move(hook); }

    [[nodiscard]] bool IsActive() const noexcept { return active; }
    [[nodiscard]] int32_t GetHostCallDepth() const noexcept { return hostCallDepth; }

    /// Scopes open on the token, on every thread.
    [[nodiscard]] int32_t GetUseCount() const noexcept { return useCount.load(); }

private:
    [[nodiscard]] bool HeldByCaller() const noexcept;
    /// One scope on the calling thread: the outermost enters, the others only count.
    void Open();
    void Close();

    std::atomic<int32_t> useCount{0};
    // The thread whose scopes hold the token, and how deeply they nest; written only by that thread while
    // it holds the UI section.
    std::atomic<std::thread::id> owner{};
    int32_t ownerDepth = 0;
    uint32_t savedControlWord = 0;
    bool controlWordSaved = false;
    std::shared_ptr<Atomic::CriticalSection> uiLock;
    std::atomic<UICodeHost*> instance;
    // Set when Enter told the host, so that Leave pairs it even if the instance is detached in between
    // without ever calling the detached instance.
    bool hostToldBegin = false;
    int32_t hostCallDepth = 0;
    bool active = false;
    std::function<void()> enterHook;
    std::function<void()> leaveHook;
};

/// The control word UI code runs with: flush-to-zero, denormals-are-zero, denormal and underflow masked.
[[nodiscard]] uint32_t UICodeControlWord(uint32_t current) noexcept;

}  // namespace Instance
