#pragma once

// Starting drags: typed values (strings and byte blocks keyed by data-type name, with an optional drag
// image) and single file paths become a DataObject that the installed drag loop carries until the drop.
// Without a loop (no drag protocol on this window system yet) a drag ends at once. UI thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/native/dnd/data_object.h"
#include "vnbase/util/file_path.h"

namespace UI {

struct DragImage {
    std::shared_ptr<const std::vector<uint32_t>> pixels;
    int32_t width = 0, height = 0, rowLength = 0;  ///< in pixels
};

struct DragData {
    std::map<String, std::function<String()>> strings;
    std::map<String, std::function<void(std::vector<uint8_t>&)>> bytes;
    std::optional<DragImage> image;
    Point hotSpot;
};

}  // namespace UI

namespace UI::Native {

inline constexpr uint32_t kKeyLeftButton = 0x01;

/// Carries a drag from its start to its drop (the window system's modal drag loop).
class DragLoop {
public:
    virtual ~DragLoop() = default;
    virtual void Run(std::shared_ptr<DataObject> data, uint32_t allowedEffects, const DragImage* image,
                     const Point& hotSpot) = 0;

    /// The installed loop or null. Not owned.
    [[nodiscard]] static DragLoop* Instance() noexcept;
    static DragLoop* SetInstance(DragLoop* loop) noexcept;
};

/// Every type name of both maps in name order; a name with a string provider stores a string value, else
/// its byte provider's bytes.
[[nodiscard]] std::shared_ptr<DataObject> MakeDragData(const DragData& data);
/// The simplified path, "/" kept, as a one-file list under "FilePaths".
[[nodiscard]] std::shared_ptr<DataObject> MakeFileDragData(const FilePath& path);

/// Offers copying only.
void StartDrag(const DragData& data);
void StartFileDrag(const FilePath& path);

/// The drag source's answers: cancel on Escape, go on while the left button is held, else drop.
[[nodiscard]] ResultCode QueryContinueDrag(bool escapePressed, uint32_t keyState);
[[nodiscard]] inline ResultCode GiveFeedback(uint32_t) { return kDragDefaultCursors; }

}  // namespace UI::Native
