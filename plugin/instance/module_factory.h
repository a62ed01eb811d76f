#pragma once

// The product's host factory: the description values the entry point copies into the wrapper's record, and
// the creation of a Plugin over the product's transform, context and settings. Host::GetInstanceFactory in a
// module that links this library answers with it.
//
// Threads: any; the factory is read-only once built.

#include "plugin/instance/plugin_environment.h"

namespace Instance {

/// The environment of a shipped instance: the product's transform and context, the system clock, thread
/// and settings store, and a timer thread.
[[nodiscard]] PluginEnvironment MakeProductEnvironment();

}  // namespace Instance
