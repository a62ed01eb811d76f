#pragma once

// Test support: the layout faults of a window tree built of the classic widgets, a check box and its label
// (a sibling its box's rect takes in) counted as one control.

#include <string>
#include <vector>

#include "ui/core/window/layout_faults_test_support.h"
#include "ui/widgets/buttons/check_box.h"

namespace UI::Testing {

[[nodiscard]] inline std::vector<std::string> WidgetLayoutFaults(const Window& root,
                                                                 const std::vector<const Window*>& skipped = {}) {
    return LayoutFaults(
        root,
        [](const Window& w) -> std::vector<const Window*> {
            if (const auto* box = dynamic_cast<const CheckBox*>(&w)) return {&box->GetLabel()};
            return {};
        },
        skipped);
}

}  // namespace UI::Testing
