#include "tools/host/editor_commands.h"

#include <poll.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/png/png_codec.h"
#include "tools/host/host_common.h"
#include "tools/host/module_client.h"

// Last: Xlib defines Status, Bool and None as macros, which the boundary's header uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace StandaloneHost {

namespace {

volatile std::sig_atomic_t interrupted = 0;
constexpr int kIdleWaitMs = 10;  // the longest wait between two idle steps of the editor

void OnSignal(int) { interrupted = 1; }

/// The instance the editor shows: 44.1 kHz stereo, the state restored when the file is given (edit: and
/// exists). Exit code.
int MakeInstance(ModuleClient& client, const EditorCommandOptions& options, bool stateMayBeMissing) {
    std::optional<std::vector<std::byte>> state;
    if (!options.statePath.empty()) {
        std::error_code error;
        const bool exists = std::filesystem::exists(options.statePath, error);
        if (exists || !stateMayBeMissing) {
            state = ReadFile(options.statePath);
            if (!state || state->empty())
                return Fail(kCorruptState, "cannot read the state file " + options.statePath);
        }
    }
    if (const int code = LoadModule(client, options.modulePath); code != kOk) return code;
    if (const auto status = client.Create(44100.0f, true); Host::ToInt(status) != 0)
        return Fail(kRefusedFormat,
                    "the module refused to create an instance (status " + std::to_string(Host::ToInt(status)) + ")");
    if (state && !client.RestoreState(*state))
        return Fail(kCorruptState, "the module refused the state file " + options.statePath);
    return kOk;
}

/// 8-bit RGB rows from 0xAARRGGBB words, through "<path>.partial" and a rename. Empty on success, else why
/// not.
std::string WritePng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width,
                     uint32_t height) {
    AtomicOutput output(path);
    if (!output.Open()) return output.Error();
    const auto file = Platform::Png::WriteArgb(pixels, width, height, false);
    // A failed write is kept by the output, whose commit then fails.
    if (file) (void)output.Write(file->data(), file->size());
    if (!file && output.Error().empty()) {
        output.Abandon();
        return "cannot write " + path + ": the picture did not encode";
    }
    return output.Commit() ? std::string() : output.Error();
}

/// The editor's body colour (0x15181C) on the default visual, black where it has no such colour.
unsigned long MarginPixel(Display* display) {
    const int screen = DefaultScreen(display);
    XColor colour{};
    colour.red = 0x15 * 257;
    colour.green = 0x18 * 257;
    colour.blue = 0x1C * 257;
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, DefaultColormap(display, screen), &colour) == 0) return BlackPixel(display, screen);
    return colour.pixel;
}

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

int RunScreenshot(const EditorCommandOptions& options) {
    ModuleClient client;
    if (const int code = MakeInstance(client, options, false); code != kOk) return code;
    const auto [width, height] = client.ConstrainEditorSize(options.width, options.height);
    if (const auto status = client.OpenEditor(0, width, height); Host::ToInt(status) != 0)
        return Fail(kNoEditor, "the module opened no editor (status " + std::to_string(Host::ToInt(status)) + ")");
    const auto pixelWidth = static_cast<uint32_t>(std::lround(static_cast<float>(width) * options.scale));
    const auto pixelHeight = static_cast<uint32_t>(std::lround(static_cast<float>(height) * options.scale));
    std::vector<uint32_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight);
    const auto status = client.EditorSnapshot(options.scale, pixelWidth, pixelHeight, pixels.data());
    client.CloseEditor();
    if (Host::ToInt(status) != 0)
        return Fail(kNoEditor, "the editor gave no picture (status " + std::to_string(Host::ToInt(status)) + ")");
    if (const std::string failed = WritePng(options.output, pixels, pixelWidth, pixelHeight); !failed.empty())
        return Fail(kWriteFailed, failed);
    std::printf("%s: %u x %u\n", options.output.c_str(), pixelWidth, pixelHeight);
    return kOk;
}

int RunEditor(const EditorCommandOptions& options) {
    const std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(nullptr));
    if (!display)
        return Fail(kNoDisplay, "cannot open the X display" +
                                    std::string(std::getenv("DISPLAY") ? std::string(" ") + std::getenv("DISPLAY")
                                                                       : std::string(": DISPLAY is not set")));
    ModuleClient client;
    if (const int code = MakeInstance(client, options, true); code != kOk) return code;
    client.Start();  // no audio: the instance's timer still applies the editor's changes
    const auto [width, height] = client.ConstrainEditorSize(options.width, options.height);

    Display* d = display.get();
    // The editor keeps its size; a window manager that ignores the size hints and makes the window larger
    // shows the rest in the editor's own body colour (the server paints it), not in black.
    const Window top = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), 0, 0, MarginPixel(d));
    XStoreName(d, top, "Tessaly");
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(d, top, hints);
    XFree(hints);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, top, &deleteWindow, 1);
    XSelectInput(d, top, StructureNotifyMask);
    XMapWindow(d, top);
    XSync(d, False);

    if (const auto status = client.OpenEditor(static_cast<uint64_t>(top), width, height);
        Host::ToInt(status) != 0) {
        XDestroyWindow(d, top);
        return Fail(kNoEditor, "the module opened no editor (status " + std::to_string(Host::ToInt(status)) + ")");
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    bool closed = false;
    // Destroyed from outside (another client, as a host tearing its window down): a close like any other.
    bool destroyed = false;
    while (!closed && !interrupted) {
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                closed = true;
            if (event.type == DestroyNotify && event.xdestroywindow.window == top) closed = destroyed = true;
        }
        // With nothing done, wait on this window's connection (a close wakes it at once) for at most 10 ms:
        // the editor's timers and input are then served 100 times a second, which no one tells from more,
        // where a 4 ms sleep woke an idle editor 250 times a second for nothing.
        if (!closed && !client.PumpEditor()) {
            pollfd connection{ConnectionNumber(d), POLLIN, 0};
            (void)poll(&connection, 1, kIdleWaitMs);
        }
    }
    // The editor learns of its window's end before it closes, as it would inside a host.
    if (destroyed) (void)client.PumpEditor();
    client.CloseEditor();
    client.Stop();
    if (!destroyed) XDestroyWindow(d, top);
    XSync(d, False);
    if (!options.statePath.empty()) {
        if (const std::string failed = SaveStateFile(client, options.statePath); !failed.empty())
            return Fail(kWriteFailed, failed);
    }
    return kOk;
}

}  // namespace StandaloneHost
