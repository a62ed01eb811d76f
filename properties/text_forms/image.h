#pragma once

// A picture of the view toolkit, decoded from a PNG resource into 8-bit RGBA rows (not premultiplied).
// Copies share the pixels, which never change after loading. Load runs on the UI thread; a loaded image
// may be read from any thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Plexa {

/// The bytes of an embedded resource by name; no data (a null pointer) when there is no such resource.
/// The bytes stay owned by the loader's store.
using ResourceLoader = std::function<std::span<const unsigned char>(std::string)>;

class Image {
public:
    struct Error {
        enum class Code : int32_t { ResourceNotFound = 0, DecodingFailed = 1, Other = 2 };
        Code code = Code::Other;
        std::string path;
    };

    /// Pictures with more pixels than this are refused as undecodable: the size comes from the file.
    static constexpr uint64_t kMaxPixels = uint64_t{1} << 24;  // 4096 x 4096

    /// An empty image (no pixels).
    Image() = default;

    /// The resource at `path` through `loader`, decoded. Nothing leaves it: a missing resource, a file that
    /// is no PNG (or too large) and any other failure (a throwing or empty loader, no memory) come back as
    /// the three error codes.
    [[nodiscard]] static std::expected<Image, Error> Load(const std::string& path,
                                                          const ResourceLoader& loader) noexcept;

    [[nodiscard]] bool IsEmpty() const noexcept { return bitmap == nullptr; }
    [[nodiscard]] int32_t GetWidth() const noexcept { return bitmap ? bitmap->width : 0; }
    [[nodiscard]] int32_t GetHeight() const noexcept { return bitmap ? bitmap->height : 0; }
    /// Rows top to bottom, four bytes per pixel (red, green, blue, alpha); empty for an empty image.
    [[nodiscard]] std::span<const uint8_t> GetPixels() const noexcept {
        return bitmap ? std::span<const uint8_t>(bitmap->rgba) : std::span<const uint8_t>();
    }

    /// The same pixels (copies of one loaded image), not equal content.
    friend bool operator==(const Image& a, const Image& b) noexcept { return a.bitmap == b.bitmap; }

private:
    struct Bitmap {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> rgba;
    };

    explicit Image(std::shared_ptr<const Bitmap> bitmap) : bitmap(std::move(bitmap)) {}

    std::shared_ptr<const Bitmap> bitmap;
};

}  // namespace Plexa
