#pragma once

// The process-wide clipboard: CF_TEXT and formats registered by name, as an in-process store (the window
// layer may mirror it to the desktop's selections later). Every call is atomic against the others and may
// come from any thread except the audio thread (they allocate and lock). The owner window is the caller's
// native window; the in-process store accepts any, null included.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vnbase/util/string.h"

namespace Util::Clipboard {

/// Text as UTF-8 bytes ending in a NUL.
inline constexpr uint32_t kFormatText = 1;
/// Formats registered by name are numbered from here.
inline constexpr uint32_t kFirstRegisteredFormat = 0xC000;

/// Replaces the clipboard contents: empties it, puts `bytes` under `format` when a format (not 0) is given
/// and the bytes are not empty, then `text` with a terminating NUL as kFormatText when the text is not
/// empty. When memory runs out the clipboard is left with what was set before the failure.
void SetData(const void* owner, std::optional<uint32_t> format, std::span<const uint8_t> bytes,
             const String& text);

/// The data under `format` when it holds 1 to `maxBytes` bytes; empty when the format is absent or its data
/// is larger (it is not read).
[[nodiscard]] std::vector<uint8_t> GetData(const void* owner, uint32_t format, uint32_t maxBytes);

/// The kFormatText data read as by GetData, up to its first NUL, its last byte taken as the terminator; a
/// null String when there is none or it is larger than `maxBytes` (callers pass 1000).
[[nodiscard]] String GetText(const void* owner, uint32_t maxBytes);

/// True when the clipboard holds data under `format`.
[[nodiscard]] bool IsFormatAvailable(uint32_t format);

/// The format registered under `name` (byte-wise): the same name always gives the same id, from
/// kFirstRegisteredFormat on. 0 for an empty name or when the id range is used up.
[[nodiscard]] uint32_t RegisterFormat(const String& name);

}  // namespace Util::Clipboard
