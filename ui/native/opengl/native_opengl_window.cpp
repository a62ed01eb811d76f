#include "ui/native/opengl/native_opengl_window.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/glx_child_window.h"
#include "ui/native/text/font.h"

namespace UI {
namespace {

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

    void Draw(DrawContext& dc) override {
        Font* font = FontOf(GetCanvas());
        if (font == nullptr)
            return;
        const int32_t lineHeight = font->GetLineHeight();
        int32_t top = 0;
        for (const std::string& line : Wrap(font, text, Width())) {
            dc.DrawTextInRect(*font, {0, Width() - 1, top, top + lineHeight - 1}, {0, 0}, String(line), 0xFFFFFFu,
                              255, 1, 1);
            top += lineHeight;
        }
    }

    /// The height of the text's lines at width.
    [[nodiscard]] static int32_t HeightFor(Canvas* canvas, const String& text, int32_t width) {
        Font* font = FontOf(canvas);
        if (font == nullptr)
            return 0;
        return static_cast<int32_t>(Wrap(font, text, width).size()) * font->GetLineHeight();
    }

private:
    static Font* FontOf(Canvas* canvas) { return canvas != nullptr ? canvas->GetFont(0) : nullptr; }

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
                if (!line.empty() && font->MeasureText(String(longer), 1.0f) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = longer;
                }
            }
            lines.push_back(line);
        }
        return lines;
    }

    String text;
};

}  // namespace

void NativeOpenGLWindow::SetSurfaceFactory(SurfaceFactory factory) { Factory() = std::move(factory); }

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

NativeOpenGLWindow::SurfaceFactory NativeOpenGLWindow::HeadlessSurfaceFactory(bool refuseSoftware) {
    return [refuseSoftware](Native::NativeWindow, const Rect& frameRect, bool)
               -> std::expected<std::unique_ptr<Flarion::GLChildWindow>, Flarion::GLCheckResult> {
        const Size size{frameRect.right - frameRect.left + 1, frameRect.bottom - frameRect.top + 1};
        auto made = Flarion::EglHeadlessWindow::Create(size, refuseSoftware);
        if (!made)
            return std::unexpected(made.error());
        (*made)->Place(frameRect.left, frameRect.top, size);
        return std::unique_ptr<Flarion::GLChildWindow>(std::move(*made));
    };
}

NativeOpenGLWindow::NativeOpenGLWindow(Frame* frame, String name)
    : Window(frame, nullptr, std::move(name)), visibilityWatcher(this) {
    movedSignal.Connect(*this, [this] { Resized(); });
}

NativeOpenGLWindow::~NativeOpenGLWindow() {
    // The context and child window are expected gone already; a subclass's ShutdownGL cannot run from here.
    lifetime.reset();
    if (surface)
        surface->DestroyContext();
}

void NativeOpenGLWindow::CreateGLWindow() {
    if (created && fallback)
        return;
    Frame* frame = GetFrame();
    const Rect frameRect = GetFrameRect();
    Flarion::GLCheckResult failure;
    bool succeeded = false;
    if (Factory() && frame != nullptr) {
        auto made = Factory()(frame->GetNativeWindow(), frameRect, multisampleWanted);
        if (made) {
            surface = std::move(*made);
            WillMakeCurrent();
            if (surface->MakeCurrent()) {
                // A new context's viewport is its first surface's size, which a headless one lacks.
                surface->GetGL().Viewport(0, 0, Width(), Height());
                InitializeGL();
                surface->Release();
                succeeded = true;
            }
            DidReleaseCurrent();
        } else {
            failure = made.error();
        }
    }

    lifetime = std::make_unique<SetupToken>();
    // The context and child window go before the native window they live in, on every path that tears
    // it down (or finds it gone).
    if (succeeded && frame->GetHostWindow() != nullptr)
        frame->GetHostWindow()->willDestroySignal.Connect(*lifetime, [this](Native::HostWindow*) {
            if (surface) DestroyGLContext(true);
        });
    if (!succeeded) {
        if (fallbackText == nullptr)
            ShowUnsupportedMessage(String(failure.versionText));
        DestroyGLContext(true);
    }
    visibilityWatcher.GetChangedSignal().Connect(*lifetime, [this](const bool&) { ApplyVisibility(); });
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
    if (surface && frame != nullptr && frame->GetHostWindow() != nullptr && frame->GetHostWindow()->IsNativeWindowLost())
        surface->WindowGone();
    if (MakeCurrent()) {
        ShutdownGL();
        ReleaseCurrent();
    }
    if (surface) {
        surface->DestroyContext();
        // Without the context the child window is of no use here; on X11 it goes with the context's
        // connection, so both are let go together.
        (void)destroyWindow;
        surface.reset();
    }
    created = false;
}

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
        bool switched;
        ~Release() {
            if (switched)
                window.ReleaseCurrent();
        }
    } release{*this, MakeCurrent()};
    call();
}

void NativeOpenGLWindow::SwapBuffers() {
    if (surface)
        surface->Present();
}

void NativeOpenGLWindow::Draw(DrawContext& dc) {
    if (!created) {
        if (GetFrame() == nullptr || GetFrame()->GetNativeWindow() == nullptr)
            return;
        CreateGLWindow();
    }
    if (fallback) {
        if (fallbackText != nullptr) {
            const Rect text = fallbackText->GetRect();
            const Rect box{text.left - 4, text.right + 4, text.top - 4, text.bottom + 4};
            dc.FillRect(box, 1, 0xFF000000u, 255);
            dc.FillRect(box, 0, 0xFFFFFFFFu, 255);
        }
        Window::Draw(dc);
        return;
    }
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
    const Point origin = GetFrameOrigin();
    surface->Place(origin.x, origin.y, {Width(), Height()});
    CallWithContext([this] {
        if (surface->IsCurrent())
            surface->GetGL().Viewport(0, 0, Width(), Height());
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
    text->SetGeometry(Width() / 2 - width / 2, Height() / 2 - height / 2, width, height);
    text->color = 0xFFFFFF;
    fallbackText = text;
    unsupportedMessage = String(message);
}

}  // namespace UI
