/*
 * Turns a text into a picture by handing the whole text to Image::Load as a resource path. A
 * sprite sheet's text is first split into layout fields, so one with too few fields is turned away
 * before anything is loaded. A failed load becomes an empty optional and its error code is
 * dropped.
 */
#include "properties/text_forms/image_text.h"

#include <utility>

namespace Plexa {

std::optional<ImageReading> ImageFromText(const String& text, const ResourceLoader* context) {
    if (text.IsEmpty() || context == nullptr) return std::nullopt;
    const ResourceLoader loader = *context;
    std::expected<Image, Image::Error> image = Image::Load(text.ToStdString(), loader);
    if (!image) return std::nullopt;
    return ImageReading{text.ToStdString(), std::move(*image)};
}

std::optional<SpriteSheetReading> SpriteSheetFromText(const String& text, const ResourceLoader* context) {
    const std::vector<String> fields = SplitSpriteSheetName(text);
    if (fields.size() < 3 || context == nullptr) return std::nullopt;
    const ResourceLoader loader = *context;
    std::expected<Image, Image::Error> image = Image::Load(text.ToStdString(), loader);
    if (!image) return std::nullopt;
    SpriteSheet sheet;
    sheet.frameWidth = fields[0].ToInt().value_or(0);
    sheet.frameHeight = fields[1].ToInt().value_or(0);
    sheet.frameCount = fields[2].ToInt().value_or(0);
    sheet.image = std::move(*image);
    return SpriteSheetReading{text.ToStdString(), std::move(sheet)};
}

std::vector<String> SplitSpriteSheetName(const String& text) {
    std::vector<String> parts;
    text.Split('[', parts);
    if (parts.size() == 1) return parts;
    String layout = parts[1];
    // In "129].png" the five characters after the number become blanks, which ToInt accepts; in
    // "129].jpg" the 'j' stays and the count reads as 0.
    for (const char layoutEnd : {']', '.', 'p', 'n', 'g'})
        layout = layout.ReplaceChar(layoutEnd, ' ');
    std::vector<String> fields;
    layout.Split(',', fields);
    return fields;
}

}  // namespace Plexa
