#pragma once

// The headless menu presenter: each Track takes the next scripted answer (an item's text to choose, or a
// dismissal) and records what was shown. An item is found by its display text, depth first through
// submenus; a disabled item or a separator cannot be chosen, so the menu is dismissed instead.

#include <deque>
#include <optional>
#include <vector>

#include "ui/native/menus/popup_menu.h"

namespace UI::Native {

class ScriptedMenuPresenter final : public MenuPresenter {
public:
    struct Shown {
        std::vector<String> texts;  ///< the top level's display texts, separators as ""
        Point screenPoint;
    };

    /// Choose the item whose display text (without its "\t" suffix) is `text`.
    void Choose(const String& text) { script.push_back(text); }
    void Dismiss() { script.push_back(std::nullopt); }

    std::optional<int32_t> Track(const PresentedPopupMenu& menu, NativeWindow owner, const Point& screenPoint) override;

    std::vector<Shown> shown;

private:
    std::deque<std::optional<String>> script;
};

}  // namespace UI::Native
