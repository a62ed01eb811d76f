/*
 * Puts an X11 child window with a GLX context inside a host's window and presents frames through
 * it. Create runs Build once or twice; each run opens its own X connection and checks the context
 * while it is current. A frame then goes MakeCurrent, drawing, SwapAndRelease, which offers the
 * back buffer to the capture before swapping. X errors and WindowGone meet in one flag, gone,
 * tested before the drawable is used. DestroyContext drops the whole Glx, after which the methods
 * that need it do nothing or report failure.
 */
#include "ui/native/opengl/glx_child_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <cstring>

#include "platform/windowing/x11/x11_error_trap.h"
#include "ui/native/opengl/glew_init.h"

namespace Flarion {
namespace {

void* GlxProc(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

float RefreshRateOrDefault(int reported) noexcept { return reported > 1 ? static_cast<float>(reported) : 60.0f; }

namespace {

// GLX's own errors that name a drawable that is not there (GLXBadDrawable, GLXBadCurrentDrawable,
// GLXBadWindow), after the extension's first error code.
constexpr int kGlxBadDrawable = 2, kGlxBadCurrentDrawable = 11, kGlxBadWindow = 12;

// A lost connection ends nothing: the window is only gone.
void OnIoErrorExit(Display*, void* user) { static_cast<std::atomic<bool>*>(user)->store(true); }

}  // namespace

// Owns one X connection and what was made on it. The error handlers hold its address, so it stays
// in one place on the heap while the unique_ptr to it moves from Build into the window.
struct GlxChildWindow::Glx {
    Display* display = nullptr;
    /// Set from any thread once the window is known to be gone; read before every use of the drawable.
    std::atomic<bool> gone{false};
    int glxErrorBase = -1;
    ::Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*readBuffer)(GLenum) = nullptr;
    std::mutex sizeLock;
    UI::Size size;

    // Also runs on a half-built Glx when Build returns early, hence the test on each handle. The
    // connection closes last, since the steps before it need it.
    ~Glx() {
        if (display == nullptr)
            return;
        if (context != nullptr) {
            // A context destroyed while current lives on until it is released, so it is released
            // first.
            if (glXGetCurrentContext() == context) glXMakeCurrent(display, None, nullptr);
            glXDestroyContext(display, context);
        }
        // The server destroys a child along with its parent; a second XDestroyWindow would only
        // raise BadWindow.
        if (window != 0 && !gone)
            XDestroyWindow(display, window);
        if (colormap != 0)
            XFreeColormap(display, colormap);
        XSync(display, False);  // the last errors reach the sink before it goes
        Windowing::UnregisterErrorSink(display);
        XCloseDisplay(display);
    }

    void Watch() {
        XSetIOErrorExitHandler(display, OnIoErrorExit, &gone);
        int eventBase = 0;
        if (!glXQueryExtension(display, &glxErrorBase, &eventBase)) glxErrorBase = -1;
        Windowing::RegisterErrorSink(display, [this](const XErrorEvent& error) {
            // Error codes of an extension count from its base: with a base of 150, code 161 gives
            // 11, a bad current drawable. Without GLX the -1 matches none of the three.
            const int glx = glxErrorBase >= 0 ? error.error_code - glxErrorBase : -1;
            if (error.error_code == BadWindow || error.error_code == BadDrawable || glx == kGlxBadDrawable ||
                glx == kGlxBadCurrentDrawable || glx == kGlxBadWindow)
                gone = true;
        });
    }
    [[nodiscard]] bool Usable() const noexcept { return !gone.load(); }
};


std::expected<std::unique_ptr<GlxChildWindow>, GLCheckResult> GlxChildWindow::Create(const std::string& displayName,
                                                                                    unsigned long parent,
                                                                                    bool refuseSoftware,
                                                                                    bool multisample) {
    // The plain visual first: samples are asked only of an accelerated driver. A software rasteriser
    // computes every sample of every frame on the processor, four times the work of the animated picture
    // for lines the context then smooths itself.
    auto plain = Build(displayName, parent, refuseSoftware, false);
    if (!multisample || !plain || (*plain)->software)
        return plain;
    // The plain window stays alive as the fallback while the second is built. On success it is
    // destroyed on return, and its context and connection go with it.
    auto sampled = Build(displayName, parent, refuseSoftware, true);
    if (!sampled)
        return plain;
    return sampled;
}

// Leaves the context released on success. On failure the local Glx cleans up, and the error is the
// default noContext until CheckContext has a more exact one.
std::expected<std::unique_ptr<GlxChildWindow>, GLCheckResult> GlxChildWindow::Build(const std::string& displayName,
                                                                                   unsigned long parent,
                                                                                   bool refuseSoftware,
                                                                                   bool multisample) {
    const GLCheckResult noContext{};
    auto glx = std::make_unique<Glx>();
    glx->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (glx->display == nullptr)
        return std::unexpected(noContext);
    glx->Watch();
    Display* display = glx->display;
    const int screen = DefaultScreen(display);

    XVisualInfo* visual = nullptr;
    bool multisampled = false;
    if (multisample) {
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            GLX_DEPTH_SIZE, 16, GLX_SAMPLE_BUFFERS_ARB, 1, GLX_SAMPLES_ARB, 4, None};
        visual = glXChooseVisual(display, screen, attributes);
        multisampled = visual != nullptr;
    }
    // Reached without multisampling or when no visual offers 4 samples; multisampled then stays
    // false, and the window is still built.
    if (visual == nullptr) {
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            GLX_DEPTH_SIZE, 16, None};
        visual = glXChooseVisual(display, screen, attributes);
    }
    if (visual == nullptr)
        return std::unexpected(noContext);

    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 1;
    unsigned height = 1;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display, parent, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        XFree(visual);
        return std::unexpected(noContext);
    }
    glx->colormap = XCreateColormap(display, RootWindow(display, screen), visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = glx->colormap;
    // Border and colormap are both given because the visual may differ from the parent's, and
    // inheriting them could then end in BadMatch.
    attributes.border_pixel = 0;
    glx->window = XCreateWindow(display, parent, 0, 0, width, height, 0, visual->depth, InputOutput, visual->visual,
                                CWColormap | CWBorderPixel, &attributes);
    glx->size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
    glx->context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (glx->window == 0 || glx->context == nullptr || glXMakeCurrent(display, glx->window, glx->context) != True)
        return std::unexpected(noContext);
    // The child takes no input: the host's window below gets every event.
    XSelectInput(display, glx->window, 0);
    XMapWindow(display, glx->window);

    // Needs the context made current above. A GLEW that cannot initialise gives none, which
    // value_or(true) below lets pass; only a clear no counts against the context.
    const std::optional<bool> glewVersionTwo = GlewReportsVersionTwo();
    const std::optional<GLTable> table = LoadGLTable(&GlxProc);
    glx->readPixels = reinterpret_cast<decltype(glx->readPixels)>(GlxProc("glReadPixels"));
    glx->readBuffer = reinterpret_cast<decltype(glx->readBuffer)>(GlxProc("glReadBuffer"));
    const bool complete = table.has_value() && glx->readPixels != nullptr && glx->readBuffer != nullptr &&
                          glewVersionTwo.value_or(true);
    const auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(GlxProc("glGetString"));
    const GLCheckResult check = CheckContext(getString, complete, refuseSoftware);
    if (check.check != GLCheck::Usable)
        return std::unexpected(check);
    const bool software = IsSoftwareRenderer(reinterpret_cast<const char*>(getString(GL_RENDERER)));

    // The extension string decides, because glXGetProcAddressARB may return an address for a
    // function the driver lacks. The EXT call names the window, but the MESA one acts on the
    // current context, so this must come before the release below.
    const auto* extensions = glXQueryExtensionsString(display, screen);
    if (extensions != nullptr && std::strstr(extensions, "GLX_EXT_swap_control") != nullptr) {
        if (auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(GlxProc("glXSwapIntervalEXT")))
            swapInterval(display, glx->window, 1);
    } else if (extensions != nullptr && std::strstr(extensions, "GLX_MESA_swap_control") != nullptr) {
        if (auto swapInterval = reinterpret_cast<int (*)(unsigned)>(GlxProc("glXSwapIntervalMESA")))
            swapInterval(1);
    }
    float rate = 60.0f;
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenConfiguration* config = XRRGetScreenInfo(display, RootWindow(display, screen))) {
            rate = RefreshRateOrDefault(XRRConfigCurrentRate(config));
            XRRFreeScreenConfigInfo(config);
        }
    }
    // A context can be current in one thread at a time, so it is let go here for the thread that
    // will draw.
    glXMakeCurrent(display, None, nullptr);
    XSync(display, False);

    auto child = std::unique_ptr<GlxChildWindow>(new GlxChildWindow(std::move(glx), *table));
    child->refreshRate = rate;
    child->multisampled = multisampled;
    child->software = software;
    return child;
}

// The window is read through the glx member, not the emptied glxIn, so glx must be declared before
// window in the class.
GlxChildWindow::GlxChildWindow(std::unique_ptr<Glx> glxIn, GLTable glIn)
    : glx(std::move(glxIn)), gl(glIn), window(glx->window) {}

GlxChildWindow::~GlxChildWindow() { DestroyContext(); }

void GlxChildWindow::Destroy() { NotifyDestroyed(); }

// The teardown itself is in ~Glx. A second call does nothing, so the destructor can follow an
// explicit one.
void GlxChildWindow::DestroyContext() { glx.reset(); }

bool GlxChildWindow::MakeCurrent() {
    return glx && glx->Usable() && glXMakeCurrent(glx->display, glx->window, glx->context) == True;
}

// Expects the context current, and releases it even when the window is gone, so that the thread
// does not keep it.
void GlxChildWindow::SwapAndRelease() {
    if (!glx)
        return;
    if (glx->Usable()) {
        // The read comes before the swap, which leaves the back buffer undefined. Row length 0
        // packs rows without gaps, as FrameCapture's buffer of width times height expects.
        glx->readBuffer(GL_BACK);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        capture.FrameEnded(glx->readPixels, GetSize());
        glXSwapBuffers(glx->display, glx->window);
    }
    glXMakeCurrent(glx->display, None, nullptr);
}

void GlxChildWindow::WindowGone() {
    if (glx) glx->gone = true;
}

// Not tied to Usable: letting go names no drawable, so it can be done after the window has gone.
bool GlxChildWindow::Release() { return glx && glXMakeCurrent(glx->display, None, nullptr) == True; }

bool GlxChildWindow::IsCurrent() { return glx && glXGetCurrentContext() == glx->context; }

void GlxChildWindow::Present() {
    if (glx && glx->Usable())
        glXSwapBuffers(glx->display, glx->window);
}

// Sizes of zero or less are dropped: X refuses a zero size, and -1 cast to unsigned would become a
// huge one.
void GlxChildWindow::Place(int32_t x, int32_t y, UI::Size size) {
    if (!glx || !glx->Usable() || size.width <= 0 || size.height <= 0)
        return;
    XMoveResizeWindow(glx->display, glx->window, x, y, static_cast<unsigned>(size.width),
                      static_cast<unsigned>(size.height));
    // A round trip, not a flush: this connection is not the host window's, and what that one draws or asks
    // next must find the child already moved.
    XSync(glx->display, False);
    std::lock_guard guard(glx->sizeLock);
    glx->size = size;
}

void GlxChildWindow::SetVisible(bool visible) {
    if (!glx || !glx->Usable())
        return;
    if (visible)
        XMapWindow(glx->display, glx->window);
    else
        XUnmapWindow(glx->display, glx->window);
    XSync(glx->display, False);  // as in Place: applied before the host window's connection goes on
}

// Answers with the last size stored by Build, Place or RequestSize without asking the server, and
// with a default one after DestroyContext.
UI::Size GlxChildWindow::GetSize() {
    if (!glx)
        return {};
    std::lock_guard guard(glx->sizeLock);
    return glx->size;
}

void GlxChildWindow::RequestSize(UI::Size size) {
    if (!glx || !glx->Usable() || size.width <= 0 || size.height <= 0)
        return;
    // Render thread, the only user of this connection while it runs; the server applies it in its own time.
    XResizeWindow(glx->display, glx->window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XSync(glx->display, False);
    std::lock_guard guard(glx->sizeLock);
    glx->size = size;
}

}  // namespace Flarion
