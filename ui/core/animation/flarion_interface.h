#pragma once

// The animation layer's interface: a host window owns one layer per frame, hands it the frame's painted
// background and partial updates, and places overlays and animations above it. Every operation, the handles
// and the animation renderer run on the UI thread. Pixel buffers are moved in and own their memory through
// their owner, so a caller must not write a buffer's pixels after passing it in.

#include <utility>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include <boost/container/small_vector.hpp>

#include "ui/core/geometry/geometry.h"

namespace Flarion {

/// A block of premultiplied 0xAARRGGBB pixels with what keeps them alive. Move-only: the owner is released
/// once, by whoever holds the buffer last.
struct PixelBuffer {
    /// Whatever keeps the pixel memory alive; may be empty. Destroying it releases the memory.
    std::shared_ptr<void> owner;
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    /// Pixels from one row to the next; a value below width makes the buffer unusable.
    int32_t rowLength = 0;

    PixelBuffer() = default;
    PixelBuffer(std::shared_ptr<void> ownerIn, uint32_t* pixelsIn, int32_t widthIn, int32_t heightIn,
                int32_t rowLengthIn) noexcept
        : owner(std::move(ownerIn)), pixels(pixelsIn), width(widthIn), height(heightIn), rowLength(rowLengthIn) {}
    PixelBuffer(PixelBuffer&& other) noexcept { *this = std::move(other); }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        owner = std::move(other.owner);
        pixels = std::exchange(other.pixels, nullptr);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
        rowLength = std::exchange(other.rowLength, 0);
        return *this;
    }
    PixelBuffer(const PixelBuffer&) = delete;  // two holders would release the memory twice
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    /// Pixels present, both sides positive and rows at least width apart: the only buffers read.
    [[nodiscard]] bool IsUsable() const noexcept {
        return pixels != nullptr && width > 0 && height > 0 && rowLength >= width;
    }
};

/// A buffer and where its top-left pixel goes inside the target image.
struct RegionUpdate {
    PixelBuffer buffer;
    UI::Point position;
};

struct PartialUpdate {
    boost::container::small_vector<RegionUpdate, 2> regions;
    std::optional<UI::Point> scrollOffset;

    PartialUpdate() = default;
    // Declared so containers move it: the inline list does not say its move cannot throw.
    PartialUpdate(PartialUpdate&&) noexcept = default;
    PartialUpdate& operator=(PartialUpdate&&) noexcept = default;
    PartialUpdate(const PartialUpdate&) = delete;  // the buffers are move-only
    PartialUpdate& operator=(const PartialUpdate&) = delete;
};

struct Position {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Position&, const Position&) = default;
};

struct DebugOptions {
    bool showStatistics = false;
    bool perspectiveView = false;
    bool flashUpdates = false;
    friend bool operator==(const DebugOptions&, const DebugOptions&) = default;
};

class FlarionInterface {
public:
    /// OpenGL drawing placed as a layer: draw runs on the render thread with the layer's context current
    /// and must not be empty; width and height are the drawing's size in pixels.
    struct CustomOpenGLFrame {
        std::function<void()> draw;
        float width = 0.0f;
        float height = 0.0f;
    };

    class OverlayInterface;
    class AnimationInterface;
    class AnimationRenderer;

    virtual ~FlarionInterface() = default;

    /// Replaces the whole background image.
    virtual void UpdateBackground(PixelBuffer buffer) = 0;
    /// Replaces one rectangle of the background image.
    virtual void UpdatePartialBackground(RegionUpdate region) = 0;
    [[nodiscard]] virtual bool IsAccelerated() = 0;
    [[nodiscard]] virtual std::unique_ptr<OverlayInterface> CreateOverlay() = 0;
    [[nodiscard]] virtual std::unique_ptr<AnimationInterface> CreateAnimation() = 0;
    /// Not owned; null stops frame requests.
    virtual void SetAnimationRenderer(AnimationRenderer* renderer) = 0;
    /// The nominal frame rate, frames per second.
    [[nodiscard]] virtual float GetFrameRate() = 0;
    virtual void SetFrameRate(float rate) = 0;
    /// The rate at which animation frames are currently requested.
    [[nodiscard]] virtual float GetCurrentFrameRate() = 0;
    [[nodiscard]] virtual DebugOptions GetDebugOptions() { return {}; }
    virtual void SetDebugOptions(DebugOptions /*options*/) {}
};

using CustomOpenGLFrame = FlarionInterface::CustomOpenGLFrame;

/// Index 0 an image, index 1 a custom drawing.
using LayerContent = std::variant<PixelBuffer, CustomOpenGLFrame>;

/// Each member, when present, replaces the layer's.
struct OverlayUpdate {
    std::optional<LayerContent> content;
    std::optional<Position> position;
    std::optional<bool> visible;
    /// Lower values are drawn first (further down).
    std::optional<float> zOrder;
    /// The wrap-around shift of the image.
    std::optional<UI::Point> scrollOffset;
};

struct AnimationFrame {
    std::optional<std::variant<PixelBuffer, CustomOpenGLFrame, PartialUpdate>> content;
    std::optional<Position> position;
};

/// One step of all animations, keyed by animation id.
using FrameSet = std::map<int32_t, AnimationFrame>;

/// One overlay; destroying the handle removes it.
class FlarionInterface::OverlayInterface {
public:
    virtual ~OverlayInterface() = default;
    virtual void Update(OverlayUpdate update) = 0;
    virtual void PartialUpdate(Flarion::PartialUpdate update) = 0;
};

/// One animation; destroying the handle removes it.
class FlarionInterface::AnimationInterface : public FlarionInterface::OverlayInterface {
public:
    /// The key under which the animation renderer returns this animation's frames.
    [[nodiscard]] virtual int32_t GetId() = 0;
};

/// Produces animation frames; called on the UI thread only.
class FlarionInterface::AnimationRenderer {
public:
    virtual ~AnimationRenderer() = default;
    /// Advances the animations by dt seconds; an animation without an entry keeps its picture and position.
    virtual FrameSet Render(float dt) = 0;
    /// Nothing in the layer calls it.
    virtual void Idle() {}
};

}  // namespace Flarion
