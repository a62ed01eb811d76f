#pragma once

// The process-wide redraw visualizer ("hot draw"): its mode and text-only switch (written by the design aid
// and the console, read by the frame's paint), the text-draw observer set by the plug-in core, and the one
// colour generator the frame and the text marks share. The Caps Lock and pointer queries come from the
// window layer through HotDrawInput. UI thread; the values are atomics so that a stray read elsewhere is
// still defined.

#include <atomic>
#include <cstdint>
#include <optional>

#include "ui/core/geometry/geometry.h"

namespace UI {

/// 0 off, 1 while Caps Lock is toggled on, 2 while the pointer is in the screen's top-left 20 x 20 pixels,
/// 3 always.
extern std::atomic<uint32_t> HotdrawMode;
/// Marks only the areas where text is drawn instead of whole repainted areas.
extern std::atomic<bool> HotdrawTextOnly;

class HotDrawInput {
public:
    virtual ~HotDrawInput() = default;
    [[nodiscard]] virtual bool IsCapsLockToggled() = 0;
    /// The pointer's screen position, or nothing when the query fails.
    [[nodiscard]] virtual std::optional<Point> GetPointerScreenPosition() = 0;
};

/// The process's input queries (not owned), or null: then Caps Lock reads as off and the pointer query fails.
void SetHotDrawInput(HotDrawInput* input) noexcept;

/// Whether the visualizer marks this paint, by HotdrawMode. A failed pointer query counts as active.
[[nodiscard]] bool HotDrawActive() noexcept;

/// Called after each text draw with its context value, 0 and the text's length in bytes.
using TextDrawObserver = void (*)(void* context, int reserved, int textBytes);
void SetTextDrawObserver(TextDrawObserver observer, void* context) noexcept;
/// Calls the observer when one is set.
void NotifyTextDrawn(int textBytes) noexcept;

/// An opaque red between 50 and 254 from the shared 15-bit generator (x = x * 214013 + 2531011), seeded once
/// with the current time in seconds.
[[nodiscard]] uint32_t NextHotDrawColour() noexcept;
/// Restarts the generator at state (tests).
void SeedHotDrawColours(uint32_t state) noexcept;

}  // namespace UI
