#pragma once

// Reports whether a window is visible through all its ancestors, and tells when that changes: it watches the
// visibility and the parent of every window from the watched one up to the root. UI thread only.

#include <vector>

#include "controller/value_reporter.h"
#include "vnbase/util/signal.h"

namespace UI {

class Window;

class EffectiveVisibilityWatcher : public Controller::ValueReporter<bool> {
public:
    explicit EffectiveVisibilityWatcher(Window* window);
    ~EffectiveVisibilityWatcher() override;

    Signal<const bool&>& GetChangedSignal() override { return valueChangedSignal; }
    /// Computed afresh from the chain; true without a window.
    bool GetValue() const override;

private:
    struct Link {
        Connection parentChanged;
        Connection visibility;
        Connection destroyed;
        Window* window;
    };
    /// Drops the links after `from`'s (all of them for null) and links from's ancestors (or the whole chain).
    void Rebuild(Window* from);
    void Recompute();

    Signal<const bool&> internalSignal;
    Signal<const bool&> valueChangedSignal;
    Window* window;
    std::vector<Link> chain;
    bool lastValue = true;
};

}  // namespace UI
