// The GLU functions of the circle's projection.
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_GLU_FUNCTIONS(X) \
    X(gluLookAt) X(gluPerspective)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_GLU_FUNCTIONS)
