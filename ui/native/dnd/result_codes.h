#pragma once

// The status numbers the drag-and-drop and accessibility layers answer with. They keep the values the
// platform's own interfaces use, so a later bridge to a native protocol passes them through unchanged.

#include <cstdint>

namespace UI::Native {

using ResultCode = uint32_t;

inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kFalse = 1;
inline constexpr ResultCode kNotImplemented = 0x80004001;
inline constexpr ResultCode kNoInterface = 0x80004002;
inline constexpr ResultCode kPointer = 0x80004003;
inline constexpr ResultCode kFail = 0x80004005;
inline constexpr ResultCode kInvalidArg = 0x80070057;
inline constexpr ResultCode kMemberNotFound = 0x80020003;
inline constexpr ResultCode kBadFormat = 0x80040064;           // no entry of that format
inline constexpr ResultCode kAdviseNotSupported = 0x80040003;
inline constexpr ResultCode kDragDrop = 0x00040100;            // the drag ends with a drop
inline constexpr ResultCode kDragCancel = 0x00040101;
inline constexpr ResultCode kDragDefaultCursors = 0x00040102;

}  // namespace UI::Native
