#pragma once

// The view toolkit's picture: one decoded bitmap per display scale, loaded by resource path with a base
// image at scale 1 and an optional "@2x" twin, decoded (PNG or GIF) once per path and scale per process.
// Copies share the bitmaps, which never change. Loading and drawing run on the UI thread; the process
// cache behind loading is locked, so a loaded image may be read from any thread.
//
// The cache key folds letter case while the resource is looked up with the path as given: two override
// files whose names differ only in case share the entry of whichever loaded first.

#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/raster2d/image.h"
#include "properties/text_forms/color.h"
#include "properties/text_forms/geometry.h"

namespace Plexa {

/// The bytes of an embedded resource by name; no data (a null pointer) when there is no such resource.
/// The bytes stay owned by the loader's store for the life of the process.
using ResourceLoader = std::function<std::span<const unsigned char>(std::string)>;

class Image {
public:
    struct Error {
        enum class Code : int32_t { ResourceNotFound = 0, DecodingFailed = 1, Other = 2 };
        Code code = Code::Other;
        std::string path;

        /// The code's text with the path in it.
        [[nodiscard]] std::string Message() const;
    };

    class Exception : public std::exception {
    public:
        explicit Exception(Error error) : error(std::move(error)) {}
        [[nodiscard]] const Error& GetError() const noexcept { return error; }
        /// Formatted on the first call, kept for later ones.
        [[nodiscard]] const char* what() const noexcept override;

    private:
        Error error;
        mutable std::string message;
    };

    struct Insets {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    /// Pictures with more pixels than this are refused as undecodable: the size comes from the file.
    static constexpr uint64_t kMaxPixels = Raster2D::Image::kMaxPixels;

    /// An empty image (no variant, size 0): the value of a sheet that has no picture yet.
    Image() = default;

    /// The variants of `path` (1 and 2, "@2x" before the extension) through `loader`, the process's
    /// embedded resources (override folder first) when none is given. Throws Exception: code 0 when no
    /// variant exists, 1 when one does not decode.
    explicit Image(const std::string& path, const ResourceLoader& loader = {});

    /// The part `area` (in points) of every variant of `source`, cut to each bitmap. Throws Exception with
    /// code 2 when nothing of some variant is left. Insets and tint are not copied.
    Image(const Image& source, const Geometry::RectType<float>& area);

    /// The constructor's result as a value: its codes, and 2 for any other failure. Throws nothing.
    [[nodiscard]] static std::expected<Image, Error> Load(const std::string& path,
                                                          const ResourceLoader& loader = {}) noexcept;

    /// The cut as a value: code 2 when nothing is left. Throws nothing.
    [[nodiscard]] static std::expected<Image, Error> Cut(const Image& source,
                                                         const Geometry::RectType<float>& area) noexcept;

    /// Given bitmaps by scale (tests and generated pictures); none without any.
    [[nodiscard]] static std::optional<Image> FromVariants(std::map<float, Raster2D::Image> variants);

    /// The bitmap of one scale of `path`, from the process cache or decoded now and cached. None when the
    /// resource does not exist (nothing is cached); throws Exception with code 1 when it does not decode.
    [[nodiscard]] static std::optional<Raster2D::Image> LoadScaleVariant(const std::string& path, float scale,
                                                                        const ResourceLoader& loader);

    /// The bitmap to draw at display scale `scale`: its variant, else the largest variant resampled to it,
    /// made once and kept until another scale without a variant is asked for. None for an empty image, a
    /// scale that is not positive or a resample that fails.
    [[nodiscard]] std::optional<Raster2D::Image> GetSkImage(float scale);

    [[nodiscard]] bool IsEmpty() const noexcept { return variants.empty(); }
    /// In points: the scale-1 variant's pixel size, else the smallest scale's divided by it, rounded up.
    [[nodiscard]] const Geometry::SizeType<float>& GetSize() const noexcept { return size; }
    [[nodiscard]] const std::map<float, Raster2D::Image>& GetVariants() const noexcept { return variants; }

    /// The same bitmaps (copies of one loaded image), not equal content.
    friend bool operator==(const Image& a, const Image& b) noexcept { return a.variants == b.variants; }

    /// When present, drawing stretches the image as a nine-patch keeping these edges (points).
    std::optional<Insets> ninePatch;
    /// When present, drawing tints the image with this colour.
    std::optional<Color> tint;

private:
    void ComputeSize();

    std::map<float, Raster2D::Image> variants;
    std::shared_ptr<const std::pair<float, Raster2D::Image>> resampled;
    Geometry::SizeType<float> size;
};

}  // namespace Plexa
