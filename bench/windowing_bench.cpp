// Presenting a 1000 × 800 editor buffer to an X window under Xvfb: the whole buffer and 20 small dirty
// rects, through the shared-memory image and through plain XPutImage. Each present ends when the server
// has taken the pixels (the device waits for its answer), so the figures include the round trip.

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/windowing/x11/x11_present_device.h"
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"

namespace {

using namespace Windowing;

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 800;

// One server and one mapped window for every benchmark of the run.
struct Stage {
    std::optional<Testing::XvfbServer> server;
    RunLoop loop;
    std::unique_ptr<X11WindowSystem> system;
    WindowId window = 0;
    std::unique_ptr<X11PresentDevice> device;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 4);

    Stage() {
        auto started = Testing::XvfbServer::Start();
        if (!started) return;
        server.emplace(std::move(*started));
        system = X11WindowSystem::Connect(loop, server->DisplayName());
        if (!system) return;
        window = system->CreateWindow({.rect = {0, 0, kWidth, kHeight}, .title = "bench"});
        system->Show(window, false);
        system->Sync();
        Display* display = system->NativeDisplay();
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        device = std::make_unique<X11PresentDevice>(display, window, attributes.visual, attributes.depth);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 31);
    }
    ~Stage() {
        device.reset();
        system.reset();
    }

    [[nodiscard]] PixelView View() const { return {pixels.data(), kWidth, kHeight, kWidth * 4}; }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

std::vector<Rect> Rects(int64_t count) {
    if (count == 0) return {{0, 0, kWidth, kHeight}};
    std::vector<Rect> rects;
    // Twenty 40 × 24 rects spread over the buffer, like meters and a few controls changing at once.
    for (int64_t i = 0; i < count; ++i) {
        rects.push_back(
            {static_cast<int32_t>((i % 5) * 190 + 20), static_cast<int32_t>((i / 5) * 190 + 30), 40, 24});
    }
    return rects;
}

void PresentSharedMemory(benchmark::State& state) {
    Stage& stage = TheStage();
    if (!stage.device || stage.device->PrepareSurface(kWidth, kHeight) != PresentDevice::Setup::Ready) {
        state.SkipWithError("no shared-memory surface");
        return;
    }
    const std::vector<Rect> rects = Rects(state.range(0));
    for (auto _ : state) {
        if (!stage.device->PutFast(stage.View(), rects)) state.SkipWithError("put lost");
    }
}
BENCHMARK(PresentSharedMemory)->Arg(0)->Arg(20)->ArgName("rects")->Unit(benchmark::kMillisecond);

void PresentPlain(benchmark::State& state) {
    Stage& stage = TheStage();
    if (!stage.device) {
        state.SkipWithError("no X server");
        return;
    }
    const std::vector<Rect> rects = Rects(state.range(0));
    for (auto _ : state)
        stage.device->PutPlain(stage.View(), rects);
}
BENCHMARK(PresentPlain)->Arg(0)->Arg(20)->ArgName("rects")->Unit(benchmark::kMillisecond);

}  // namespace
