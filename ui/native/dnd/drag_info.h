#pragma once

// The view of a drag that windows are handed: the window core's DragInfo record (allowed effects, type
// names) plus readers of the drag's values. Windows receive a DragInfo&; From() gives back this view when
// the record is one of these, checked against the live drags, never by an unchecked cast. UI thread only.

#include <memory>
#include <span>
#include <vector>

#include "ui/core/native/platform_support.h"
#include "ui/native/dnd/data_object.h"

namespace UI::Native {

class InProcessDragInfo : public DragInfo {
public:
    /// `types` in name order; `allowed` is masked to copy, move and link.
    InProcessDragInfo(std::shared_ptr<const DataObject> data, uint32_t allowed, std::vector<String> types);
    ~InProcessDragInfo();
    InProcessDragInfo(const InProcessDragInfo&) = delete;
    InProcessDragInfo& operator=(const InProcessDragInfo&) = delete;

    /// The drag behind `info`, or null when it is not a drag of this layer.
    [[nodiscard]] static InProcessDragInfo* From(DragInfo& info);

    [[nodiscard]] uint32_t GetAllowedEffects() const noexcept { return allowedEffects; }
    void SetAllowedEffects(uint32_t effects) noexcept { allowedEffects = effects & (kCopy | kMove | kLink); }
    [[nodiscard]] const std::vector<String>& GetTypes() const noexcept { return types; }
    bool GetString(const String& type, String& out) const;
    /// False unless the value's length equals the buffer's size.
    bool GetBytesInto(const String& type, std::span<uint8_t> buffer) const;
    bool GetBytes(const String& type, std::vector<uint8_t>& out) const;
    /// 0 when there is no valid value.
    [[nodiscard]] uint64_t GetByteCount(const String& type) const;
    [[nodiscard]] const DataObject& Data() const noexcept { return *data; }

private:
    std::shared_ptr<const DataObject> data;
};

}  // namespace UI::Native
