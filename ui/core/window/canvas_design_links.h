#pragma once

// What the canvas knows of the design tools, which install themselves through it: the live design switches,
// the maker of each new frame's tools, the palette editor's opener and the design aid. Without the design
// tools every hook is empty and frames get inactive tools. UI thread only.

#include <functional>
#include <memory>

namespace UI {

class Canvas;
class DesignAidLink;
class Frame;
class Design;

struct CanvasDesignLinks {
    /// Live design switched on (Ctrl+Shift+Alt+D, the console, the design aid).
    bool toggled = false;
    /// Cleared while a tool makes frames that must not be designed.
    bool allowed = true;
    /// Builds each new frame's live design tools; empty, frames get inactive ones.
    std::function<std::unique_ptr<Design>(Frame*)> factory;
    /// Opens (or shows again) the palette editor. Released first when the canvas goes, so the editor's
    /// window leaves while everything it uses is still there.
    std::function<void(Canvas&)> paletteEditorOpener;
    /// Makes the design aid and its host window; whoever installed it owns it, the canvas only remembers it.
    std::function<std::shared_ptr<DesignAidLink>(Canvas&)> designAidMaker;
    std::weak_ptr<DesignAidLink> designAid;
};

}  // namespace UI
