#pragma once

// The pixel zoom's arithmetic, apart from its window: how many source pixels fit, which rectangle of the
// source they are, where the picture sits, the zoom a wheel turn gives and the colour texts the colour menu
// copies. Plain values in, plain values out; UI thread callers.

#include <array>
#include <optional>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

inline constexpr int32_t kPixelZoomControlsHeight = 234;  // rows the controls take below the picture
inline constexpr int32_t kPixelZoomSideMargin = 8;
inline constexpr float kMinPixelZoom = 4.0f, kMaxPixelZoom = 32.0f;

/// Source pixels that fit a W × H pixel zoom at integer zoom z: (W − 8) / z by (H − 234) / z, never below 0
/// (a short design aid gives negative heights). Empty (either 0) means the hint is shown instead.
struct ZoomCells {
    int32_t cols = 0, rows = 0;
    [[nodiscard]] bool HasRoom() const noexcept { return cols >= 1 && rows >= 1; }
};
[[nodiscard]] ZoomCells CellsFor(int32_t width, int32_t height, int32_t zoom) noexcept;

/// The zoom factor rounded half away from zero, at least 1.
[[nodiscard]] int32_t IntegerZoom(float factor) noexcept;

/// cols × rows source pixels centred on `centre`, moved (not shrunk) inside a source of sourceSize; cells
/// wider than the source are first limited to it.
[[nodiscard]] Rect SourceRectFor(Point centre, ZoomCells cells, Size sourceSize) noexcept;

/// Where the z-times picture of `cells` sits in a W × H pixel zoom.
[[nodiscard]] Rect ViewRectFor(int32_t width, int32_t height, ZoomCells cells, int32_t zoom) noexcept;

/// The zoom factor after a wheel turn of `delta` (120 a notch: +3.0), kept within 4 to 32.
[[nodiscard]] float ZoomAfterWheel(float factor, int32_t delta) noexcept;

/// The colour menu's five texts for 0xAARRGGBB: "0AB0FF", "0x0A, 0xB0, 0xFF", "10, 176, 255",
/// "MakePixel(0x0A, 0xB0, 0xFF)", "MakePixel(10, 176, 255)".
[[nodiscard]] std::array<String, 5> ColourForms(uint32_t colour);

/// The frame the pixel zoom samples: the last one offered while live; one offered while frozen waits until
/// the view thaws; a destroyed frame is forgotten at once, frozen or not.
template <typename FrameT>
class ZoomSource {
public:
    void Offer(FrameT* frame) noexcept {
        if (frozen)
            pending = frame;
        else
            current = frame;
    }
    void SetFrozen(bool on) noexcept {
        frozen = on;
        if (!frozen && pending != nullptr) current = pending;
        if (!frozen) pending = nullptr;
    }
    void Destroyed(const FrameT* frame) noexcept {
        if (frame == current) current = pending = nullptr;
        if (frame == pending) pending = nullptr;
    }
    [[nodiscard]] FrameT* Current() const noexcept { return current; }
    [[nodiscard]] FrameT* Pending() const noexcept { return pending; }
    [[nodiscard]] bool IsFrozen() const noexcept { return frozen; }

private:
    FrameT* current = nullptr;
    FrameT* pending = nullptr;
    bool frozen = false;
};

}  // namespace UI
