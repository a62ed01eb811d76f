#pragma once

// The private record of a view, shared by the tree (view.cpp) and the layout (flex.cpp) only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flexlayout/flex_node.h"
#include "views/core/flex.h"
#include "views/core/view.h"

namespace Plexa {

struct ViewPrivate {
    explicit ViewPrivate(View& owner);
    ~ViewPrivate();

    View* owner;
    /// Never owning; null for a root.
    View* parent = nullptr;
    /// Set on a root only, by SetWindow.
    std::weak_ptr<Window> window;
    std::vector<std::shared_ptr<View>> children;
    std::array<uint8_t, 16> id{};
    std::unique_ptr<Tamsel::BackingView> backing;
    std::unique_ptr<Platform::FlexLayout::Node> node;
    std::unique_ptr<Flex> flex;
    String name{""};
    String label{""};
    int32_t flexSetterDepth = 0;
    bool flexEnabled = true;
    bool layoutDirty = false;
};

}  // namespace Plexa
