#pragma once

// One-pass substitution of numbered placeholders, for the undo texts ("%1: %2%3") and child names ("Text %1")
// the classic widgets build. Unlike a chain of String::Arg calls, an argument that itself holds "%2" is
// never substituted again. Any thread.

#include <initializer_list>

#include "vnbase/util/string.h"

namespace UI {

/// Replaces each "%N" (N a run of decimal digits, 1-based) by the N-th argument. A placeholder without an
/// argument, "%0" and a "%" not followed by a digit stay as they are. Never null.
[[nodiscard]] String SubstituteArgs(const String& pattern, std::initializer_list<String> args);

}  // namespace UI
