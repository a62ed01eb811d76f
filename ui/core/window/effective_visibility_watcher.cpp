/*
 * Keeps one link of signal connections for the watched window and each of its ancestors. A changed
 * parent or a destroyed window relinks the chain, a changed visibility does not, and both end in
 * Recompute, which passes a new value through the internal signal to the public one.
 */
#include "ui/core/window/effective_visibility_watcher.h"

#include <algorithm>

#include "ui/core/window/window.h"

namespace UI {

EffectiveVisibilityWatcher::EffectiveVisibilityWatcher(Window* window)
    : Controller::ValueReporter<bool>("ValueReporter"), window(window) {
    internalSignal.Connect(*this, [this](const bool& value) { valueChangedSignal.Emit(value); });
    Rebuild(nullptr);
}

EffectiveVisibilityWatcher::~EffectiveVisibilityWatcher() {
    for (Link& link : chain) {
        link.parentChanged.Disconnect();
        link.visibility.Disconnect();
        link.destroyed.Disconnect();
    }
}

bool EffectiveVisibilityWatcher::GetValue() const {
    return window == nullptr || window->IsVisibleOnScreen();
}

void EffectiveVisibilityWatcher::Rebuild(Window* from) {
    auto keep = chain.begin();
    if (from != nullptr) {
        // The link of from itself stays, since only its ancestors changed: with links A, B, C and
        // from = B, A and B are kept, C is dropped and B's present ancestors are appended.
        keep = std::find_if(chain.begin(), chain.end(), [from](const Link& l) { return l.window == from; });
        if (keep != chain.end()) ++keep;
    }
    for (auto it = keep; it != chain.end(); ++it) {
        it->parentChanged.Disconnect();
        it->visibility.Disconnect();
        it->destroyed.Disconnect();
    }
    chain.erase(keep, chain.end());
    Window* next = from == nullptr ? window : from->GetParent();
    for (Window* w = next; w != nullptr; w = w->GetParent()) {
        Link link{w->parentChangedSignal.Connect(*this, [this, w] { Rebuild(w); }),
                  w->visibilitySignal.Connect(*this, [this](bool) { Recompute(); }),
                  // A watched ancestor that dies leaves the chain: its parent pointer is gone with it.
                  w->destroyedSignal.Connect(*this, [this, w] {
                      // Without a watched window the rebuild leaves the chain empty and the value
                      // becomes true.
                      if (w == window) window = nullptr;
                      Rebuild(nullptr);
                  }),
                  w};
        chain.push_back(std::move(link));
    }
    Recompute();
}

void EffectiveVisibilityWatcher::Recompute() {
    const bool value = GetValue();
    if (value == lastValue) return;
    // Stored before emitting, so that a handler that causes another Recompute is compared with the
    // new value.
    lastValue = value;
    internalSignal.Emit(value);
}

}  // namespace UI
