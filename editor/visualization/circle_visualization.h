#pragma once

// The animated circle in the middle of the editor: an OpenGL window that draws CircleRenderer's picture
// from the element's SOLO, BYPASS, AMOUNT, WIDTH and HUMANIZE and the harmonizer's module features (the
// meter "meter.Tessaly.HarmonizerModuleMFCC"). A 30 ms window timer deforms the curves and invalidates the
// whole window on every tick. It takes no input; the pad over it tells it which node is dragged.
//
// It draws in device pixels: at display scale 2 the sprites come in their scale-2 variants and the lines are
// twice as wide. A context without samples gets smoothed lines instead.
//
// UI thread only. A parameter missing under "dsp.Tessaly" stops the binding there: the later ones stay
// unbound, the fades stay at 0 and no multisampled format is asked for.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "editor/visualization/circle_gl.h"
#include "editor/visualization/circle_renderer.h"
#include "editor/visualization/meter_ui.h"
#include "plugin/product/meter_result.h"
#include "ui/native/opengl/native_opengl_window.h"

namespace UI {

class CircleVisualization : public NativeOpenGLWindow {
public:
    using Sprites = std::array<CircleRenderer::Image, CircleRenderer::kSpriteCount>;
    /// The sprites for a display scale.
    using SpriteLoader = std::function<Sprites(float scale)>;
    static constexpr uint32_t kTickMs = 30;

    /// The sprites in texture order (outer circle, mask, centre, effect-only centre, glow, node, active and
    /// disabled node), asked for at each set-up of the context with the frame's display scale; an empty one
    /// draws nothing.
    CircleVisualization(Frame* frame, String name, SpriteLoader sprites);
    /// The same sprites at every scale.
    CircleVisualization(Frame* frame, String name, Sprites sprites = {});
    ~CircleVisualization() override;

    /// Steps the features and the wobble, then invalidates the window.
    void Tick();
    void TimerFired(uint32_t id) override;
    /// Sets the context up again for the new scale's sprites and line widths.
    void ScaleChanged() override;

    /// From the pad's signals.
    void SetPadDrag(std::optional<uint32_t> node) { renderer.SetPadDrag(node); }
    void SetPadHover(std::optional<uint32_t> node) { renderer.SetPadHover(node); }

    [[nodiscard]] bool AreParametersBound() const noexcept { return parametersBound; }
    [[nodiscard]] uint32_t GetModeColor() const noexcept { return modeColor; }
    [[nodiscard]] const CircleRenderer& GetRenderer() const noexcept { return renderer; }
    [[nodiscard]] MeterUI<DSP::ModuleFeaturesResult>& GetMeterClient() noexcept { return *meter; }

protected:
    void RenderGL() override;
    void ResizeGL() override {}
    void InitializeGL() override;
    void ShutdownGL() override;

private:
    void BindParameters();

    CircleRenderer renderer;
    SpriteLoader sprites;
    std::optional<CircleGL> gl;
    std::unique_ptr<MeterUI<DSP::ModuleFeaturesResult>> meter;
    uint32_t modeColor = 0xFFF8A529;
    uint32_t timerId = 0;
    bool parametersBound = false;
};

}  // namespace UI
