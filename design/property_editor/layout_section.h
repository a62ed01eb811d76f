#pragma once

// The property editor's layout section, apart from its widgets: what the parent button, the layout key
// edit, the load, save and reparent buttons and the layout-origin text show for the edited windows, the key
// a chosen layout file gives, committing a key, and which window's file a save writes. UI thread only.

#include <cstdint>
#include <expected>
#include <span>

#include "vnbase/util/string.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI::LayoutSection {

/// The short text and the tooltip of a layout origin (the design role, 0 to 4); empty for any other.
[[nodiscard]] String OriginText(int32_t origin);
[[nodiscard]] String OriginTooltip(int32_t origin);

struct State {
    String parentCaption;
    bool parentEnabled = false;
    String keyText;
    bool keyEnabled = false;
    bool loadEnabled = false;
    bool layoutKeySet = false;
    String saveTooltip;  ///< the text the save button shows once the override folder is set
    String originText;
    String originTooltip;  ///< empty: the text keeps its tooltip
    bool reparentShown = false;
    bool reparentEnabled = false;
    String reparentTooltip;
};

/// The section for the edited windows (the first one decides where they agree).
[[nodiscard]] State Describe(std::span<Tamsel::DesignInterface* const> edited);

struct SaveButton {
    bool enabled = false;
    String tooltip;
};
[[nodiscard]] SaveButton DescribeSaveButton(bool overrideFolderSet, bool layoutKeySet,
                                            const String& saveTooltip);

/// The key of a chosen file: below the absolute override folder `root` (with its trailing "/", compared
/// ignoring ASCII case) the media folder and then the layout folder and its separator are dropped; outside it
/// the text after the media folder, or the absolute path as it is. A final ".layout" goes.
[[nodiscard]] String KeyFromChosenFile(const String& chosenPath, const String& root, const String& media,
                                       const String& layouts);

/// Sets the one window's key: a key sets origin 2 ("save children separately"), an empty one clears it
/// with origin 0. A key the window refuses (absolute, "..", a "\") changes nothing and says why.
[[nodiscard]] std::expected<void, String> CommitKey(Tamsel::DesignInterface& window, const String& key);

/// The nearest ancestor with a layout key, else the window itself when it has one, else null.
[[nodiscard]] Tamsel::DesignInterface* SaveTarget(Tamsel::DesignInterface& window);

/// What a load or save did: nothing (not exactly one edited window, or no file to write), done, or an error
/// naming the key, with the windows left as they were.
enum class FileOutcome { Nothing, Done };

/// Reloads the one edited window's layout file.
[[nodiscard]] std::expected<FileOutcome, String> LoadLayout(std::span<Tamsel::DesignInterface* const> edited);
/// Writes the layout file of the one edited window's SaveTarget into the override folder.
[[nodiscard]] std::expected<FileOutcome, String> SaveLayout(std::span<Tamsel::DesignInterface* const> edited);

}  // namespace UI::LayoutSection
