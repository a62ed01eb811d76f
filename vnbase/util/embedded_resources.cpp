#include "vnbase/util/embedded_resources.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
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

int64_t Nanoseconds(const timespec& time) {
    return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

int64_t WallClockNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// File times come from a clock that ticks in milliseconds, or whole seconds on some file systems, so a
// rewrite soon after a read can carry the very same stamp. A version read longer than this after its
// file's last change is served on its stamp alone; a younger one is compared byte for byte once more.
constexpr int64_t kStampResolutionNanoseconds = 2'000'000'000;

}  // namespace

bool EmbeddedResources::Settled(const Version& version) {
    const int64_t changed = std::max(version.stamp.modifiedNanoseconds, version.stamp.changedNanoseconds);
    return version.readNanoseconds - changed > kStampResolutionNanoseconds;
}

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

std::optional<EmbeddedResources::FileStamp> EmbeddedResources::StampOf(const FilePath& path) {
    struct stat status {};
    if (path.IsEmpty() || stat(FilePath::ToNative(path).CStr(), &status) != 0) return std::nullopt;
    return FileStamp{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                     static_cast<uint64_t>(status.st_size), Nanoseconds(status.st_mtim),
                     Nanoseconds(status.st_ctim)};
}

std::optional<EmbeddedResources::Version> EmbeddedResources::ReadOverrideFile(const FilePath& path) {
    // The stamp before the bytes: a change while reading gives a newer stamp on the next lookup, which
    // reads the file again.
    const int64_t readAt = WallClockNanoseconds();
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) return std::nullopt;
    File file(path);
    if (!file.Open(File::OpenMode::Read)) return std::nullopt;
    auto bytes = file.ReadAll();
    if (!bytes) return std::nullopt;
    return Version{*stamp, std::move(*bytes), readAt};
}

std::optional<EmbeddedResources::Resource> EmbeddedResources::GetOverrideResource(const String& name) {
    const std::lock_guard guard(overrideLock);
    if (!FilePath::IsDirectory(overrideFolder)) return GetEmbeddedResource(name);
    if (!StaysInsideFolder(name)) return std::nullopt;
    const FilePath path = FilePath::Simplified(FilePath(overrideFolder + name));

    const auto cached = cache.find(name);
    Version* known = nullptr;
    if (cached != cache.end()) {
        if (const std::optional<FileStamp> stamp = StampOf(path)) {
            for (auto version = cached->second.rbegin(); version != cached->second.rend(); ++version) {
                if (version->stamp == *stamp) {
                    known = &*version;
                    break;
                }
            }
        }
        if (known != nullptr && Settled(*known)) return AsResource(known->bytes);
    } else if (!File(path).Exists()) {
        return std::nullopt;
    }

    auto read = ReadOverrideFile(path);
    if (!read) return std::nullopt;
    // Same stamp, same bytes: the version handed out before stays the one served.
    if (known != nullptr && known->stamp == read->stamp && known->bytes == read->bytes) {
        known->readNanoseconds = read->readNanoseconds;
        return AsResource(known->bytes);
    }
    auto& versions = cache[name];
    versions.push_back(std::move(*read));
    return AsResource(versions.back().bytes);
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
    const FilePath folder = FilePath::WithTrailingSeparator(path);
    // A file of the old folder is no file of the new one, whatever its name and time. Moving a vector
    // keeps its buffer, so the bytes handed out stay where they are.
    if (folder.Utf8() != overrideFolder.Utf8() || folder.IsNull() != overrideFolder.IsNull()) {
        for (auto& [name, versions] : cache)
            for (Version& version : versions)
                retired.push_back(std::move(version.bytes));
        cache.clear();
    }
    overrideFolder = folder;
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
