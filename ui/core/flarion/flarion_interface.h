#pragma once

// The accelerated animation layer as the frame sees it: a background picture, overlays above it and
// animations whose frames the layer asks an animation renderer for. Everything the UI thread hands over is a
// fresh buffer whose ownership passes with it. Implementations live elsewhere (the OpenGL layer and the
// software fallback); the frame only calls this interface. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include <boost/container/small_vector.hpp>

#include "ui/core/geometry/geometry.h"

namespace Flarion {

/// 32-bit pixels 0xAARRGGBB, colour premultiplied by alpha, with whatever keeps them alive. Move-only.
struct PixelBuffer {
    std::shared_ptr<void> owner;
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowLength = 0;  ///< pixels from one row to the next, at least width

    PixelBuffer() = default;
    PixelBuffer(PixelBuffer&&) noexcept = default;
    PixelBuffer& operator=(PixelBuffer&&) noexcept = default;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    /// A new buffer of width x height, zero-filled.
    [[nodiscard]] static PixelBuffer Allocate(int32_t width, int32_t height);
};

struct RegionUpdate {
    PixelBuffer buffer;
    UI::Point position;  ///< where the buffer's top-left pixel goes in the target image
};

struct PartialUpdate {
    boost::container::small_vector<RegionUpdate, 2> regions;
    std::optional<UI::Point> scrollOffset;
};

class FlarionInterface {
public:
    struct CustomOpenGLFrame {
        std::function<void()> draw;  ///< called on the render thread with the layer's context current
        float width = 0;
        float height = 0;
    };
    using LayerContent = std::variant<PixelBuffer, CustomOpenGLFrame>;

    struct Position {
        float x = 0, y = 0;
    };

    struct OverlayUpdate {
        std::optional<LayerContent> content{};
        std::optional<Position> position{};
        std::optional<bool> visible{};
        std::optional<float> zOrder{};
        std::optional<UI::Point> scrollOffset{};
    };

    /// One overlay; destroying the handle removes it.
    class OverlayInterface {
    public:
        virtual ~OverlayInterface() = default;
        virtual void Update(OverlayUpdate update) = 0;
        virtual void PartialUpdate(Flarion::PartialUpdate update) = 0;
    };

    /// One animation; destroying the handle removes it.
    class AnimationInterface : public OverlayInterface {
    public:
        [[nodiscard]] virtual int32_t GetId() const = 0;
    };

    struct AnimationFrame {
        std::optional<std::variant<PixelBuffer, CustomOpenGLFrame, Flarion::PartialUpdate>> content;
        std::optional<Position> position;
    };
    using FrameSet = std::map<int32_t, AnimationFrame>;

    class AnimationRenderer {
    public:
        virtual ~AnimationRenderer() = default;
        /// Advances the animations by dt seconds; an animation without an entry keeps its picture.
        virtual FrameSet Render(float dt) = 0;
        virtual void Reserved() {}
    };

    struct DebugOptions {
        bool showStatistics = false;
        bool perspectiveView = false;
        bool flashUpdates = false;
    };

    virtual ~FlarionInterface() = default;
    virtual void UpdateBackground(PixelBuffer background) = 0;
    virtual void UpdatePartialBackground(RegionUpdate region) = 0;
    [[nodiscard]] virtual bool IsAccelerated() const = 0;
    [[nodiscard]] virtual std::unique_ptr<OverlayInterface> CreateOverlay() = 0;
    [[nodiscard]] virtual std::unique_ptr<AnimationInterface> CreateAnimation() = 0;
    /// Not owned; null stops frame requests.
    virtual void SetAnimationRenderer(AnimationRenderer* renderer) = 0;
    [[nodiscard]] virtual float GetFrameRate() const = 0;
    virtual void SetFrameRate(float rate) = 0;
    [[nodiscard]] virtual float GetCurrentFrameRate() const = 0;
    [[nodiscard]] virtual DebugOptions GetDebugOptions() const { return {}; }
    virtual void SetDebugOptions(DebugOptions) {}
};

using AnimationFrame = FlarionInterface::AnimationFrame;
using FrameSet = FlarionInterface::FrameSet;
using OverlayUpdate = FlarionInterface::OverlayUpdate;

}  // namespace Flarion
