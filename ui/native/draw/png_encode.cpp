/*
 * Encodes a planar float bitmap as a PNG file. Samples are rounded to bytes, a palette is built if
 * the image qualifies, and the pixels are packed as indices, RGB or RGBA and compressed into
 * memory. The optimising path repeats that whole encoding with different options, carrying the
 * smallest result and its settings from step to step. Disk output is separate: a temporary file is
 * opened first, receives only the final bytes and is then renamed over the destination. Encoding
 * can rewrite the colours of fully transparent pixels in the caller's bitmap, and later trials see
 * that change.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/png/png_codec.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

namespace UI {

namespace {

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

uint8_t Level(float v) {
    // Under the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4.
    // Clamping comes before the cast because converting an out-of-range float to uint8_t is
    // undefined.
    const float rounded = std::nearbyint(v);
    return static_cast<uint8_t>(std::fmin(255.0f, std::fmax(0.0f, rounded)));  // NaN becomes 0
}

// The pixels as 8-bit values, and how the file will store them.
struct PngPixels {
    uint32_t width = 0, height = 0;
    // Colours, alpha and indices are row-major and share positions: entry y * width + x describes
    // the same pixel in each that is filled.
    std::vector<Rgb> colours;
    std::vector<uint8_t> alpha;  // empty without alpha
    std::vector<Rgb> palette;    // an indexed file when not empty
    std::vector<uint8_t> indices;
    // True when palette entry 0 is a colour no visible pixel uses, reserved for the transparent
    // ones.
    bool keyEntry = false;
};

float Luminance(const Rgb& c) {
    // Serves only as the palette's sort key, so black (0) comes before pure blue (about 29) and
    // pure green (about 150).
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// Indices in pixel order: the previous pixel's index when it holds the colour, else the first match, else a
// new entry. False when a 257th colour would be needed.
bool IndexPixels(PngPixels& image, bool mayAppend) {
    image.indices.assign(image.colours.size(), 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        std::size_t previous = 0;
        for (uint32_t x = 0; x < image.width; ++x) {
            const std::size_t i = std::size_t{y} * image.width + x;
            const Rgb& c = image.colours[i];
            // Runs of one colour skip the linear palette search. The size test comes first because
            // the palette is still empty at the first pixel.
            if (previous >= image.palette.size() || !(image.palette[previous] == c)) {
                const auto found = std::find(image.palette.begin(), image.palette.end(), c);
                if (found != image.palette.end()) {
                    previous = std::size_t(found - image.palette.begin());
                } else {
                    // On failure the palette and indices stay partly filled, so the caller has to
                    // clear the palette.
                    if (!mayAppend || image.palette.size() == 256) return false;
                    previous = image.palette.size();
                    image.palette.push_back(c);
                }
            }
            image.indices[i] = static_cast<uint8_t>(previous);
        }
    }
    return true;
}

// Builds the palette when the image can be indexed; leaves it empty otherwise.
void TryPalette(PngPixels& image, Bmp::Bitmap& bitmap, bool sort) {
    const bool hasAlpha = !image.alpha.empty();
    if (hasAlpha) {
        // Tests the original floats, not the rounded bytes: an alpha of 0.3 would round to 0 but
        // still rules out a palette, since only one entry can be transparent.
        for (const float a : bitmap.alpha) {
            if (a != 0.0f && a != 255.0f) return;
        }
        // Hidden pixels take the first visible colour, so they add no palette entry of their own.
        // White is used when nothing is visible.
        Rgb fill{255, 255, 255};
        for (std::size_t i = 0; i < image.alpha.size(); ++i) {
            if (bitmap.alpha[i] != 0.0f) {
                fill = image.colours[i];
                break;
            }
        }
        for (std::size_t i = 0; i < image.alpha.size(); ++i) {
            if (bitmap.alpha[i] != 0.0f) continue;
            image.colours[i] = fill;
            // The bitmap changes too, even if the palette is given up further down. Repeating the
            // call picks the same fill, because visible pixels are left alone.
            bitmap.red[i] = fill.r, bitmap.green[i] = fill.g, bitmap.blue[i] = fill.b;
        }
    }
    if (!IndexPixels(image, true)) return image.palette.clear();
    if (hasAlpha) {
        std::optional<Rgb> key;
        for (int k = 0; k < 256 && !key; ++k) {
            // Tries the reds 0 to 255 with no green or blue. The key must differ from every
            // visible colour, or reindexing after the sort would make opaque pixels transparent.
            const Rgb candidate{uint8_t(k), 0, 0};
            if (std::find(image.palette.begin(), image.palette.end(), candidate) == image.palette.end())
                key = candidate;
        }
        if (!key) return image.palette.clear();
        image.palette.insert(image.palette.begin(), *key);
        image.keyEntry = true;
        // Inserting the key at the front moved each colour up by one, so visible indices follow.
        // Hidden pixels also take the key as their colour, which lets a later IndexPixels find
        // entry 0 for them.
        for (std::size_t i = 0; i < image.indices.size(); ++i) {
            if (bitmap.alpha[i] == 0.0f) {
                image.indices[i] = 0;
                image.colours[i] = *key;
            } else {
                ++image.indices[i];
            }
        }
    }
    // With 256 visible colours the key makes 257 entries, and index 255 has just wrapped to 0.
    // Dropping the palette here keeps those indices from being used.
    if (image.palette.size() > 256) return image.palette.clear();
    if (sort) {
        // The key entry stays out of the sort because its transparency is tied to index 0. Sorting
        // moves the other entries, so the indices must be rebuilt; nothing can be appended, as
        // every colour is already present.
        std::stable_sort(image.palette.begin() + (image.keyEntry ? 1 : 0), image.palette.end(),
                         [](const Rgb& a, const Rgb& b) { return Luminance(a) < Luminance(b); });
        (void)IndexPixels(image, false);
    }
}

PngPixels Prepare(Bmp::Bitmap& bitmap, const PngEncodeOptions& options) {
    PngPixels image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    const std::size_t count = std::size_t{image.width} * image.height;
    image.colours.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        image.colours[i] = {Level(bitmap.red[i]), Level(bitmap.green[i]), Level(bitmap.blue[i])};
    }
    // An alpha plane that is 255 throughout is dropped, so such an image can be stored as RGB.
    if (bitmap.HasAlpha() &&
        std::any_of(bitmap.alpha.begin(), bitmap.alpha.end(), [](float a) { return a != 255.0f; })) {
        image.alpha.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            image.alpha[i] = Level(bitmap.alpha[i]);
    }
    // Must follow the alpha step, since TryPalette reads image.alpha to decide whether a key entry
    // is needed.
    if (options.TryPalette) TryPalette(image, bitmap, options.SortPalette);
    return image;
}

constexpr std::array<int, 6> kFilterMasks = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                                             PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
constexpr std::array<int, 3> kStrategies = {0, 1, 3};  // zlib's default, filtered and run-length

// The PNG file in memory, or nothing when the options are out of range or libpng fails.
std::optional<std::vector<uint8_t>> EncodeToMemory(Bmp::Bitmap& bitmap, const PngEncodeOptions& options) {
    // These checks also guard the table lookups below, where Filter and Strategy serve as indices.
    if (options.Filter < 0 || options.Filter > 255 || options.Strategy < 0 || options.Strategy > 2 ||
        options.MemoryLevel < 1 || options.MemoryLevel > 9 || bitmap.Width() == 0 || bitmap.Height() == 0 ||
        bitmap.Width() > 0x7FFFFFFFu || bitmap.Height() > 0x7FFFFFFFu) {
        return std::nullopt;
    }
    try {
        PngPixels image = Prepare(bitmap, options);
        const bool indexed = !image.palette.empty();
        const bool withAlpha = !indexed && !image.alpha.empty();
        // An indexed image needs no alpha channel even when it has transparent pixels, because the
        // key entry carries that.
        const int channels = indexed ? 1 : withAlpha ? 4 : 3;
        std::vector<uint8_t> buffer(std::size_t{image.width} * image.height * channels);
        for (std::size_t i = 0; i < image.colours.size(); ++i) {
            uint8_t* p = buffer.data() + i * channels;
            if (indexed) {
                p[0] = image.indices[i];
                continue;
            }
            p[0] = image.colours[i].r, p[1] = image.colours[i].g, p[2] = image.colours[i].b;
            if (withAlpha) p[3] = image.alpha[i];
        }
        Platform::Png::Format format;
        format.width = image.width;
        format.height = image.height;
        format.colourType = indexed     ? Platform::Png::ColourType::Palette
                            : withAlpha ? Platform::Png::ColourType::Rgba
                                        : Platform::Png::ColourType::Rgb;
        // The smallest depth that can address every entry: 2 colours take 1 bit, 3 take 2, 5 take
        // 4 and 17 take 8. The key entry counts as one.
        const std::size_t n = image.palette.size();
        format.bitDepth = !indexed  ? 8
                          : n <= 2  ? 1
                          : n <= 4  ? 2
                          : n <= 16 ? 4
                                    : 8;
        for (const Rgb& c : image.palette)
            format.palette.push_back({c.r, c.g, c.b});
        // A single value covers index 0; PNG treats palette entries without a transparency value
        // as opaque.
        if (image.keyEntry) format.paletteAlpha = {0};
        Platform::Png::WriteOptions settings;
        // Values up to 5 select from the table; larger ones are already libpng masks, which is how
        // Optimise passes combined filters.
        settings.filterMask = options.Filter <= 5 ? kFilterMasks[options.Filter] : options.Filter;
        settings.strategy = kStrategies[options.Strategy];
        settings.level = 9;
        settings.memoryLevel = options.MemoryLevel;
        settings.windowBits = 15;
        settings.bufferSize = 8192;
        settings.samplePerByte = true;  // one index byte per pixel in memory, packed to the file's depth
        auto file = Platform::Png::Write(format, buffer, settings);
        if (!file) return std::nullopt;
        return std::move(*file);
    } catch (const std::bad_alloc&) {
        // Inside Optimise this makes the trial a failed one, and the search goes on with what it
        // has.
        return std::nullopt;
    }
}

// The smallest encoding the search finds, with the options that made it.
std::optional<std::vector<uint8_t>> Optimise(Bmp::Bitmap& bitmap, PngEncodeOptions options) {
    std::optional<std::vector<uint8_t>> best;
    const auto trial = [&](const PngEncodeOptions& candidate) -> bool {
        auto bytes = EncodeToMemory(bitmap, candidate);
        // Only a strictly smaller file wins, so on a tie the earlier settings stay. While best is
        // empty, any successful encoding is taken.
        if (!bytes || (best && bytes->size() >= best->size())) return false;
        best = std::move(bytes);
        return true;
    };
    // 1. Filter and strategy; (5, 0) holds on ties.
    std::array<std::size_t, 18> sizes{};
    std::optional<std::vector<uint8_t>> results[18];
    for (int t = 0; t < 18; ++t) {
        PngEncodeOptions candidate = options;
        // The trial number encodes both choices: 13 is filter 1 (sub) with strategy 2
        // (run-length).
        candidate.Filter = t % 6;
        candidate.Strategy = t / 6;
        results[t] = EncodeToMemory(bitmap, candidate);
        // A failed encoding gets a huge size so that it ranks behind ordinary results. The sizes
        // outlive the results because step 3 compares them again.
        sizes[t] = results[t] ? results[t]->size() : 1000000000u;
    }
    int bestT = 5;
    for (int t = 0; t < 18; ++t) {
        if (sizes[t] < sizes[bestT]) bestT = t;
    }
    options.Filter = bestT % 6;
    options.Strategy = bestT / 6;
    // If all 18 trials failed, best stays empty here and a later trial may still fill it.
    best = std::move(results[bestT]);
    // 2. Palette or not.
    PngEncodeOptions candidate = options;
    // A strictly smaller file without a palette switches it off for the remaining steps.
    candidate.TryPalette = false;
    options.TryPalette = !trial(candidate);
    // 3. The best filter combined with the best other single filter.
    if (options.Filter != 0 && options.Filter != 5) {
        int other = -1;
        for (int f = 1; f <= 4; ++f) {
            if (f == options.Filter) continue;
            // Compares sizes within the winning strategy only: for strategy 2 the single filters 1
            // to 4 sit at 13 to 16.
            if (other < 0 || sizes[f + 6 * options.Strategy] < sizes[other + 6 * options.Strategy]) other = f;
        }
        candidate = options;
        // The union lets libpng choose between the two filters for each row. Sub with Paeth gives
        // 0x10 | 0x80 = 144, which is above 5 and so is read as a mask.
        candidate.Filter = kFilterMasks[options.Filter] | kFilterMasks[other];
        if (trial(candidate)) options.Filter = candidate.Filter;
    }
    // 4. Palette order.
    candidate = options;
    candidate.SortPalette = !options.SortPalette;
    if (trial(candidate)) options.SortPalette = candidate.SortPalette;
    // 5. The too-far distance is not reachable through zlib's interface, so only the change of strategy that
    // comes with it can make a different file.
    if (options.Strategy == 1) {
        candidate = options;
        candidate.Strategy = 0;
        if (trial(candidate)) options.Strategy = 0;
    }
    // 6. Memory level.
    const int measured = options.MemoryLevel;
    for (int level = 1; level <= 9; ++level) {
        // The earlier steps all used this level. It is held in a separate variable because a win
        // inside the loop changes options.MemoryLevel.
        if (level == measured) continue;
        candidate = options;
        candidate.MemoryLevel = level;
        if (trial(candidate)) options.MemoryLevel = level;
    }
    // 7. deflateTune is not reachable through libpng: its trials could only repeat a measured file.
    return best;
}

// Writes bytes under a temporary name in the destination's folder, then renames it over path.
PngEncodeResult WriteOnce(const String& path, const std::optional<std::vector<uint8_t>>& bytes, int fd,
                          const std::string& temporary) {
    bool ok = bytes.has_value();
    if (ok) {
        std::size_t written = 0;
        // write may accept only part of the data, so the loop continues from the count reached so
        // far.
        while (ok && written < bytes->size()) {
            const ssize_t n = ::write(fd, bytes->data() + written, bytes->size() - written);
            ok = n > 0;
            if (ok) written += std::size_t(n);
        }
    }
    // The descriptor is closed on every path through here, even without bytes. A failing close
    // counts as a failed write, because some errors are reported only then.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return PngEncodeResult::EncoderFailed;
    }
    // Both names are in the same folder, so the rename replaces the old file in one step and
    // readers never see a half-written one.
    if (std::rename(temporary.c_str(), path.CStr()) != 0) {
        ::unlink(temporary.c_str());
        return PngEncodeResult::CannotCreateFile;
    }
    return PngEncodeResult::Written;
}

}  // namespace

PngEncodeResult EncodePNG(const String& path, Bmp::Bitmap& bitmap, bool optimise,
                          const PngEncodeOptions& options) {
    try {
        if (path.Length() == 0) return PngEncodeResult::CannotCreateFile;
        std::string temporary = path.ToStdString() + ".XXXXXX";
        // mkstemp replaces the six X characters in place, so temporary then holds the real name
        // for the rename or unlink. Creating the file before encoding means an unwritable folder
        // is reported without compressing anything.
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) return PngEncodeResult::CannotCreateFile;
        // mkstemp makes the file private; a PNG is an ordinary document.
        (void)::fchmod(fd, 0644);
        auto bytes = optimise ? Optimise(bitmap, options) : EncodeToMemory(bitmap, options);
        // WriteOnce takes over the descriptor and, when bytes is empty, removes the temporary
        // file.
        return WriteOnce(path, bytes, fd, temporary);
    } catch (...) {
        return PngEncodeResult::EncoderFailed;
    }
}

}  // namespace UI
