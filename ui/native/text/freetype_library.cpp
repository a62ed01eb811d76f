#include "ui/native/text/freetype_library.h"

#include "ui/native/text/font_description.h"

namespace UI {
namespace {

// Built on first use (before any font can exist) and released at unload, after the last font.
struct Library {
    Library() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~Library() {
        if (library != nullptr) FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
};

FT_Library TheLibrary() {
    static Library instance;
    return instance.library;
}

}  // namespace

Atomic::CriticalSection& GetFreeTypeLock() {
    static Atomic::CriticalSection lock(String("FreeType Critical Section"));
    return lock;
}

FreeTypeLibraryHandle::FreeTypeLibraryHandle() : lock(GetFreeTypeLock()), library(TheLibrary()) {}

FreeTypeFace::~FreeTypeFace() {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    FT_Done_Face(face);
}

SharedFace FreeTypeFontFaceCache::GetFace(const FontDescription& description, int32_t faceIndex) {
    return GetFace(description.fontFile, faceIndex);
}

SharedFace FreeTypeFontFaceCache::GetFace(const FilePath& fontFile, int32_t faceIndex) {
    // Negative indexes ask FreeType to count faces, and the high bits select variation instances.
    if (fontFile.IsEmpty() || faceIndex < 0 || faceIndex > 0xFFFF) return {};
    const FilePath native = FilePath::ToNative(FilePath::MakeAbsolute(fontFile));
    auto& slot = faces[{faceIndex, native.Utf8()}];
    if (SharedFace alive = slot.lock()) return alive;

    FT_Face face = nullptr;
    {
        const FreeTypeLibraryHandle library;
        if (library.Get() == nullptr) return {};
        FT_Open_Args args{};
        args.flags = FT_OPEN_PATHNAME;
        args.pathname = const_cast<char*>(native.CStr());
        if (FT_Open_Face(library.Get(), &args, faceIndex, &face) != 0 || face == nullptr) return {};
    }
    SharedFace shared = std::make_shared<FreeTypeFace>(face);
    slot = shared;
    return shared;
}

}  // namespace UI
