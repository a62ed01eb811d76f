// The animation layer on Mesa (EGL, llvmpipe): one displayed frame of a 1000 x 800 background with four
// overlays, with and without a full background upload, and the command queue's throughput.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/native/opengl/egl_headless_window.h"

namespace {

using namespace Flarion;

constexpr UI::Size kSize{1000, 800};

// Frames back to back: the platform object's pacing left out, the swap waits for the GPU (glFinish).
class DirectDelegate final : public FlarionImpl::DrawingDelegate {
public:
    explicit DirectDelegate(EglHeadlessWindow& windowIn) : window(windowIn) {}
    void MakeCurrent() override { (void)window.MakeCurrent(); }
    void Swap() override { window.SwapAndRelease(); }
    UI::Size GetSize() override { return window.GetSize(); }
    void SetSize(UI::Size size) override { window.RequestSize(size); }

private:
    EglHeadlessWindow& window;
};

// A buffer over memory the caller keeps: handing it over costs no copy.
PixelBuffer View(const std::shared_ptr<std::vector<uint32_t>>& memory, int32_t width, int32_t height) {
    PixelBuffer buffer;
    buffer.owner = memory;
    buffer.pixels = memory->data();
    buffer.width = width;
    buffer.height = height;
    buffer.rowLength = width;
    return buffer;
}

struct Scene {
    std::unique_ptr<EglHeadlessWindow> window;
    std::unique_ptr<FlarionImpl> layer;
    std::unique_ptr<DirectDelegate> delegate;
    std::shared_ptr<std::vector<uint32_t>> background;
    std::vector<std::unique_ptr<FlarionInterface::OverlayInterface>> overlays;

    bool Build() {
        auto created = EglHeadlessWindow::Create(kSize, false);
        if (!created)
            return false;
        window = std::move(*created);
        layer = std::make_unique<FlarionImpl>([](auto, float) { return std::shared_ptr<void>(); },
                                              [] { return 0.0; }, 60.0f, window->GetGL());
        delegate = std::make_unique<DirectDelegate>(*window);
        background = std::make_shared<std::vector<uint32_t>>(size_t(kSize.width) * kSize.height, 0xFF336699u);
        layer->UpdateBackground(View(background, kSize.width, kSize.height));
        for (int i = 0; i < 4; ++i) {
            auto pixels = std::make_shared<std::vector<uint32_t>>(size_t(200) * 150, 0x80402010u);
            overlays.push_back(layer->CreateOverlay());
            overlays.back()->Update({View(pixels, 200, 150),
                                     FlarionInterface::Position{100.0f + 180.0f * i, 100.0f + 120.0f * i}, {}, {},
                                     {}});
        }
        Frame();
        return true;
    }
    void Frame() { FlarionImpl::RenderFrame(layer->GetRenderState(), *delegate); }
    ~Scene() {
        overlays.clear();
        if (layer)
            Frame();  // deletes the overlays' textures while the context exists
        layer.reset();
    }
};

void BM_RenderFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.Build()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state)
        scene.Frame();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

void BM_RenderFrameWithFullBackground(benchmark::State& state) {
    Scene scene;
    if (!scene.Build()) {
        state.SkipWithError("no EGL context");
        return;
    }
    for (auto _ : state) {
        scene.layer->UpdateBackground(View(scene.background, kSize.width, kSize.height));
        scene.Frame();
    }
}
BENCHMARK(BM_RenderFrameWithFullBackground)->Unit(benchmark::kMillisecond);

// Commands through the queue on one thread: the cost per command of moving it in and out.
void BM_CommandQueue(benchmark::State& state) {
    CommandQueue queue;
    const auto batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            Send(queue, UpdateOverlayCommand{i, {{}, FlarionInterface::Position{1.0f, 2.0f}, true, {}, {}}});
        while (auto command = queue.Dequeue())
            benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_CommandQueue)->Arg(100)->Arg(2000);

}  // namespace
