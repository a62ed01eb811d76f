/*
 * Drives an animated OpenGL circle by feeding one renderer from three sources: DSP parameters,
 * meter results and a timer. The constructor starts the timer, subscribes the meter client and
 * binds the parameters; from then on their signals update the renderer, and each timer tick steps
 * it and draws. The GL side comes and goes separately: InitializeGL fills the function table and
 * hands over the sprites, ShutdownGL empties it, and a new scale or sample format discards the
 * context so that set-up runs again. Without a canvas there is no timer, provider or parameter.
 */
#include "editor/visualization/circle_visualization.h"

#include <EGL/egl.h>
#include <GL/glx.h>

#include <chrono>

#include "controller/param_kinds.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"

namespace UI {
namespace {

constexpr const char* kModeColorProperty = "Harmonizer Mode Color";
constexpr const char* kMeterPath = "meter.Tessaly.HarmonizerModuleMFCC";

// A null canvas gives a null result, so callers need test only the one pointer. The key completes
// the path: "WIDTH" looks up dsp.Tessaly.WIDTH.
template <class P>
P* FindParam(Canvas* canvas, const char* key) {
    if (canvas == nullptr) return nullptr;
    return Controller::KeyValueCoding::GetObjectForKeyPath<P>(*canvas, String("dsp.Tessaly.") + key);
}

// The context is EGL's headless and GLX's under X11; each hands out its own entry points.
void* ProcAddress(const char* name) {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return reinterpret_cast<void*>(eglGetProcAddress(name));
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CircleVisualization::CircleVisualization(Frame* frame, String name, Sprites spriteSet)
    : CircleVisualization(frame, std::move(name), [set = std::move(spriteSet)](float) { return set; }) {}

CircleVisualization::CircleVisualization(Frame* frame, String name, SpriteLoader loader)
    : NativeOpenGLWindow(frame, std::move(name)),
      renderer(frame != nullptr ? frame->GetDisplayScale() : 1.0f),
      sprites(std::move(loader)) {
    // Without a canvas timerId stays 0, which the destructor reads as no timer to remove.
    if (Canvas* canvas = GetCanvas()) timerId = canvas->AddTimer(this, kTickMs, false);
    meter = std::make_unique<MeterUI<DSP::ModuleFeaturesResult>>(
        *this, "Harmonizer Features",
        [this](const MeterUI<DSP::ModuleFeaturesResult>::Batch& batch, checked_value<uint32_t>) {
            // Batches run oldest first and Deliver drops empty ones, so back() exists and is the
            // newest: of three results only the third is used.
            renderer.SetFeatures(batch.back()->values);
        });
    Canvas* canvas = GetCanvas();
    auto* provider = canvas != nullptr ? Controller::KeyValueCoding::GetObjectForKeyPath<
                                             DSP::Meter::MeterResultProvider<DSP::ModuleFeaturesResult>>(*canvas, kMeterPath)
                                       : nullptr;
    meter->SetProviders({provider});
    (void)AddProperty<uint32_t>(kModeColorProperty, "Color", modeColor);
    if (auto stored = GetProperty<uint32_t>(kModeColorProperty); stored.IsValid()) modeColor = stored.Value();
    GetPropertyChangedSignal(kModeColorProperty).Connect(*this, [this] {
        if (auto value = GetProperty<uint32_t>(kModeColorProperty); value.IsValid()) modeColor = value.Value();
        Invalidate();
    });
    BindParameters();
}

CircleVisualization::~CircleVisualization() {
    if (Canvas* canvas = GetCanvas(); canvas != nullptr && timerId != 0) canvas->RemoveTimer(timerId);
    // Done while this is still a CircleVisualization: from the base's destructor a virtual call
    // would no longer reach this class's ShutdownGL.
    if (IsCreated()) DestroyGLContext(true);
    meter.reset();
}

// Each parameter's present value is read once and its later changes come through its signal. With
// AMOUNT missing, WIDTH and HUMANIZE stay live, but parametersBound remains false.
void CircleVisualization::BindParameters() {
    Canvas* canvas = GetCanvas();
    auto* width = FindParam<Controller::FloatParam>(canvas, "WIDTH");
    if (width == nullptr) return;
    renderer.SetWidth(width->GetValue());
    width->GetChangedSignal().Connect(*this, [this](const float& v) { renderer.SetWidth(v); });
    auto* humanize = FindParam<Controller::FloatParam>(canvas, "HUMANIZE");
    if (humanize == nullptr) return;
    renderer.SetHumanize(humanize->GetValue());
    humanize->GetChangedSignal().Connect(*this, [this](const float& v) { renderer.SetHumanize(v); });
    auto* amount = FindParam<Controller::FloatParam>(canvas, "AMOUNT");
    if (amount == nullptr) return;
    renderer.SetAmount(amount->GetValue());
    amount->GetChangedSignal().Connect(*this, [this](const float& v) { renderer.SetAmount(v); });
    auto* bypass = FindParam<Controller::BoolParam>(canvas, "BYPASS");
    if (bypass == nullptr) return;
    bypass->GetChangedSignal().Connect(*this, [this](const bool& v) { renderer.SetBypass(v); });
    auto* solo = FindParam<Controller::BoolParam>(canvas, "SOLO");
    if (solo == nullptr) return;
    solo->GetChangedSignal().Connect(*this, [this](const bool& v) { renderer.SetSolo(v); });
    // The looks come from all five at once; the stored flags must be set before they are applied.
    renderer.SetSolo(solo->GetValue());
    renderer.SetBypass(bypass->GetValue());
    renderer.ApplyLooks();
    parametersBound = true;
    multisampleWanted = true;
    // An existing context was made before multisampleWanted was set here, so it is replaced at
    // once.
    if (IsCreated()) {
        DestroyGLContext(true);
        CreateGLWindow();
    }
}

void CircleVisualization::Tick() {
    renderer.Tick(MonotonicSeconds());
    // Only the circle's own picture moves: the editor under its child window stays as it was.
    if (!RenderNow()) Invalidate();
}

void CircleVisualization::TimerFired(uint32_t id) {
    if (id == timerId) Tick();
}

void CircleVisualization::ScaleChanged() {
    const float scale = GetDisplayScale();
    if (scale == renderer.GetDisplayScale()) return;
    renderer.SetDisplayScale(scale);
    // The next draw makes a context of the new size and uploads that scale's sprites.
    if (IsCreated()) DestroyGLContext(true);
    Invalidate();
}

void CircleVisualization::InitializeGL() {
    gl = LoadCircleGL(&ProcAddress);
    // gl stays empty when loading fails, and RenderGL then returns before drawing or swapping.
    if (!gl) return;
    renderer.SetDisplayScale(GetDisplayScale());
    // A count of 0 or 1 means no multisampling; with 4 samples the smoothing stays off.
    renderer.SetSmoothLines(GetSamples() < 2);
    const Sprites set = sprites ? sprites(GetDisplayScale()) : Sprites{};
    renderer.Initialize(*gl, set);
}

void CircleVisualization::ShutdownGL() {
    // The renderer was initialised with *gl, so it shuts down while that table still exists.
    renderer.Shutdown();
    gl.reset();
}

void CircleVisualization::RenderGL() {
    if (!gl) return;
    const Rect device = GetDeviceRect();
    // Read afresh for every frame, which is why ResizeGL has nothing to do.
    renderer.SetViewportSize(UI::Width(device), UI::Height(device));
    renderer.Render(*gl);
    SwapBuffers();
}

}  // namespace UI
