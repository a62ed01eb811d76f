#pragma once

// The stylesheet's variable syntax: a value text "var(" NAME ")" stands for the value of the variable NAME.
// The stylesheet tests and cuts references with these two texts.

#include "vnbase/util/string.h"

namespace Util {

inline const String kVariableReferenceBegin = "var(";
inline const String kVariableReferenceEnd = ")";

}  // namespace Util
