// The shared-memory images of the MIT-SHM extension, from libXext.
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_XEXT_FUNCTIONS(X) \
    X(XShmAttach) X(XShmCreateImage) X(XShmDetach) X(XShmPutImage) X(XShmQueryExtension)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_XEXT_FUNCTIONS)
