#include "properties/text_forms/image.h"

#include <png.h>

#include <exception>
#include <utility>

namespace Plexa {

std::expected<Image, Image::Error> Image::Load(const std::string& path,
                                               const ResourceLoader& loader) noexcept {
    try {
        const std::span<const unsigned char> bytes = loader(path);
        if (bytes.data() == nullptr) return std::unexpected(Error{Error::Code::ResourceNotFound, path});

        // libpng's simplified reader checks the stream and keeps its own error state: no longjmp reaches us.
        png_image header{};
        header.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&header, bytes.data(), bytes.size()) == 0) {
            return std::unexpected(Error{Error::Code::DecodingFailed, path});
        }
        const uint64_t pixelCount = uint64_t{header.width} * header.height;
        if (header.width == 0 || header.height == 0 || pixelCount > kMaxPixels) {
            png_image_free(&header);
            return std::unexpected(Error{Error::Code::DecodingFailed, path});
        }
        header.format = PNG_FORMAT_RGBA;
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = static_cast<int32_t>(header.width);
        bitmap->height = static_cast<int32_t>(header.height);
        try {
            bitmap->rgba.resize(PNG_IMAGE_SIZE(header));
        } catch (...) {
            png_image_free(&header);
            throw;
        }
        if (png_image_finish_read(&header, nullptr, bitmap->rgba.data(), 0, nullptr) == 0) {
            png_image_free(&header);
            return std::unexpected(Error{Error::Code::DecodingFailed, path});
        }
        return Image(std::move(bitmap));
    } catch (...) {
        try {
            return std::unexpected(Error{Error::Code::Other, path});
        } catch (...) {
            return std::unexpected(Error{Error::Code::Other, {}});  // no memory even for the path
        }
    }
}

}  // namespace Plexa
