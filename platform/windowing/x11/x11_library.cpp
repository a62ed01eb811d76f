// The Xlib functions the module and the standalone host call, Xkb's among them.
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_X11_FUNCTIONS(X) \
    X(XAllocColor) X(XAllocSizeHints) X(XChangeProperty) X(XClearWindow) X(XCloseDisplay) \
    X(XConvertSelection) X(XCreateBitmapFromData) X(XCreateColormap) X(XCreateFontCursor) X(XCreateGC) \
    X(XCreateImage) X(XCreatePixmapCursor) X(XCreateSimpleWindow) X(XCreateWindow) X(XDefineCursor) \
    X(XDeleteProperty) X(XDestroyWindow) X(XDisplayString) X(XDrawRectangle) X(XDrawString) \
    X(XEventsQueued) X(XFlush) X(XFree) X(XFreeColormap) X(XFreeCursor) X(XFreeFont) X(XFreeGC) \
    X(XFreePixmap) X(XGetAtomName) X(XGetGeometry) X(XGetImage) X(XGetTransientForHint) \
    X(XGetWindowAttributes) X(XGetWindowProperty) X(XGrabKeyboard) X(XGrabPointer) X(XIconifyWindow) \
    X(XInternAtom) X(XListPixmapFormats) X(XLoadQueryFont) X(XLookupKeysym) X(XLookupString) \
    X(XLowerWindow) X(XMapRaised) X(XMapWindow) X(XMoveResizeWindow) X(XNextEvent) X(XOpenDisplay) \
    X(XPeekEvent) X(XPending) X(XPutBackEvent) X(XPutImage) X(XQueryKeymap) X(XQueryPointer) X(XQueryTree) \
    X(XRaiseWindow) X(XResizeWindow) X(XSelectInput) X(XSendEvent) X(XSetClassHint) X(XSetErrorHandler) \
    X(XSetFont) X(XSetForeground) X(XSetIOErrorExitHandler) X(XSetIOErrorHandler) X(XSetInputFocus) \
    X(XSetSelectionOwner) X(XSetTransientForHint) X(XSetWMNormalHints) X(XSetWMProtocols) X(XStoreName) \
    X(XSync) X(XTranslateCoordinates) X(XUngrabKeyboard) X(XUngrabPointer) X(XUnmapWindow) X(XkbGetState) \
    X(XkbKeycodeToKeysym) X(XkbSetDetectableAutoRepeat)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_X11_FUNCTIONS)
