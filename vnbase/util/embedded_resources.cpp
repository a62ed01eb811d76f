#include "vnbase/util/embedded_resources.h"

#include <string_view>

#include "vnbase/util/file.h"

namespace Util {

namespace {

// Override names come from layout and stylesheet files: one that could climb out of the folder or name
// another place reads nothing from disk.
bool StaysInsideFolder(const String& name) {
    const std::string& text = name.Utf8();
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    if (text[0] == '/' || text[0] == '\\' || text[0] == '~') return false;
    if (text.size() >= 2 && text[1] == ':') return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (std::string_view(text).substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

EmbeddedResources& EmbeddedResources::Instance() {
    static EmbeddedResources instance;
    return instance;
}

bool EmbeddedResources::Load(Platform::ModuleHandle module, const String& resourceName) {
    const std::lock_guard guard(loadLock);
    if (IsLoaded()) return true;
    const auto resource = Platform::FindModuleResource(module, resourceName.Utf8(), kResourceType);
    if (!resource) {
        loadError = String("The module has no resource %1").Arg(resourceName);
        return false;
    }
    auto read = ResourceArchive::ReadDirectory(*resource);
    if (!read) {
        loadError = read.error();
        return false;
    }
    directory = std::move(*read);
    loadError = String();
    data.store(resource->data(), std::memory_order_release);
    return true;
}

String EmbeddedResources::GetLoadError() const {
    const std::lock_guard guard(loadLock);
    return loadError;
}

std::optional<EmbeddedResources::Resource> EmbeddedResources::AsResource(const std::vector<uint8_t>& bytes) {
    // An empty override file never hides the archive's copy.
    if (bytes.empty()) return std::nullopt;
    return Resource{bytes.data(), static_cast<uint32_t>(bytes.size())};
}

EmbeddedResources::Resource EmbeddedResources::GetResource(const String& name) {
    if (name.IsEmpty()) return {};
    if (IsOverrideEnabled())
        if (auto found = GetOverrideResource(name)) return *found;
    return GetEmbeddedResource(name).value_or(Resource{});
}

std::optional<EmbeddedResources::Resource> EmbeddedResources::GetEmbeddedResource(const String& name) const {
    const uint8_t* const bytes = data.load(std::memory_order_acquire);
    if (bytes == nullptr) return std::nullopt;
    const auto found = directory.find(name);
    if (found == directory.end()) return std::nullopt;
    return Resource{bytes + found->second.offset, found->second.size};
}

std::optional<EmbeddedResources::FileRead> EmbeddedResources::ReadOverrideFile(const FilePath& path) {
    File file(path);
    if (!file.Open(File::OpenMode::Read)) return std::nullopt;
    auto bytes = file.ReadAll();
    if (!bytes) return std::nullopt;
    return FileRead{std::move(*bytes), file.GetModificationTime().value_or(0)};
}

std::optional<EmbeddedResources::Resource> EmbeddedResources::GetOverrideResource(const String& name) {
    const std::lock_guard guard(overrideLock);
    if (!FilePath::IsDirectory(overrideFolder)) return GetEmbeddedResource(name);
    if (!StaysInsideFolder(name)) return std::nullopt;
    const FilePath path = FilePath::Simplified(FilePath(overrideFolder + name));

    auto cached = cache.find(name);
    if (cached != cache.end()) {
        File probe(path);
        const int32_t time = probe.Open(File::OpenMode::Read) ? probe.GetModificationTime().value_or(0) : 0;
        if (const auto version = cached->second.find(time); version != cached->second.end())
            return AsResource(version->second);
    } else if (!File(path).Exists()) {
        return std::nullopt;
    }

    auto read = ReadOverrideFile(path);
    if (!read) return std::nullopt;
    auto& versions = cache[name];
    // A version already read under that time stays: its bytes may be in use.
    const auto inserted = versions.try_emplace(read->modificationTime, std::move(read->bytes));
    return AsResource(inserted.first->second);
}

std::vector<String> EmbeddedResources::GetResourceNames() const {
    std::vector<String> names;
    if (!IsLoaded()) return names;
    names.reserve(directory.size());
    for (const auto& entry : directory)
        names.push_back(entry.first);
    return names;
}

void EmbeddedResources::SetOverrideFolder(const FilePath& path) {
    const std::lock_guard guard(overrideLock);
    overrideFolder = FilePath::WithTrailingSeparator(path);
    overrideEnabled = true;
}

bool EmbeddedResources::IsOverrideEnabled() const {
    const std::lock_guard guard(overrideLock);
    return overrideEnabled;
}

FilePath EmbeddedResources::GetOverrideFolder() const {
    const std::lock_guard guard(overrideLock);
    return overrideFolder;
}

}  // namespace Util
