/*
 * Ties one view tree to a host window and its frame. Create gathers host, canvas and frame in a
 * Record and subscribes to the frame's size signal; GetRootView or SetRootView then puts the
 * root's backing window into that frame, and OnFrameResized passes later sizes on to the root. The
 * frame pointer is borrowed: the host it came from is kept alive by the Record. UI::Rect edges are
 * inclusive here, hence the + 1 wherever a size is derived. NativeViewHost adapts a platform host
 * window to the interface Create works with.
 */
#include "views/core/view_window.h"

#include "ui/core/native/platform_support.h"
#include "vnbase/util/trackable.h"

namespace Plexa {

// The record itself is the liveness token: the frame connection ends with it.
struct Window::Record : Trackable {
    RectF rect{};
    bool hasMenu = false;
    String title;
    // Declared before host and so released after it: a frame made in Create was given this canvas
    // as a raw pointer.
    std::shared_ptr<UI::Canvas> canvas;
    std::shared_ptr<ViewHost> host;
    UI::Frame* frame = nullptr;
    // The last member is destroyed first, so the signal is disconnected while the host is still
    // held.
    ScopedConnection resizedConnection;
};

namespace {

// Resizable with minimise and maximise boxes: the top-level window's styles.
constexpr UI::Native::HostWindowOptions kHostOptions{
    .popup = false, .toolWindow = false, .resizable = true, .minimizeBox = true, .maximizeBox = true};

// Reparents only when the window is not yet a parentless window of this frame; it goes to the back
// either way.
void MakeRootWindowOf(UI::Frame& frame, Tamsel::BackingView& window) {
    if (window.GetFrame() != &frame || window.GetParent() != nullptr) window.SetParent(nullptr, &frame);
    window.SendToBack();
}

// Does nothing when the frame already has another root window, so whoever replaces a root must
// clear the old one first. Edges 0 and 299 give a width of 300.
void BecomeMainWindow(UI::Frame& frame, Tamsel::BackingView& window) {
    if (frame.GetRootWindow() != nullptr && frame.GetRootWindow() != &window) return;
    frame.SetRootWindow(&window);
    const UI::Rect& client = frame.GetFrameRect();
    window.SetGeometry(0, 0, client.right - client.left + 1, client.bottom - client.top + 1);
}

}  // namespace

Window::Window() = default;

Window::~Window() {
    // Callers may still share the root view after the window is gone, so its backing window is
    // detached here, while the record still holds the host and frame.
    if (rootView && record && record->frame != nullptr) {
        Tamsel::BackingView& window = rootView->GetBackingWindow();
        if (record->frame->GetRootWindow() == &window) record->frame->SetRootWindow(nullptr);
        if (window.GetFrame() != nullptr) window.SetParent(nullptr, nullptr);
    }
    rootView.reset();
    record.reset();
}

void Window::Create(std::shared_ptr<UI::Canvas> canvas, const RectF& clientRect, std::shared_ptr<ViewHost> host) {
    record = std::make_unique<Record>();
    record->rect = clientRect;
    record->canvas = std::move(canvas);
    record->host = std::move(host);
    record->frame = record->host ? record->host->GetFrame() : nullptr;
    const UI::Rect windowRect = UI::Native::Platform().ClientToWindowRect(IntegerRect(clientRect), record->hasMenu,
                                                                          kHostOptions, record->title);
    // Only a host that brings a frame but has no native window yet is opened; a host without a
    // frame takes the next branch instead.
    if (record->host && record->frame != nullptr && !record->host->HasNativeWindow())
        record->host->Open(record->title, windowRect, kHostOptions);
    if (record->host && record->frame == nullptr) {
        const UI::Rect r = IntegerRect({{0, 0}, clientRect.size});
        auto frame = std::make_unique<UI::Frame>(record->canvas.get(), UI::Point{0, 0}, r);
        // The raw pointer is kept before ownership moves to the host.
        record->frame = frame.get();
        record->host->SetFrame(std::move(frame));
    }
    if (record->frame == nullptr) return;
    // Tab walks the focusable windows in tree order, not the frame's own tab order.
    record->frame->useTabOrder = false;
    record->frame->paintEnabled = true;
    record->resizedConnection = record->frame->resizedSignal.Connect(*record, [this] { OnFrameResized(); });
}

std::shared_ptr<View> Window::GetRootView() {
    if (!rootView) {
        const RectF rect = record ? RectF{{0, 0}, record->rect.size} : RectF{};
        rootView = View::Make<View>(rect);
        // Yields null instead of throwing when no shared pointer owns the window, unlike
        // shared_from_this in SetRootView.
        rootView->SetWindow(weak_from_this().lock());
        if (UI::Frame* frame = GetFrame()) {
            MakeRootWindowOf(*frame, rootView->GetBackingWindow());
            BecomeMainWindow(*frame, rootView->GetBackingWindow());
        }
    }
    return rootView;
}

void Window::SetRootView(const std::shared_ptr<View>& view) {
    if (!view || view == rootView) return;
    // Taken before anything changes, so a throw leaves both the old root and the new view as they
    // were.
    const std::shared_ptr<Window> self = shared_from_this();
    // Copied by value, and makes a default root if there was none, so rootView is set from here
    // on.
    const RectF rootFrame = GetRootView()->GetFrame();
    view->UpdateFrame([&rootFrame](RectF& f) { f = rootFrame; });
    UI::Frame* frame = GetFrame();
    if (frame != nullptr) MakeRootWindowOf(*frame, view->GetBackingWindow());
    if (rootView) {
        rootView->SetWindow(nullptr);
        Tamsel::BackingView& old = rootView->GetBackingWindow();
        // Must come before BecomeMainWindow below, which would otherwise see the old root window
        // and return early.
        if (frame != nullptr && frame->GetRootWindow() == &old) frame->SetRootWindow(nullptr);
        if (old.GetFrame() != nullptr) old.SetParent(nullptr, nullptr);
    }
    rootView = view;
    rootView->SetWindow(self);
    if (frame != nullptr) BecomeMainWindow(*frame, rootView->GetBackingWindow());
    rootView->Invalidate();
}

void Window::Resize(Geometry::SizeType<float> size) {
    GetRootView()->UpdateFrame([size](RectF& f) { f.size = size; });
}

void Window::OnFrameResized() {
    UI::Frame* frame = GetFrame();
    if (frame == nullptr) return;
    if (record->host) record->rect = record->host->GetRect();
    const UI::Rect& client = frame->GetFrameRect();
    Resize({static_cast<float>(client.right - client.left + 1), static_cast<float>(client.bottom - client.top + 1)});
    // Safe to use directly, since Resize has just created the root if it was missing.
    rootView->SetLayoutDirty();
}

NativeViewHost::NativeViewHost(std::unique_ptr<UI::Native::HostWindow> window) : window(std::move(window)) {}

std::shared_ptr<NativeViewHost> NativeViewHost::Make(UI::Canvas* canvas, const String& name) {
    auto made = UI::Native::Platform().CreateHostWindow(canvas, name, nullptr, nullptr);
    return made ? std::make_shared<NativeViewHost>(std::move(made)) : nullptr;
}

// The host window's own frame wins; ownFrame counts only while that one is null.
UI::Frame* NativeViewHost::GetFrame() {
    UI::Frame* frame = window->GetFrame();
    return frame != nullptr ? frame : ownFrame.get();
}

// The small host interface cannot take a frame; the door's host windows always come with one.
void NativeViewHost::SetFrame(std::unique_ptr<UI::Frame> frame) { ownFrame = std::move(frame); }

RectF NativeViewHost::GetRect() {
    const UI::Rect client = window->GetClientRect();
    const UI::Point origin = window->GetClientScreenOrigin();
    return {{static_cast<float>(origin.x), static_cast<float>(origin.y)},
            {static_cast<float>(client.right - client.left + 1), static_cast<float>(client.bottom - client.top + 1)}};
}

bool NativeViewHost::HasNativeWindow() { return window->GetNativeWindow() != nullptr; }

void NativeViewHost::Open(const String& title, const UI::Rect& windowRect,
                          const UI::Native::HostWindowOptions& options) {
    window->Open(nullptr, nullptr, title, windowRect, true, options, true);
}

UI::Frame* Window::GetFrame() const noexcept { return record ? record->frame : nullptr; }
RectF Window::GetRect() const noexcept { return record ? record->rect : RectF{}; }

}  // namespace Plexa
