#pragma once

// How a Plexa::Typeface becomes a face of the 2-D library: its family entries tried in order (a generic
// kind by its Windows name, a family name by weight and slant, a font file from the embedded resources),
// else "Arial" regular. Faces are made through two process-wide caches, by style and by file, that hold
// them weakly: a face nothing else holds is released and made again on the next request.
//
// UI thread only: the caches take no lock.

#include <memory>
#include <string>

#include "platform/raster2d/typeface.h"
#include "properties/text_forms/typeface.h"

namespace Plexa {

/// "Times New Roman", "Arial" or "Courier"; an unknown kind counts as sans-serif.
[[nodiscard]] const char* GenericFamilyName(FontType type) noexcept;

/// The first family entry that yields a face, else "Arial" normal and upright whatever the typeface's
/// weight and style; none only when no font is installed at all.
[[nodiscard]] std::shared_ptr<const Raster2D::Typeface> ResolveTypeface(const Typeface& typeface);

/// The family's face at weight 700 or 400, normal width, italic or upright; none when the font list has no
/// such family.
[[nodiscard]] std::shared_ptr<const Raster2D::Typeface> MakeTypeface(const std::string& family, bool bold,
                                                                     bool italic);

/// Face 0 of a font file among the embedded resources (the override folder's copy first when that is on);
/// none when the resource is missing or is no font.
[[nodiscard]] std::shared_ptr<const Raster2D::Typeface> LoadTypefaceFile(const std::string& path);

}  // namespace Plexa
