// Apart from the rest: Xlib's macros (None, Bool, CursorShape) must not meet the window tree's headers.
#include "ui/native/host/platform_support_factory.h"

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/x11_in_place_edit.h"
#include "ui/native/atspi/atspi_bridge.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/x11_drag_drop.h"
#include "ui/native/menus/x11_menu_presenter.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/glx_child_window.h"
#include "ui/native/opengl/native_opengl_window.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_host.h"
#include "ui/native/text/freetype_library.h"
#include "ui/native/text/pre_rendered_text_cache.h"
// Last: it brings Xlib.
#include "platform/windowing/x11/x11_window_system.h"

#include <X11/Xatom.h>

namespace UI::Native {

// Fonts outside any canvas: no fallbacks, transform, width cache or pre-rendered text.
class PlainFontHost final : public UI::FontHost {
public:
    UI::Font* GetFallbackFont(int32_t) override { return nullptr; }
    UI::FreeTypeFontFaceCache& GetFontFaceCache() override { return faces; }
    bool HasTextTransform() const override { return false; }
    String TransformText(const String& text) const override { return text; }
    UI::StringWidthCache* GetStringWidthCache() override { return nullptr; }
    const UI::Window* GetPreRenderWindow() const override { return nullptr; }
    UI::PreRenderedTextCache& GetPreRenderedTextCache() override { return preRendered; }

private:
    // The interface hands out references to these caches, so both must exist even though this host
    // pre-renders nothing.
    UI::FreeTypeFontFaceCache faces;
    UI::PreRenderedTextCache preRendered;
};

namespace {

// The accessibility bus's address as the desktop's bus launcher publishes it on the display.
std::optional<std::string> AccessibilityBusOfDisplay(Display* display) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> address;
    // The length counts 32-bit units, so 1024 allows up to 4096 bytes. The call also succeeds when
    // the property is absent or of another type, but then yields no items, so success alone is not
    // enough. Format 8 makes `items` a byte count, which gives the string its length.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "AT_SPI_BUS", False), 0, 1024, False,
                           XA_STRING, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 8 && items > 0)
        address = std::string(reinterpret_cast<const char*>(data), items);
    // Xlib allocates the buffer, so it is released with XFree, and outside the test above because
    // a rejected property may have one too.
    if (data != nullptr) XFree(data);
    return address;
}

// A host window as the AT-SPI bridge reads it.
class AccessibleHostWindow final : public Atspi::AtspiWindow {
public:
    // Holds only a reference, so HostWindowClosing must drop this object before the host window is
    // destroyed.
    explicit AccessibleHostWindow(LayerHostWindow& host) : host(host) {}
    UI::Frame* GetAccessibleFrame() override { return host.GetFrame(); }
    String GetAccessibleTitle() override { return host.GetTitle(); }
    bool IsTopLevel() override { return !host.Core().IsChild(); }
    bool IsPopup() override { return host.GetOptions().popup; }
    bool IsActive() override { return host.IsActive(); }
    // The core may decline to run the body, and the flag set inside the lambda tells the caller
    // which happened. It is captured by reference and read straight after, so the body must run
    // before the call returns or not at all.
    bool RunAsGui(const std::function<void()>& body) override {
        bool ran = false;
        host.Core().RunAsGui([&] {
            ran = true;
            body();
        });
        return ran;
    }

private:
    LayerHostWindow& host;
};

}  // namespace

std::unique_ptr<PlatformSupportFactoryX11> PlatformSupportFactoryX11::Connect(
    Windowing::RunLoop& loop, const std::string& displayName) {
    auto system = Windowing::X11WindowSystem::Connect(loop, displayName);
    if (!system) return nullptr;
    // The constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<PlatformSupportFactoryX11>(new PlatformSupportFactoryX11(std::move(system)));
}

// The window system is moved into the first base, so everything after it must use `owned`: the
// parameter is null by then. The bridge's callback keeps raw pointers to the system and its
// display, which hold because that base outlives the bridge.
PlatformSupportFactoryX11::PlatformSupportFactoryX11(std::unique_ptr<Windowing::X11WindowSystem> system)
    : OwnedWindowSystem{std::move(system)},
      PlatformSupportFactoryLayer(*owned),
      dragDrop(MakeX11DragDrop(*owned)),
      atspi(std::make_unique<Atspi::Bridge>(owned->Loop(), [display = owned->NativeDisplay(), x11 = owned.get()] {
          // The connection is tested on each call, before the display is used for a property
          // request.
          return x11->IsConnected() ? AccessibilityBusOfDisplay(display) : std::nullopt;
      })) {}

PlatformSupportFactoryX11::~PlatformSupportFactoryX11() {
    // Windows still open go before the bridge that reads them.
    for (const auto& [host, window] : accessibleWindows) atspi->WindowClosing(*window);
    // Reset by hand because `accessibleWindows` is declared after the bridge and would otherwise
    // be destroyed first, leaving the bridge with windows that are gone.
    atspi.reset();
}

void PlatformSupportFactoryX11::HostWindowOpened(LayerHostWindow& window) {
    // The lookup adds an empty entry for a new host. A host that opens again keeps its existing
    // wrapper, so the bridge sees the same object.
    auto& accessible = accessibleWindows[&window];
    if (!accessible) accessible = std::make_unique<AccessibleHostWindow>(window);
    atspi->WindowOpened(*accessible);
}

void PlatformSupportFactoryX11::HostWindowClosing(LayerHostWindow& window) {
    const auto found = accessibleWindows.find(&window);
    // A host that was never opened, or is already closed, is ignored.
    if (found == accessibleWindows.end()) return;
    // The bridge is told while the wrapper still exists; the erase then frees it.
    atspi->WindowClosing(*found->second);
    accessibleWindows.erase(found);
}

// An activation can come for a host with no entry, before it opened or after it closed, and is
// then dropped.
void PlatformSupportFactoryX11::HostWindowActivated(LayerHostWindow& window, bool active) {
    if (const auto found = accessibleWindows.find(&window); found != accessibleWindows.end())
        atspi->WindowActivated(*found->second, active);
}

void PlatformSupportFactoryX11::AccessibilityEvent(UI::Frame& frame, uint32_t event, int32_t id) {
    atspi->Notify(frame, event, id);
}

void PlatformSupportFactoryX11::AccessibilityTreeSynced(UI::Frame& frame) { atspi->TreeSynced(frame); }

// The surface factory gets the display's name as read from the live connection, so it names the
// right server even when Connect was given an empty name. As in the headless back end, the latest
// host window's settings apply.
std::unique_ptr<HostWindow> PlatformSupportFactoryX11::CreateHostWindow(UI::Canvas* canvas,
                                                                        const String& name, UI::Frame* frame,
                                                                        Util::ConfigFile* settings) {
    // OpenGL windows of the tree make GLX children of this server's windows.
    UI::NativeOpenGLWindow::SetSurfaceFactory(UI::NativeOpenGLWindow::GlxSurfaceFactory(
        XDisplayString(owned->NativeDisplay()), Flarion::RefusesSoftwareOpenGL(settings)));
    return std::make_unique<HostWindowX11>(*this, canvas, name, frame, settings);
}

// An empty result means no animation child: another window system, a lost connection, or a GLX
// window that could not be made.
LayerHostWindow::AnimationChild HostWindowX11::MakeAnimationChild(bool refuseSoftware) {
    auto* x11 = dynamic_cast<Windowing::X11WindowSystem*>(&System());
    if (x11 == nullptr || !x11->IsConnected()) return {};
    auto made = Flarion::GlxChildWindow::Create(XDisplayString(x11->NativeDisplay()), WindowId(), refuseSoftware);
    if (!made) return {};
    // Taken before the move so that the closing callback can reach the window. The callback does
    // not own it, so it must not run after the returned surface is freed.
    Flarion::GlxChildWindow* window = made->get();
    return {std::move(*made), [window] { window->Destroy(); }};
}

// A presenter set with SetMenuPresenter wins and is asked about on every call, so clearing it
// brings back the own one. That one is built on first need, each part from the one before: font
// host, font, presenter.
MenuPresenter* PlatformSupportFactoryX11::MenuPresenterForMenus() {
    if (menuPresenter != nullptr) return menuPresenter;
    if (!x11Presenter) {
        menuFonts = std::make_unique<PlainFontHost>();
        UI::FontDescription description{String("MS Shell Dlg"), 12.0f};
        menuFont = std::make_unique<UI::Font>(*menuFonts, description);
        x11Presenter = std::make_unique<X11MenuPresenter>(owned->NativeDisplay(), *menuFont);
    }
    return x11Presenter.get();
}

std::unique_ptr<InPlaceEditBackend> PlatformSupportFactoryX11::MakeInPlaceEdit(UI::Frame& frame) {
    // Without a connection the entry falls back to the installed edit window.
    if (!owned->IsConnected()) return nullptr;
    // The canvas serves as the font host, so the entry uses the same fonts as the frame it covers.
    // A frame with no canvas gets the plain host.
    UI::FontHost* fonts = frame.GetCanvas();
    if (fonts == nullptr) {
        if (!menuFonts) menuFonts = std::make_unique<PlainFontHost>();
        fonts = menuFonts.get();
    }
    auto edit = std::make_unique<X11InPlaceEdit>(owned->NativeDisplay(), *fonts);
    // The window system shows the entry every event first, from the editor's own run loop.
    // The entry replaces its filter, or ends it with an empty one, also from inside the filter.
    edit->watch = [system = owned.get(), id = std::make_shared<uint64_t>(0)](std::function<bool(XEvent&)> filter) {
        // The old filter goes before the new one is added, so the two never both see an event. An
        // id of 0 means none is installed, which makes ending twice harmless.
        if (*id != 0) system->RemoveEventFilter(*id);
        *id = filter ? system->AddEventFilter(std::move(filter)) : 0;
    };
    // The editor waits on the window system's own loop, so X events keep arriving while an entry
    // is open.
    edit->loop = &owned->Loop();
    return edit;
}

}  // namespace UI::Native
