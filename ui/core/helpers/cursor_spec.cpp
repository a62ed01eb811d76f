/*
 * Turns a cursor shape into a native cursor. A CursorSpec first asks for the system cursor of its
 * shape, then for the shared resource of a drawn or module-loaded one, and falls back to the arrow
 * when neither gives a handle. Drawn shapes are painted as ink once, turned into AND and XOR
 * masks, and handed to the platform to make the cursor. Drawings, resources and the arrow sit in
 * function-level statics that are filled on first use without a lock, so calls must stay on one
 * thread.
 */
#include "ui/core/helpers/cursor_spec.h"

#include <array>
#include <cstdlib>
#include <mutex>

namespace UI {

namespace {

using Cursor::CursorShape;
constexpr int kSize = 32;

// A 32 x 32 drawing: ink pixels are black, pixels next to ink are white, the rest transparent (AND 1, XOR 0).
struct Drawing {
    // Indexed row first: ink[y][x].
    std::array<std::array<bool, kSize>, kSize> ink{};
    // 32 rows of 4 bytes, one bit per pixel with the leftmost pixel in the high bit. Both masks
    // must start at zero because Finish only sets bits.
    std::array<uint8_t, 128> andMask{};
    std::array<uint8_t, 128> xorMask{};

    // Pixels off the canvas are dropped, so callers may scan past the border, as Ring does from -1
    // for the zoom shapes.
    void Dot(int x, int y) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) ink[y][x] = true;
    }
    void HLine(int x0, int x1, int y) { for (int x = x0; x <= x1; ++x) Dot(x, y); }
    void VLine(int x, int y0, int y1) { for (int y = y0; y <= y1; ++y) Dot(x, y); }
    void Ring(int cx, int cy, int radius) {
        for (int y = cy - radius - 1; y <= cy + radius + 1; ++y)
            for (int x = cx - radius - 1; x <= cx + radius + 1; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // For radius 5 this keeps squared distances 16 to 30: offsets 4 and 5 along an
                // axis are ink, 3 (9) and 6 (36) are not, which makes the line two pixels thick
                // there.
                if (d <= radius * radius + radius && d >= (radius - 1) * (radius - 1)) Dot(x, y);
            }
    }
    // Must run after the last stroke, since the outline is worked out from the finished ink.
    void Finish() {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                bool nearInk = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        nearInk |= nx >= 0 && nx < kSize && ny >= 0 && ny < kSize && ink[ny][nx];
                    }
                // Pixel (9, 2) lands in byte 2 * 4 + 1 = 9 under bit 0x80 >> 1 = 0x40.
                const int byte = y * 4 + x / 8;
                const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
                // An ink pixel counts as near itself and sets neither bit, which shows as black.
                if (!nearInk) andMask[byte] |= bit;                // transparent
                else if (!ink[y][x]) xorMask[byte] |= bit;         // white outline
            }
    }
};

struct BuiltIn {
    Point hotSpot;
    Drawing drawing;
};

BuiltIn Draw(CursorShape shape) {
    BuiltIn b;
    Drawing& d = b.drawing;
    switch (shape) {
        // No ink at all, so Finish marks every pixel transparent.
        case CursorShape::Blank: b.hotSpot = {0, 0}; break;
        case CursorShape::HBeam:  // a horizontal beam with end caps
            b.hotSpot = {8, 3};
            d.HLine(1, 15, 3); d.VLine(1, 1, 5); d.VLine(15, 1, 5);
            break;
        case CursorShape::ZoomIn:
        case CursorShape::ZoomOut:
            b.hotSpot = {5, 5};
            d.Ring(5, 5, 5);
            // The handle runs diagonally from (9, 9) to (15, 14), two pixels wide in each row.
            for (int i = 0; i < 6; ++i) { d.Dot(9 + i, 9 + i); d.Dot(10 + i, 9 + i); }
            d.HLine(3, 7, 5);
            // The upright stroke turns the minus sign into a plus.
            if (shape == CursorShape::ZoomIn) d.VLine(5, 3, 7);
            break;
        case CursorShape::CustomIBeam:
            b.hotSpot = {4, 7};
            d.VLine(4, 1, 13); d.HLine(2, 6, 0); d.HLine(2, 6, 14);
            break;
        case CursorShape::CustomHBeam:
            b.hotSpot = {7, 3};
            d.HLine(1, 13, 3); d.VLine(0, 1, 5); d.VLine(14, 1, 5);
            break;
        case CursorShape::CustomCross:
            b.hotSpot = {6, 6};
            d.HLine(0, 12, 6); d.VLine(6, 0, 12);
            break;
        case CursorShape::HandGrabOpen:
        case CursorShape::HandGrabClosed:  // one shared drawing: a palm with four fingers
            b.hotSpot = {8, 3};
            // Fingers stand at columns 2, 5, 8 and 11; the hot spot lies on the third.
            for (int f = 0; f < 4; ++f) d.VLine(2 + 3 * f, 1, 8);
            for (int y = 8; y <= 14; ++y) d.HLine(1, 12, y);
            break;
        default: break;
    }
    d.Finish();
    return b;
}

bool IsBuiltIn(CursorShape shape) {
    switch (shape) {
        case CursorShape::Blank: case CursorShape::HBeam: case CursorShape::ZoomIn: case CursorShape::ZoomOut:
        case CursorShape::CustomIBeam: case CursorShape::CustomHBeam: case CursorShape::CustomCross:
        case CursorShape::HandGrabOpen: case CursorShape::HandGrabClosed:
            return true;
        default: return false;
    }
}

// The two grab shapes share one drawing and one resource.
CursorShape ResourceKey(CursorShape shape) {
    return shape == CursorShape::HandGrabClosed ? CursorShape::HandGrabOpen : shape;
}

const BuiltIn& BuiltInOf(CursorShape shape) {
    // One slot per CursorShape value, the last being 21. A shape added to the enum needs this
    // array and the one in GetCustomCursorResource to grow with it.
    static std::array<std::unique_ptr<BuiltIn>, 22> drawings;
    auto& slot = drawings[static_cast<size_t>(ResourceKey(shape))];
    if (!slot) slot = std::make_unique<BuiltIn>(Draw(ResourceKey(shape)));
    return *slot;
}

// An empty answer sends the CursorSpec constructor on to the module's own resources. The switch
// names every shape and has no default, so a compiler can warn when a new one is left out.
std::optional<Native::SystemCursor> SystemCursorOf(CursorShape shape) {
    using Native::SystemCursor;
    switch (shape) {
        case CursorShape::Arrow: return SystemCursor::Arrow;
        case CursorShape::Hourglass: return SystemCursor::Wait;
        case CursorShape::Hand: return SystemCursor::Hand;
        case CursorShape::ArrowAll: return SystemCursor::SizeAll;
        case CursorShape::ArrowNeSw: return SystemCursor::SizeNeSw;
        case CursorShape::ArrowNS: return SystemCursor::SizeNS;
        case CursorShape::ArrowNwSe: return SystemCursor::SizeNwSe;
        case CursorShape::ArrowWE: return SystemCursor::SizeWE;
        case CursorShape::IBeam: return SystemCursor::IBeam;
        case CursorShape::Cross: return SystemCursor::Cross;
        case CursorShape::Blank: case CursorShape::HBeam: case CursorShape::ZoomIn: case CursorShape::ZoomOut:
        case CursorShape::CustomIBeam: case CursorShape::CustomHBeam: case CursorShape::CustomCross:
        case CursorShape::HandGrabOpen: case CursorShape::HandGrabClosed: case CursorShape::Lasso:
        case CursorShape::MagicWand: case CursorShape::Custom:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

CustomCursorResource::~CustomCursorResource() {
    // A resource that fell back to the arrow is not owned, so the shared arrow is not destroyed
    // with it.
    if (owned && cursor != nullptr) Native::Platform().DestroyCursor(cursor);
}

Native::CursorImage GetBuiltInCursorImage(CursorShape shape) {
    if (!IsBuiltIn(shape)) return {};
    const BuiltIn& b = BuiltInOf(shape);
    // The masks point into the cached drawing, which is neither replaced nor freed while the
    // program runs, so callers may keep the pointers.
    return {b.hotSpot, b.drawing.andMask.data(), b.drawing.xorMask.data()};
}

Native::NativeCursor GetArrowCursor() {
    static Native::NativeCursor arrow = nullptr;
    // A failed load leaves null behind, and the next call tries again.
    if (arrow == nullptr) arrow = Native::Platform().LoadSystemCursor(Native::SystemCursor::Arrow);
    return arrow;
}

std::shared_ptr<CustomCursorResource> GetCustomCursorResource(CursorShape shape) {
    const bool resourceShape = shape == CursorShape::Lasso || shape == CursorShape::MagicWand;
    if (!IsBuiltIn(shape) && !resourceShape) return nullptr;
    static std::array<std::shared_ptr<CustomCursorResource>, 22> resources;
    auto& slot = resources[static_cast<size_t>(ResourceKey(shape))];
    if (slot) return slot;
    slot = std::make_shared<CustomCursorResource>();
    Native::NativeCursor made = resourceShape
        ? Native::Platform().LoadCursorResource(shape == CursorShape::Lasso ? 503 : 500)
        : Native::Platform().CreateCursor(GetBuiltInCursorImage(shape));
    // A failure is cached as well: the slot then holds the arrow unowned, and later requests get
    // it without another attempt.
    slot->owned = made != nullptr;
    slot->cursor = made != nullptr ? made : GetArrowCursor();
    return slot;
}

CursorSpec::CursorSpec(CursorShape shape) : shape(shape) {
    if (const auto system = SystemCursorOf(shape)) {
        cursor = Native::Platform().LoadSystemCursor(*system);
    } else if ((resource = GetCustomCursorResource(shape))) {
        cursor = resource->cursor;
    }
    // Reached by Custom, which has neither source, and by a system shape that failed to load. A
    // resource that already fell back to the arrow is not null, so such a spec keeps its own
    // shape.
    if (cursor == nullptr) {
        // The parameter hides the member of the same name, hence the explicit this.
        this->shape = CursorShape::Arrow;
        resource.reset();
        cursor = GetArrowCursor();
    }
}

ScopedCursor::~ScopedCursor() {
    if (restoreAtEnd) Native::Platform().SetCursor(restore.GetNativeCursor());
}

}  // namespace UI
