// Util::EmbeddedResources: the process-wide reader of the data files the module carries (the host-parameter
// map, the font, the editor's images), looked up by archive path ("UI/StyleSheet.json"). An override folder
// on disk can be switched on: a file there under the same relative path replaces the embedded one and is
// read again when its size, its times (to the nanosecond) or its file change, and compared byte for byte
// while it is too new for its times to tell. Every returned pointer stays valid while the module is loaded:
// embedded bytes are never copied and override versions are never freed, also when a new folder stops them
// being served. All operations are thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/module_resources/module_resources.h"
#include "vnbase/util/file_path.h"
#include "vnbase/util/resource_archive.h"
#include "vnbase/util/string.h"

namespace Util {

class EmbeddedResources {
public:
    /// The resource that holds this module's archive: its name and its type.
    static constexpr const char* kResourceName = "VnResEmbed";
    static constexpr const char* kResourceType = "VNRESEMBED";

    struct Resource {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
    };

    /// The process's instance, built on first use.
    [[nodiscard]] static EmbeddedResources& Instance();

    /// A separate reader; the process uses Instance(), tests build their own.
    EmbeddedResources() = default;
    EmbeddedResources(const EmbeddedResources&) = delete;
    EmbeddedResources& operator=(const EmbeddedResources&) = delete;

    /// Finds the archive among the module's resources and reads its directory. After a success every later
    /// call returns true and changes nothing. A missing resource, or one that is cut off or corrupt, leaves
    /// the reader unloaded, returns false and sets GetLoadError.
    bool Load(Platform::ModuleHandle module, const String& resourceName);
    [[nodiscard]] bool IsLoaded() const { return data.load(std::memory_order_acquire) != nullptr; }
    /// Why the last Load failed; null after a success or before any Load.
    [[nodiscard]] String GetLoadError() const;

    /// The override folder's file when that applies, else the archive's; {null, 0} when neither has it or
    /// the name is empty.
    [[nodiscard]] Resource GetResource(const String& name);
    /// The archive's copy alone.
    [[nodiscard]] std::optional<Resource> GetEmbeddedResource(const String& name) const;
    /// The override step: the archive's copy when the folder is not a directory; nothing for a missing,
    /// unreadable or empty file, or for a name that would leave the folder ("..", an absolute name).
    [[nodiscard]] std::optional<Resource> GetOverrideResource(const String& name);
    /// The archive's names in byte order.
    [[nodiscard]] std::vector<String> GetResourceNames() const;

    /// Turns the override on with WithTrailingSeparator of the path; nothing turns it off. A blank path
    /// leaves no folder, so nothing is found on disk. Another folder than before serves none of the files
    /// read from the old one.
    void SetOverrideFolder(const FilePath& path);
    [[nodiscard]] bool IsOverrideEnabled() const;
    [[nodiscard]] FilePath GetOverrideFolder() const;

private:
    /// What tells one version of an override file from another.
    struct FileStamp {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNanoseconds = 0, changedNanoseconds = 0;  // since 1970
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Version {
        FileStamp stamp;
        std::vector<uint8_t> bytes;
        int64_t readNanoseconds = 0;  // the wall clock when the bytes were read
    };

    [[nodiscard]] static std::optional<FileStamp> StampOf(const FilePath& path);
    /// Read long enough after its file's last change that a later change shows in the stamp.
    [[nodiscard]] static bool Settled(const Version& version);
    [[nodiscard]] static std::optional<Version> ReadOverrideFile(const FilePath& path);
    [[nodiscard]] static std::optional<Resource> AsResource(const std::vector<uint8_t>& bytes);

    mutable std::mutex loadLock;
    std::map<String, ResourceArchive::Entry> directory;  // written once, before data is published
    String loadError;
    std::atomic<const uint8_t*> data{nullptr};

    // Lookups through the override run on the instance and editor threads at once.
    mutable std::mutex overrideLock;
    FilePath overrideFolder;
    bool overrideEnabled = false;
    /// Every version of every file read so far from the current folder, by name, oldest first.
    std::map<String, std::vector<Version>> cache;
    /// The versions read from earlier folders: never served again, kept because their bytes may be in use.
    std::vector<std::vector<uint8_t>> retired;
};

}  // namespace Util
