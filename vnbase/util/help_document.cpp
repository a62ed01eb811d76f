/*
 * Builds the one string that the desktop's opener receives for a manual, then hands it over. Web
 * pages become absolute, percent-encoded file URLs with an optional anchor, while other files keep
 * a path that is only tidied as text. The string is built apart from the opening, so it can be
 * checked without starting a program.
 */
#include "vnbase/util/help_document.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/shell/open_with_shell.h"
#include "vnbase/util/text_codes.h"

namespace Util {
namespace {

// The bytes a file URL's path may carry as they are (RFC 3986 unreserved, sub-delimiters, ":", "@", "/").
bool StaysInUrlPath(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // '#', '?' and '%' are absent here, so one inside a file name is escaped ('%' becomes %25) and
    // cannot end the path or pass for an escape.
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string FileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    for (const unsigned char c : path.native()) {
        if (StaysInUrlPath(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            Detail::AppendHexByte(url, c);
        }
    }
    return url;
}

std::filesystem::path Simplified(const std::string& path) {
    return std::filesystem::path(path).lexically_normal();
}

}  // namespace

namespace Detail {

std::string HelpDocumentTarget(const String& manualPath, std::optional<int32_t> topic,
                               std::span<const HelpTopicAnchor> anchors) {
    const std::string& path = manualPath.Utf8();
    if (path.empty()) return {};
    if (!manualPath.EndsWith(".html", false) && !manualPath.EndsWith(".htm", false)) {
        return Simplified(path).native();
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(Simplified(path), error);
    if (error) absolute = Simplified(path);
    // Joining the working folder can bring back a "..": "../Manual.html" under /work/docs gives
    // /work/docs/../Manual.html, shortened here to /work/Manual.html.
    std::string url = FileUrl(absolute.lexically_normal());
    if (topic) {
        // The first usable entry wins; null anchors are passed over because the string_view below
        // cannot be built from one.
        const auto entry = std::ranges::find_if(
            anchors, [&](const HelpTopicAnchor& a) { return a.topic == *topic && a.anchor != nullptr; });
        if (entry != anchors.end()) {
            // Added after FileUrl, which would turn the leading '#' into %23. Only blanks are
            // encoded, so the table must hold other characters ready for a URL.
            for (const char c : std::string_view(entry->anchor)) {
                if (c == ' ') {
                    url += "%20";
                } else {
                    url += c;
                }
            }
        }
    }
    return url;
}

}  // namespace Detail

bool OpenHelpDocument(const String& manualPath, std::optional<int32_t> topic,
                      std::span<const HelpTopicAnchor> anchors) {
    const std::string target = Detail::HelpDocumentTarget(manualPath, topic, anchors);
    if (target.empty()) return false;
    return Platform::Shell::OpenWithShell(target);
}

}  // namespace Util
