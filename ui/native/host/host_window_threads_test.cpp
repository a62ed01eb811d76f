// Messages posted to a host window from another thread (the audio side tells its editor of news) reach
// the handler on the UI thread only; this executable runs under ThreadSanitizer as well.

#include <thread>

#include <gtest/gtest.h>

#include "platform/windowing/headless/headless_window_system.h"
#include "platform/windowing/message_ids.h"
#include "ui/native/host/host_window_test_support.h"

namespace UI::Native {
namespace {

TEST(HostWindowThreads, CustomMessagesReachTheirHandlerFromAnyThread) {
    Windowing::HeadlessWindowSystem system;
    HostWindowDispatcher dispatcher(system);
    auto token = std::make_shared<CountingToken>();
    RecordingFrame frame;
    HostWindowCore window(dispatcher, token, &frame);
    ASSERT_TRUE(window.Create(0, 0, "", {0, 99, 0, 99}, {}));
    const auto Dispatch = [&] { system.Loop().DispatchOnce(); };

    const uint32_t audio = Windowing::RegisterMessage("DeDeder_WM_VN_AUDIO_CUSTOM");
    const uint32_t other = Windowing::RegisterMessage("Velnora_WM_VN_CANVAS_SYNC_ACCESSIBILITY_TREE");
    std::vector<std::pair<uint32_t, intptr_t>> received;
    int useCountInside = -1;
    window.SetMessageHandler(
        [&](uint32_t wparam, intptr_t lparam) {
            received.emplace_back(wparam, lparam);
            useCountInside = token->GetUseCount();
            return intptr_t{5};
        },
        {audio});
    std::thread audioThread([&] {
        dispatcher.PostMessage(window.NativeWindow(), audio, 7, -3);
        dispatcher.PostMessage(window.NativeWindow(), other, 1, 1);  // not in the list
    });
    audioThread.join();
    EXPECT_TRUE(received.empty());  // delivered on the UI thread, not on the poster's
    Dispatch();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::pair<uint32_t, intptr_t>{7, -3}));
    EXPECT_EQ(useCountInside, 1);
    EXPECT_EQ(dispatcher.SendMessage(window.NativeWindow(), audio, 0, 0), 5);
    EXPECT_EQ(dispatcher.SendMessage(window.NativeWindow(), other, 0, 0), 0);

    const Windowing::WindowId gone = window.NativeWindow();
    dispatcher.PostMessage(gone, audio, 8, 8);
    window.Destroy();
    Dispatch();
    EXPECT_EQ(received.size(), 2u);  // the send above; the post to the destroyed window is dropped
}

}  // namespace
}  // namespace UI::Native
