/*
 * Gives a UI window an OpenGL surface of its own, made by a factory that every such window shares.
 * The first Draw with a native window present calls CreateGLWindow; from then on RenderGL runs
 * inside CallWithContext, which makes the context current and releases it again. When no usable
 * surface results, the window goes into a fallback state and shows a wrapped text message instead.
 * The members created, fallback and surface carry that state between Draw, Resized, RenderNow and
 * DestroyGLContext. The factory has to be set before the first Draw, because a window in fallback
 * does not try again while created stays true.
 */
#include "ui/native/opengl/native_opengl_window.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/glx_child_window.h"
#include "ui/native/text/font.h"

namespace UI {
namespace {

// A function-local static is built on first use, so a factory can be set even during static
// initialisation. While it is empty, CreateGLWindow takes the fallback path.
NativeOpenGLWindow::SurfaceFactory& Factory() {
    static NativeOpenGLWindow::SurfaceFactory factory;
    return factory;
}

// The driver message: white lines of the canvas's first font, wrapped at word breaks to the window's width
// and centred in it.
class UnsupportedText final : public Window {
public:
    UnsupportedText(Frame* frame, Window* parent, String textIn)
        : Window(frame, parent, String("Unsupported text")), text(std::move(textIn)) {}

    // Wraps again on each draw, through the same Wrap that HeightFor uses, so lines and measured
    // height agree while the width is unchanged.
    void Draw(DrawContext& dc) override {
        Font* font = FontOf(GetCanvas());
        if (font == nullptr)
            return;
        const int32_t lineHeight = font->GetLineHeight();
        int32_t top = 0;
        for (const std::string& line : Wrap(font, text, Width())) {
            dc.DrawTextInRect(*font, Rect::FromXYWH(0, top, Width(), lineHeight), {0, 0}, String(line),
                              0xFFFFFFu, 255, 1, 1);
            top += lineHeight;
        }
    }

    /// The height of the text's lines at width.
    [[nodiscard]] static int32_t HeightFor(Canvas* canvas, const String& text, int32_t width) {
        Font* font = FontOf(canvas);
        // The caller raises this 0 to 1, so the text window never gets an empty height.
        if (font == nullptr)
            return 0;
        return static_cast<int32_t>(Wrap(font, text, width).size()) * font->GetLineHeight();
    }

private:
    static Font* FontOf(Canvas* canvas) { return canvas != nullptr ? canvas->GetFont(0) : nullptr; }

    // Greedy wrapping: newlines separate paragraphs, and words are added to a line while it still
    // fits. Runs of spaces collapse to one, since words are read with >>.
    static std::vector<std::string> Wrap(Font* font, const String& text, int32_t width) {
        std::vector<std::string> lines;
        std::istringstream paragraphs(text.ToStdString());
        std::string paragraph;
        while (std::getline(paragraphs, paragraph)) {
            std::istringstream words(paragraph);
            std::string word;
            std::string line;
            while (words >> word) {
                const std::string longer = line.empty() ? word : line + " " + word;
                // The test for an empty line keeps a word wider than the window on a line of its
                // own; without it an empty line would be pushed before such a word.
                if (!line.empty() && font->MeasureText(String(longer), 1.0f) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = longer;
                }
            }
            // Pushes the paragraph's last line, and for a blank paragraph an empty one, so blank
            // lines keep their height.
            lines.push_back(line);
        }
        return lines;
    }

    String text;
};

}  // namespace

void NativeOpenGLWindow::SetSurfaceFactory(SurfaceFactory factory) { Factory() = std::move(factory); }

// The lambda owns its copy of the display name, so the factory may outlive the caller's string.
// Create gives the child its parent's size, hence the Place that follows. Rect edges are
// inclusive: left 10, right 59, top 5, bottom 44 become 50 x 40 at (10, 5).
NativeOpenGLWindow::SurfaceFactory NativeOpenGLWindow::GlxSurfaceFactory(std::string displayName, bool refuseSoftware) {
    return [displayName = std::move(displayName), refuseSoftware](Native::NativeWindow parent, const Rect& frameRect,
                                                                  bool multisample)
               -> std::expected<std::unique_ptr<Flarion::GLChildWindow>, Flarion::GLCheckResult> {
        auto made = Flarion::GlxChildWindow::Create(displayName, reinterpret_cast<uintptr_t>(parent), refuseSoftware,
                                                    multisample);
        if (!made)
            return std::unexpected(made.error());
        (*made)->Place(frameRect.left, frameRect.top,
                       {frameRect.right - frameRect.left + 1, frameRect.bottom - frameRect.top + 1});
        return std::unique_ptr<Flarion::GLChildWindow>(std::move(*made));
    };
}

// Ignores the parent, as there is no native window to sit in; the size comes from the rectangle
// alone, again with inclusive edges.
NativeOpenGLWindow::SurfaceFactory NativeOpenGLWindow::HeadlessSurfaceFactory(bool refuseSoftware) {
    return [refuseSoftware](Native::NativeWindow, const Rect& frameRect, bool multisample)
               -> std::expected<std::unique_ptr<Flarion::GLChildWindow>, Flarion::GLCheckResult> {
        const Size size{frameRect.right - frameRect.left + 1, frameRect.bottom - frameRect.top + 1};
        auto made = Flarion::EglHeadlessWindow::Create(size, refuseSoftware, multisample);
        if (!made)
            return std::unexpected(made.error());
        (*made)->Place(frameRect.left, frameRect.top, size);
        return std::unique_ptr<Flarion::GLChildWindow>(std::move(*made));
    };
}

NativeOpenGLWindow::NativeOpenGLWindow(Frame* frame, String name)
    : Window(frame, nullptr, std::move(name)), visibilityWatcher(this) {
    // A move without a change of size matters too: the surface is placed by its position in the
    // frame and has to follow.
    movedSignal.Connect(*this, [this] { Resized(); });
}

NativeOpenGLWindow::~NativeOpenGLWindow() {
    // The context and child window are expected gone already; a subclass's ShutdownGL cannot run from here.
    lifetime.reset();
    if (surface)
        surface->DestroyContext();
}

float NativeOpenGLWindow::GetDisplayScale() const {
    const Frame* frame = GetFrame();
    return frame != nullptr ? frame->GetDisplayScale() : 1.0f;
}

Rect NativeOpenGLWindow::GetDeviceRect() const { return GetFrameRect().Scale(GetDisplayScale()); }

void NativeOpenGLWindow::CreateGLWindow() {
    if (created && fallback)
        return;
    Frame* frame = GetFrame();
    // The child window and its framebuffer are in device pixels: at scale 2 the picture is drawn at twice
    // the size rather than stretched.
    const Rect deviceRect = GetDeviceRect();
    Flarion::GLCheckResult failure;
    bool succeeded = false;
    samples = 0;
    // Without a factory or a frame nothing is tried, and succeeded stays false, which leads to the
    // fallback below.
    if (Factory() && frame != nullptr) {
        auto made = Factory()(frame->GetNativeWindow(), deviceRect, multisampleWanted);
        if (made) {
            surface = std::move(*made);
            // WillMakeCurrent and DidReleaseCurrent stay paired here even when MakeCurrent fails,
            // as in the window's own MakeCurrent.
            WillMakeCurrent();
            if (surface->MakeCurrent()) {
                const Flarion::GLTable& gl = surface->GetGL();
                // A new context's viewport is its first surface's size, which a headless one lacks.
                gl.Viewport(0, 0, UI::Width(deviceRect), UI::Height(deviceRect));
                // Asks the context what it really has: multisampleWanted is only a wish, and a
                // surface may come back without samples. The count stays 0 if the function was not
                // found.
                GLint count = 0;
                if (gl.GetIntegerv != nullptr)
                    gl.GetIntegerv(GL_SAMPLES, &count);
                samples = std::max(0, static_cast<int>(count));
                InitializeGL();
                surface->Release();
                succeeded = true;
            }
            DidReleaseCurrent();
        } else {
            failure = made.error();
        }
    }

    // A fresh token replaces the one from an earlier creation, so the handlers below are tied to
    // this setup only.
    lifetime = std::make_unique<SetupToken>();
    // The context and child window go before the native window they live in, on every path that tears
    // it down (or finds it gone).
    if (succeeded && frame->GetHostWindow() != nullptr)
        frame->GetHostWindow()->willDestroySignal.Connect(*lifetime, [this](Native::HostWindow*) {
            if (surface) DestroyGLContext(true);
        });
    if (!succeeded) {
        // A second failed attempt keeps the message already on show instead of adding another
        // child.
        if (fallbackText == nullptr)
            ShowUnsupportedMessage(String(failure.versionText));
        // Lets go of a surface whose context could not be made current. This also clears created,
        // so the flags are set only at the end.
        DestroyGLContext(true);
    }
    visibilityWatcher.GetChangedSignal().Connect(*lifetime, [this](const bool&) { ApplyVisibility(); });
    // The signal reports changes only; a window already hidden at creation needs its state applied
    // now.
    ApplyVisibility();
    fallback = !succeeded;
    created = true;
}

void NativeOpenGLWindow::ApplyVisibility() {
    if (surface)
        surface->SetVisible(visibilityWatcher.GetValue());
}

void NativeOpenGLWindow::DestroyGLContext(bool destroyWindow) {
    // Inside a native window that went without us the child went too: the context is only deleted.
    const Frame* frame = GetFrame();
    // Comes before MakeCurrent, so that the surface knows its window is gone before ShutdownGL
    // runs.
    if (surface && frame != nullptr && frame->GetHostWindow() != nullptr && frame->GetHostWindow()->IsNativeWindowLost())
        surface->WindowGone();
    if (MakeCurrent()) {
        ShutdownGL();
        ReleaseCurrent();
    }
    // Zero makes CompositeDesignOverlay generate a new texture in the next context.
    overlayTexture = 0;  // goes with the context
    if (surface) {
        surface->DestroyContext();
        // Without the context the child window is of no use here; on X11 it goes with the context's
        // connection, so both are let go together.
        (void)destroyWindow;
        surface.reset();
    }
    // The next Draw may now build a new surface.
    created = false;
}

// True only when this call made the switch, and then the caller owes a ReleaseCurrent. An already
// current context gives false, so a nested call does not release what an outer one still uses.
bool NativeOpenGLWindow::MakeCurrent() {
    if (!surface || surface->IsCurrent())
        return false;
    WillMakeCurrent();
    if (surface->MakeCurrent())
        return true;
    DidReleaseCurrent();
    return false;
}

void NativeOpenGLWindow::ReleaseCurrent() {
    if (surface && surface->Release())
        DidReleaseCurrent();
}

void NativeOpenGLWindow::CallWithContext(const std::function<void()>& call) {
    // The subclass is called whether or not the switch worked; the context is released after it, also when
    // it throws.
    struct Release {
        NativeOpenGLWindow& window;
        // Set by MakeCurrent while the guard is being built, so the switch comes before the call.
        bool switched;
        ~Release() {
            if (switched)
                window.ReleaseCurrent();
        }
    } release{*this, MakeCurrent()};
    call();
}

// Unlike Draw, never creates the surface. True means that RenderGL was called, not that a picture
// reached the screen.
bool NativeOpenGLWindow::RenderNow() {
    if (!created || fallback || !surface || !IsVisible()) return false;
    CallWithContext([this] { RenderGL(); });
    return true;
}

// For use inside RenderGL: the overlay has to be in the back buffer before Present, and is left
// out when the context is not current.
void NativeOpenGLWindow::SwapBuffers() {
    if (!surface)
        return;
    CompositeDesignOverlay();
    surface->Present();
}

void NativeOpenGLWindow::CompositeDesignOverlay() {
    Frame* frame = GetFrame();
    if (frame == nullptr || !frame->GetDesign().IsActive() || !surface->IsCurrent())
        return;
    // The child window covers the frame's own drawing, so live design's frames, handles and guides over this
    // window are drawn again here, into a transparent picture of the window laid over the GL frame.
    overlay.SetSize({Width(), Height()}, GetDisplayScale());
    overlay.Clear();
    overlay.SetClipRect(Rect::FromXYWH(0, 0, Width(), Height()));
    // The overlay is drawn in frame coordinates. For a window at (10, 5) the origin becomes (-10,
    // -5), so frame point (12, 9) lands on (2, 4).
    overlay.SetOrigin(Point{0, 0} - GetFrameOrigin());
    frame->GetDesign().DrawOverlay(overlay);
    const std::shared_ptr<Native::DIBSection> bitmap = overlay.GetBitmap();
    if (!bitmap)
        return;
    const Size size = bitmap->GetSize();
    const uint32_t* bits = bitmap->Bits();
    // Looks for the first pixel with any alpha, so that a blank overlay costs no upload or
    // blending.
    bool drawn = false;
    for (int32_t y = 0; y < size.height && !drawn; ++y)
        for (int32_t x = 0; x < size.width && !drawn; ++x)
            drawn = (bits[static_cast<ptrdiff_t>(y) * bitmap->Stride() + x] >> 24) != 0;
    if (!drawn)
        return;

    const Flarion::GLTable& gl = surface->GetGL();
    // RenderGL's state must survive the overlay. The attribute stack covers neither the matrices,
    // which are pushed separately, nor pixel storage, whose row length is put back by hand.
    gl.PushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT |
                  GL_VIEWPORT_BIT);
    gl.Viewport(0, 0, size.width, size.height);
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.Ortho(0, 1, 1, 0, -1, 1);  // the picture's first row at the top
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    if (overlayTexture == 0)
        gl.GenTextures(1, &overlayTexture);
    gl.BindTexture(GL_TEXTURE_2D, overlayTexture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Counted in pixels, not bytes: with a width of 50 and a stride of 64, GL skips 14 pixels
    // after each row.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, bitmap->Stride());
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width, size.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bits);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Otherwise the scene's depth values could hide the quad.
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_LINE_SMOOTH);
    gl.Enable(GL_TEXTURE_2D);
    gl.Enable(GL_BLEND);
    // The memory context's pixels are premultiplied.
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.Color4f(1, 1, 1, 1);
    gl.Begin(GL_QUADS);
    gl.TexCoord2f(0, 0);
    gl.Vertex2f(0, 0);
    gl.TexCoord2f(0, 1);
    gl.Vertex2f(0, 1);
    gl.TexCoord2f(1, 1);
    gl.Vertex2f(1, 1);
    gl.TexCoord2f(1, 0);
    gl.Vertex2f(1, 0);
    gl.End();
    // PopMatrix acts on the current mode's stack, so each pop selects its mode first; PopAttrib
    // then restores the mode RenderGL had.
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
    gl.PopAttrib();
}

void NativeOpenGLWindow::Draw(DrawContext& dc) {
    if (!created) {
        // Leaves created false, so a later Draw tries again once the native window exists.
        if (GetFrame() == nullptr || GetFrame()->GetNativeWindow() == nullptr)
            return;
        CreateGLWindow();
    }
    if (fallback) {
        if (fallbackText != nullptr) {
            const Rect text = fallbackText->GetRect();
            // Rect takes left, right, top, bottom, so this widens the text's box by 4 on each
            // side. It is filled before Window::Draw so as not to cover what that draws.
            const Rect box{text.left - 4, text.right + 4, text.top - 4, text.bottom + 4};
            dc.FillRect(box, 1, 0xFF000000u, 255);
            dc.FillRect(box, 0, 0xFFFFFFFFu, 255);
        }
        Window::Draw(dc);
        return;
    }
    // Nothing is presented here; RenderGL has to call SwapBuffers itself.
    CallWithContext([this] { RenderGL(); });
}

void NativeOpenGLWindow::Resized() {
    if (!created)
        return;
    if (fallback) {
        if (fallbackText != nullptr)
            fallbackText->SetPosition(Width() / 2 - fallbackText->Width() / 2, Height() / 2 - fallbackText->Height() / 2);
        return;
    }
    if (!surface)
        return;
    const Rect device = GetDeviceRect();
    surface->Place(device.left, device.top, {UI::Width(device), UI::Height(device)});
    CallWithContext([this, device] {
        // CallWithContext runs this even when the switch failed, and GL calls need a current
        // context.
        if (surface->IsCurrent())
            surface->GetGL().Viewport(0, 0, UI::Width(device), UI::Height(device));
        ResizeGL();
    });
}

void NativeOpenGLWindow::ShowUnsupportedMessage(const String& version) {
    const std::string message = "Your OpenGL graphics drivers are only version " + version.ToStdString() +
                                ".\nVersion 2.0 or later is required.";
    auto* text = new UnsupportedText(GetFrame(), this, String(message));
    text->layoutSaveMode = LayoutSaveMode::NoSave;
    const int32_t width = Width() / 2;
    const int32_t height = std::max(1, UnsupportedText::HeightFor(GetCanvas(), String(message), width));
    // Centred at half the window's width: in a 400 x 300 window, four lines of 14 give a 200 x 56
    // box at (100, 122).
    text->SetGeometry(Width() / 2 - width / 2, Height() / 2 - height / 2, width, height);
    text->color = 0xFFFFFF;
    fallbackText = text;
    unsupportedMessage = String(message);
}

}  // namespace UI
