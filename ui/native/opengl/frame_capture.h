#pragma once

// Reads a child window's finished frames back for tests and headless hosts: a caller on another thread asks
// for the frame that ends after a number of others, the render thread reads it before presenting.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ui/core/animation/gl_table.h"
#include "ui/core/geometry/geometry.h"

namespace Flarion {

class FrameCapture {
public:
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

    /// Render thread, context current, the frame complete in the bound read buffer.
    void FrameEnded(ReadPixels readPixels, UI::Size size);

    /// Rows from the top in 0xAARRGGBB words; empty after timeoutMs without the frame.
    [[nodiscard]] std::vector<uint32_t> Capture(int framesToSkip, int timeoutMs);
    [[nodiscard]] uint64_t FrameCount();

private:
    std::mutex lock;
    std::condition_variable frameEnded;
    uint64_t frames = 0;
    int captureAfter = -1;  // frames still to end before the capture; -1 for none
    std::vector<uint32_t> captured;
};

}  // namespace Flarion
