#pragma once

// The software animation layer a host window uses when the accelerated one cannot be made: overlays and
// animations are blended into the host's bitmap whenever it hands over a new background, and a GUI-thread
// timer at the frame rate (30 in the product) asks the animation renderer for frames and invalidates the
// areas that changed. Custom OpenGL drawings are kept but never drawn. Everything on the GUI thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/flarion/flarion_interface.h"

namespace UI::Native {

/// What the fallback needs from its host window and drawing context.
class FlarionFallbackHost {
public:
    struct Bitmap {
        uint32_t* pixels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;  // pixels from one row to the next
    };

    virtual ~FlarionFallbackHost() = default;
    /// The drawing context's bitmap; none while it has no buffer (nothing is drawn then).
    [[nodiscard]] virtual std::optional<Bitmap> GetBitmap() = 0;
    /// Whether the host window has a frame to invalidate.
    [[nodiscard]] virtual bool HasFrame() = 0;
    [[nodiscard]] virtual float GetDisplayScale() = 0;
    /// Invalidates a rectangle of the frame, in frame coordinates.
    virtual void Invalidate(const Rect& frameArea) = 0;
};

class FlarionFallbackImpl final : public Flarion::FlarionInterface {
public:
    /// Callback and period in seconds → a token that keeps a GUI-thread timer alive.
    using TimerFactory = std::function<std::shared_ptr<void>(std::function<void()>, float)>;

    /// Starts the timer at 1000 / frameRate ms rounded half away from zero. host must outlive the layer.
    FlarionFallbackImpl(float frameRate, FlarionFallbackHost& host, const TimerFactory& timerFactory,
                        std::function<double()> clock = {});
    ~FlarionFallbackImpl() override;
    FlarionFallbackImpl(const FlarionFallbackImpl&) = delete;  // the handles hold its address
    FlarionFallbackImpl& operator=(const FlarionFallbackImpl&) = delete;

    /// The background itself is already in the host's bitmap: it is let go unread, then the layers are drawn.
    void UpdateBackground(Flarion::PixelBuffer background) override;
    void UpdatePartialBackground(Flarion::RegionUpdate region) override;
    [[nodiscard]] bool IsAccelerated() const override { return false; }
    [[nodiscard]] std::unique_ptr<OverlayInterface> CreateOverlay() override;
    [[nodiscard]] std::unique_ptr<AnimationInterface> CreateAnimation() override;
    void SetAnimationRenderer(AnimationRenderer* renderer) override { animationRenderer = renderer; }
    [[nodiscard]] float GetFrameRate() const override { return frameRate; }
    /// The fallback keeps no rate of its own to set.
    void SetFrameRate(float) override {}
    [[nodiscard]] float GetCurrentFrameRate() const override { return frameRate; }

    /// One timer period: frames for the animations, invalidation of what changed.
    void Tick();

private:
    struct LayerState {
        std::optional<LayerContent> content;
        Position position;
        Point scrollOrigin;
        bool visible = true;
        float z = 0.0f;
    };
    template <typename Base>
    class Handle;
    class OverlayImpl;
    class AnimationImpl;

    static void ApplyPartial(LayerState& state, Flarion::PartialUpdate& update);

    void RebuildDrawList();
    void Redraw();
    void ApplyUpdate(LayerState& state, OverlayUpdate& update);
    void InvalidateLayer(const LayerState& state);

    AnimationRenderer* animationRenderer = nullptr;
    FlarionFallbackHost& host;
    uint32_t nextOverlayId = 0;
    uint32_t nextAnimationId = 0;
    float frameRate;
    std::map<uint32_t, LayerState> overlays;
    std::map<uint32_t, LayerState> animations;
    std::vector<LayerState*> drawList;
    std::function<double()> clock;
    std::shared_ptr<void> timer;
    bool dirty = false;
    double lastTickTime = 0.0;
    std::vector<Rect> pendingRects;
};

/// Copies region into buffer as a plain copy: region pixel (u, v) lands on ((tx + u) mod W, (ty + v) mod H)
/// for targets inside the buffer; the part of a region left of or above the buffer is cut off, and at most
/// one buffer's worth is copied.
void CopyRegionWrapped(Flarion::PixelBuffer& buffer, const Flarion::RegionUpdate& region) noexcept;

}  // namespace UI::Native
