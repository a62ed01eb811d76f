#pragma once

// Key-value coding: code that knows nothing of an object's class reaches the values and objects inside it by
// name, and follows dotted key paths ("dsp.Tessaly.AMOUNT") one segment at a time, each on the object the
// previous segment produced. UI thread only; no locks.
//
// Values travel as std::any. Objects travel as KVCObject*, nested key-value-coding objects as
// KeyValueCoding*; the type held must be exactly that pointer type (a Derived* held as such does not count).
// The pointers returned are owned by the object that answered.

#include <any>
#include <map>
#include <set>

#include "vnbase/util/string.h"

namespace Controller {

/// The pointer `value` holds when its type is exactly T*, else nullptr. Never throws.
template <class T>
[[nodiscard]] T* HeldPointer(const std::any& value) noexcept {
    T* const* held = std::any_cast<T*>(&value);
    return held != nullptr ? *held : nullptr;
}

/// Root of everything handed out as an object (parameters, value reporters, meter result providers).
class KVCObject {
public:
    virtual ~KVCObject() = default;
};

/// Every operation has a default, so an implementer overrides only what it serves. Nothing throws: every
/// miss gives an empty value, a null object or an empty key set.
class KeyValueCoding {
public:
    virtual ~KeyValueCoding() = default;

    /// The value stored under one key. Default: empty.
    [[nodiscard]] virtual std::any ValueForKey(const String& key);

    /// ValueForKey when it holds exactly a KVCObject*, else nullptr.
    [[nodiscard]] virtual KVCObject* ObjectForKey(const String& key);

    /// A path without "." is one key. Otherwise the part before the first "." must give a non-null
    /// KeyValueCoding*, which resolves the rest (possibly empty, possibly dotted) its own way.
    [[nodiscard]] virtual std::any ValueForKeyPath(const String& path);
    [[nodiscard]] virtual KVCObject* ObjectForKeyPath(const String& path);

    /// The keys this object answers. Default: none.
    [[nodiscard]] virtual std::set<String> GetKeyMap();

    /// The object at `path` as a T: the object route decides when it gives an object (nullptr when that
    /// object is no T); otherwise a value holding exactly a T*.
    template <class T>
    [[nodiscard]] static T* GetObjectForKeyPath(KeyValueCoding& object, const String& path) {
        if (KVCObject* found = object.ObjectForKeyPath(path)) return dynamic_cast<T*>(found);
        return HeldPointer<T>(object.ValueForKeyPath(path));
    }

private:
    // The object named by the head of a dotted path, or nullptr.
    KeyValueCoding* ChildForKey(const String& key);
};

/// The keys of a map keyed by String, as GetKeyMap answers them.
template <class Map>
[[nodiscard]] std::set<String> KeysOf(const Map& map) {
    std::set<String> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

using KeyValueCodingMapBase = std::map<String, std::any>;

/// A plain key-value map that answers key-value coding (keys compare byte-wise).
class KeyValueCodingMap : public KeyValueCodingMapBase, public KeyValueCoding {
public:
    KeyValueCodingMap() = default;
    KeyValueCodingMap(const KeyValueCodingMap&) = default;
    KeyValueCodingMap& operator=(const KeyValueCodingMap&) = default;
    /// Both leave `other` empty.
    KeyValueCodingMap(KeyValueCodingMap&& other) noexcept;
    KeyValueCodingMap& operator=(KeyValueCodingMap&& other) noexcept;

    /// A copy of the value stored under `key`, or empty.
    [[nodiscard]] std::any ValueForKey(const String& key) override;
    [[nodiscard]] std::set<String> GetKeyMap() override;
};

}  // namespace Controller
