#pragma once

// A host window as a drop target. A drag is taken up when the data offers one of the accepted formats; it
// then goes to the deepest window of the frame that accepts one of its types (top-level windows from the top
// down), or, with file drop on, is collected as a list of paths and emitted whole. Points are screen
// points; windows get frame (client) points. Data without an accepted format gets no effect and reaches no
// window or signal. UI thread only.

#include <memory>
#include <set>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/native/dnd/drag_info.h"
#include "vnbase/util/signal.h"

namespace UI {
class Frame;
class Window;
}

namespace UI::Native {

inline constexpr uint32_t kEffectNone = 0;
/// Dropped file lists hold 1 to this many paths; others fail.
inline constexpr size_t kMaxDroppedFiles = 100000;

class HostWindowDropTarget : public Trackable {
public:
    explicit HostWindowDropTarget(Frame& frame) : frame(frame) {}
    ~HostWindowDropTarget();
    HostWindowDropTarget(const HostWindowDropTarget&) = delete;
    HostWindowDropTarget& operator=(const HostWindowDropTarget&) = delete;

    void AcceptType(const String& typeName);
    /// Collects dropped files that no window takes; accepts "FilePaths".
    void EnableFileDrop();
    /// Accepts exactly these types, and "FilePaths" again while file drop is on.
    void SetAcceptedTypes(const std::set<String>& types);
    [[nodiscard]] const std::set<String>& GetAcceptedTypes() const noexcept { return acceptedNames; }
    [[nodiscard]] bool IsFileDropEnabled() const noexcept { return fileDrop; }
    /// The drag in progress, or null between drags.
    [[nodiscard]] const InProcessDragInfo* GetDrag() const noexcept { return drag.get(); }

    ResultCode DragEnter(std::shared_ptr<const DataObject> data, uint32_t keyState, const Point& screenPoint,
                         uint32_t* effect);
    ResultCode DragOver(uint32_t keyState, const Point& screenPoint, uint32_t* effect);
    ResultCode DragLeave();
    ResultCode Drop(std::shared_ptr<const DataObject> data, uint32_t keyState, const Point& screenPoint,
                    uint32_t* effect);

    [[nodiscard]] bool HasDrag() const noexcept { return drag != nullptr; }
    [[nodiscard]] Window* GetDropWindow() const noexcept { return dropWindow; }

    Signal<std::vector<String>> droppedFiles;
    Signal<Point> fileDragMoved;  ///< client point
    Signal<> dragLeft;
    /// Why reads failed, newest last ("Invalid file count for drop operation: 0").
    std::vector<String> diagnostics;

private:
    [[nodiscard]] Point ClientPoint(const Point& screenPoint) const;
    [[nodiscard]] Window* FindTarget(const Point& clientPoint) const;
    [[nodiscard]] bool CarriesFiles() const;
    void SetDropWindow(Window* window);
    ResultCode DropFiles(const InProcessDragInfo& dropped, bool& delivered);
    void EndDrag();

    Frame& frame;
    std::vector<FormatEntry> acceptedFormats;
    std::set<String> acceptedNames;
    std::unique_ptr<InProcessDragInfo> drag;
    bool fileDrop = false;
    Window* dropWindow = nullptr;
    ScopedConnection dropWindowGone;
};

}  // namespace UI::Native
