/*
 * Takes a drag from entry to drop or leave and routes it to a window of the frame or to the file
 * signals. DragEnter builds the drag record, which the later calls need: without it they answer
 * kOk and reach no window. DragOver looks for the target again at each move and sends leave and
 * enter calls when it changes. Drop offers the data to the current window first and reads the file
 * list only when that window declines. Window hooks can re-enter this object, so the order in
 * which state is cleared around them matters.
 */
#include "ui/native/dnd/drop_target.h"

#include <algorithm>

#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "ui/native/dnd/data_types.h"

namespace UI::Native {

HostWindowDropTarget::~HostWindowDropTarget() = default;

void HostWindowDropTarget::AcceptType(const String& typeName) {
    // Formats keep the order of the calls, names are sorted and unique. Both must change together:
    // the formats decide whether a drag is taken up, the names which types windows get to see.
    acceptedFormats.push_back(EntryForFormat(FormatForType(typeName)));
    acceptedNames.insert(typeName);
}

void HostWindowDropTarget::EnableFileDrop() {
    fileDrop = true;
    if (!acceptedNames.contains("FilePaths")) AcceptType("FilePaths");
}

void HostWindowDropTarget::SetAcceptedTypes(const std::set<String>& types) {
    acceptedFormats.clear();
    acceptedNames.clear();
    for (const String& type : types) AcceptType(type);
    if (fileDrop && !acceptedNames.contains("FilePaths")) AcceptType("FilePaths");
}

Point HostWindowDropTarget::ClientPoint(const Point& screenPoint) const {
    // A frame without a native window counts as placed at the screen's origin. With an origin of
    // (100, 50), the screen point (130, 70) becomes (30, 20).
    const Point origin = frame.GetNativeWindow() != nullptr ? Platform().GetFrameScreenOrigin(frame) : Point{};
    return {screenPoint.x - origin.x, screenPoint.y - origin.y};
}

Window* HostWindowDropTarget::FindTarget(const Point& clientPoint) const {
    // Reads `drag` unchecked, so callers must have made sure that one is in progress.
    const std::set<String> offered(drag->types.begin(), drag->types.end());
    const std::vector<Window*> topLevel = frame.GetTopLevelWindows();
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
        if (Window* found = frame.FindDropTarget(*it, offered, clientPoint)) return found;
    return nullptr;
}

bool HostWindowDropTarget::CarriesFiles() const {
    return fileDrop && std::find(drag->types.begin(), drag->types.end(), String("FilePaths")) != drag->types.end();
}

void HostWindowDropTarget::SetDropWindow(Window* window) {
    dropWindow = window;
    // The window can be destroyed in the middle of a drag. Its signal then nulls the pointer,
    // which is why the code tests dropWindow again after running hooks.
    dropWindowGone = window != nullptr ? window->destroyedSignal.Connect(*this, [this] { dropWindow = nullptr; })
                                       : Connection();
}

void HostWindowDropTarget::EndDrag() {
    SetDropWindow(nullptr);
    drag.reset();
}

ResultCode HostWindowDropTarget::DragEnter(std::shared_ptr<const DataObject> data, uint32_t, const Point& screenPoint,
                                           uint32_t* effect) {
    if (!data || effect == nullptr) return kPointer;
    // A drag still held from an earlier entry is dropped here without a DragLeave call to its
    // window.
    EndDrag();
    for (const FormatEntry& entry : acceptedFormats) {
        // One accepted format is enough to take up the drag. The inner loop then gathers every
        // accepted name on offer, so the outer loop can stop after the first match.
        if (data->QueryGetData(entry) != kOk) continue;
        std::vector<String> types;
        for (const String& name : acceptedNames)
            if (data->QueryGetData(EntryForFormat(FormatForType(name))) == kOk) types.push_back(name);
        // `*effect` brings the allowed effects in and takes the chosen one out, so it must be read
        // here, before it is overwritten with none.
        drag = std::make_unique<InProcessDragInfo>(data, *effect, std::move(types));
        break;
    }
    *effect = kEffectNone;
    if (!drag) return kOk;
    const Point client = ClientPoint(screenPoint);
    if (Window* target = FindTarget(client)) {
        SetDropWindow(target);
        *effect = target->DragEnter(client, *drag);
    } else if (CarriesFiles()) {
        *effect = DragInfo::kCopy;
    }
    return kOk;
}

ResultCode HostWindowDropTarget::DragOver(uint32_t, const Point& screenPoint, uint32_t* effect) {
    if (effect == nullptr) return kPointer;
    if (!drag) {
        *effect = kEffectNone;
        return kOk;
    }
    // The source may allow other effects at each move, so the record is refreshed before any
    // window sees it.
    drag->SetAllowedEffects(*effect);
    const Point client = ClientPoint(screenPoint);
    Window* target = FindTarget(client);
    if (target != nullptr) {
        if (target != dropWindow) {
            if (dropWindow != nullptr) dropWindow->DragLeave();
            SetDropWindow(target);
            if (!drag) return kOk;
            target->DragEnter(client, *drag);
        }
        // A hook may have ended the drag or destroyed the window.
        *effect = drag && dropWindow == target ? target->DragOver(client, *drag) : kEffectNone;
        return kOk;
    }
    if (dropWindow != nullptr) {
        Window* old = dropWindow;
        // Cleared before the hook runs, so a call that re-enters from DragLeave finds no drop
        // window and cannot send a second leave.
        SetDropWindow(nullptr);
        old->DragLeave();
    }
    if (drag && CarriesFiles()) {
        *effect = DragInfo::kCopy;
        fileDragMoved.Emit(client);
    } else {
        *effect = kEffectNone;
    }
    return kOk;
}

ResultCode HostWindowDropTarget::DragLeave() {
    if (!drag) return kOk;
    // Either the window hears of the leave or dragLeft fires, not both. The record is released
    // only afterwards, so GetDrag() still answers during the hook or the signal.
    if (dropWindow != nullptr) {
        Window* old = dropWindow;
        SetDropWindow(nullptr);
        old->DragLeave();
    } else {
        dragLeft.Emit();
    }
    drag.reset();
    return kOk;
}

ResultCode HostWindowDropTarget::DropFiles(const InProcessDragInfo& dropped, bool& delivered) {
    ResultCode failure = kOk;
    const std::optional<Block> block = ReadBlock(dropped.Data(), kFileListFormat, &failure);
    if (!block || block->empty()) {
        // A failed read reports its own code, while a block that was read but is empty reports
        // kFail.
        diagnostics.push_back(String("Can't get OLE drag and drop data: 0x%1").ArgUInt(block ? kFail : failure, 16));
        return kFail;
    }
    const std::optional<std::vector<String>> paths = DecodeFileList(*block);
    // A list that cannot be decoded and a list without paths both count as 0 and fail alike.
    const size_t count = paths ? paths->size() : 0;
    if (count == 0 || count > kMaxDroppedFiles) {
        diagnostics.push_back(String("Invalid file count for drop operation: %1").Arg(static_cast<unsigned long>(count)));
        return kFail;
    }
    // Paths arrive whole: a path cut to a fixed buffer would name another file.
    delivered = true;
    droppedFiles.Emit(*paths);
    return kOk;
}

ResultCode HostWindowDropTarget::Drop(std::shared_ptr<const DataObject> data, uint32_t, const Point& screenPoint,
                                      uint32_t* effect) {
    // `data` is only tested for null here; the values come from the object that DragEnter stored
    // in the record.
    if (!data || effect == nullptr) return kPointer;
    if (!drag || !frame.AcceptsInput()) {
        *effect = kEffectNone;
        return kOk;
    }
    drag->SetAllowedEffects(*effect);
    const Point client = ClientPoint(screenPoint);
    bool delivered = false;
    ResultCode result = kOk;
    // The drag stays alive through the window's hook and the signal even when they start another one.
    const std::unique_ptr<InProcessDragInfo> current = std::move(drag);
    if (dropWindow != nullptr && dropWindow->Drop(client, *current)) {
        delivered = true;
    } else if (fileDrop) {
        // On failure `delivered` stays false, so the source gets the error code together with no
        // effect.
        result = DropFiles(*current, delivered);
    }
    *effect = delivered ? DragInfo::kCopy : kEffectNone;
    SetDropWindow(nullptr);
    return result;
}

}  // namespace UI::Native
