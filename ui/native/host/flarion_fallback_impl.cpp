/*
 * Composites animation and overlay layers in software into the host's bitmap. The handles from
 * CreateOverlay and CreateAnimation change layer states kept by id in two maps, and drawList
 * points into those maps, sorted by z. The timer's Tick takes new animation frames from the
 * renderer and, while dirty is set, has the host invalidate the layers' areas; Redraw blends the
 * visible layers and clears dirty. Handles keep references to this object and its maps, so they
 * must be destroyed before it.
 */
#include "ui/native/host/flarion_fallback_impl.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/native/draw/pixel_blit.h"
#include "vnbase/util/time_seconds.h"

namespace UI::Native {
namespace {

// One axis of a view that wraps at a modulus: up to two spans, each a run of `length` positions that start
// at `offset` within the view and at `wrapped` within the wrapping image.
struct Span {
    int32_t offset = 0;
    int32_t wrapped = 0;
    int32_t length = 0;
};

// A run that passes the end of the image goes on at its start. With start -3, extent 8 and modulus
// 10, start becomes 7, the first span takes 3 positions from 7 and the second 5 from 0. When the
// run fits, the second span has length 0. The modulus must be positive.
std::array<Span, 2> SplitWrapped(int32_t start, int32_t extent, int32_t modulus) {
    start %= modulus;
    // The remainder of a negative start is negative or 0, so it is moved up into 0 to modulus - 1.
    if (start < 0)
        start += modulus;
    // Keeps a view larger than the image from visiting a position twice.
    extent = std::min(extent, modulus);
    const int32_t first = std::min(modulus - start, extent);
    return {Span{0, start, first}, Span{first, 0, extent - first}};
}

// Calls piece(view span x, view span y) for every non-empty piece of a wrapped view.
template <typename Piece>
void ForEachPiece(int32_t x, int32_t y, int32_t width, int32_t height, int32_t modW, int32_t modH, Piece piece) {
    // A view that wraps on both axes gives four pieces, one that wraps on neither gives one.
    for (const Span& sy : SplitWrapped(y, height, modH))
        for (const Span& sx : SplitWrapped(x, width, modW))
            if (sx.length > 0 && sy.length > 0)
                piece(sx, sy);
}

// Turns a layer's place in pixels into the host's logical units: at a display scale of 2 the
// rectangle is multiplied by 0.5. A scale of 0 or less leaves it as it is.
Rect AreaOf(Flarion::FlarionInterface::Position position, int32_t width, int32_t height, float displayScale) {
    const auto left = static_cast<int32_t>(position.x);
    const auto top = static_cast<int32_t>(position.y);
    const Rect area = Rect::FromXYWH(left, top, width, height);
    return area.Scale(displayScale > 0.0f ? 1.0f / displayScale : 1.0f);
}

// Tick compares this size before and after a frame to see whether the layer's old area must be
// invalidated too.
Size ContentSize(const std::optional<Flarion::FlarionInterface::LayerContent>& content) {
    if (!content)
        return {};
    if (const auto* buffer = std::get_if<Flarion::PixelBuffer>(&*content))
        return {buffer->width, buffer->height};
    const auto& frame = std::get<Flarion::FlarionInterface::CustomOpenGLFrame>(*content);
    return {static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height)};
}

// The row length counts pixels and may exceed the width. The positive sizes also keep SplitWrapped
// from dividing by 0.
bool Usable(const Flarion::PixelBuffer& b) {
    return b.pixels != nullptr && b.width > 0 && b.height > 0 && b.rowLength >= b.width;
}

}  // namespace

void CopyRegionWrapped(Flarion::PixelBuffer& buffer, const Flarion::RegionUpdate& region) noexcept {
    const Flarion::PixelBuffer& source = region.buffer;
    if (!Usable(buffer) || !Usable(source))
        return;
    // A target left of or above the buffer would write before it: that part of the region is cut off.
    const int32_t skipX = std::max(0, -region.position.x);
    const int32_t skipY = std::max(0, -region.position.y);
    // With position.x -4 and a source 10 wide, skipX is 4 and tx is 0, so source columns 4 to 9
    // land at the buffer's left edge.
    const int32_t tx = region.position.x + skipX;
    const int32_t ty = region.position.y + skipY;
    // A region that starts past the right or bottom edge is dropped; only one that starts inside
    // and runs over the edge wraps.
    if (tx >= buffer.width || ty >= buffer.height || skipX >= source.width || skipY >= source.height)
        return;
    // In a buffer 100 wide, a region 20 wide at x 90 puts its first 10 columns at 90 and the other
    // 10 at 0.
    ForEachPiece(tx, ty, source.width - skipX, source.height - skipY, buffer.width, buffer.height,
                 [&](const Span& sx, const Span& sy) {
                     BlitArgs args;
                     args.source = source.pixels;
                     args.sourceStride = source.rowLength;
                     args.sourceRect =
                         Rect::FromXYWH(skipX + sx.offset, skipY + sy.offset, sx.length, sy.length);
                     args.destination = buffer.pixels;
                     args.destinationStride = buffer.rowLength;
                     args.destinationPoint = {sx.wrapped, sy.wrapped};
                     BlitPixels(false, args, 255);
                 });
}

// The overlay and animation handles differ only in their map and the animation's id query.
template <typename Base>
class FlarionFallbackImpl::Handle : public Base {
public:
    Handle(FlarionFallbackImpl& layerIn, std::map<uint32_t, LayerState>& statesIn, uint32_t idIn)
        : layer(layerIn), states(statesIn), id(idIn) {}
    // Erasing comes first, then the rebuild, because the draw list still holds a pointer to the
    // erased state.
    ~Handle() override {
        states.erase(id);
        layer.RebuildDrawList();
    }
    void Update(OverlayUpdate update) override {
        if (auto found = states.find(id); found != states.end())
            layer.ApplyUpdate(found->second, update);
    }
    void PartialUpdate(Flarion::PartialUpdate update) override {
        if (auto found = states.find(id); found != states.end())
            ApplyPartial(found->second, update);
    }

protected:
    FlarionFallbackImpl& layer;
    std::map<uint32_t, LayerState>& states;
    uint32_t id;
};

class FlarionFallbackImpl::OverlayImpl final : public Handle<OverlayInterface> {
public:
    using Handle::Handle;
};

class FlarionFallbackImpl::AnimationImpl final : public Handle<AnimationInterface> {
public:
    using Handle::Handle;
    // Tick looks up the renderer's frames by this same id.
    int32_t GetId() const override { return static_cast<int32_t>(id); }
};

// Regions are written into the pixel buffer the layer already holds. A layer with no content, or
// with an OpenGL frame, ignores them but still takes the scroll offset.
void FlarionFallbackImpl::ApplyPartial(LayerState& state, Flarion::PartialUpdate& update) {
    if (state.content)
        if (auto* buffer = std::get_if<Flarion::PixelBuffer>(&*state.content))
            for (const Flarion::RegionUpdate& region : update.regions)
                CopyRegionWrapped(*buffer, region);
    if (update.scrollOffset)
        state.scrollOrigin = *update.scrollOffset;
}

FlarionFallbackImpl::FlarionFallbackImpl(float frameRateIn, FlarionFallbackHost& hostIn,
                                         const TimerFactory& timerFactory, std::function<double()> clockIn)
    : host(hostIn), frameRate(frameRateIn),
      clock(clockIn ? std::move(clockIn) : std::function<double()>([] { return Util::GetTimeSeconds(); })) {
    // Set before the timer exists, so the first elapsed time counts from construction.
    lastTickTime = clock();
    // The period is a whole number of milliseconds: 60 frames per second gives 16.67, rounded to
    // 17 and passed on as 0.017 seconds. A rate of 0 or less gives 33 ms.
    const float periodMs = frameRate > 0.0f ? static_cast<float>(RoundHalfAway(1000.0f / frameRate)) : 33.0f;
    timer = timerFactory([this] { Tick(); }, periodMs / 1000.0f);
}

// The timer goes before the maps and the draw list that its callback uses.
FlarionFallbackImpl::~FlarionFallbackImpl() { timer.reset(); }

// The pixels are discarded unread; the call only serves to have the layers composited again.
void FlarionFallbackImpl::UpdateBackground(Flarion::PixelBuffer background) {
    { Flarion::PixelBuffer unread = std::move(background); }
    dirty = true;
    Redraw();
}

void FlarionFallbackImpl::UpdatePartialBackground(Flarion::RegionUpdate region) {
    UpdateBackground(std::move(region.buffer));
}

std::unique_ptr<Flarion::FlarionInterface::OverlayInterface> FlarionFallbackImpl::CreateOverlay() {
    const uint32_t id = nextOverlayId++;
    // Inserts a default state. Map nodes stay where they are when others come or go, so pointers
    // to the other states remain valid.
    overlays[id];
    RebuildDrawList();
    return std::make_unique<OverlayImpl>(*this, overlays, id);
}

std::unique_ptr<Flarion::FlarionInterface::AnimationInterface> FlarionFallbackImpl::CreateAnimation() {
    const uint32_t id = nextAnimationId++;
    animations[id];
    RebuildDrawList();
    return std::make_unique<AnimationImpl>(*this, animations, id);
}

// Must run after each insertion, removal or change of z. The stable sort keeps the order of
// insertion for equal z, so an overlay is drawn over an animation of the same z, and a higher id
// over a lower one of its kind.
void FlarionFallbackImpl::RebuildDrawList() {
    drawList.clear();
    for (auto& [id, state] : animations)
        drawList.push_back(&state);
    for (auto& [id, state] : overlays)
        drawList.push_back(&state);
    std::stable_sort(drawList.begin(), drawList.end(),
                     [](const LayerState* a, const LayerState* b) { return a->z < b->z; });
}

// Fields missing from the update keep their values.
void FlarionFallbackImpl::ApplyUpdate(LayerState& state, OverlayUpdate& update) {
    if (update.content)
        state.content = std::move(update.content);  // the buffer it replaces is let go here
    if (update.position)
        state.position = *update.position;
    if (update.visible)
        state.visible = *update.visible;
    if (update.scrollOffset)
        state.scrollOrigin = *update.scrollOffset;
    if (update.zOrder && *update.zOrder != state.z) {
        state.z = *update.zOrder;
        RebuildDrawList();
    }
}

void FlarionFallbackImpl::Redraw() {
    if (!dirty)
        return;
    const std::optional<FlarionFallbackHost::Bitmap> bitmap = host.GetBitmap();
    if (bitmap && bitmap->pixels != nullptr && bitmap->width > 0 && bitmap->height > 0) {
        for (const LayerState* state : drawList) {
            if (!state->visible || !state->content)
                continue;
            // Only pixel buffers are blended here; a layer holding an OpenGL frame is passed over.
            const auto* buffer = std::get_if<Flarion::PixelBuffer>(&*state->content);
            if (buffer == nullptr || !Usable(*buffer))
                continue;
            // Rounded, then raised to 0: a layer partly left of the bitmap is moved in, not clipped.
            const int32_t x = std::max(0, RoundHalfAway(state->position.x));
            const int32_t y = std::max(0, RoundHalfAway(state->position.y));
            // Cuts the layer at the right and bottom edges: at x 600 in a bitmap 800 wide, a
            // buffer 300 wide shows 200 columns.
            const int32_t w = std::min(bitmap->width - x, buffer->width);
            const int32_t h = std::min(bitmap->height - y, buffer->height);
            if (w <= 0 || h <= 0)
                continue;
            // The scroll origin is the buffer position shown at the layer's top left. With a
            // buffer 100 wide, all of it visible, and origin 30, columns 30 to 99 are drawn from x
            // and columns 0 to 29 from x + 70. The source is what wraps here, the reverse of
            // CopyRegionWrapped.
            ForEachPiece(state->scrollOrigin.x, state->scrollOrigin.y, w, h, buffer->width, buffer->height,
                         [&](const Span& sx, const Span& sy) {
                             BlitArgs args;
                             args.source = buffer->pixels;
                             args.sourceStride = buffer->rowLength;
                             args.sourceRect = Rect::FromXYWH(sx.wrapped, sy.wrapped, sx.length, sy.length);
                             args.destination = bitmap->pixels;
                             args.destinationStride = bitmap->stride;
                             args.destinationPoint = {x + sx.offset, y + sy.offset};
                             BlitPremultiplied(args);
                         });
        }
    }
    dirty = false;
}

void FlarionFallbackImpl::InvalidateLayer(const LayerState& state) {
    if (!state.visible || !state.content)
        return;
    const auto* buffer = std::get_if<Flarion::PixelBuffer>(&*state.content);
    if (buffer == nullptr)
        return;
    host.Invalidate(AreaOf(state.position, buffer->width, buffer->height, host.GetDisplayScale()));
}

void FlarionFallbackImpl::Tick() {
    if (!host.HasFrame())
        return;
    if (!animations.empty() && animationRenderer != nullptr) {
        const double now = clock();
        // Ticks that return early or skip the renderer leave lastTickTime alone, so the next
        // render receives the whole time since the last one.
        const auto elapsed = static_cast<float>(now - lastTickTime);
        lastTickTime = now;
        Flarion::FrameSet frames = animationRenderer->Render(elapsed);
        for (auto& [id, state] : animations) {
            auto entry = frames.find(static_cast<int32_t>(id));
            if (entry == frames.end())
                continue;
            Flarion::AnimationFrame& frame = entry->second;
            // Kept before the frame is applied, since the area the layer leaves must be repainted
            // as well.
            const Position oldPosition = state.position;
            const Size oldSize = ContentSize(state.content);
            if (frame.content) {
                if (auto* partial = std::get_if<Flarion::PartialUpdate>(&*frame.content)) {
                    ApplyPartial(state, *partial);
                } else {
                    if (auto* buffer = std::get_if<Flarion::PixelBuffer>(&*frame.content))
                        state.content.emplace(std::in_place_index<0>, std::move(*buffer));
                    else
                        state.content.emplace(std::in_place_index<1>,
                                              std::move(std::get<CustomOpenGLFrame>(*frame.content)));
                    // New full content starts unscrolled, whereas a partial update keeps the
                    // origin unless it brings its own.
                    state.scrollOrigin = {};
                }
                dirty = true;
            }
            if (frame.position) {
                state.position = *frame.position;
                dirty = true;
            }
            const Size newSize = ContentSize(state.content);
            const bool moved = oldPosition.x != state.position.x || oldPosition.y != state.position.y;
            // The old area matters only if the layer was showing something there and has moved or
            // changed size; otherwise InvalidateLayer below covers the same area.
            if (state.visible && oldSize.width > 0 && oldSize.height > 0 && (moved || oldSize != newSize))
                pendingRects.push_back(AreaOf(oldPosition, oldSize.width, oldSize.height, host.GetDisplayScale()));
        }
    }
    // Tick leaves dirty set, so later ticks invalidate again until Redraw has run.
    if (!dirty)
        return;
    for (const auto& [id, state] : overlays)
        InvalidateLayer(state);
    for (const auto& [id, state] : animations)
        InvalidateLayer(state);
    for (auto rect = pendingRects.rbegin(); rect != pendingRects.rend(); ++rect)
        host.Invalidate(*rect);
    pendingRects.clear();
}

}  // namespace UI::Native
