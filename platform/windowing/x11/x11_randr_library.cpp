// The monitors and refresh rate from the RandR extension.
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_XRANDR_FUNCTIONS(X) \
    X(XRRConfigCurrentRate) X(XRRFreeMonitors) X(XRRFreeScreenConfigInfo) X(XRRGetMonitors) \
    X(XRRGetScreenInfo) X(XRRQueryExtension)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_XRANDR_FUNCTIONS)
