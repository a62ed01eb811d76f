#pragma once

// The root object of one editor: every frame reaches it for what exists once per editor: the command
// manager, the widget factories, the frames with the main and key frame, the stack of windows being drawn,
// the key-value children, the palette and the design switches. UI thread only.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "controller/key_value_coding.h"
#include "ui/core/helpers/command_manager.h"
#include "ui/core/window/design_interface.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace UI {

class Frame;
class FocusIndicatorBase;
class Window;

/// The standard widget factories a canvas copies at construction; slot 0 makes a frame's focus indicator.
struct WidgetFactories {
    std::function<FocusIndicatorBase*(Frame*, Window*)> focusIndicator;
};

class Canvas : public Controller::KeyValueCoding, public Trackable, public std::enable_shared_from_this<Canvas> {
public:
    explicit Canvas(String name);
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// The table every new canvas copies (slots stay empty until the widgets fill them).
    [[nodiscard]] static WidgetFactories& StaticWidgetFactories();

    // ---- key-value children -----------------------------------------------------------------------------
    /// A key already present keeps its first value.
    void SetKeyValueChild(const String& key, std::any value);
    std::any ValueForKey(const String& key) override;
    std::set<String> GetKeyMap() override;

    // ---- frames (maintained by UI::Frame) -----------------------------------------------------------------
    void AddFrame(Frame* frame) { frames.push_back(frame); }
    void RemoveFrame(Frame* frame);
    [[nodiscard]] const std::vector<Frame*>& GetFrames() const noexcept { return frames; }

    // ---- the stack of windows being drawn -----------------------------------------------------------------
    void PushDrawingWindow(Window* window) { drawingWindows.push_back(window); }
    /// Pops only when `window` is the top entry.
    void PopDrawingWindow(Window* window);
    [[nodiscard]] Window* GetDrawingWindow() const { return drawingWindows.empty() ? nullptr : drawingWindows.back(); }

    [[nodiscard]] Command::CommandManager& GetCommandManager() noexcept { return commandManager; }
    [[nodiscard]] WidgetFactories& GetWidgetFactories() noexcept { return widgetFactories; }
    [[nodiscard]] Palette& GetPalette() noexcept { return palette; }
    [[nodiscard]] const String& GetName() const noexcept { return name; }

    Frame* mainFrame = nullptr;
    Frame* keyFrame = nullptr;
    bool takeNativeFocus = true;
    bool designToggled = false;
    bool designAllowed = true;
    bool accessibilityEnabled = false;

private:
    String name;
    WidgetFactories widgetFactories;
    Command::CommandManager commandManager;
    std::map<String, std::any> keyValueChildren;
    std::vector<Frame*> frames;
    std::vector<Window*> drawingWindows;
    Palette palette;
};

}  // namespace UI
