#pragma once

// The units that file builders in the static type registry while the module loads. Their sizes are read
// where the registry is merged, so that a link of this static library always takes the units along (a unit
// referenced by nothing would be dropped, and its builders with it).

#include <cstddef>

namespace Util::Registration {

/// 28 control types.
extern const std::size_t kControlTypeUnitSize;
/// 32 layout and basic types.
extern const std::size_t kLayoutTypeUnitSize;

}  // namespace Util::Registration
