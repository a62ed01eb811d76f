#pragma once

// Helpers of the native host windows that need no window tree: the update-request throttle, the saved
// placement text, the clipboard snapshot block and the screen pixel. The host-window classes build on
// them. Rects here are the window core's inclusive rects.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/windowing/window_system.h"
#include "ui/core/geometry/geometry.h"

namespace UI::Native {

using InclusiveRect = UI::Rect;

/// At most one canvas-update message outstanding, and a lost one replaced after kRepostAfterMs. Ticks are
/// compared by wrap-safe difference, so the throttle works across the 49.7-day roll-over of the count.
class UpdateRequestThrottle {
public:
    static constexpr uint32_t kRepostAfterMs = 3000;

    /// True when the caller should post now (the request is then recorded as pending at nowMs).
    [[nodiscard]] bool ShouldPost(uint32_t nowMs) noexcept {
        if (pending && nowMs - lastPostMs < kRepostAfterMs) return false;
        pending = true;
        lastPostMs = nowMs;
        return true;
    }
    /// The posted message was handled (or a frame attached): the next request posts at once.
    void Clear() noexcept { pending = false; }
    [[nodiscard]] bool IsPending() const noexcept { return pending; }

private:
    bool pending = false;
    uint32_t lastPostMs = 0;
};

/// The rect of a saved "Geometry" text "[(left,top)-(right,bottom) widthxheight]": only when all six numbers
/// read, the size agrees with the corners (in 64-bit arithmetic, so no overflow passes for agreement), and
/// the rect is not empty. Anything else restores nothing.
[[nodiscard]] std::optional<InclusiveRect> ParseSavedGeometry(std::string_view text);

/// The clipboard's device-independent bitmap of `capture` within a BGRA snapshot: a 40-byte header
/// (32 bits per pixel, height positive, 72 pixels per metre) and the rows bottom first. The capture rect is
/// clamped to the snapshot first; empty when nothing is left.
[[nodiscard]] std::vector<uint8_t> BuildClipboardDib(const Windowing::PixelView& snapshot,
                                                     InclusiveRect capture);

inline constexpr uint32_t kClipboardFormatDib = 8;

/// Puts BuildClipboardDib's block on the process clipboard; nothing when it is empty.
void CopySnapshotToClipboard(const void* owner, const Windowing::PixelView& snapshot, InclusiveRect capture);

/// The colour at a screen point as 0xAARRGGBB, always opaque.
[[nodiscard]] uint32_t GetScreenPixelColor(const Windowing::WindowSystem& system, Windowing::Point screen);

}  // namespace UI::Native
