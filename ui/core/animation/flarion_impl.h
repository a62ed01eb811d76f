#pragma once

// The accelerated animation layer. The UI thread calls the interface and the handles, which only enqueue
// commands and request animation frames on a 10 ms timer; the render thread calls RenderFrame once per
// displayed frame, which drains the queue and draws everything with OpenGL 2.0 through a GL table and a
// drawing delegate. The two threads share the lock-free queue, the current frame rate and the debug flags.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "ui/core/animation/frame_rate_controller.h"
#include "ui/core/animation/gl_table.h"
#include "ui/core/animation/render_command.h"
#include "ui/core/animation/texture_quad.h"

namespace Flarion {

/// The render side of one overlay or animation.
struct LayerItem {
    std::optional<std::variant<std::unique_ptr<TextureQuad>, CustomOpenGLFrame>> holder;
    Position position;
    bool visible = true;
    float zOrder = 0.0f;
    UI::Point scrollOffset;
    std::optional<LayerContent> pendingContent;
    // A deque: the interface's partial update does not say its move cannot throw, so a vector would copy.
    std::deque<PartialUpdate> pendingPartials;
};

class FlarionImpl : public FlarionInterface {
public:
    /// Callback and period in seconds → a token that keeps a UI-thread timer alive and stops it when destroyed.
    using TimerFactory = std::function<std::shared_ptr<void>(std::function<void()>, float)>;
    /// Monotonic seconds.
    using Clock = std::function<double()>;

    /// The renderer's only access to the window. Render thread.
    class DrawingDelegate {
    public:
        virtual ~DrawingDelegate() = default;
        virtual void MakeCurrent() = 0;
        /// Presents the frame and releases the context from the calling thread.
        virtual void Swap() = 0;
        [[nodiscard]] virtual UI::Size GetSize() = 0;
        /// Asks for a new drawable size; may take effect later.
        virtual void SetSize(UI::Size /*size*/) {}
        [[nodiscard]] virtual std::optional<double> GetMeasuredFrameRate() { return std::nullopt; }
    };

    struct RenderState {
        RenderState(const GLTable& gl, std::shared_ptr<CommandQueue> queue, float refreshRate,
                    std::atomic<float>* currentFrameRate);
        ~RenderState();
        RenderState(const RenderState&) = delete;  // the producer holds the address of its fields
        RenderState& operator=(const RenderState&) = delete;

        const GLTable& gl;
        std::optional<PixelBuffer> keptBackground;
        std::shared_ptr<CommandQueue> queue;
        std::map<int32_t, LayerItem> overlays;
        std::map<int32_t, LayerItem> animations;
        std::vector<LayerItem*> drawOrder;
        std::unique_ptr<FrameRateController> controller;
        std::atomic<float>* currentFrameRate;
        uint32_t maxQueuedFrameSets;
        std::deque<FrameSet> frameSets;
        std::deque<double> requestedRates;
        std::deque<double> measuredRates;
        std::deque<uint32_t> queuedCounts;
        std::atomic<uint8_t> showStatistics{0};
        std::atomic<uint8_t> perspectiveView{0};
        std::atomic<uint8_t> flashUpdates{0};
        uint32_t randomState;
        bool viewportKnown = false;
        UI::Size viewport;
        std::unique_ptr<TextureQuad> backgroundQuad;
        GLuint program = 0;
        ProgramLocations locations;
        std::optional<PixelBuffer> pendingBackground;
        boost::container::small_vector<RegionUpdate, 5> pendingBackgroundRegions;
        /// Times drawOrder was rebuilt; lets tests see that an unchanged zOrder costs nothing.
        uint64_t drawOrderBuilds = 0;
    };

    /// The GLSL sources of the layer's program.
    static const char* const kVertexShaderSource;
    static const char* const kFragmentShaderSource;

    /// No GL call; the render thread must not start before this returns. gl must outlive the layer.
    FlarionImpl(const TimerFactory& timerFactory, Clock clock, float refreshRate, const GLTable& gl);
    /// Only after the render thread has stopped for good and the context is gone: no GL call is made.
    ~FlarionImpl() override;
    FlarionImpl(const FlarionImpl&) = delete;  // the handles and the render thread hold its address
    FlarionImpl& operator=(const FlarionImpl&) = delete;

    // ---- UI thread ----
    void UpdateBackground(PixelBuffer buffer) override;
    void UpdatePartialBackground(RegionUpdate region) override;
    [[nodiscard]] bool IsAccelerated() const override { return true; }
    [[nodiscard]] std::unique_ptr<OverlayInterface> CreateOverlay() override;
    [[nodiscard]] std::unique_ptr<AnimationInterface> CreateAnimation() override;
    void SetAnimationRenderer(AnimationRenderer* renderer) override;
    [[nodiscard]] float GetFrameRate() const override;
    void SetFrameRate(float rate) override;
    [[nodiscard]] float GetCurrentFrameRate() const override;
    [[nodiscard]] DebugOptions GetDebugOptions() const override;
    void SetDebugOptions(DebugOptions options) override;
    /// The frame-request clock; the timer runs it every 10 ms.
    void Tick();

    // ---- render thread ----
    [[nodiscard]] RenderState& GetRenderState() noexcept;
    /// One displayed frame: drain, apply, draw, swap.
    static void RenderFrame(RenderState& state, DrawingDelegate& delegate);

private:
    struct State;
    class OverlayImpl;
    class AnimationImpl;
    std::unique_ptr<State> state;
};

}  // namespace Flarion
