/*
 * Builds a controller's two critical sections, each named from the controller's name so the pair
 * can be told apart.
 */
#include "plugin/host/thread_controller.h"

namespace Host {

ThreadController::ThreadController(const String& name)
    : name(name),
      processingSection(std::make_shared<Atomic::CriticalSection>(String("%1 Processing CritSec").Arg(name))),
      uiSection(std::make_shared<Atomic::CriticalSection>(String("%1 UI CritSec").Arg(name))) {}

}  // namespace Host
