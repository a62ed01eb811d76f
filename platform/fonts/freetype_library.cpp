// The FreeType functions of the fonts, the typefaces and the text renderers (AGG's engine among them).
// Opened on the first call of any of them (platform/kernel/first_call.h); kept out of unity builds, as its
// functions are top-level assembly. Missing, FT_Init_FreeType's zero leaves the library null, which
// Platform::Fonts::FreeType::Library() answers: no face opens.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_FREETYPE_FUNCTIONS(X) \
    X(FT_Activate_Size) X(FT_Attach_File) X(FT_Done_Face) X(FT_Done_FreeType) X(FT_Done_Glyph) X(FT_Done_Size) \
    X(FT_Get_Char_Index) X(FT_Get_Glyph) X(FT_Get_Kerning) X(FT_Glyph_Get_CBox) X(FT_Init_FreeType) \
    X(FT_Load_Glyph) X(FT_New_Face) X(FT_New_Memory_Face) X(FT_New_Size) X(FT_Open_Face) \
    X(FT_Outline_Decompose) X(FT_Outline_EmboldenXY) X(FT_Outline_Get_BBox) X(FT_Outline_Transform) \
    X(FT_Render_Glyph) X(FT_Select_Charmap) X(FT_Set_Char_Size) X(FT_Set_Pixel_Sizes)
// clang-format on

VN_FIRST_CALL_LIBRARY(VN_FIRST_CALL_SONAME, VN_FREETYPE_FUNCTIONS)
