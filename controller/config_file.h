#pragma once
// Persistent settings under one key of the registry: the system's only store of user settings.
//
// Reads look in the user's hive, then in the machine-wide one, then give the caller's default, so a value
// seeded for the whole machine holds until the user's own value overrides it. Writes go to the user's hive
// only. A value name may carry a sub-path ("Palette/CustomPaletteEnable" is the value CustomPaletteEnable of
// the key Palette below the store's key); "\/" puts a literal "/" into a segment; a name ending in "/" is the
// unnamed default value of the key before it.
//
// No operation throws or reports an error text: a missing key or value, a value of another type or length,
// an unreadable database all read as the default. The store holds no open key and no state that changes, so
// any thread may call it at any time; each call opens, uses and closes its own keys (it touches files: never
// call it on the audio thread).

#include <cstdint>
#include <vector>

#include "platform/registry/registry_types.h"
#include "vnbase/util/noncopyable.h"
#include "vnbase/util/string.h"

namespace Util {

// A store names one place in the registry; users share it by pointer instead of copying it.
class ConfigFile : private noncopyable {
public:
    using RootKey = Platform::Registry::Hive;

    /// path below the user's hive, written with "/" ("SOFTWARE/Velnora"); stored with "\".
    explicit ConfigFile(const String& path);
    virtual ~ConfigFile() = default;

    [[nodiscard]] virtual RootKey GetRootKey() const;
    /// Extra access flags of every open (always 0; kept for the callers that pass them on).
    [[nodiscard]] virtual uint32_t GetAccessFlags() const;
    /// The key path with "\" between segments.
    [[nodiscard]] virtual String GetPath() const;

    /// Replaces names with the sub-keys (values) of the store's key, or of the key subPath names below it;
    /// the machine's names when the user's key has none; empty when neither can be read.
    virtual void GetSubKeyNames(std::vector<String>& names, const String& subPath = String()) const;
    virtual void GetValueNames(std::vector<String>& names, const String& subPath = String()) const;

    /// REG_SZ only; an empty text is the default too, and an empty user value hides the machine's.
    [[nodiscard]] virtual String GetString(const String& name, const String& defaultValue) const;
    virtual void SetString(const String& name, const String& text);

    /// REG_BINARY, little-endian IEEE 754 single: a shorter block is completed with zero bytes, a longer one
    /// gives its first four bytes. A stored NaN or infinity counts as missing.
    [[nodiscard]] virtual float GetFloat(const String& name, float defaultValue) const;
    virtual void SetFloat(const String& name, float value);

    /// REG_DWORD of exactly four bytes; any non-zero value is true. Written as 0 or 1.
    [[nodiscard]] virtual bool GetBool(const String& name, bool defaultValue) const;
    /// False when the write failed (the registry is then unchanged); likewise for every bool setter.
    virtual bool SetBool(const String& name, bool value);

    /// REG_DWORD of exactly four bytes.
    [[nodiscard]] virtual int32_t GetInt(const String& name, int32_t defaultValue) const;
    virtual bool SetInt(const String& name, int32_t value);

    /// REG_QWORD of exactly eight bytes.
    [[nodiscard]] virtual int64_t GetInt64(const String& name, int64_t defaultValue) const;
    virtual void SetInt64(const String& name, int64_t value);

    /// The same REG_DWORD as GetInt / SetInt, taken as unsigned.
    [[nodiscard]] virtual uint32_t GetUInt(const String& name, uint32_t defaultValue) const;
    virtual bool SetUInt(const String& name, uint32_t value);

    /// REG_BINARY of any length; bytes is left empty when the value is missing.
    virtual void GetBinary(const String& name, std::vector<uint8_t>& bytes) const;
    /// Writes through SetBinaryData (no data pointer for an empty vector).
    virtual bool SetBinary(const String& name, const std::vector<uint8_t>& bytes);
    /// REG_BINARY of count bytes; false, and nothing written, for a null data pointer with a non-zero count.
    virtual bool SetBinaryData(const String& name, const uint8_t* data, uint32_t count);

    virtual void DeleteValue(const String& name);
    /// Deletes the key the name's last segment names ("a/b" deletes b below a) when it has no sub-keys.
    virtual void DeleteKey(const String& name);
    /// Copies the value from the source store's own hive (no machine fall-back), type and bytes unchanged.
    virtual void CopyValueFrom(const String& name, const ConfigFile& source);

    /// The key path that name designates below basePath ("\" form).
    [[nodiscard]] static String SplitKeyPath(const String& basePath, const String& name);
    /// The value name within that key; null for a name ending in "/" (the unnamed default value).
    [[nodiscard]] static String ValueNameOf(const String& name);

private:
    const String keyPath;
    const RootKey rootKey = RootKey::CurrentUser;
    const uint32_t accessFlags = 0;
};

}  // namespace Util
