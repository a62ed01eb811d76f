#pragma once

// The frame of the plug-in editor. Besides the window tree it answers controllers by key path and by
// element, names the DSP parameters shown by the control under a point (so the host can be told of
// gestures on them), and opens the developer console's prompt on a Ctrl+Shift+Alt double click in its
// top-left 20 × 20 corner. Made and owned by UI::MainPluginWindow. UI thread only.

#include <vector>

#include "editor/shell/editor_host.h"
#include "ui/core/window/frame.h"

namespace DSP {
class DSPSetBase;
}

namespace UI {

class MainPluginWindow;

class DSPFrame : public ControllerSetFrame {
public:
    /// None of the three is owned; each outlives the frame (the instance outlives its editor).
    DSPFrame(Canvas* canvas, const Point& origin, const Rect& frameRect, EditorHost* plugin, DSP::DSPSetBase* dspSet,
             MainPluginWindow* mainWindow);

    // ---- controllers ----------------------------------------------------------------------------------
    /// Through the frame's key-value coding ("dsp.Tessaly.WIDTH"); null for nothing or another kind.
    Controller::FloatParam* GetFloatController(const String& keyPath) override;
    Controller::BoolParam* GetBoolController(const String& keyPath) override;
    Controller::EnumParam* GetEnumController(const String& keyPath) override;
    /// The element's controller of that key; null when the set has no such element.
    [[nodiscard]] virtual Controller::FloatParam* FindFloatController(const String& element, const String& key);
    [[nodiscard]] virtual Controller::BoolParam* FindBoolController(const String& element, const String& key);
    [[nodiscard]] virtual Controller::EnumParam* FindEnumController(const String& element, const String& key);

    /// The DSP parameters of the topmost control under the frame point that reports controllers, in its
    /// order; plain parameters (no element) are left out.
    [[nodiscard]] std::vector<ControllerReference> GetControllers(const Point& framePoint);

    // ---- input ----------------------------------------------------------------------------------------
    /// The console gesture first, then the host gesture over DSP controls.
    bool InterceptMouse(int type, const Point& framePoint, unsigned modifiers, float dx, float dy) override;

    /// The console prompt's entry: opens it over `centre`; `done` gets the accepted line (nothing when
    /// cancelled), later while the editor goes on. Defaults to the platform's in-place entry; tests replace it.
    std::function<void(Frame& frame, const Point& centre, std::function<void(std::optional<String>)> done)>
        editTextInPlace;

private:
    [[nodiscard]] Controller::ControllerSet* ElementControllers(const String& element);

    EditorHost* plugin;
    DSP::DSPSetBase* dspSet;
    MainPluginWindow* mainWindow;
};

}  // namespace UI
