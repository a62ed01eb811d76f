/*
 * Writes a rect as text, with its inclusive corners and size.
 */
#include "ui/core/helpers/rect_ops.h"

#include <fmt/format.h>

namespace UI {

String ToString(const Rect& r) {
    return String(fmt::format("[({},{})-({},{}) {}x{}]", r.left, r.top, r.right, r.bottom, Width(r), Height(r)));
}

}  // namespace UI
