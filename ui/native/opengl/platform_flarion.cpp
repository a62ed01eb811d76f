#include "ui/native/opengl/platform_flarion.h"

#include <atomic>
#include <thread>

#include "vnbase/util/thread.h"
#include "vnbase/util/time_seconds.h"

namespace Flarion {
namespace {

class PlatformImpl final : public FlarionImpl::DrawingDelegate, public std::enable_shared_from_this<PlatformImpl> {
public:
    PlatformImpl(std::unique_ptr<GLChildWindow> windowIn, PlatformFlarionOptions optionsIn)
        : window(std::move(windowIn)), options(std::move(optionsIn)) {
        period = 1.0 / std::max(1.0f, window->GetRefreshRate());
        if (!options.paceClock)
            options.paceClock = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
        if (!options.paceSleepUntil)
            options.paceSleepUntil = [](std::chrono::nanoseconds until) {
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(until));
            };
    }

    ~PlatformImpl() override {
        // Reached when the owner and the thread have both let go: the thread has stopped or never ran.
        if (thread) {
            running.exchange(false);
            (void)thread->Wait();
        }
        if (window && !contextDeleted)
            window->DestroyContext();
        layer.reset();  // no GL call: its textures are abandoned
        if (abandonedThread) {
            // This may run on that very thread, which cannot wait for itself: another one does.
            std::thread([stale = std::move(abandonedThread)]() mutable {
                (void)stale->Wait();
                stale.reset();
            }).detach();
        }
    }

    void Start(const FlarionImpl::TimerFactory& timerFactory) {
        FlarionImpl::Clock clock = options.clock ? options.clock : FlarionImpl::Clock([] { return Util::GetTimeSeconds(); });
        layer = std::make_unique<FlarionImpl>(timerFactory, std::move(clock), window->GetRefreshRate(), window->GetGL());
        window->SetDestroyHandler([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->Shutdown();
        });
        thread = std::make_unique<Util::FunctionThread>(
            String("SmoothAnimation Render Thread"), static_cast<int32_t>(Util::Thread::Priority::AboveNormal),
            [weak = weak_from_this()] {
                auto self = weak.lock();
                if (!self)
                    return;
                while (self->running.load())
                    FlarionImpl::RenderFrame(self->layer->GetRenderState(), *self);
            });
        if (!thread->Start())
            thread.reset();
    }

    /// The window's teardown: stop the thread after its frame, then delete the context.
    void Shutdown() {
        if (auto stopping = std::move(thread)) {
            running.exchange(false);
            const auto waitMs = static_cast<unsigned>(options.stopTimeout.count());
            if (!stopping->Wait(waitMs)) {
                // A frame that does not end: deleting the context or the thread's state under it would crash
                // it. Both stay; the thread's last reference releases the rest when it ends.
                abandonedThread = std::move(stopping);
                return;
            }
        }
        if (!contextDeleted) {
            window->DestroyContext();
            contextDeleted = true;
        }
    }

    FlarionImpl& Layer() { return *layer; }

    // ---- the layer's delegate, render thread ----
    void MakeCurrent() override {
        frameStart = options.paceClock();
        (void)window->MakeCurrent();
    }

    void Swap() override {
        const auto before = options.paceClock();
        window->SwapAndRelease();
        const auto after = options.paceClock();
        // A swap that waits for the display paces the loop; one that returns at once (no vertical sync, an
        // offscreen buffer) would spin, so the loop sleeps to the end of the period itself.
        const auto periodDuration =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(period));
        if (after - before < periodDuration / 2) options.paceSleepUntil(frameStart + periodDuration);
    }

    UI::Size GetSize() override { return window->GetSize(); }
    void SetSize(UI::Size size) override { window->RequestSize(size); }

private:
    std::unique_ptr<GLChildWindow> window;
    PlatformFlarionOptions options;
    std::unique_ptr<FlarionImpl> layer;
    std::atomic<bool> running{true};
    std::unique_ptr<Util::FunctionThread> thread;
    std::unique_ptr<Util::FunctionThread> abandonedThread;  // stopped late; ended by whoever lets go last
    bool contextDeleted = false;
    double period = 1.0 / 60.0;
    std::chrono::nanoseconds frameStart{0};
};

}  // namespace

std::shared_ptr<FlarionInterface> CreatePlatformFlarion(std::unique_ptr<GLChildWindow> window,
                                                        const FlarionImpl::TimerFactory& timerFactory,
                                                        PlatformFlarionOptions options) {
    if (!window)
        return nullptr;
    auto platform = std::make_shared<PlatformImpl>(std::move(window), std::move(options));
    platform->Start(timerFactory);
    FlarionImpl* layer = &platform->Layer();
    return std::shared_ptr<FlarionInterface>(std::move(platform), layer);
}

}  // namespace Flarion
