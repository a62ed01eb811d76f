// The classic widgets' view of the process's one FreeType library and its lock (platform/fonts/freetype.h,
// which states the thread rule), and each canvas's cache of opened faces.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "vnbase/util/critical_section.h"
#include "vnbase/util/file_path.h"

namespace UI {

struct FontDescription;

/// The "FreeType Critical Section": Platform::Fonts::FreeType::Lock() by its name. Re-entrant.
[[nodiscard]] Atomic::CriticalSection& GetFreeTypeLock();

/// The library with the lock held for the handle's lifetime.
class FreeTypeLibraryHandle {
public:
    FreeTypeLibraryHandle();
    FreeTypeLibraryHandle(const FreeTypeLibraryHandle&) = delete;
    FreeTypeLibraryHandle& operator=(const FreeTypeLibraryHandle&) = delete;
    /// Null when FreeType could not be initialised.
    [[nodiscard]] FT_Library Get() const { return library; }

private:
    Atomic::ScopedLock lock;
    FT_Library library;
};

/// A face opened through Platform::Fonts::FreeType; closed there with its last holder. Callers take GetFreeTypeLock() around every
/// use of Get().
class FreeTypeFace {
public:
    /// bytes: the file's contents for a face opened from memory, kept as long as the face.
    explicit FreeTypeFace(FT_Face face, std::vector<uint8_t> bytes = {}) : face(face), bytes(std::move(bytes)) {}
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    [[nodiscard]] FT_Face Get() const { return face; }

private:
    FT_Face face;
    std::vector<uint8_t> bytes;
};
using SharedFace = std::shared_ptr<FreeTypeFace>;

/// A canvas's opened faces by (file, face index). Holds them weakly: a face lives while a font holds it, and
/// a later request opens it again. Files are keyed by their absolute, lexically normal path, so relative and
/// absolute names of one file share a face (names differing in case are different files). UI thread.
class FreeTypeFontFaceCache {
public:
    /// The face of the description's font file; empty when the file cannot be opened as a face. A relative
    /// name that is no file is looked up among the module's embedded resources.
    [[nodiscard]] SharedFace GetFace(const FontDescription& description, int32_t faceIndex);
    [[nodiscard]] SharedFace GetFace(const FilePath& fontFile, int32_t faceIndex);

private:
    std::map<std::pair<int32_t, std::string>, std::weak_ptr<FreeTypeFace>> faces;
};

}  // namespace UI
