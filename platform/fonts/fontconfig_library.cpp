// The fontconfig functions of the system font list.
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly. FcObjectSetBuild takes variable arguments, which pass through as any.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_FONTCONFIG_FUNCTIONS(X) \
    X(FcConfigBuildFonts) X(FcConfigCreate) X(FcConfigDestroy) X(FcConfigParseAndLoad) X(FcConfigSubstitute) \
    X(FcDefaultSubstitute) X(FcFontList) X(FcFontMatch) X(FcFontSetDestroy) X(FcInitLoadConfigAndFonts) \
    X(FcObjectSetBuild) X(FcObjectSetDestroy) X(FcPatternAddDouble) X(FcPatternAddInteger) \
    X(FcPatternAddString) X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternGetDouble) X(FcPatternGetInteger) \
    X(FcPatternGetString) X(FcWeightFromOpenTypeDouble) X(FcWeightToOpenTypeDouble)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_FONTCONFIG_FUNCTIONS)
