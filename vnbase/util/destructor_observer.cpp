#include "vnbase/util/destructor_observer.h"

DestructorObserver::~DestructorObserver() {
    try {
        destroyedSignal.Emit();
    } catch (...) {
        // An exception leaving a destructor would end the host process; a throwing observer only cuts the
        // notice short for the observers after it.
    }
}
