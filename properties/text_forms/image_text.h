#pragma once

// Text forms of images and sprite sheets: the resource path of the picture, loaded through the resource
// loader the deserializer passes as its context. A sprite sheet's path carries its frame layout in brackets,
// "name[<frame width>,<frame height>,<frame count>].png" ('UI/png/knobs/dial[43,43,129].png'). The
// text is kept beside the value so that it is written back unchanged. UI thread; a text that does not
// read gives no value, nothing throws.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "properties/text_forms/image.h"
#include "vnbase/util/string.h"

namespace Plexa {

/// Equally sized frames in one picture, packed left to right and then top to bottom (the knob's layout).
/// The reader checks none of the numbers.
struct SpriteSheet {
    int32_t frameCount = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    Image image;
};

struct ImagePropertyType {
    /// The whole text as read.
    using scratch_type = std::optional<std::string>;
};

struct SpriteSheetPropertyType {
    using scratch_type = std::optional<std::string>;
};

struct ImageReading {
    ImagePropertyType::scratch_type source;
    Image image;
};

struct SpriteSheetReading {
    SpriteSheetPropertyType::scratch_type source;
    SpriteSheet spriteSheet;
};

/// The picture at the whole text as resource path. An empty text or no context: no value, the loader is
/// not called.
[[nodiscard]] std::optional<ImageReading> ImageFromText(const String& text, const ResourceLoader* context);

/// The picture at the whole text (brackets included) and the three numbers from the brackets: width, height,
/// count, in the order of every other size in these texts. Fewer than
/// three fields (no '['), no context or a picture that does not load: no value. A number that does not read
/// is 0; fields after the third are ignored.
[[nodiscard]] std::optional<SpriteSheetReading> SpriteSheetFromText(const String& text,
                                                                    const ResourceLoader* context);

/// Without '[' the whole text as one field. Otherwise the text between the first '[' and the next '[' (or
/// the end) with every ']', '.', 'p', 'n' and 'g' turned into a blank, split at ','.
[[nodiscard]] std::vector<String> SplitSpriteSheetName(const String& text);

}  // namespace Plexa
