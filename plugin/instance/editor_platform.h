#pragma once

// The window back end the editors of this copy of the module run on, installed for the platform layer and
// the OpenGL windows while any instance holds it: the X11 one when a host opens the editor in a real window,
// the headless one when it opens it without a parent (the editor then renders to memory). The first kind
// asked for is the process's until its last holder lets go. The back end's run loop is the one of the thread
// that made it; hosts pump it through the editor's forwarded idle message. UI thread only.

#include <cstdint>
#include <memory>

struct _XDisplay;

namespace Windowing {
class HeadlessWindowSystem;
class RunLoop;
}  // namespace Windowing

namespace Instance {

class EditorPlatform {
public:
    enum class Kind { Headless, X11 };

    /// The installed platform of that kind, made and installed when there is none; null when the X server
    /// cannot be reached or the other kind is installed.
    [[nodiscard]] static std::shared_ptr<EditorPlatform> Acquire(Kind kind);
    /// Puts back what was installed before.
    ~EditorPlatform();
    EditorPlatform(const EditorPlatform&) = delete;
    EditorPlatform& operator=(const EditorPlatform&) = delete;

    [[nodiscard]] Kind GetKind() const noexcept { return kind; }
    /// Null for the X11 back end.
    [[nodiscard]] Windowing::HeadlessWindowSystem* Headless() const noexcept;
    /// The X11 back end's connection; null for the headless one.
    [[nodiscard]] _XDisplay* X11Display() const noexcept;
    /// Work one host call may start on a loop, in milliseconds of the loop's clock, and steps at most (a
    /// bound for loops whose clock stands still while they work).
    static constexpr uint32_t kIdleBudgetMs = 4;
    static constexpr int kMaxIdleSteps = 64;

    /// Runs what is due on the back end's loop and the thread's without waiting, within the bound above;
    /// false when nothing ran.
    bool DispatchPending();

    struct State;

private:
    EditorPlatform(Kind kind, std::unique_ptr<State> state);
    Kind kind;
    std::unique_ptr<State> state;
};

}  // namespace Instance
