#pragma once

// What a frame needs of the native host window that owns it: its display scale, its animation service, the
// update request, whether the pointer is over it, and the drop types to register. The host window proper
// (geometry, signals, size limits) extends this class. UI thread only.

#include <set>

#include "vnbase/util/string.h"

namespace Flarion {
class FlarionInterface;
}

namespace UI {
class Frame;
}

namespace UI::Native {

class HostWindow {
public:
    virtual ~HostWindow() = default;

    /// Device pixels per logical pixel (1 on a plain display).
    [[nodiscard]] virtual float GetDisplayScale() const = 0;
    /// The accelerated animation service, or null without one.
    [[nodiscard]] virtual Flarion::FlarionInterface* GetAnimationLayer() = 0;
    /// Asks for one update message (at most one is pending).
    virtual void RequestUpdate() = 0;
    /// Forgets when the last update was requested, so the next request posts again.
    virtual void ClearUpdateRequested() = 0;
    [[nodiscard]] virtual bool IsMouseOver() = 0;
    virtual void SetDropTypes(const std::set<String>& types) = 0;
    /// The frame the host window owns; null before it made one.
    [[nodiscard]] virtual UI::Frame* GetFrame() const { return nullptr; }
    [[nodiscard]] virtual bool IsShown() const { return false; }
    virtual void Hide() {}
};

}  // namespace UI::Native
