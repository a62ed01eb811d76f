// The GLX functions of the child windows under X11 (GL's own entry points come through GLEW).
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_GLX_FUNCTIONS(X) \
    X(glXChooseVisual) X(glXCreateContext) X(glXDestroyContext) X(glXGetCurrentContext) \
    X(glXGetProcAddressARB) X(glXMakeCurrent) X(glXQueryExtension) X(glXQueryExtensionsString) \
    X(glXSwapBuffers)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_GLX_FUNCTIONS)
