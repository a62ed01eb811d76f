#pragma once

// The platform's copy of a drawing context's buffer to a native window, which the window layer installs
// process-wide; without one, presenting does nothing. Tests install doubles. UI thread only.

#include <cstdint>

#include "ui/core/geometry/geometry.h"

namespace UI::Native {

class DIBSection;

/// Opaque handles of the window layer.
using WindowHandle = void*;
using DeviceContextHandle = void*;

class BitmapPresenter {
public:
    virtual ~BitmapPresenter() = default;

    /// The window's device context for the duration of one Present; released with ReleaseDeviceContext.
    virtual DeviceContextHandle GetDeviceContext(WindowHandle window) = 0;
    virtual void ReleaseDeviceContext(WindowHandle window, DeviceContextHandle dc) = 0;

    /// Copies pixelRect (inclusive, buffer pixels) of bitmap, opaque, to presentOffset + destination in the
    /// window; bounds is handed through from the drawing context.
    virtual void BlitBitmap(const DIBSection& bitmap, WindowHandle window, DeviceContextHandle dc,
                            const Point& presentOffset, const Rect& pixelRect, const Point& destination,
                            const Rect& bounds) = 0;
};

/// The process's presenter (not owned), or null.
[[nodiscard]] BitmapPresenter* GetBitmapPresenter() noexcept;
void SetBitmapPresenter(BitmapPresenter* presenter) noexcept;

}  // namespace UI::Native
