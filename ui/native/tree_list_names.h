#pragma once

// The name every tree list gives its invisible root node; layouts and the design tools find it by this text.

namespace UI {

inline constexpr const char* kTreeListRootNodeName = "----TreeList Root Node----";

}  // namespace UI
