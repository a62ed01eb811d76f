#pragma once

// Drag data on the desktop's drag protocol (XDND on X11): each data type travels under MIME names, its
// value as bytes.
//
//   "FilePaths"   text/uri-list: one file URI a line, lines ended by CR LF, each path percent-encoded
//   "String"      UTF8_STRING and text/plain;charset=utf-8: the text as UTF-8
//   other names   application/x-com.velnora.<name>: the value's block as the drag layer lays it out, so a
//                 value keeps its kind (string or byte value) between two programs of ours
//
// Bytes from other programs are checked as they are decoded: a uri-list keeps the local file URIs it
// carries and drops every other line, so one bad line costs only itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/native/dnd/payloads.h"
#include "vnbase/util/string.h"

namespace UI::Native {

inline constexpr const char* kUriListMime = "text/uri-list";
inline constexpr const char* kUtf8StringMime = "UTF8_STRING";
inline constexpr const char* kUtf8TextMime = "text/plain;charset=utf-8";

/// The MIME names a type goes under, the preferred first.
[[nodiscard]] std::vector<std::string> MimeTypesForType(const String& type);
/// The type a MIME name stands for; nothing for names of no type of ours.
[[nodiscard]] std::optional<String> TypeForMime(std::string_view mime);

/// The value of `type` as the drag layer keeps it (payloads.h), from the bytes of one of its MIME names;
/// nothing when the bytes hold no value (a uri-list without one local file).
[[nodiscard]] std::optional<Block> BlockFromWire(const String& type, std::span<const uint8_t> bytes);
/// The bytes a value of `type` goes as; nothing when its block holds no value.
[[nodiscard]] std::optional<std::vector<uint8_t>> WireFromBlock(const String& type, std::span<const uint8_t> block);

/// The local paths of a uri-list, whole (percent-escapes decoded, other bytes as they are), in order. Lines
/// that are comments, not file URIs, name another host, hold a bad escape or a NUL are left out.
[[nodiscard]] std::vector<String> PathsOfUriList(std::string_view text);
/// "file://" and the absolute path, every byte but unreserved ones and "/" percent-encoded.
[[nodiscard]] std::string FileUri(const String& path);

}  // namespace UI::Native
