#pragma once

// The interface of windows that take keyboard focus; a window class lists it as a further base. Tab asks
// the focused window for its next target, Shift+Tab for its previous one.

namespace Tamsel {

class CanFocus {
public:
    virtual ~CanFocus() = default;

    /// Shift+Tab: the target before this one (UI::FindNextFocusTarget backward from this window).
    [[nodiscard]] virtual CanFocus* GetPreviousFocusTarget();
    /// Tab: the target after this one.
    [[nodiscard]] virtual CanFocus* GetNextFocusTarget();
    /// A replacement the frame focuses instead when traversal lands here; direction 0 forward, 1 backward.
    [[nodiscard]] virtual CanFocus* GetFocusRedirect(int /*direction*/) { return nullptr; }
    /// True when traversal never enters this window's children.
    [[nodiscard]] virtual bool SkipsChildrenInTraversal() { return false; }
    [[nodiscard]] virtual bool AcceptsFocus() { return true; }
};

}  // namespace Tamsel
