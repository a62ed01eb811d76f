// What the module releases when it is unloaded. FFTW's planner lives in statics of the FFTW library, which
// is unloaded with the module: without this each load and unload of the module would lose it. With an
// instance still alive (a host that unloads without deleting it) nothing is released.

#include "platform/sigkit/fft.h"

namespace {

__attribute__((destructor)) void ReleaseOnUnload() {
    (void)SigKit::ReleasePlannerWhenIdle();
}

}  // namespace
