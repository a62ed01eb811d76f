// Apart from the rest: Xlib's macros (None, Bool, CursorShape) must not meet the window tree's headers.
#include "ui/native/host/platform_support_factory.h"

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/x11_in_place_edit.h"
#include "ui/native/host/host_window_layer.h"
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
    UI::FreeTypeFontFaceCache faces;
    UI::PreRenderedTextCache preRendered;
};

std::unique_ptr<PlatformSupportFactoryX11> PlatformSupportFactoryX11::Connect(
    Windowing::RunLoop& loop, const std::string& displayName) {
    auto system = Windowing::X11WindowSystem::Connect(loop, displayName);
    if (!system) return nullptr;
    return std::unique_ptr<PlatformSupportFactoryX11>(new PlatformSupportFactoryX11(std::move(system)));
}

PlatformSupportFactoryX11::PlatformSupportFactoryX11(std::unique_ptr<Windowing::X11WindowSystem> system)
    : OwnedWindowSystem{std::move(system)}, PlatformSupportFactoryLayer(*owned) {}

PlatformSupportFactoryX11::~PlatformSupportFactoryX11() = default;

std::unique_ptr<HostWindow> PlatformSupportFactoryX11::CreateHostWindow(UI::Canvas* canvas,
                                                                        const String& name, UI::Frame* frame,
                                                                        Util::ConfigFile* settings) {
    // OpenGL windows of the tree make GLX children of this server's windows.
    UI::NativeOpenGLWindow::SetSurfaceFactory(UI::NativeOpenGLWindow::GlxSurfaceFactory(
        XDisplayString(owned->NativeDisplay()), Flarion::RefusesSoftwareOpenGL(settings)));
    return std::make_unique<HostWindowX11>(*this, canvas, name, frame, settings);
}

LayerHostWindow::AnimationChild HostWindowX11::MakeAnimationChild(bool refuseSoftware) {
    auto* x11 = dynamic_cast<Windowing::X11WindowSystem*>(&System());
    if (x11 == nullptr || !x11->IsConnected()) return {};
    auto made = Flarion::GlxChildWindow::Create(XDisplayString(x11->NativeDisplay()), WindowId(), refuseSoftware);
    if (!made) return {};
    Flarion::GlxChildWindow* window = made->get();
    return {std::move(*made), [window] { window->Destroy(); }};
}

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
    if (!owned->IsConnected()) return nullptr;
    UI::FontHost* fonts = frame.GetCanvas();
    if (fonts == nullptr) {
        if (!menuFonts) menuFonts = std::make_unique<PlainFontHost>();
        fonts = menuFonts.get();
    }
    auto edit = std::make_unique<X11InPlaceEdit>(owned->NativeDisplay(), *fonts);
    // The window system shows the entry every event first, from the editor's own run loop.
    edit->watch = [system = owned.get()](std::function<bool(XEvent&)> filter) {
        system->SetEventFilter(std::move(filter));
    };
    edit->loop = &owned->Loop();
    return edit;
}

}  // namespace UI::Native
