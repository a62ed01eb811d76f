/*
 * Loads one sprite's bitmaps per display scale and keeps them, tinted or not, in a map keyed by
 * scale. Create only measures the scale-1 file; GetForScale fills the map when a scale is first
 * asked for, building the file name through GetVariantName. SetTintColor recolours what the map
 * holds and records the colour for variants loaded later.
 */
#include "ui/native/draw/image.h"

#include <cmath>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/embedded_image_cache.h"

namespace UI {

std::shared_ptr<Image> Image::Create(const String& name, Source source) {
    auto image = std::shared_ptr<Image>(new Image());
    image->name = name;
    const bool ownSource = static_cast<bool>(source);
    image->source =
        ownSource ? std::move(source)
                  : Source([](const String& file) { return Native::LoadEmbeddedImage(file, 0.0f, false); });
    if (ownSource) {
        if (const auto first = image->source(name)) image->size = first->size;
    } else if (const auto size = Native::GetEmbeddedImageSize(name)) {
        image->size = *size;
    }
    return image;
}

Image::Image(std::shared_ptr<DIBits> bits) {
    if (!bits) return;
    size = bits->size;
    variants[bits->scale] = std::move(bits);
}

String Image::GetVariantName(float scale) const {
    if (scale == 1.0f) return name;
    const std::string text = name.ToStdString();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot == 0) return String();
    const auto at = static_cast<uint32_t>(dot);
    return name.Left(at) + String("@%1x").Arg(String::FromDouble(scale, std::nullopt, 'g')) + name.Mid(at);
}

std::shared_ptr<DIBits> Image::GetForScale(float scale) const {
    // NaN would never find its own key and add one on every call.
    if (!std::isfinite(scale) || scale <= 0.0f) return nullptr;
    if (const auto found = variants.find(scale); found != variants.end()) return found->second;
    // An image made from a bitmap has no source, so it answers null for every scale but the
    // bitmap's own.
    if (name.IsNull() || !source) return nullptr;
    const String file = GetVariantName(scale);
    std::shared_ptr<DIBits> bits = file.IsNull() ? nullptr : source(file);
    if (bits) {
        // The loader's decoded pixels are shared: a tint goes on a copy.
        if (tinted) {
            bits = bits->Clone();
            bits->FillRGB(tintColour);
        }
        // DrawBitmap compares this with the context's scale to choose between a plain blit and
        // resampling.
        bits->scale = scale;
    }
    variants[scale] = bits;
    return bits;
}

void Image::SetTintColor(uint32_t rgb) {
    // Only the first tint copies. Later ones recolour the same copies in place, so pointers
    // obtained after the first tint change colour too.
    if (!tinted) {
        for (auto& [scale, bits] : variants) {
            if (bits) bits = bits->Clone();
        }
    }
    tintColour = rgb;
    tinted = true;
    for (auto& [scale, bits] : variants) {
        if (bits) bits->FillRGB(rgb);
    }
}

}  // namespace UI
