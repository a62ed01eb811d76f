#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ui/core/animation/render_command.h"

namespace Flarion {
namespace {

// The UI thread sends numbered frame sets while the render thread drains: every number arrives once, in order,
// across block boundaries and ring reuse.
TEST(CommandQueueThreads, SequenceNumbersArriveInOrderAndNoneIsLost) {
    constexpr int32_t kCount = 60000;
    CommandQueue queue;
    std::thread producer([&] {
        for (int32_t i = 0; i < kCount; ++i) {
            FrameSet frames;
            frames[i];
            Send(queue, QueueAnimationFrameCommand{std::move(frames)});
        }
    });
    int32_t expected = 0;
    while (expected < kCount) {
        auto command = queue.Dequeue();
        if (!command) {
            std::this_thread::yield();
            continue;
        }
        auto& frames = std::get<QueueAnimationFrameCommand>(*command).frames;
        ASSERT_EQ(frames.begin()->first, expected);
        ++expected;
    }
    producer.join();
    EXPECT_FALSE(queue.Dequeue());
    EXPECT_EQ(queue.DroppedCount(), 0u);
}

}  // namespace
}  // namespace Flarion
