/*
 * Builds a frame around a colour picker, gives it a platform host window and returns that window
 * with a plain pointer to the picker. A local smart pointer keeps the frame until the host proves
 * to be of the expected base type, and only then does ownership pass on. Accepting, rejecting and
 * closing all end in hiding the host, so one window can be shown repeatedly.
 */
#include "ui/widgets/colour/colour_picker_window.h"

#include <utility>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/widgets/colour/colour_picker.h"

namespace UI {

ColorPickerWindow CreateColorPicker(Canvas& canvas, std::vector<Colour> swatches) {
    // Edges run left, right, top, bottom and are inclusive: 499 - 100 + 1 = 400.
    constexpr Rect kDefaultClient{100, 499, 100, 399};  // 400 x 300
    const String title("Color Picker");
    auto frame = std::make_unique<Frame>(&canvas, Point{0, 0}, Rect{0, 399, 0, 299});
    auto* picker = new ColorPicker(frame.get(), std::move(swatches));
    frame->SetRootWindow(picker);
    picker->SetGeometry(0, 0, UI::Width(frame->GetFrameRect()), UI::Height(frame->GetFrameRect()));
    frame->paintEnabled = true;
    // Live design never runs in the picker's own frame.
    frame->GetDesign().suppressed = true;
    frame->GetDesign().UpdateActiveState();

    std::unique_ptr<Native::HostWindow> created =
        Native::Platform().CreateHostWindow(&canvas, String(kColorPickerHostName), frame.get(), &canvas.GetSettings());
    // The cast gives null both for no host and for a host of another type, so one test covers
    // both.
    auto* base = dynamic_cast<Native::HostWindowBase*>(created.get());
    if (base == nullptr) return {};  // the frame (and the picker with it) goes; a host that took it owns it
    (void)created.release();
    (void)frame.release();  // the host window owns it now
    ColorPickerWindow result{std::unique_ptr<Native::HostWindowBase>(base), picker};
    // Refers to the heap object, not to the local result, so the lambdas' captures stay valid
    // after the return.
    Native::HostWindowBase& host = *result.host;

    picker->accepted.Connect(host, [&host] { host.Hide(); });
    picker->rejected.Connect(host, [&host] { host.Hide(); });
    const Native::HostWindowOptions options{
        .popup = false, .toolWindow = true, .resizable = true, .minimizeBox = false, .maximizeBox = false};
    const Rect defaultRect = Native::Platform().ClientToWindowRect(kDefaultClient, false, options, title);
    const Frame* mainFrame = canvas.mainFrame;
    host.RestoreGeometry(mainFrame != nullptr ? mainFrame->GetNativeWindow() : nullptr, title, defaultRect, options,
                         false);
    // Cancelling the close keeps the native window alive; the second handler then hides it.
    host.closeRequestedSignal.Connect(host, [&host] { host.closeCancelled = true; });
    host.closeRequestedSignal.Connect(host, [&host] { host.Hide(); });
    host.SetTitle(String("Choose Color"));
    host.SetMinimumSize({300, 300});
    return result;
}

}  // namespace UI
