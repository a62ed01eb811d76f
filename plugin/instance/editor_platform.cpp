#include "plugin/instance/editor_platform.h"

#include "plugin/instance/plugin.h"

#include <mutex>

#include "platform/windowing/run_loop.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/native_opengl_window.h"

// Last: Xlib defines Status and None as macros, which the headers above use as names.
#include <GL/glx.h>

#include "platform/windowing/x11/x11_window_system.h"

namespace Instance {

struct EditorPlatform::State {
    std::unique_ptr<UI::Native::PlatformSupportFactoryLayer> factory;
    UI::Native::PlatformSupportFactoryHeadless* headless = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
};

namespace {

std::mutex installedLock;

/// Mesa unloads its GL driver when the last GLX connection closes and leaves the driver's allocations
/// behind; every editor's GL window has a connection of its own, so one connection that has initialised
/// GLX is kept for the life of the process and the driver stays.
void KeepGLDriverLoaded() {
    static Display* const pinned = [] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return display;
        // Choosing a visual initialises the screen, which loads the driver.
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, 0};
        if (XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes)) XFree(visual);
        return display;
    }();
    (void)pinned;
}
std::weak_ptr<EditorPlatform> installed;

}  // namespace

std::shared_ptr<EditorPlatform> EditorPlatform::Acquire(Kind kind) {
    std::lock_guard lock(installedLock);
    if (auto current = installed.lock()) return current->kind == kind ? current : nullptr;
    auto state = std::make_unique<State>();
    if (kind == Kind::Headless) {
        auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
        state->headless = headless.get();
        state->factory = std::move(headless);
        UI::NativeOpenGLWindow::SetSurfaceFactory(UI::NativeOpenGLWindow::HeadlessSurfaceFactory(false));
    } else {
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(ThreadRunLoop());
        if (!x11) return nullptr;
        KeepGLDriverLoaded();
        state->factory = std::move(x11);
        UI::NativeOpenGLWindow::SetSurfaceFactory(UI::NativeOpenGLWindow::GlxSurfaceFactory({}, false));
    }
    state->previous = UI::Native::PlatformSupportFactoryImpl::SetInstance(state->factory.get());
    std::shared_ptr<EditorPlatform> made(new EditorPlatform(kind, std::move(state)));
    installed = made;
    return made;
}

EditorPlatform::EditorPlatform(Kind kind, std::unique_ptr<State> state) : kind(kind), state(std::move(state)) {}

EditorPlatform::~EditorPlatform() {
    UI::NativeOpenGLWindow::SetSurfaceFactory({});
    UI::Native::PlatformSupportFactoryImpl::SetInstance(state->previous);
    state->factory.reset();
}

Windowing::HeadlessWindowSystem* EditorPlatform::Headless() const noexcept {
    return state->headless != nullptr ? &state->headless->Headless() : nullptr;
}

_XDisplay* EditorPlatform::X11Display() const noexcept {
    auto* x11 = dynamic_cast<UI::Native::PlatformSupportFactoryX11*>(state->factory.get());
    return x11 != nullptr ? x11->X11().NativeDisplay() : nullptr;
}

bool EditorPlatform::DispatchPending() {
    bool ran = false;
    // The back end's loop and the thread's (the instance timers and the canvas tick), which differ for the
    // headless back end. The thread's loop serves every instance made on the thread, so one host call
    // stops starting work after a few milliseconds of it: a slow host or many open editors lengthen the
    // host's call by one piece of work, and what was not reached runs in the next call.
    // The bound is read on the thread's clock, the host's time, for both; each loop runs one piece at least.
    Windowing::RunLoop* const backEnd = &state->factory->System().Loop();
    Windowing::RunLoop* const thread = Windowing::RunLoop::ForCurrentThread();
    const Windowing::LoopClock& clock = (thread != nullptr ? thread : backEnd)->Clock();
    const uint32_t deadline = clock.NowMs() + kIdleBudgetMs;
    for (Windowing::RunLoop* loop : {backEnd, thread == backEnd ? nullptr : thread}) {
        if (loop == nullptr) continue;
        for (int step = 0; step < kMaxIdleSteps && loop->DispatchOnceUntil(deadline, &clock); ++step) {
            ran = true;
            if (static_cast<int32_t>(clock.NowMs() - deadline) >= 0) break;
        }
    }
    return ran;
}

}  // namespace Instance
