// The drawing half of the frame: the dirty region that windows add to, and the paint pass that redraws it
// into the host window's offscreen context and presents it.

#include <algorithm>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/hot_draw.h"

namespace UI {

void Frame::Invalidate(Window* window, const Rect& area, bool requestUpdate) {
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
            const Rect grown{e.left - 1, e.right + 1, e.top - 1, e.bottom + 1};
            if (!Overlap(r, grown)) continue;
            if (static_cast<uint64_t>(Area(Bounds(e, r))) >= 2 * static_cast<uint64_t>(Area(e) + Area(r))) continue;
            if (!first) {
                first = i;
                dirtyRects[i] = Bounds(e, r);
            } else {
                dirtyRects[*first] = Bounds(dirtyRects[*first], e);
                folded.push_back(i);
            }
        }
        for (auto it = folded.rbegin(); it != folded.rend(); ++it) dirtyRects.erase(dirtyRects.begin() + static_cast<std::ptrdiff_t>(*it));
        if (!first) dirtyRects.push_back(r);
    }
    // A window drawing into a layer without an entry falls back to the background: marking nothing would
    // leave the area stale until something else repaints.
    contentDirty = true;
    (void)window;
    if (requestUpdate && nativeWindow != nullptr && hostWindow != nullptr) hostWindow->RequestUpdate();
}

namespace {

void PreparePaint(Window* window) {
    window->PrepareForPaint();
    const std::vector<Window*> copy = window->GetChildren();
    for (Window* child : copy) PreparePaint(child);
}

void NotifyScale(Window* window) {
    const std::vector<Window*> copy = window->GetChildren();
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) NotifyScale(*it);
    window->ScaleChanged();
    window->Resized();
}

}  // namespace

void Frame::HandleScaleChange() {
    Invalidate(nullptr, {0, width - 1, 0, height - 1}, true);
    fullBackgroundPending = true;
    const std::vector<Window*> copy = topLevelWindows;
    for (Window* window : copy)
        if (window != nullptr) NotifyScale(window);
}

void Frame::Paint(bool visualize) {
    if (dirtyRects.empty() || drawContext == nullptr || !paintEnabled) return;
    const float scale = GetDisplayScale();
    if (!scaleKnown || scale != displayScale) HandleScaleChange();
    displayScale = scale;
    scaleKnown = true;
    {
        const std::vector<Window*> copy = topLevelWindows;
        for (Window* window : copy)
            if (window != nullptr) PreparePaint(window);
    }
    painting = true;
    bool active = HotDrawActive();
    const bool textOnly = HotdrawTextOnly.load();
    const uint32_t mode = HotdrawMode.load();
    const HotDrawState now{active, textOnly, mode};
    if (!(visualize && now == hotDrawState)) {
        if (visualize) {
            hotDrawState = now;
            dirtyRects = {frameRect};
        }
        // The first paint after a change repaints everything once without marks, wiping earlier ones.
        active = false;
        HotdrawTextOnly.store(false);
    }
    const std::vector<Rect> rects = dirtyRects;
    if (visualize) dirtyRects.clear();
    if (contentDirty || fullBackgroundPending) {
        PaintRects(rects, active);
        contentDirty = false;
    }
    if (!dirtyRects.empty() && nativeWindow != nullptr && hostWindow != nullptr) hostWindow->RequestUpdate();
    HotdrawTextOnly.store(textOnly);
    painting = false;
}

void Frame::PaintRects(const std::vector<Rect>& rects, bool hotDraw) {
    drawContext->SetSize(Size{UI::Width(frameRect), UI::Height(frameRect)}, GetDisplayScale());
    const Rect whole{0, width - 1, 0, height - 1};
    for (const Rect& r : rects) {
        const Rect c = Intersect(r, whole);
        if (!IsValid(c)) continue;
        drawContext->SetClipRect(c);
        drawContext->SetOrigin({0, 0});
        if (backgroundColorSet) drawContext->FillRect(c, 1, backgroundColor, 255);
        const std::vector<Window*> copy = topLevelWindows;
        for (Window* window : copy) {
            if (window == nullptr || !window->IsVisible() || window->GetEffectiveAlpha() == 0) continue;
            if (!Overlap(window->GetFrameRect(), c)) continue;
            DrawWindow(*drawContext, window);
        }
        drawContext->SetClipRect(whole);
        if (hotDraw && !HotdrawTextOnly.load()) {
            drawContext->SetClipRect(c);
            drawContext->SetOrigin({0, 0});
            drawContext->FillRect(c, 1, NextHotDrawColour(), 255);
            drawContext->SetClipRect(whole);
        }
    }
    DrawDesignOverlay();
    drawContext->Present(rects, nativeWindow, nullptr);
    fullBackgroundPending = false;
}

void Frame::DrawDesignOverlay() {
    if (!design->IsActive() || drawContext == nullptr) return;
    drawContext->SetClipRect({0, width - 1, 0, height - 1});
    drawContext->SetOrigin({0, 0});
    design->DrawOverlay(*drawContext);
}

}  // namespace UI
