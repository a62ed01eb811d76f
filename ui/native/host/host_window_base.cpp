/*
 * Does the platform-independent part of a host window's life: it works out the window rect, has
 * the back end's Create make the native window from the stored members, and ties the frame and
 * drawing context to it. Rects are inclusive, so a width is right - left + 1. RestoreGeometry
 * takes the rect through the work-area clamp and the client size limits before Create, while Open
 * applies the clamp alone and only on request. SaveGeometry stores the placement and detaches the
 * frame without deleting it; SetFrame and the destructor are what delete a frame.
 */
#include "ui/native/host/host_window_base.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "controller/config_file.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/flarion/flarion_interface.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/host/host_window_support.h"

namespace UI::Native {

namespace {

// Limits are unsigned client sizes; anything past the int32 range cannot be a window and saturates.
int32_t LimitToSide(uint32_t limit) {
    // Without the min, a limit of 4000000000 would turn into a negative side in the cast.
    return static_cast<int32_t>(std::min<uint32_t>(limit, INT32_MAX));
}

// The client rect raised to the minima and lowered to the maxima, each from its left or top edge. 64-bit,
// so a limit near the int32 range cannot wrap the edge.
UI::Rect LimitClient(const UI::Rect& client, std::optional<uint32_t> minWidth,
                     std::optional<uint32_t> minHeight, std::optional<uint32_t> maxWidth,
                     std::optional<uint32_t> maxHeight) {
    // Both edges belong to the rect: left 0 and right 299 make a width of 300, and an empty side
    // such as 0 to -1 makes 0.
    int64_t width = int64_t{client.right} - client.left + 1;
    int64_t height = int64_t{client.bottom} - client.top + 1;
    if (minWidth) width = std::max<int64_t>(width, LimitToSide(*minWidth));
    if (minHeight) height = std::max<int64_t>(height, LimitToSide(*minHeight));
    // The maxima come after the minima, so a maximum wins a conflict: minimum 500 with maximum 400
    // gives 400.
    if (maxWidth) width = std::min<int64_t>(width, LimitToSide(*maxWidth));
    if (maxHeight) height = std::min<int64_t>(height, LimitToSide(*maxHeight));
    UI::Rect r = client;
    r.right = static_cast<int32_t>(std::clamp<int64_t>(client.left + width - 1, INT32_MIN, INT32_MAX));
    r.bottom = static_cast<int32_t>(std::clamp<int64_t>(client.top + height - 1, INT32_MIN, INT32_MAX));
    return r;
}

}  // namespace

// Takes ownership of givenFrame or makes a frame itself, so the frame pointer is set from here on.
// The other methods rely on that when they reach through it unchecked. The owner token is shared
// with the canvas and stays null without one.
HostWindowBase::HostWindowBase(UI::Canvas* canvas, const String& name, UI::Frame* givenFrame,
                               Util::ConfigFile* settings)
    : Object(name),
      canvas(canvas),
      settings(settings),
      ownerToken(canvas != nullptr ? canvas->ownerToken : nullptr),
      frame(givenFrame != nullptr ? givenFrame
                                  : new UI::Frame(canvas, UI::Point{0, 0}, UI::Rect{0, 0, 0, 0})) {
    frame->hostWindow = this;
}

HostWindowBase::~HostWindowBase() {
    // The frame goes before the drawing context it may still point at.
    frame->hostWindow = nullptr;
    // The animation layers go only after the frame, because its overlay handles point into them.
    frame.reset();
    animationLayers.clear();
    drawContext.reset();
}

String HostWindowBase::ValueName(const char* value) const {
    // A window named Mixer keeps its maximized state under "HostWindowGeometry/Mixer.Maximized".
    // Two windows with the same name share one saved placement.
    return String("HostWindowGeometry/") + GetName() + "." + value;
}

namespace {

/// The rect of that size at (left, top), or nothing when its far corner would pass the 32-bit range.
std::optional<UI::Rect> RectAt(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Summed in 64 bits so the range test sees the true edge: left 2147483600 with width 100 gives
    // 2147483699, which is refused instead of wrapping.
    const int64_t right = int64_t{left} + width - 1, bottom = int64_t{top} + height - 1;
    if (right > INT32_MAX || bottom > INT32_MAX) return std::nullopt;
    return UI::Rect{left, static_cast<int32_t>(right), top, static_cast<int32_t>(bottom)};
}

}  // namespace

UI::Rect HostWindowBase::ClampToWorkArea(const UI::Rect& windowRect) const {
    const UI::Rect clamped = UI::ClampRectToWorkArea(windowRect);
    if (!keepSizeWhenClamped) return clamped;
    // Takes only the corner from the clamped rect and the size from the original, so the result
    // may reach past the work area. If that size does not fit behind the corner in 32 bits, the
    // clamped rect is used as it is.
    return RectAt(clamped.left, clamped.top, UI::Width(windowRect), UI::Height(windowRect)).value_or(clamped);
}

UI::Rect HostWindowBase::ApplySizeLimits(const UI::Rect& windowRect) const {
    if (!HasSizeLimits()) return windowRect;
    PlatformSupportFactoryImpl& platform = Platform();
    const bool hasMenu = false;  // no host window carries a native menu bar here
    const UI::Rect client = platform.WindowToClientRect(windowRect, hasMenu, options, title);
    const UI::Rect limited = LimitClient(client, minWidth, minHeight, maxWidth, maxHeight);
    // A rect already within the limits is returned untouched, without a trip through the two
    // conversions.
    if (limited == client) return windowRect;
    return platform.ClientToWindowRect(limited, hasMenu, options, title);
}

void HostWindowBase::Open(NativeWindow owner, NativeWindow parent, const String& windowTitle,
                          const UI::Rect& windowRect, bool show, const HostWindowOptions& windowOptions,
                          bool clamp) {
    if (!frame || GetNativeWindow() != nullptr) return;
    // Create takes the rect and options from these members, so they must be set before it is
    // called.
    rect = windowRect;
    maximized = false;
    options = windowOptions;
    // A child lives in its parent's coordinates: the screen's work area says nothing about it.
    if (clamp && parent == nullptr) rect = ClampToWorkArea(rect);
    const bool created = Create(owner, parent, windowTitle);
    title = windowTitle;
    // Comes after Create, since the native window and the drawing context are made there.
    frame->AttachToHost(GetNativeWindow(), drawContext.get());
    if (show && created) Show(true);
    ApplyClientSize();
}

void HostWindowBase::RestoreGeometry(NativeWindow owner, const String& windowTitle,
                                     const UI::Rect& defaultRect, const HostWindowOptions& windowOptions,
                                     bool keepDefaultSize) {
    if (!frame || settings == nullptr || GetNativeWindow() != nullptr) return;
    UI::Rect r = defaultRect;
    const String saved = settings->GetString(ValueName("Geometry"), String(""));
    // Text that does not parse leaves the default rect in place. Note the member order of a Rect:
    // left, right, top, bottom.
    if (const auto parsed = ParseSavedGeometry(saved.Utf8())) {
        r = {parsed->left, parsed->right, parsed->top, parsed->bottom};
        // A saved corner so far out that the default size does not fit behind it is refused as well.
        if (keepDefaultSize)
            r = RectAt(r.left, r.top, UI::Width(defaultRect), UI::Height(defaultRect)).value_or(defaultRect);
    }
    options = windowOptions;
    r = ClampToWorkArea(r);
    // The limits are applied last and so outrank the work area: a minimum client width of 1200
    // still gives 1200 on a work area 1000 wide.
    rect = ApplySizeLimits(r);
    maximized = keepDefaultSize ? false : settings->GetBool(ValueName("Maximized"), false);
    Create(owner, nullptr, windowTitle);
    title = windowTitle;
    ApplyClientSize();
    frame->AttachToHost(GetNativeWindow(), drawContext.get());
    // Lets SaveGeometry write the rect and the maximized state. A window that was only ever opened
    // through Open never sets this and so leaves the stored placement alone.
    geometryRestored = true;
}

void HostWindowBase::SaveGeometry() {
    // Emitted first, while the frame is still attached.
    willDestroySignal.Emit(this);
    if (settings != nullptr) {
        // In full screen the stored rect and maximized state stay as they were, so the
        // screen-filling rect does not replace the normal one.
        if (geometryRestored && !IsFullScreen()) {
            settings->SetString(ValueName("Geometry"), UI::ToString(GetNormalGeometry()));
            (void)settings->SetBool(ValueName("Maximized"), IsMaximized());
        }
        (void)settings->SetBool(ValueName("FullScreen"), IsFullScreen());
    }
    UnregisterDropTarget();
    visible = false;
    closing = false;
    if (frame) frame->AttachToHost(nullptr, nullptr);
}

void HostWindowBase::SetFrame(UI::Frame* newFrame) {
    // The same frame must be turned away too: reset with the pointer already held would delete it
    // and keep it.
    if (newFrame == nullptr || newFrame == frame.get()) return;
    frame->hostWindow = nullptr;
    frame.reset(newFrame);
    frame->hostWindow = this;
    frame->AttachToHost(GetNativeWindow(), drawContext.get());
    if (GetNativeWindow() != nullptr) ApplyClientSize();
}

void HostWindowBase::SetMinimumSize(const UI::Size& size) {
    // Negative sides become 0. A limit of 0 still counts as set, so HasSizeLimits is true
    // afterwards.
    minWidth = static_cast<uint32_t>(std::max(size.width, 0));
    minHeight = static_cast<uint32_t>(std::max(size.height, 0));
    sizeLimitsChangedSignal.Emit();
}

void HostWindowBase::SetSizeLimits(std::optional<uint32_t> newMinWidth, std::optional<uint32_t> newMinHeight,
                                   std::optional<uint32_t> newMaxWidth,
                                   std::optional<uint32_t> newMaxHeight) {
    minWidth = newMinWidth;
    minHeight = newMinHeight;
    maxWidth = newMaxWidth;
    maxHeight = newMaxHeight;
    // Only tells the receivers; the window itself is resized by EnforceSizeLimits.
    sizeLimitsChangedSignal.Emit();
}

void HostWindowBase::EnforceSizeLimits() {
    // SetGeometry below can lead back here through a size report, and the guard ends that nested
    // call at once.
    if (limitsGuard || !HasSizeLimits()) return;
    limitsGuard = true;
    const UI::Rect client = GetClientRect();
    const UI::Rect limited = LimitClient(client, minWidth, minHeight, maxWidth, maxHeight);
    if (limited != client) {
        UI::Rect window = Platform().ClientToWindowRect(limited, false, options, title);
        // The client rect starts at (0, 0), so the converted window rect does not lie at the
        // window's screen position. The shift puts its top-left back on that of the stored rect,
        // and the window grows or shrinks at its right and bottom.
        window = UI::Offset(window, {rect.left - window.left, rect.top - window.top});
        SetGeometry(window.left, window.top, UI::Width(window), UI::Height(window));
    }
    limitsGuard = false;
}

bool HostWindowBase::IsMouseOver() {
    if (!frame || GetNativeWindow() == nullptr) return false;
    PlatformSupportFactoryImpl& platform = Platform();
    const UI::Point inFrame = platform.GetCursorPosInFrame(*frame);
    const UI::Point origin = platform.GetFrameScreenOrigin(*frame);
    // Compares the topmost window at the cursor with this one, so a window lying over this one
    // makes the answer false even with the cursor inside the frame's area.
    return platform.WindowFromPoint({inFrame.x + origin.x, inFrame.y + origin.y}) == GetNativeWindow();
}

}  // namespace UI::Native
