#pragma once

// The commands the animation layer's UI thread sends its render thread, and their queue. Ids are counted
// separately for overlays and animations; the command says which.

#include <cstdint>
#include <optional>
#include <variant>

#include "ui/core/animation/block_ring_queue.h"
#include "ui/core/flarion/flarion_interface.h"

namespace Flarion {

using CustomOpenGLFrame = FlarionInterface::CustomOpenGLFrame;
using LayerContent = FlarionInterface::LayerContent;
using Position = FlarionInterface::Position;
using DebugOptions = FlarionInterface::DebugOptions;

/// Pixels present, both sides positive and rows at least width apart: the only buffers the layer reads.
[[nodiscard]] inline bool IsUsable(const PixelBuffer& buffer) noexcept {
    return buffer.pixels != nullptr && buffer.width > 0 && buffer.height > 0 && buffer.rowLength >= buffer.width;
}

struct UpdateBackgroundCommand {
    PixelBuffer buffer;
};
struct UpdatePartialBackgroundCommand {
    RegionUpdate region;
};
struct CreateOverlayCommand {
    int32_t id = 0;
    std::optional<LayerContent> content;
    Position position;
    bool visible = true;
    float zOrder = 0.0f;
};
struct UpdateOverlayCommand {
    int32_t id = 0;
    OverlayUpdate update;
};
struct PartialUpdateOverlayCommand {
    int32_t id = 0;
    PartialUpdate update;
};
struct UpdateAnimationCommand {
    int32_t id = 0;
    OverlayUpdate update;
};
struct PartialUpdateAnimationCommand {
    int32_t id = 0;
    PartialUpdate update;
};
struct DeleteOverlayCommand {
    int32_t id = 0;
};
struct CreateAnimationCommand {
    int32_t id = 0;
};
struct DeleteAnimationCommand {
    int32_t id = 0;
};
struct QueueAnimationFrameCommand {
    FrameSet frames;
};

using RenderCommand =
    std::variant<UpdateBackgroundCommand, UpdatePartialBackgroundCommand, CreateOverlayCommand, UpdateOverlayCommand,
                 PartialUpdateOverlayCommand, UpdateAnimationCommand, PartialUpdateAnimationCommand,
                 DeleteOverlayCommand, CreateAnimationCommand, DeleteAnimationCommand, QueueAnimationFrameCommand>;

using CommandQueue = BlockRingQueue<RenderCommand>;

/// Sends command; deletes take the spare block so a texture is never leaked for want of memory. A command
/// that cannot be queued is destroyed with everything it owns.
inline void Send(CommandQueue& queue, RenderCommand&& command) {
    const bool priority = std::holds_alternative<DeleteOverlayCommand>(command) ||
                          std::holds_alternative<DeleteAnimationCommand>(command);
    (void)queue.Enqueue(std::move(command), priority);
}

}  // namespace Flarion
