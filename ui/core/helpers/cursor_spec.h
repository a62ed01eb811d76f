#pragma once

// Cursor descriptions: a shape from the system's set or one of the module's own 32 x 32 drawings, loaded
// through the platform support. A shape that cannot be loaded shows the arrow. UI thread only.

#include <cstdint>
#include <memory>

#include "ui/core/native/platform_support.h"
#include "vnbase/util/string.h"

namespace UI::Cursor {
enum class CursorShape : int32_t {
    Arrow, Hourglass, Hand, ArrowAll, ArrowNeSw, ArrowNS, ArrowNwSe, ArrowWE, Blank, IBeam, HBeam, Cross,
    ZoomIn, ZoomOut, CustomIBeam, CustomHBeam, CustomCross, HandGrabOpen, HandGrabClosed, Lasso, MagicWand,
    Custom,
};
}

namespace UI {

/// A native cursor; an owned one is destroyed with the last reference.
struct CustomCursorResource {
    bool owned = false;
    Native::NativeCursor cursor = nullptr;
    ~CustomCursorResource();
};

/// The process-wide resource of a built-in shape (or Lasso / Magic Wand), made on first request; null for
/// system shapes and Custom.
[[nodiscard]] std::shared_ptr<CustomCursorResource> GetCustomCursorResource(Cursor::CursorShape shape);

/// The module's drawing of a built-in shape (masks of 128 bytes each); hot spot and masks are null for
/// shapes the module does not draw.
[[nodiscard]] Native::CursorImage GetBuiltInCursorImage(Cursor::CursorShape shape);

class CursorSpec {
public:
    explicit CursorSpec(Cursor::CursorShape shape = Cursor::CursorShape::Arrow);

    [[nodiscard]] Cursor::CursorShape GetShape() const noexcept { return shape; }
    [[nodiscard]] Native::NativeCursor GetNativeCursor() const noexcept { return cursor; }
    [[nodiscard]] int32_t GetValue() const noexcept { return value; }
    [[nodiscard]] const String& GetName() const noexcept { return name; }

    friend bool operator==(const CursorSpec& a, const CursorSpec& b) noexcept {
        return a.shape == b.shape && a.cursor == b.cursor && a.value == b.value;
    }

private:
    Cursor::CursorShape shape;
    String name;  // null unless custom
    std::shared_ptr<CustomCursorResource> resource;
    int32_t value = 0;
    Native::NativeCursor cursor = nullptr;
};

/// Shows `restore` again when it ends, if asked to.
class ScopedCursor {
public:
    explicit ScopedCursor(CursorSpec restore, bool restoreAtEnd = true)
        : restoreAtEnd(restoreAtEnd), restore(std::move(restore)) {}
    ~ScopedCursor();
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;

    bool restoreAtEnd;
    CursorSpec restore;
};

/// The system arrow, loaded once and kept.
[[nodiscard]] Native::NativeCursor GetArrowCursor();

}  // namespace UI
