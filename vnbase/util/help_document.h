#pragma once

// Opens the product's manual with the desktop's handler (through the shell stand-in, so never through a
// shell command line). Message thread; it may wait briefly for the opener.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vnbase/util/string.h"

namespace Util {

/// One entry of a manual's topic table: the anchor text ("#tuning") appended to a web manual's URL.
struct HelpTopicAnchor {
    int32_t topic;
    const char* anchor;
};

/// Opens the manual at `manualPath`. A web page (ending ".html" or ".htm", any case) opens as a file URL with
/// the anchor of `topic` when the table has one; a PDF or any other file opens as its simplified path (a
/// compiled help file's topic cannot be passed on here). True when the opener took it; false for an empty
/// path or when the opener failed.
[[nodiscard]] bool OpenHelpDocument(const String& manualPath, std::optional<int32_t> topic,
                                    std::span<const HelpTopicAnchor> anchors);

namespace Detail {

/// What OpenHelpDocument hands to the opener; empty for an empty path.
[[nodiscard]] std::string HelpDocumentTarget(const String& manualPath, std::optional<int32_t> topic,
                                             std::span<const HelpTopicAnchor> anchors);

}  // namespace Detail
}  // namespace Util
