/*
 * Allocates pixel buffers with tightly packed rows, returning an empty one with null pixels when
 * either side is not positive.
 */
#include "ui/core/flarion/flarion_interface.h"

namespace Flarion {

PixelBuffer PixelBuffer::Allocate(int32_t width, int32_t height) {
    PixelBuffer buffer;
    if (width <= 0 || height <= 0) return buffer;
    auto memory = std::shared_ptr<uint32_t[]>(new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]());
    buffer.pixels = memory.get();
    // Shares the array's reference count, so the memory is still released with delete[].
    buffer.owner = std::shared_ptr<void>(memory, memory.get());
    buffer.width = width;
    buffer.height = height;
    buffer.rowLength = width;
    return buffer;
}

}  // namespace Flarion
