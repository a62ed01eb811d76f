/*
 * Runs the UI thread's side of the layer. Each operation on the layer or on a handle becomes a
 * command in a shared queue, which the render thread empties once per displayed frame. While at
 * least one animation handle lives, Tick turns elapsed time into fixed steps, asks the animation
 * renderer for one frame set per step and queues it. The step length comes from a rate the render
 * thread publishes, so a growing backlog can feed back into the pace of requests. The handles
 * refer to the layer's state and must be destroyed before the layer.
 */
#include "ui/core/animation/flarion_impl.h"

#include <cmath>
#include <ctime>

namespace Flarion {

struct FlarionImpl::State {
    State(const GLTable& gl, float refreshRate)
        : currentFrameRate(refreshRate), queue(std::make_shared<CommandQueue>()),
          render(gl, queue, refreshRate, &currentFrameRate), frameRate(refreshRate) {}

    // Declared before the render half, which is handed its address; written by the render thread.
    std::atomic<float> currentFrameRate;
    // Shared with the render half and passed to its constructor, so it has to be declared before
    // it.
    std::shared_ptr<CommandQueue> queue;
    RenderState render;

    // The producer half, released before the render half (members go in reverse order).
    Clock clock;
    // The nominal rate that GetFrameRate reports; Tick paces itself by currentFrameRate instead.
    float frameRate;
    AnimationRenderer* renderer = nullptr;
    int32_t nextOverlayId = 0;
    int32_t nextAnimationId = 0;
    // Ids whose handles still exist. Tick does nothing while this is empty.
    std::set<int32_t> liveAnimations;
    // Declared after the clock and the id set, so it is released before them and its callback
    // cannot meet them destroyed.
    std::shared_ptr<void> timer;
    struct TickTiming {
        double last = 0.0;
        bool valid = false;
        double carry = 0.0;
    } tickTiming;

    void Tick();
};

// Splits elapsed time into steps of 1/rate seconds and keeps the remainder. At 60 frames per
// second a step is 16.7 ms: a tick after 10 ms requests nothing, the next at 20 ms requests one
// frame and carries 3.3 ms over.
void FlarionImpl::State::Tick() {
    if (liveAnimations.empty())
        return;
    const double now = clock();
    const float rate = currentFrameRate.load(std::memory_order_relaxed);
    // The first tick after a restart only records the time. With a rate of zero or less there is
    // no usable period, and the elapsed time is dropped because last still moves on.
    if (tickTiming.valid && rate > 0.0f) {
        double carry = now - tickTiming.last + tickTiming.carry;
        const double period = 1.0 / static_cast<double>(rate);
        // A late tick catches up with several equal steps: 40 ms at 60 frames per second gives two
        // frames and leaves 6.7 ms.
        while (carry >= period) {
            carry -= period;
            // The time is used up even without a renderer, so setting one later causes no burst of
            // frames.
            if (renderer != nullptr)
                Send(*queue, QueueAnimationFrameCommand{renderer->Render(static_cast<float>(period))});
        }
        tickTiming.carry = carry;
    }
    tickTiming.last = now;
    tickTiming.valid = true;
}

class FlarionImpl::OverlayImpl final : public OverlayInterface {
public:
    OverlayImpl(int32_t idIn, State& stateIn) : id(idIn), state(stateIn) {}
    ~OverlayImpl() override { Send(*state.queue, DeleteOverlayCommand{id}); }
    void Update(OverlayUpdate update) override { Send(*state.queue, UpdateOverlayCommand{id, std::move(update)}); }
    void PartialUpdate(Flarion::PartialUpdate update) override {
        Send(*state.queue, PartialUpdateOverlayCommand{id, std::move(update)});
    }

private:
    int32_t id;
    State& state;
};

class FlarionImpl::AnimationImpl final : public AnimationInterface {
public:
    AnimationImpl(int32_t idIn, State& stateIn) : id(idIn), state(stateIn) {}
    // Once the last id is erased, Tick stops requesting frames.
    ~AnimationImpl() override {
        Send(*state.queue, DeleteAnimationCommand{id});
        state.liveAnimations.erase(id);
    }
    void Update(OverlayUpdate update) override {
        Send(*state.queue, UpdateAnimationCommand{id, std::move(update)});
    }
    void PartialUpdate(Flarion::PartialUpdate update) override {
        Send(*state.queue, PartialUpdateAnimationCommand{id, std::move(update)});
    }
    int32_t GetId() const override { return id; }

private:
    int32_t id;
    State& state;
};

// The backlog limit is a fifth of a second of frames: 60 Hz gives 12. A negative rate is clamped
// to 0 before the unsigned cast.
FlarionImpl::RenderState::RenderState(const GLTable& glIn, std::shared_ptr<CommandQueue> queueIn, float refreshRate,
                                      std::atomic<float>* currentFrameRateIn)
    : gl(glIn), queue(std::move(queueIn)), controller(std::make_unique<FrameRateController>(refreshRate)),
      currentFrameRate(currentFrameRateIn),
      maxQueuedFrameSets(static_cast<uint32_t>(std::max(0.0f, std::round(refreshRate * 0.2f)))),
      randomState(static_cast<uint32_t>(std::time(nullptr))) {
    currentFrameRate->exchange(refreshRate);
}

FlarionImpl::RenderState::~RenderState() {
    // The context is gone by now: no quad may make a GL call on the way out.
    if (backgroundQuad)
        backgroundQuad->Abandon();
    for (auto* items : {&overlays, &animations})
        for (auto& [id, item] : *items)
            if (item.holder)
                if (auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*item.holder))
                    (*quad)->Abandon();
}

FlarionImpl::FlarionImpl(const TimerFactory& timerFactory, Clock clock, float refreshRate, const GLTable& gl)
    : state(std::make_unique<State>(gl, refreshRate)) {
    // Set before the timer exists, so that no Tick can run without a clock.
    state->clock = std::move(clock);
    state->timer = timerFactory([s = state.get()] { s->Tick(); }, 0.01f);
}

FlarionImpl::~FlarionImpl() = default;

void FlarionImpl::UpdateBackground(PixelBuffer buffer) {
    // An empty buffer would become the kept background and size the window to nothing.
    if (IsUsable(buffer))
        Send(*state->queue, UpdateBackgroundCommand{std::move(buffer)});
    // Painting also drives the frame clock. Extra ticks do no harm, since Tick goes by elapsed
    // time and not by the number of calls.
    state->Tick();
}

void FlarionImpl::UpdatePartialBackground(RegionUpdate region) {
    if (IsUsable(region.buffer))
        Send(*state->queue, UpdatePartialBackgroundCommand{std::move(region)});
    state->Tick();
}

std::unique_ptr<FlarionInterface::OverlayInterface> FlarionImpl::CreateOverlay() {
    const int32_t id = state->nextOverlayId++;
    // Queued before the handle exists, so the handle's updates always follow the creation. The
    // overlay has no content yet and is not drawn until an update brings some.
    Send(*state->queue, CreateOverlayCommand{id, std::nullopt, {}, true, 0.0f});
    return std::make_unique<OverlayImpl>(id, *state);
}

std::unique_ptr<FlarionInterface::AnimationInterface> FlarionImpl::CreateAnimation() {
    // Overlays and animations count separately, so both may have an id 0; the render side keeps
    // them in separate maps.
    const int32_t id = state->nextAnimationId++;
    Send(*state->queue, CreateAnimationCommand{id});
    state->liveAnimations.insert(id);
    if (state->liveAnimations.size() == 1) {
        // The first animation after none: no catch-up for the idle time.
        state->tickTiming.valid = false;
        state->tickTiming.carry = 0.0;
    }
    return std::make_unique<AnimationImpl>(id, *state);
}

void FlarionImpl::SetAnimationRenderer(AnimationRenderer* renderer) { state->renderer = renderer; }
float FlarionImpl::GetFrameRate() const { return state->frameRate; }
void FlarionImpl::SetFrameRate(float rate) { state->frameRate = rate; }
float FlarionImpl::GetCurrentFrameRate() const { return state->currentFrameRate.load(std::memory_order_relaxed); }

DebugOptions FlarionImpl::GetDebugOptions() const {
    const RenderState& r = state->render;
    return {r.showStatistics.load() != 0, r.perspectiveView.load() != 0, r.flashUpdates.load() != 0};
}

// The flags are separate atomics, so a frame drawn meanwhile may see one option changed and
// another not yet.
void FlarionImpl::SetDebugOptions(DebugOptions options) {
    RenderState& r = state->render;
    r.showStatistics.exchange(options.showStatistics ? 1 : 0);
    r.perspectiveView.exchange(options.perspectiveView ? 1 : 0);
    r.flashUpdates.exchange(options.flashUpdates ? 1 : 0);
}

void FlarionImpl::Tick() { state->Tick(); }

FlarionImpl::RenderState& FlarionImpl::GetRenderState() noexcept { return state->render; }

}  // namespace Flarion
