// The drawing half of the frame: the dirty region that windows add to, and the paint pass that redraws it
// into the host window's offscreen context and presents it.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/frame_layers.h"
#include "ui/core/window/overlay_window.h"
#include "ui/core/window/ui_thread.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/hot_draw.h"

namespace UI {

// Clips the area to the frame, folds it into the dirty region and marks what must be redrawn for
// it: the window's own layer if it has one, else the background. An area that lies outside the
// frame changes nothing.
void Frame::Invalidate(Window* window, const Rect& area, bool requestUpdate) {
    AssertUIThread();
    Rect r = Intersect(area, frameRect);
    if (!IsValid(r)) return;
    if (r == frameRect) {
        dirtyRects = {frameRect};
    } else {
        // Touching rects merge when their bounding box wastes less than the two areas together.
        std::optional<std::size_t> first;
        std::vector<std::size_t> folded;
        for (std::size_t i = 0; i < dirtyRects.size(); ++i) {
            const Rect& e = dirtyRects[i];
            // Rects include their last row and column, so {0, 9} and {10, 19} touch without
            // overlapping. Growing the entry by one pixel makes such neighbours count.
            const Rect grown{e.left - 1, e.right + 1, e.top - 1, e.bottom + 1};
            if (!Overlap(r, grown)) continue;
            // Two 10 x 10 rects side by side have a box of 200 against a limit of 2 * (100 + 100)
            // = 400, so they merge. Long thin rects meeting at a corner can exceed the limit and
            // stay apart.
            if (static_cast<uint64_t>(Area(Bounds(e, r))) >= 2 * static_cast<uint64_t>(Area(e) + Area(r))) continue;
            if (!first) {
                first = i;
                dirtyRects[i] = Bounds(e, r);
            } else {
                // The new rect can bridge several entries. Adding columns 10 to 19 between 0 to 9
                // and 20 to 29 widens the first entry to 0 to 19, then to 0 to 29, and the second
                // is noted for removal.
                dirtyRects[*first] = Bounds(dirtyRects[*first], e);
                folded.push_back(i);
            }
        }
        // Erasing from the highest index down keeps the remaining noted indexes valid.
        for (auto it = folded.rbegin(); it != folded.rend(); ++it) dirtyRects.erase(dirtyRects.begin() + static_cast<std::ptrdiff_t>(*it));
        if (!first) dirtyRects.push_back(r);
    }
    Window* layerWindow = window != nullptr ? window->GetLayerWindow() : nullptr;
    if (WindowLayer* layer = FindWindowLayer(layerWindow)) layer->dirty = true;
    else contentDirty = true;  // also for a layer window without an entry: marking nothing would leave it stale
    if (requestUpdate && nativeWindow != nullptr && hostWindow != nullptr) hostWindow->RequestUpdate();
}

namespace {

// The visualizer's Caps Lock and pointer queries, answered by whichever window system is installed.
class PlatformHotDrawInput final : public HotDrawInput {
public:
    bool IsCapsLockToggled() override { return Native::Platform().IsCapsLockOn(); }
    std::optional<Point> GetPointerScreenPosition() override { return Native::Platform().GetCursorScreenPos(); }
};

// The window's hook runs before its children are listed, so children it adds or removes are
// accounted for. The hook may delete the window itself, hence the check before the pointer is used
// again.
void PreparePaint(Window* window) {
    const WindowDeathWatch self(window);
    window->PrepareForPaint();
    if (self.Died()) return;
    const WindowWalk walk(*window);
    for (std::size_t i = 0; i < walk.Size(); ++i)
        if (Window* child = walk.At(i)) PreparePaint(child);
}

// Children are told before their parent, last to first. Each hook may delete the window, so the
// watch is asked again before the next use.
void NotifyScale(Window* window) {
    const WindowDeathWatch self(window);
    {
        const WindowWalk walk(*window);
        for (std::size_t i = walk.Size(); i-- > 0;)
            if (Window* child = walk.At(i)) NotifyScale(child);
    }
    if (self.Died()) return;
    window->ScaleChanged();
    if (!self.Died()) window->Resized();
}

}  // namespace

// Paint calls this before copying the dirty region, so the whole-frame invalidation is painted in
// the same pass. The pending flag makes that pass upload the background in one piece instead of
// patching an image of the old scale.
void Frame::HandleScaleChange() {
    Invalidate(nullptr, Rect::FromXYWH(0, 0, width, height), true);
    fullBackgroundPending = true;
    if (animationLayer != nullptr)
        for (auto& [w, layer] : windowLayers) {
            ResizeWindowLayer(static_cast<OverlayWindow*>(w), *layer, GetDisplayScale());
            layer->dirty = true;
        }
    const WindowWalk walk(*this);
    for (std::size_t i = 0; i < walk.Size(); ++i)
        if (Window* window = walk.At(i)) NotifyScale(window);
}

void InstallPlatformHotDrawInput() {
    static PlatformHotDrawInput input;
    SetHotDrawInput(&input);
}

// One paint pass: settle scale and frame rate, let windows prepare, pick the rects, repaint the
// background, then the dirty layers. With visualize false it still draws and presents, but keeps
// the region and asks the host for another update.
void Frame::Paint(bool visualize) {
    AssertUIThread();
    if (dirtyRects.empty() || drawContext == nullptr || !paintEnabled) return;
    const float scale = GetDisplayScale();
    if (!scaleKnown || scale != displayScale) HandleScaleChange();
    displayScale = scale;
    scaleKnown = true;
    if (animationLayer != nullptr) {
        const float rate = animationLayer->GetFrameRate();
        // The first reading is a baseline and signals nothing. A later, different one reaches the
        // renderer before the signal, so listeners find the new rate in place.
        if (!frameRateKnown) {
            lastFrameRate = rate;
            frameRateKnown = true;
        } else if (rate != lastFrameRate) {
            lastFrameRate = rate;
            animationRenderer->frameRate = rate;
            frameRateChangedSignal.Emit();
        }
    }
    {
        const WindowWalk walk(*this);
        for (std::size_t i = 0; i < walk.Size(); ++i)
            if (Window* window = walk.At(i)) PreparePaint(window);
    }
    painting = true;
    bool active = HotDrawActive();
    const bool textOnly = HotdrawTextOnly.load();
    const uint32_t mode = HotdrawMode.load();
    const HotDrawState now{active, textOnly, mode};
    // Marks need a visualizing pass whose state equals the recorded one. After a switch from mode
    // 0 to 3, the first such pass records the state and takes the whole frame unmarked; the second
    // draws marks.
    if (!(visualize && now == hotDrawState)) {
        if (visualize) {
            hotDrawState = now;
            dirtyRects = {frameRect};
        }
        // The first paint after a change repaints everything once without marks, wiping earlier ones.
        active = false;
        HotdrawTextOnly.store(false);
    }
    // Painting walks a copy, and a visualizing pass empties the region first, so rects invalidated
    // by drawing code gather for the next pass instead of changing the list in use.
    const std::vector<Rect> rects = dirtyRects;
    if (visualize) dirtyRects.clear();
    if (contentDirty || fullBackgroundPending) {
        PaintRects(rects, active);
        contentDirty = false;
    }
    // Drawing runs window code that can add or remove layers, so the dirty ones are collected
    // first rather than drawn while iterating the map.
    std::vector<std::pair<OverlayWindow*, WindowLayer*>> dirtyLayers;
    for (auto& [w, layer] : windowLayers)
        if (layer->dirty) dirtyLayers.emplace_back(static_cast<OverlayWindow*>(w), layer.get());
    for (auto& [w, layer] : dirtyLayers) {
        if (FindWindowLayer(w) != layer) continue;  // a hook removed it
        PaintLayer(rects, w, *layer, active);
        layer->dirty = false;
    }
    if (!dirtyRects.empty() && nativeWindow != nullptr && hostWindow != nullptr) hostWindow->RequestUpdate();
    HotdrawTextOnly.store(textOnly);
    painting = false;
}

// Redraws the background one rect at a time: fill, windows that touch the rect, optional mark.
// With an animation layer each finished piece is uploaded, unless a whole upload is pending, which
// then follows the last rect.
void Frame::PaintRects(const std::vector<Rect>& rects, bool hotDraw) {
    drawContext->SetSize(Size{UI::Width(frameRect), UI::Height(frameRect)}, GetDisplayScale());
    const Rect whole = Rect::FromXYWH(0, 0, width, height);
    for (const Rect& r : rects) {
        const Rect c = Intersect(r, whole);
        if (!IsValid(c)) continue;
        drawContext->SetClipRect(c);
        drawContext->SetOrigin({0, 0});
        if (backgroundColorSet) drawContext->FillRect(c, 1, backgroundColor, 255);
        const WindowWalk walk(*this);
        for (std::size_t i = 0; i < walk.Size(); ++i) {
            Window* window = walk.At(i);
            if (window == nullptr || !window->IsVisible() || window->GetEffectiveAlpha() == 0) continue;
            if (!Overlap(window->GetFrameRect(), c)) continue;
            DrawWindow(*drawContext, window);
        }
        drawContext->SetClipRect(whole);
        if (hotDraw && !HotdrawTextOnly.load()) {
            drawContext->SetClipRect(c);
            drawContext->SetOrigin({0, 0});
            drawContext->FillRect(c, 1, RandomHotDrawColor(), 255);
            drawContext->SetClipRect(whole);
        }
        if (animationLayer != nullptr && !fullBackgroundPending) {
            // The overlay is drawn before the copy because the uploaded piece has to contain it.
            // Without an animation layer it is drawn once, after the last rect.
            DrawDesignOverlay();
            if (auto* memory = dynamic_cast<BaseMemoryDrawContext*>(drawContext); memory && memory->GetBitmap()) {
                // Device pixels from here on: at scale 2 the rect {4, 8, 2, 3} becomes a piece 10
                // wide and 4 high at (8, 4).
                const Rect d = c.Scale(memory->GetScale());
                animationLayer->UpdatePartialBackground({CopyPixels(*memory->GetBitmap(), d), Point{d.left, d.top}});
            }
        }
    }
    if (animationLayer == nullptr) DrawDesignOverlay();
    drawContext->Present(rects, nativeWindow, nullptr);
    if (fullBackgroundPending) {
        if (auto* memory = dynamic_cast<BaseMemoryDrawContext*>(drawContext);
            animationLayer != nullptr && memory && memory->GetBitmap()) {
            const Size size = memory->GetBitmap()->GetSize();
            animationLayer->UpdateBackground(
                CopyPixels(*memory->GetBitmap(), Rect::FromXYWH(0, 0, size.width, size.height)));
        }
        fullBackgroundPending = false;
    }
}

void Frame::DrawDesignOverlay() {
    if (!design->IsActive() || drawContext == nullptr) return;
    drawContext->SetClipRect(Rect::FromXYWH(0, 0, width, height));
    drawContext->SetOrigin({0, 0});
    design->DrawOverlay(*drawContext);
}

// ---- window layers ----------------------------------------------------------------------------------------

Flarion::PixelBuffer CopyPixels(const Native::DIBSection& section, const Rect& deviceRect) {
    const Size size = section.GetSize();
    // Clipping to the bitmap keeps the row copies inside its memory when the rect reaches past an
    // edge.
    const Rect r = Intersect(deviceRect, Rect::FromXYWH(0, 0, size.width, size.height));
    Flarion::PixelBuffer buffer = Flarion::PixelBuffer::Allocate(UI::Width(r), UI::Height(r));
    if (buffer.pixels == nullptr) return buffer;
    for (int32_t y = 0; y < buffer.height; ++y) {
        // The two sides may have different row lengths, both counted in pixels, so rows are copied
        // singly.
        const uint32_t* from = section.Bits() + static_cast<ptrdiff_t>(r.top + y) * section.Stride() + r.left;
        uint32_t* to = buffer.pixels + static_cast<ptrdiff_t>(y) * buffer.rowLength;
        // The contexts' blend over transparent pixels already leaves colour times alpha, the premultiplied
        // form the layer composes.
        std::copy(from, from + buffer.width, to);
    }
    return buffer;
}

// The map owns the layer, so the returned pointer holds until the entry is removed.
Frame::WindowLayer* Frame::FindWindowLayer(Window* window) const {
    if (window == nullptr) return nullptr;
    const auto found = windowLayers.find(window);
    return found == windowLayers.end() ? nullptr : found->second.get();
}

uint32_t Frame::RandomHotDrawColor() noexcept {
    return NextHotDrawColour();
}

// Registers a layer for the window and ties it to the window's geometry and visibility signals. If
// the window already has one, the new object is dropped, the old entry stays and the result is
// false. Without an animation layer the entry gets no overlay.
bool Frame::CreateWindowLayer(OverlayWindow* window) {
    auto made = std::make_unique<WindowLayer>(window->GetName());
    WindowLayer* layer = made.get();
    if (!windowLayers.emplace(window, std::move(made)).second) return false;
    if (animationLayer != nullptr) layer->overlay = animationLayer->CreateOverlay();
    const auto replace = [this, window, layer] { ResizeWindowLayer(window, *layer, GetDisplayScale()); };
    layer->connections.push_back(window->geometrySignal.Connect(*layer, replace));
    layer->connections.push_back(window->movedSignal.Connect(*layer, replace));
    layer->connections.push_back(window->EffectiveVisibilityChangedSignal.Connect(*layer, [this, window, layer](const bool& shown) {
        if (shown) {
            window->Invalidate(std::nullopt, false, true);
            // The overlay stays invisible until PaintLayer has uploaded content, so no empty or
            // stale image appears. Hiding works at once and cancels a pending show.
            layer->showPending = true;
        } else {
            if (layer->overlay) layer->overlay->Update({.visible = false});
            layer->showPending = false;
        }
    }));
    ResizeWindowLayer(window, *layer, GetDisplayScale());
    if (layer->overlay) {
        if (window->IsVisibleOnScreen()) {
            window->Invalidate(std::nullopt, false, true);
            layer->showPending = true;
        } else {
            layer->overlay->Update({.visible = false});
            layer->showPending = false;
        }
    }
    return true;
}

// Sets the context's size and forgets the uploaded image, so the next paint sends the overlay in
// full. Plain moves come here too. Positions are sent in device pixels.
void Frame::ResizeWindowLayer(OverlayWindow* window, WindowLayer& layer, float scale) {
    layer.overlayContext.SetSize({window->Width(), window->Height()}, scale);
    layer.overlayContext.Clear();
    layer.overlayHasImage = false;
    const Point at = window->GetFrameOrigin().Scale(scale);
    const Flarion::FlarionInterface::Position position{static_cast<float>(at.x), static_cast<float>(at.y)};
    if (layer.overlay) layer.overlay->Update({.position = position});
    if (layer.animation) layer.animation->Update({.position = position});
}

void Frame::UpdateWindowLayer(float zOrder, Window* window) {
    WindowLayer* layer = FindWindowLayer(window);
    if (layer == nullptr) return;
    if (layer->overlay) layer->overlay->Update({.zOrder = zOrder});
    if (layer->animation) layer->animation->Update({.zOrder = zOrder});
}

// Redraws the parts of a layer that the dirty rects cover and uploads them if it has an overlay.
// Frame coordinates become the window's own: with the window at (10, 5), {10, 13, 5, 6} turns into
// {0, 3, 0, 1}.
void Frame::PaintLayer(const std::vector<Rect>& rects, OverlayWindow* window, WindowLayer& layer, bool hotDraw) {
    for (const Rect& r : rects) {
        const Rect c = Intersect(r, window->GetFrameRect());
        if (!IsValid(c)) continue;
        const Rect local = Offset(c, -window->GetFrameOrigin());
        OffscreenMemoryDrawContext& dc = layer.overlayContext;
        dc.SetClipRect(local);
        const Point savedOffset = drawingOffset;
        // While the layer is drawn, offsets count from the window's corner, so its children land
        // at their place in the layer. The saved value must come back, or later drawing would be
        // shifted.
        drawingOffset = -window->GetFrameOrigin();
        dc.SetOrigin({0, 0});
        dc.Clear();
        window->DrawLayer(dc);
        drawingOffset = savedOffset;
        dc.SetClipRect(window->GetLocalRect());
        if (hotDraw) {
            dc.SetClipRect(local);
            dc.FillRect(local, 1, RandomHotDrawColor(), 255);
            dc.SetClipRect(window->GetLocalRect());
        }
        if (!layer.overlay) continue;
        const auto bitmap = dc.GetBitmap();
        if (!bitmap) return;
        // Until a full image has been sent there is nothing to patch, so the first upload is whole
        // even when a small part is dirty.
        if (local == window->GetLocalRect() || !layer.overlayHasImage) {
            const Size size = bitmap->GetSize();
            layer.overlay->Update(
                {.content = CopyPixels(*bitmap, Rect::FromXYWH(0, 0, size.width, size.height))});
            layer.overlayHasImage = true;
        } else {
            const Rect device = local.Scale(dc.GetScale());
            Flarion::PartialUpdate update;
            update.regions.push_back({CopyPixels(*bitmap, device), Point{local.left, local.top}.Scale(GetDisplayScale())});
            layer.overlay->PartialUpdate(std::move(update));
        }
        if (layer.showPending) {
            layer.showPending = false;
            layer.overlay->Update({.visible = true});
        }
    }
}

// ---- animation frames -------------------------------------------------------------------------------------

float ExponentialSmoother::Step(float x) {
    if (first) {
        value = x;
        first = false;
    }
    value = value + (x - value) * coefficient;
    if (value > -1e-18f && value < 1e-18f) value = 0;
    return value;
}

int32_t RenderPatternLength(float frameRate, float renderSeconds) {
    const double n = std::ceil(std::max(1.0, static_cast<double>(frameRate) * renderSeconds / 0.3));
    return static_cast<int32_t>(std::min(6.0, n));
}

Flarion::FrameSet Frame::SmoothAnimationRenderer::Render(float) {
    Flarion::FrameSet result;
    // The pattern must hold at least one entry, as its size is the divisor.
    frameIndex = (frameIndex + 1) % static_cast<int32_t>(pattern.size());
    if (countdown > 0) --countdown;
    const bool renderNow = pattern[static_cast<size_t>(frameIndex)];
    const auto start = std::chrono::steady_clock::now();
    // No operation gives a layer an animation source yet, so there are no frames to ask for; the timing
    // below still keeps the pattern current for when there are.
    if (renderNow)
        renderTime.Step(std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count());
    // The length is reconsidered after about 300 calls, and just at the start of a cycle: a
    // countdown that runs out midway waits at zero for the index to wrap. Length 3 gives render,
    // skip, skip.
    if (countdown == 0 && frameIndex == 0) {
        countdown = 300;
        pattern.assign(static_cast<size_t>(RenderPatternLength(frameRate, renderTime.value)), false);
        pattern[0] = true;
    }
    (void)frame;
    return result;
}

std::shared_ptr<DIBits> CaptureFramePixels(const Frame& frame, const Rect& rect) {
    return CaptureFramePixels(dynamic_cast<const BaseMemoryDrawContext*>(frame.GetDrawContext()), rect,
                              frame.GetDisplayScale());
}

}  // namespace UI
