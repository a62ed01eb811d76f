#pragma once

// Test support: the layout faults a person sees at a glance in a window tree: two shown windows that share
// pixels although neither holds the other, and a window that one of the windows holding it cuts off.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window.h"

namespace UI::Testing {

/// The windows a window draws as parts of itself although they are not its children (a check box's label,
/// which its box's rect takes in): they may meet it and each other.
using PartsOf = std::function<std::vector<const Window*>(const Window&)>;

/// One line per fault, naming the windows by name and frame rect; empty when the layout is clean. Hidden
/// windows and windows of no size are left out, as are the windows in `skipped` with everything below them.
[[nodiscard]] inline std::vector<std::string> LayoutFaults(const Window& root, const PartsOf& partsOf = {},
                                                           const std::vector<const Window*>& skipped = {}) {
    std::vector<const Window*> shown;
    const std::function<void(const Window&)> collect = [&](const Window& holder) {
        for (const Window* child : holder.GetChildren()) {
            if (!child->IsVisible() || std::find(skipped.begin(), skipped.end(), child) != skipped.end()) continue;
            if (child->Width() > 0 && child->Height() > 0) shown.push_back(child);
            collect(*child);
        }
    };
    collect(root);
    const auto named = [](const Window& w) { return "\"" + w.GetName().Utf8() + "\" " + ToString(w.GetFrameRect()).Utf8(); };
    const auto inside = [](const Rect& inner, const Rect& outer) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    };
    std::vector<std::string> faults;
    for (const Window* w : shown)
        for (const Window* holder = w->GetParent(); holder != nullptr; holder = holder->GetParent())
            if (!inside(w->GetFrameRect(), holder->GetFrameRect())) {
                faults.push_back(named(*w) + " is cut off by " + named(*holder));
                break;
            }
    // Each window's control: the window whose parts it lies within, else the window itself.
    std::vector<const Window*> controlOf(shown.begin(), shown.end());
    if (partsOf)
        for (const Window* owner : shown)
            for (const Window* part : partsOf(*owner))
                for (std::size_t i = 0; i < shown.size(); ++i)
                    if (shown[i]->IsWithin(part)) controlOf[i] = owner;
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const Window& a = *shown[i];
            const Window& b = *shown[j];
            if (a.IsWithin(&b) || b.IsWithin(&a)) continue;
            if (controlOf[i] == controlOf[j] || controlOf[i] == &b || controlOf[j] == &a) continue;
            if (Overlap(a.GetFrameRect(), b.GetFrameRect())) faults.push_back(named(a) + " overlaps " + named(b));
        }
    return faults;
}

}  // namespace UI::Testing
