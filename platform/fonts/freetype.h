#pragma once

// The process's one FreeType library and the one lock over every call into FreeType. Both text stacks (the
// 2-D library's typefaces and the classic widgets' fonts) use them: FreeType's library, faces, sizes and
// glyphs are not thread-safe, so any thread holds Lock() around each FreeType call and each use of what one
// returned. The lock is re-entrant: its holder may call the functions below, which take it themselves.
// Faces, sizes and glyphs open and close here, which counts them: the library is made on first use and
// released at unload only after the last of them is closed, whatever order other statics go in.

#include <cstddef>
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H

#include "platform/kernel/critical_section.h"

namespace Platform::Fonts::FreeType {

[[nodiscard]] Kernel::CriticalSection& Lock() noexcept;

/// The library, made on first call; null when FreeType could not be initialised or once unloaded. Take Lock()
/// around its use.
[[nodiscard]] FT_Library Library();

/// FT_Open_Face on the library; null when it fails. Close with CloseFace.
[[nodiscard]] FT_Face OpenFace(const FT_Open_Args& args, FT_Long faceIndex);
/// A face read from bytes the caller keeps as long as the face.
[[nodiscard]] FT_Face OpenMemoryFace(const uint8_t* bytes, std::size_t size, FT_Long faceIndex);
void CloseFace(FT_Face face);

/// FT_New_Size on face; null when it fails. Done before its face is closed.
[[nodiscard]] FT_Size NewSize(FT_Face face);
void DoneSize(FT_Size size);

/// FT_Get_Glyph of the slot's glyph; null when it fails.
[[nodiscard]] FT_Glyph GetGlyph(FT_GlyphSlot slot);
void DoneGlyph(FT_Glyph glyph);

}  // namespace Platform::Fonts::FreeType
