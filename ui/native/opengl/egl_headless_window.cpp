/*
 * Gives OpenGL a place to draw with no window system: an EGL context without a surface, drawing
 * into framebuffer objects. Create sets up and checks the context, then leaves it current on no
 * thread. A frame runs from MakeCurrent, which applies a pending resize and binds the draw target,
 * to SwapAndRelease, which hands the finished picture to `capture` and lets go of the context.
 * Size, position and visibility are plain values kept under `lock`, so asking for a new size
 * touches no GL state until the next MakeCurrent.
 */
#include "ui/native/opengl/egl_headless_window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>


namespace Flarion {
namespace {

void* EglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace

// The EGL handles, the GL object names and the entry points that work on them. A `multisampled` of
// 0 means drawing goes straight to `framebuffer`.
struct EglHeadlessWindow::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    // With multisampling: drawing goes to this framebuffer, which each frame resolves into the one above.
    GLuint multisampled = 0;
    GLuint multisampledColour = 0;
    GLint samples = 0;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*finish)() = nullptr;

    /// The framebuffer drawing goes to.
    [[nodiscard]] GLuint DrawTarget() const { return multisampled != 0 ? multisampled : framebuffer; }

    // Destroys just the context. The display stays initialised, because EGL returns the same
    // display for the same arguments and terminating it would also end the contexts of other
    // windows. The GL objects are deleted in DestroyContext, where the context can be made
    // current.
    ~Egl() {
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
    }
    bool LoadFramebufferEntryPoints() {
        // Casts the address to the member's own pointer type, so one lambda serves every
        // signature. The chain below stops at the first name that is not found.
        const auto load = [](auto& member, const char* name) {
            member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(EglProc(name));
            return member != nullptr;
        };
        return load(genFramebuffers, "glGenFramebuffers") && load(deleteFramebuffers, "glDeleteFramebuffers") &&
               load(bindFramebuffer, "glBindFramebuffer") && load(genRenderbuffers, "glGenRenderbuffers") &&
               load(deleteRenderbuffers, "glDeleteRenderbuffers") && load(bindRenderbuffer, "glBindRenderbuffer") &&
               load(renderbufferStorage, "glRenderbufferStorage") &&
               load(framebufferRenderbuffer, "glFramebufferRenderbuffer") && load(readPixels, "glReadPixels") &&
               load(finish, "glFinish");
    }
    /// Up to 4 samples where the driver offers them; false leaves the plain framebuffer alone.
    bool SetUpMultisampling() {
        const auto load = [](auto& member, const char* name) {
            member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(EglProc(name));
            return member != nullptr;
        };
        const auto getIntegerv = reinterpret_cast<void (*)(GLenum, GLint*)>(EglProc("glGetIntegerv"));
        if (getIntegerv == nullptr || !load(renderbufferStorageMultisample, "glRenderbufferStorageMultisample") ||
            !load(blitFramebuffer, "glBlitFramebuffer"))
            return false;
        // Stays 0 if the query sets nothing, which then counts as no multisampling.
        GLint most = 0;
        getIntegerv(GL_MAX_SAMPLES, &most);
        if (most < 2)
            return false;
        // A driver that offers 8 gives 4 here, one that offers 2 gives 2. The names made next get
        // their storage in ApplySize.
        samples = std::min<GLint>(4, most);
        genFramebuffers(1, &multisampled);
        genRenderbuffers(1, &multisampledColour);
        return true;
    }
};

std::expected<std::unique_ptr<EglHeadlessWindow>, GLCheckResult> EglHeadlessWindow::Create(UI::Size size,
                                                                                          bool refuseSoftware,
                                                                                          bool multisample) {
    const GLCheckResult noContext{};
    auto egl = std::make_unique<Egl>();
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return std::unexpected(noContext);
    egl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    // The API is bound before the context is created, because EGL's default is OpenGL ES and
    // eglCreateContext makes a context for whichever API is bound on this thread.
    if (egl->display == EGL_NO_DISPLAY || eglInitialize(egl->display, &major, &minor) != EGL_TRUE ||
        eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return std::unexpected(noContext);
    const EGLint configAttributes[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (eglChooseConfig(egl->display, configAttributes, &config, 1, &configs) != EGL_TRUE || configs < 1)
        config = nullptr;  // EGL_KHR_no_config_context: the framebuffer object gives the format
    egl->context = eglCreateContext(egl->display, config, EGL_NO_CONTEXT, nullptr);
    if (egl->context == EGL_NO_CONTEXT ||
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context) != EGL_TRUE)
        return std::unexpected(noContext);

    // Needs the context current, as does the glGetString call that CheckContext is given.
    const std::optional<GLTable> table = LoadGLTable(&EglProc);
    const auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(EglProc("glGetString"));
    const bool complete = table.has_value() && egl->LoadFramebufferEntryPoints();
    GLCheckResult check = CheckContext(getString, complete, refuseSoftware);
    if (check.check != GLCheck::Usable) {
        // Let go before `egl` goes out of scope: EGL puts off destroying a context for as long as
        // it is current on a thread.
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return std::unexpected(check);
    }
    egl->genFramebuffers(1, &egl->framebuffer);
    egl->genRenderbuffers(1, &egl->colour);
    // Failure is fine here: `multisampled` stays 0 and the window draws without multisampling.
    if (multisample)
        (void)egl->SetUpMultisampling();
    auto window = std::unique_ptr<EglHeadlessWindow>(new EglHeadlessWindow(std::move(egl), *table, size));
    // Gives the new framebuffers their first storage, so it has to run while the context is still
    // current.
    window->ApplySize();
    // A context can be current on one thread at a time, so it is released for whichever thread
    // calls MakeCurrent first.
    eglMakeCurrent(window->egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return window;
}

// `size` and `requested` start equal, so MakeCurrent resizes nothing until a different size is
// asked for.
EglHeadlessWindow::EglHeadlessWindow(std::unique_ptr<Egl> eglIn, GLTable glIn, UI::Size sizeIn)
    : egl(std::move(eglIn)), gl(glIn), size(sizeIn), requested(sizeIn) {}

EglHeadlessWindow::~EglHeadlessWindow() { DestroyContext(); }

// May run more than once: after the first time `egl` is null, and MakeCurrent, Release and
// IsCurrent return false. If the context cannot be made current, the deletes are skipped; its
// objects are shared with no other context and go when it is destroyed.
void EglHeadlessWindow::DestroyContext() {
    if (!egl)
        return;
    if (eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context) == EGL_TRUE) {
        egl->deleteFramebuffers(1, &egl->framebuffer);
        egl->deleteRenderbuffers(1, &egl->colour);
        if (egl->multisampled != 0) {
            egl->deleteFramebuffers(1, &egl->multisampled);
            egl->deleteRenderbuffers(1, &egl->multisampledColour);
        }
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    egl.reset();
}

// Context current. The framebuffer follows the last requested size, as a window follows its resize.
void EglHeadlessWindow::ApplySize() {
    UI::Size wanted;
    {
        // `size` changes only here, together with the storage below, so GetSize tells what the
        // framebuffers hold and not what was last asked for.
        std::lock_guard guard(lock);
        wanted = requested;
        size = wanted;
    }
    // A framebuffer with a zero-sized attachment is incomplete, so 0 by 300 gets storage of 1 by
    // 300, while `size` keeps the 0.
    const GLsizei w = std::max(1, wanted.width), h = std::max(1, wanted.height);
    egl->bindRenderbuffer(GL_RENDERBUFFER, egl->colour);
    egl->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    egl->bindFramebuffer(GL_FRAMEBUFFER, egl->framebuffer);
    egl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, egl->colour);
    if (egl->multisampled != 0) {
        egl->bindRenderbuffer(GL_RENDERBUFFER, egl->multisampledColour);
        // The same width and height as the plain buffer, since resolving samples needs source and
        // destination areas of equal size.
        egl->renderbufferStorageMultisample(GL_RENDERBUFFER, egl->samples, GL_RGBA8, w, h);
        egl->bindFramebuffer(GL_FRAMEBUFFER, egl->multisampled);
        egl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, egl->multisampledColour);
    }
}

bool EglHeadlessWindow::MakeCurrent() {
    if (!egl || gone || eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context) != EGL_TRUE)
        return false;
    bool resize = false;
    {
        // The guard ends before ApplySize, which takes the lock itself. A request that arrives in
        // between is not lost, as ApplySize reads `requested` again.
        std::lock_guard guard(lock);
        resize = requested != size;
    }
    if (resize)
        ApplySize();
    // Bound on every call, because ApplySize and SwapAndRelease leave other bindings behind.
    egl->bindFramebuffer(GL_FRAMEBUFFER, egl->DrawTarget());
    return true;
}

// Ends a frame begun with MakeCurrent. There is no surface to swap, so Present does the handing
// over, and it needs the context still current.
void EglHeadlessWindow::SwapAndRelease() {
    if (!egl)
        return;
    Present();
    egl->bindFramebuffer(GL_FRAMEBUFFER, 0);
    eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglHeadlessWindow::Release() {
    return egl && eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

// EGL keeps the current context per thread, so this answers for the calling thread only.
bool EglHeadlessWindow::IsCurrent() { return egl && eglGetCurrentContext() == egl->context; }

// Needs the context current. The draw target is bound again at the end, so drawing can go on after
// it.
void EglHeadlessWindow::Present() {
    if (!egl)
        return;
    // This local hides the member `shown`, which holds the visibility.
    const UI::Size shown = GetSize();
    if (egl->multisampled != 0) {
        // The samples resolve into the plain framebuffer, which is what a reader sees.
        egl->bindFramebuffer(GL_READ_FRAMEBUFFER, egl->multisampled);
        egl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, egl->framebuffer);
        egl->blitFramebuffer(0, 0, shown.width, shown.height, 0, 0, shown.width, shown.height, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        // Binds the plain framebuffer for reading too: glReadPixels fails on a multisampled one.
        egl->bindFramebuffer(GL_FRAMEBUFFER, egl->framebuffer);
    }
    egl->finish();
    // Zero makes rows follow each other at the width being read; a row length left over from other
    // GL code would space them wrongly in the capture.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    capture.FrameEnded(egl->readPixels, shown);
    if (egl->multisampled != 0)
        egl->bindFramebuffer(GL_FRAMEBUFFER, egl->multisampled);
}

void EglHeadlessWindow::Place(int32_t x, int32_t y, UI::Size wanted) {
    // Done before taking the guard because RequestSize takes the same lock. Size and position
    // therefore change in two steps, and another thread may see the new size request with the old
    // position.
    RequestSize(wanted);
    std::lock_guard guard(lock);
    position = {x, y};
}

// Only records the flag for IsShown; MakeCurrent and Present work the same while hidden.
void EglHeadlessWindow::SetVisible(bool visible) {
    std::lock_guard guard(lock);
    shown = visible;
}

UI::Point EglHeadlessWindow::GetPosition() {
    std::lock_guard guard(lock);
    return position;
}

bool EglHeadlessWindow::IsShown() {
    std::lock_guard guard(lock);
    return shown;
}

// Lags behind RequestSize: an 800 by 600 window asked to become 1024 by 768 still reports 800 by
// 600 until the next successful MakeCurrent.
UI::Size EglHeadlessWindow::GetSize() {
    std::lock_guard guard(lock);
    return size;
}

void EglHeadlessWindow::RequestSize(UI::Size wanted) {
    std::lock_guard guard(lock);
    requested = wanted;
}

}  // namespace Flarion
