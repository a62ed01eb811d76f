/*
 * Answers the window core's platform calls by translating them for one Windowing::WindowSystem and
 * the dispatcher built on it. Window handles are the layer's ids cast both ways, so no table maps
 * them; cursor handles are the addresses of objects owned by the `cursors` map. Pointer, key and
 * focus queries go straight to the system, while messages and the enabled state go through the
 * dispatcher. Text entry and popup menus first ask a virtual hook for the back end's own editor or
 * presenter, so a back end can replace those without touching the entry points.
 */
#include "ui/native/host/platform_support_factory.h"

#include <algorithm>

#include "ui/core/geometry/rect_conversions.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame.h"
#include "ui/native/a11y/accessibility_server.h"
#include "ui/native/dialogs/in_place_edit.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/menus/popup_menu.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/native_opengl_window.h"

namespace UI::Native {

namespace {

// The shapes of the X cursor font standing for the system cursors, in SystemCursor order. The font has no
// diagonal double arrows: its corner arrows stand in for them.
constexpr uint32_t kCursorShapes[] = {
    68,   // left_ptr
    150,  // watch
    60,   // hand2
    52,   // fleur
    12,   // bottom_left_corner
    116,  // sb_v_double_arrow
    14,   // bottom_right_corner
    108,  // sb_h_double_arrow
    152,  // xterm
    34,   // crosshair
};

// The centre is clamped to the area's last pixel on each axis, so a centre inside gives 0. For an
// area of 1920x1080 at 0,0 and a rect centred at 2000,500 the nearest point is 1919,500 and the
// result 81 * 81 = 6561. Squares order distances as well as roots do.
int64_t DistanceSquared(const Windowing::Rect& area, const UI::Rect& r) {
    // Centre to the nearest point of the area: the monitor a rect lies nearest to.
    const int64_t cx = (int64_t{r.left} + r.right) / 2, cy = (int64_t{r.top} + r.bottom) / 2;
    // The far edge is exclusive, hence the -1. std::clamp needs its lower bound not above its
    // upper one, so the area must be at least one pixel wide and high.
    const int64_t nx = std::clamp<int64_t>(cx, area.x, int64_t{area.x} + area.width - 1);
    const int64_t ny = std::clamp<int64_t>(cy, area.y, int64_t{area.y} + area.height - 1);
    return (cx - nx) * (cx - nx) + (cy - ny) * (cy - ny);
}

}  // namespace

// Both rect conversions below take their style from here, so a client rect turned into a window
// rect and back meets the same frame. A fixed-size window that asks for a maximize box gets none.
Windowing::WindowStyle StyleFor(const HostWindowOptions& options, bool hasMenu) noexcept {
    // The maximize box needs a resizable frame.
    return {.popup = options.popup,
            .toolWindow = options.toolWindow,
            .resizable = options.resizable,
            .minimizeBox = options.minimizeBox,
            .maximizeBox = options.maximizeBox && options.resizable,
            .hasMenu = hasMenu};
}

// `system` is kept as a reference, so the window system must outlive this object; the back ends
// own it in a base listed earlier.
PlatformSupportFactoryLayer::PlatformSupportFactoryLayer(Windowing::WindowSystem& system)
    : system(system), dispatcher(system) {}

PlatformSupportFactoryLayer::~PlatformSupportFactoryLayer() = default;

// The frame is worked out from the style alone, so the title is ignored, here and in the reverse
// conversion.
UI::Rect PlatformSupportFactoryLayer::ClientToWindowRect(const UI::Rect& client, bool hasMenu,
                                                         const HostWindowOptions& options, const String&) {
    return FromWindowingRect(Windowing::ClientToWindow(ToWindowingRect(client), StyleFor(options, hasMenu)));
}

UI::Rect PlatformSupportFactoryLayer::WindowToClientRect(const UI::Rect& window, bool hasMenu,
                                                         const HostWindowOptions& options, const String&) {
    return FromWindowingRect(Windowing::WindowToClient(ToWindowingRect(window), StyleFor(options, hasMenu)));
}

// The screen is chosen by its full bounds, but the answer is its work area, so a rect lying over a
// panel still finds its monitor.
std::optional<UI::Rect> PlatformSupportFactoryLayer::GetMonitorWorkArea(const UI::Rect& rect) {
    const std::vector<Windowing::Screen> screens = system.Screens();
    // The fallback below dereferences the result of min_element, which for an empty list would be
    // the end.
    if (screens.empty()) return std::nullopt;
    // The screen the rect overlaps most, else the one nearest to its centre.
    const Windowing::Screen* best = nullptr;
    // Starting at 0 with a strict test means a screen that does not overlap never wins here, and
    // the first of equal overlaps stays. With two 1920 wide screens side by side, a rect from x
    // 1800 to 2200 covers 120 columns of the first and 280 of the second, so the second is taken.
    int64_t bestOverlap = 0;
    for (const Windowing::Screen& s : screens) {
        const int64_t overlap = UI::Area(UI::Intersect(FromWindowingRect(s.bounds), rect));
        if (overlap > bestOverlap) {
            best = &s;
            bestOverlap = overlap;
        }
    }
    // Reached when the rect lies off every screen. The list is known not to be empty, so there is
    // always a nearest one.
    if (best == nullptr) {
        best = &*std::ranges::min_element(
            screens, {}, [&](const Windowing::Screen& s) { return DistanceSquared(s.bounds, rect); });
    }
    return FromWindowingRect(best->workArea);
}

// A null handle converts to id 0, which could otherwise match the answer for no focused window.
bool PlatformSupportFactoryLayer::HasFocus(NativeWindow window) {
    return window != nullptr && system.FocusedWindow() == ToWindowId(window);
}

void PlatformSupportFactoryLayer::SetFocus(NativeWindow window) {
    system.SetFocus(ToWindowId(window));
}

// The client area's corner on the screen, shifted by the frame's drawing offset. The frame's own
// rect is not added: GetCursorPosInFrame takes that off itself. A frame without a native window
// answers 0,0.
UI::Point PlatformSupportFactoryLayer::GetFrameScreenOrigin(const UI::Frame& frame) {
    if (frame.GetNativeWindow() == nullptr) return {};
    const Windowing::Point client = system.ClientToScreen(ToWindowId(frame.GetNativeWindow()), {0, 0});
    return {client.x + frame.drawingOffset.x, client.y + frame.drawingOffset.y};
}

UI::Point PlatformSupportFactoryLayer::GetCursorPosInFrame(const UI::Frame& frame) {
    if (frame.GetNativeWindow() == nullptr) return {};
    const Windowing::Point pointer = system.PointerPosition();
    const UI::Point origin = GetFrameScreenOrigin(frame);
    // With the pointer at 500,300, the origin at 400,200 and the frame rect starting at 10,20, the
    // answer is 90,80.
    return {pointer.x - origin.x - frame.GetFrameRect().left,
            pointer.y - origin.y - frame.GetFrameRect().top};
}

std::optional<UI::Point> PlatformSupportFactoryLayer::GetCursorScreenPos() {
    const Windowing::Point p = system.PointerPosition();
    return UI::Point{p.x, p.y};
}

NativeWindow PlatformSupportFactoryLayer::WindowFromPoint(const UI::Point& p) {
    return ToNative(system.WindowFromPoint({p.x, p.y}));
}

NativeWindow PlatformSupportFactoryLayer::GetActiveWindow() {
    return ToNative(system.ActiveWindow());
}

// The interface returns nothing, so the result of the grab is dropped.
void PlatformSupportFactoryLayer::SetCapture(NativeWindow window) {
    (void)system.GrabPointer(ToWindowId(window));
}

void PlatformSupportFactoryLayer::ReleaseCapture() {
    system.ReleasePointer();
}

bool PlatformSupportFactoryLayer::IsControlKeyDown() {
    return system.LiveKeys().IsDown(Windowing::Vk::kControl);
}
bool PlatformSupportFactoryLayer::IsShiftKeyDown() {
    return system.LiveKeys().IsDown(Windowing::Vk::kShift);
}
bool PlatformSupportFactoryLayer::IsAltKeyDown() {
    return system.LiveKeys().IsDown(Windowing::Vk::kMenu);
}
bool PlatformSupportFactoryLayer::IsWindowsKeyDown() {
    // One copy of the key states serves both tests, so left and right are judged at the same
    // moment.
    const Windowing::KeyStates keys = system.LiveKeys();
    return keys.IsDown(Windowing::Vk::kLWin) || keys.IsDown(Windowing::Vk::kRWin);
}
// The toggle state, so it stays true after the key is released.
bool PlatformSupportFactoryLayer::IsCapsLockOn() {
    return system.LiveKeys().IsToggled(Windowing::Vk::kCapital);
}
// Held, not toggled: the key itself.
bool PlatformSupportFactoryLayer::IsScrollLockDown() {
    return system.LiveKeys().IsDown(Windowing::Vk::kScroll);
}

// May be called off the UI thread, so it must use no member but the dispatcher. True says only
// that the message was handed over, not that a window handled it.
bool PlatformSupportFactoryLayer::PostMessage(NativeWindow window, uint32_t message, uint32_t wParam,
                                              intptr_t lParam) {
    dispatcher.PostMessage(ToWindowId(window), message, wParam, lParam);
    return true;
}

intptr_t PlatformSupportFactoryLayer::SendMessage(NativeWindow window, uint32_t message, uint32_t wParam,
                                                  intptr_t lParam) {
    return dispatcher.SendMessage(ToWindowId(window), message, wParam, lParam);
}

// Each call makes a new cursor, even for a shape loaded before. It lives in `cursors` until
// DestroyCursor or the end of the factory.
NativeCursor PlatformSupportFactoryLayer::LoadSystemCursor(SystemCursor cursor) {
    const auto index = static_cast<std::size_t>(cursor);
    // The cast to an unsigned type turns a negative value into a huge one, so this one test covers
    // both ends of the table.
    if (index >= std::size(kCursorShapes)) return nullptr;
    auto made = std::make_unique<Windowing::Cursor>();
    made->fontShape = kCursorShapes[index];
    // The address is taken before the move, which leaves `made` null.
    NativeCursor handle = made.get();
    cursors.emplace(handle, std::move(made));
    return handle;
}

NativeCursor PlatformSupportFactoryLayer::CreateCursor(const CursorImage& image) {
    // Both masks are read below at one bit per pixel, so each must hold kSide * kSide / 8 bytes.
    if (image.andMask == nullptr || image.xorMask == nullptr) return nullptr;
    constexpr int kSide = Windowing::Cursor::kImageSize;
    auto made = std::make_unique<Windowing::Cursor>();
    made->hotSpot = {image.hotSpot.x, image.hotSpot.y};
    made->image.resize(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Rows are packed without padding and the top bit is the leftmost pixel. For x = 10
            // the byte is the row's second and the bit is 0x80 >> 2 = 0x20.
            const int byte = y * (kSide / 8) + x / 8;
            const int bit = 0x80 >> (x % 8);
            const bool andBit = (image.andMask[byte] & bit) != 0;
            const bool xorBit = (image.xorMask[byte] & bit) != 0;
            // AND 1, XOR 0: the screen shows through. AND 0: XOR says white or black. Both set would invert
            // the screen, which an ARGB cursor cannot: black stands in.
            made->image[y * kSide + x] =
                andBit && !xorBit ? 0u : (!andBit && xorBit ? 0xFFFFFFFFu : 0xFF000000u);
        }
    }
    NativeCursor handle = made.get();
    cursors.emplace(handle, std::move(made));
    return handle;
}

// Erasing frees the cursor, so the handle is dead afterwards. A handle not in the map, null
// included, removes nothing.
void PlatformSupportFactoryLayer::DestroyCursor(NativeCursor cursor) {
    cursors.erase(cursor);
}

// The handle is only looked up as a key and not dereferenced, so an unknown one leaves the shown
// cursor as it is.
void PlatformSupportFactoryLayer::SetCursor(NativeCursor cursor) {
    const auto found = cursors.find(cursor);
    if (found == cursors.end()) return;
    Windowing::WindowId target = system.WindowFromPoint(system.PointerPosition());
    // 0 stands for no window. With neither a window under the pointer nor an active one, nothing
    // changes.
    if (target == 0) target = system.ActiveWindow();
    if (target != 0) system.SetCursor(target, *found->second);
}

std::vector<NativeWindow> PlatformSupportFactoryLayer::GetThreadWindows() {
    // Filled as a separate list of handles, so a caller can go on iterating it while windows open
    // or close; a handle in it may then be stale, which IsWindow tells.
    std::vector<NativeWindow> windows;
    for (const Windowing::WindowId id : dispatcher.Windows())
        windows.push_back(ToNative(id));
    return windows;
}

bool PlatformSupportFactoryLayer::IsWindow(NativeWindow window) {
    return window != nullptr && system.IsWindow(ToWindowId(window));
}

bool PlatformSupportFactoryLayer::IsWindowEnabled(NativeWindow window) {
    // The existence test comes first, so a null or closed window counts as disabled.
    return IsWindow(window) && dispatcher.IsInputEnabled(ToWindowId(window));
}

void PlatformSupportFactoryLayer::EnableWindow(NativeWindow window, bool enable) {
    // Disabling needs a live window, but enabling is passed on even for one already gone, so an
    // earlier disable can still be undone.
    if (enable || IsWindow(window)) dispatcher.SetInputEnabled(ToWindowId(window), enable);
}

// The modality flag and the icon are not carried over: the box shows its text with an OK button.
void PlatformSupportFactoryLayer::MessageBox(NativeWindow owner, const String& caption, const String& text,
                                             bool, int32_t) {
    (void)system.ShowMessageBox(ToWindowId(owner), caption.Utf8(), text.Utf8(),
                                Windowing::MessageBoxButtons::Ok);
}

bool PlatformSupportFactoryLayer::AskYesNo(NativeWindow owner, const String& caption, const String& text) {
    // Only an explicit Yes gives true; every other answer counts as no.
    return system.ShowMessageBox(ToWindowId(owner), caption.Utf8(), text.Utf8(),
                                 Windowing::MessageBoxButtons::YesNoDefaultNo) == Windowing::MessageBoxAnswer::Yes;
}

// Milliseconds in 32 bits wrap after about 49.7 days, so compare two ticks by their unsigned
// difference, not by which is larger.
uint32_t PlatformSupportFactoryLayer::GetTickCount() {
    return system.Loop().Clock().NowMs();
}

bool PlatformSupportFactoryLayer::IsUIThread() const noexcept {
    return system.Loop().IsLoopThread();
}

// ---- the back ends ----------------------------------------------------------------------------------------

PlatformSupportFactoryHeadless::PlatformSupportFactoryHeadless()
    : OwnedWindowSystem{std::make_unique<Windowing::HeadlessWindowSystem>()},
      PlatformSupportFactoryLayer(*owned) {}

PlatformSupportFactoryHeadless::~PlatformSupportFactoryHeadless() = default;

// The surface factory is set through a static call, so it is shared by all windows and set anew
// here: the settings of the latest host window decide whether software OpenGL is refused.
std::unique_ptr<HostWindow> PlatformSupportFactoryHeadless::CreateHostWindow(UI::Canvas* canvas,
                                                                             const String& name,
                                                                             UI::Frame* frame,
                                                                             Util::ConfigFile* settings) {
    // OpenGL windows of the tree draw into framebuffers read back in memory.
    UI::NativeOpenGLWindow::SetSurfaceFactory(
        UI::NativeOpenGLWindow::HeadlessSurfaceFactory(Flarion::RefusesSoftwareOpenGL(settings)));
    return std::make_unique<HostWindowHeadless>(*this, canvas, name, frame, settings);
}

// ---- interaction services -------------------------------------------------------------------------------

std::unique_ptr<Menu> PlatformSupportFactoryLayer::CreateMenu() { return std::make_unique<PresentedMenu>(); }

// The presenter is asked for when the popup is made. On X11 this call is what builds the menu font
// and presenter the first time.
std::unique_ptr<PopupMenu> PlatformSupportFactoryLayer::CreatePopupMenu() {
    return std::make_unique<PresentedPopupMenu>(MenuPresenterForMenus());
}

std::unique_ptr<InPlaceEditBackend> PlatformSupportFactoryLayer::MakeInPlaceEdit(UI::Frame& /*frame*/) {
    // Null makes ScopedInPlaceEdit do nothing, so the entry runs in whichever edit window is
    // installed.
    return nullptr;
}

namespace {

// Installs a back end's own edit window for one entry and puts the previous one back.
class ScopedInPlaceEdit {
public:
    // `this->own` is needed in the body: the plain name means the parameter, which has been moved
    // from and is null.
    explicit ScopedInPlaceEdit(std::unique_ptr<InPlaceEditBackend> own) : own(std::move(own)) {
        if (this->own) previous = InPlaceEditBackend::SetInstance(this->own.get());
    }
    // The body runs before the members are destroyed, so the previous instance is back before the
    // own one is freed. Nested entries unwind in reverse order.
    ~ScopedInPlaceEdit() {
        if (own) InPlaceEditBackend::SetInstance(previous);
    }
    ScopedInPlaceEdit(const ScopedInPlaceEdit&) = delete;
    ScopedInPlaceEdit& operator=(const ScopedInPlaceEdit&) = delete;

private:
    std::unique_ptr<InPlaceEditBackend> own;
    // Null can also mean that nothing was installed before, which is why the destructor tests
    // `own` and not this.
    InPlaceEditBackend* previous = nullptr;
};

}  // namespace

bool PlatformSupportFactoryLayer::EditTextInPlace(UI::Frame& frame, const UI::Point& point, String& text,
                                                  std::optional<int32_t> width, const String& forbiddenCharacters,
                                                  int32_t alignment) {
    // Must be a named local: a temporary would put the previous edit window back before the entry
    // runs.
    ScopedInPlaceEdit backend(MakeInPlaceEdit(frame));
    return RunInPlaceEdit(frame, point, text, width, forbiddenCharacters, alignment);
}

void PlatformSupportFactoryLayer::BeginEditTextInPlace(UI::Frame& frame, const UI::Point& point, const String& text,
                                                       std::optional<int32_t> width,
                                                       const String& forbiddenCharacters, int32_t alignment,
                                                       std::function<void(std::optional<String>)> done) {
    // The entry may outlast this call, so no scope object is used; the edit window itself is
    // handed over along with its ownership.
    BeginInPlaceEdit(MakeInPlaceEdit(frame), frame, point, text, width, forbiddenCharacters, alignment,
                     std::move(done));
}

bool PlatformSupportFactoryLayer::CaptureKeyInPlace(UI::Frame& frame, const UI::Point& point, bool& ctrl,
                                                    bool& shift, bool& alt, bool& windowsKey, unsigned& key,
                                                    std::optional<int32_t> width) {
    ScopedInPlaceEdit backend(MakeInPlaceEdit(frame));
    const std::optional<CapturedKey> captured = RunInPlaceKeyCapture(frame, point, width, false);
    // A cancelled capture returns before any output is written, so the caller's values stay as
    // they were.
    if (!captured) return false;
    ctrl = captured->ctrl, shift = captured->shift, alt = captured->alt, windowsKey = captured->windowsKey;
    key = captured->key;
    return true;
}

// The refresh callback needs the root, which exists only once Create returns. It therefore
// captures a shared holder that is filled afterwards. The holder is weak, since a strong pointer
// inside the root's own callback would keep the root alive forever.
std::shared_ptr<AccessibilityServerRoot> PlatformSupportFactoryLayer::CreateAccessibilityRoot(UI::Frame& frame) {
    // Events and refreshes reach the desktop's accessibility protocol where the back end has one.
    auto weak = std::make_shared<std::weak_ptr<AccessibilityServerRootInProcess>>();
    Windowing::RunLoop& loop = system.Loop();
    auto root = AccessibilityServerRootInProcess::Create(
        frame,
        [this, weak, &loop, &frame] {
            // Checked when the task runs, not when it is posted: if the root died in between,
            // neither the tree nor `frame` is touched.
            loop.Post([this, weak, &frame] {
                if (auto live = weak->lock()) {
                    live->Sync();
                    AccessibilityTreeSynced(frame);
                }
            });
        },
        [this, &frame](uint32_t event, int32_t id) { AccessibilityEvent(frame, event, id); },
        [&frame] {
            // The cast gives null both for a frame without a host and for a host of another kind;
            // the title is then empty.
            auto* host = dynamic_cast<HostWindowBase*>(frame.GetHostWindow());
            return host != nullptr ? host->GetTitle() : String("");
        });
    *weak = root;
    return root;
}

}  // namespace UI::Native
