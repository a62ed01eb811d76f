/*
 * Hands one finished frame from the render thread to a waiting caller. Capture sets a countdown
 * and sleeps; FrameEnded lowers it once a frame, copies the pixels at zero and wakes the caller.
 * One mutex guards countdown, picture and frame count.
 */
#include "ui/native/opengl/frame_capture.h"

#include <algorithm>
#include <chrono>

namespace Flarion {

void FrameCapture::FrameEnded(ReadPixels readPixels, UI::Size size) {
    {
        std::lock_guard guard(lock);
        // With framesToSkip 2 the frames find 2, 1 and 0 here, so the third is read. An empty size
        // at zero still ends the wait, with no pixels.
        if (captureAfter == 0 && size.width > 0 && size.height > 0) {
            // GL's rows go bottom up.
            const size_t w = static_cast<size_t>(size.width);
            const size_t h = static_cast<size_t>(size.height);
            std::vector<uint32_t> rows(w * h);
            readPixels(0, 0, size.width, size.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
            captured.resize(rows.size());
            for (size_t y = 0; y < h; ++y)
                std::copy_n(rows.data() + (h - 1 - y) * w, w, captured.data() + y * w);
        }
        if (captureAfter >= 0)
            --captureAfter;
        ++frames;
    }
    frameEnded.notify_all();
}

std::vector<uint32_t> FrameCapture::Capture(int framesToSkip, int timeoutMs) {
    std::unique_lock guard(lock);
    captured.clear();
    captureAfter = framesToSkip;
    const bool done =
        frameEnded.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return captureAfter < 0; });
    captureAfter = -1;
    return done ? std::move(captured) : std::vector<uint32_t>{};
}

uint64_t FrameCapture::FrameCount() {
    std::lock_guard guard(lock);
    return frames;
}

}  // namespace Flarion
