/*
 * Turns typed values or a file path into a DataObject and hands it to the drag loop held in one
 * atomic pointer. Both start functions build the whole object first, then move it into the loop;
 * with none installed the object is simply released. QueryContinueDrag keeps no state and decides
 * from its arguments alone.
 */
#include "ui/native/dnd/drag_source.h"

#include <atomic>
#include <set>

#include "ui/native/dnd/data_types.h"
#include "ui/native/dnd/drop_target.h"

namespace UI::Native {
namespace {

std::atomic<DragLoop*> installedLoop{nullptr};

}  // namespace

DragLoop* DragLoop::Instance() noexcept { return installedLoop.load(); }
// Gives back the loop that was installed before, so a caller can restore it later.
DragLoop* DragLoop::SetInstance(DragLoop* loop) noexcept { return installedLoop.exchange(loop); }

std::shared_ptr<DataObject> MakeDragData(const DragData& data) {
    auto object = std::make_shared<DataObject>();
    std::set<String> names;
    for (const auto& [name, provider] : data.strings) names.insert(name);
    for (const auto& [name, provider] : data.bytes) names.insert(name);
    for (const String& name : names) {
        // Calling an empty std::function would throw, so each provider is tested first. A name
        // whose string provider is empty falls through to its byte provider, and with neither it
        // is left out.
        if (const auto text = data.strings.find(name); text != data.strings.end() && text->second) {
            object->Put(FormatForType(name), EncodeStringValue(text->second()));
        } else if (const auto bytes = data.bytes.find(name); bytes != data.bytes.end() && bytes->second) {
            std::vector<uint8_t> value;
            bytes->second(value);
            object->Put(FormatForType(name), EncodeByteValue(value));
        }
    }
    return object;
}

std::shared_ptr<DataObject> MakeFileDragData(const FilePath& path) {
    auto object = std::make_shared<DataObject>();
    object->Put(kFileListFormat, EncodeFileList(FilePath::ToNative(FilePath::Simplified(path))));
    return object;
}

void StartDrag(const DragData& data) {
    std::shared_ptr<DataObject> object = MakeDragData(data);
    // The image pointer refers into the caller's `data`, so it holds only as long as that DragData
    // lives.
    if (DragLoop* loop = DragLoop::Instance())
        loop->Run(std::move(object), DragInfo::kCopy, data.image ? &*data.image : nullptr, data.hotSpot);
}

void StartFileDrag(const FilePath& path) {
    std::shared_ptr<DataObject> object = MakeFileDragData(path);
    if (DragLoop* loop = DragLoop::Instance()) loop->Run(std::move(object), DragInfo::kCopy, nullptr, {});
}

ResultCode QueryContinueDrag(bool escapePressed, uint32_t keyState) {
    // Escape is tested first: pressed together with a released button it cancels instead of
    // dropping.
    if (escapePressed) return kDragCancel;
    return (keyState & kKeyLeftButton) != 0 ? kOk : kDragDrop;
}

}  // namespace UI::Native
