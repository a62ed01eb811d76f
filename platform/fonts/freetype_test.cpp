#include "platform/fonts/freetype.h"

#include <gtest/gtest.h>

#include "platform/fonts/test_fonts_test_support.h"

namespace Platform::Fonts {
namespace {

// A face, a size of it and a glyph copied from it, closed when the holder goes.
struct HeldFace {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    FT_Glyph glyph = nullptr;

    ~HeldFace() {
        FreeType::DoneGlyph(glyph);
        FreeType::DoneSize(size);
        FreeType::CloseFace(face);
    }
};

// Made before the library, so released at unload after the library's own static: closed on a freed library,
// its face, size and glyph are what AddressSanitizer reports as the program ends.
HeldFace heldPastUnload;

TEST(FreeType, KeepsTheLibraryForAFaceAStaticHoldsAtUnload) {
    const auto match = TestFontList()->Match("Arial", {});
    ASSERT_TRUE(match);
    FT_Open_Args args{};
    args.flags = FT_OPEN_PATHNAME;
    args.pathname = const_cast<char*>(match->face.file.path.c_str());
    Kernel::CriticalSection& lock = FreeType::Lock();
    lock.Enter();
    HeldFace& held = heldPastUnload;
    held.face = FreeType::OpenFace(args, match->face.file.faceIndex);
    if (held.face != nullptr) held.size = FreeType::NewSize(held.face);
    if (held.size != nullptr && FT_Activate_Size(held.size) == 0 &&
        FT_Set_Char_Size(held.face, 0, 12 * 64, 72, 72) == 0 &&
        FT_Load_Glyph(held.face, FT_Get_Char_Index(held.face, 'A'), FT_LOAD_DEFAULT) == 0) {
        held.glyph = FreeType::GetGlyph(held.face->glyph);
    }
    lock.Leave();
    EXPECT_NE(held.face, nullptr);
    EXPECT_NE(held.size, nullptr);
    EXPECT_NE(held.glyph, nullptr);
}

}  // namespace
}  // namespace Platform::Fonts
