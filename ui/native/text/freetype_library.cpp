#include "ui/native/text/freetype_library.h"

#include "platform/fonts/freetype.h"
#include "ui/native/text/font_description.h"
#include "vnbase/util/embedded_resources.h"

namespace UI {

Atomic::CriticalSection& GetFreeTypeLock() {
    // Never destroyed: faces held by statics close under it at unload.
    static Atomic::CriticalSection* const lock =
        new Atomic::CriticalSection(String("FreeType Critical Section"), Platform::Fonts::FreeType::Lock());
    return *lock;
}

FreeTypeLibraryHandle::FreeTypeLibraryHandle()
    : lock(GetFreeTypeLock()), library(Platform::Fonts::FreeType::Library()) {}

FreeTypeFace::~FreeTypeFace() {
    Platform::Fonts::FreeType::CloseFace(face);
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
        face = Platform::Fonts::FreeType::OpenFace(args, faceIndex);
    }
    std::vector<uint8_t> bytes;
    if (face == nullptr) {
        // A relative name that is no file may be one of the module's own fonts (the view toolkit's typefaces
        // name them so); FreeType reads those from a copy the face keeps. Looked up outside the FreeType lock.
        if (!FilePath::IsRelative(fontFile)) return {};
        const Util::EmbeddedResources::Resource resource = Util::EmbeddedResources::Instance().GetResource(fontFile);
        if (resource.data == nullptr || resource.size == 0) return {};
        bytes.assign(resource.data, resource.data + resource.size);
        const FreeTypeLibraryHandle library;
        if (library.Get() == nullptr) return {};
        face = Platform::Fonts::FreeType::OpenMemoryFace(bytes.data(), bytes.size(), faceIndex);
    }
    if (face == nullptr) return {};
    SharedFace shared = std::make_shared<FreeTypeFace>(face, std::move(bytes));
    slot = shared;
    return shared;
}

}  // namespace UI
