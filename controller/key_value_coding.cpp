/*
 * Resolves dotted paths by recursion: the head is looked up in this object, and the object found
 * there gets the rest through its own virtual path method. Value and object lookups share the
 * split and the child step, and a miss at any segment ends the walk with an empty result.
 */
#include "controller/key_value_coding.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace Controller {
namespace {

struct SplitPath {
    String head;
    std::optional<String> rest;  // none when the path has no "."
};

SplitPath Split(const String& path) {
    const std::optional<uint32_t> dot = path.FindChar('.');
    if (!dot) return {path, std::nullopt};
    // "child." gives head "child" and an empty rest, which is still passed on; "child" alone has
    // no rest and ends the walk.
    return {path.Left(*dot), path.Mid(*dot + 1)};
}

}  // namespace

std::any KeyValueCoding::ValueForKey(const String&) {
    return {};
}

KVCObject* KeyValueCoding::ObjectForKey(const String& key) {
    // Goes through the virtual ValueForKey, so overriding that one serves object lookups as well.
    return HeldPointer<KVCObject>(ValueForKey(key));
}

std::any KeyValueCoding::ValueForKeyPath(const String& path) {
    SplitPath split = Split(path);
    if (!split.rest) return ValueForKey(split.head);
    KeyValueCoding* child = ChildForKey(split.head);
    return child != nullptr ? child->ValueForKeyPath(*split.rest) : std::any();
}

KVCObject* KeyValueCoding::ObjectForKeyPath(const String& path) {
    SplitPath split = Split(path);
    if (!split.rest) return ObjectForKey(split.head);
    KeyValueCoding* child = ChildForKey(split.head);
    return child != nullptr ? child->ObjectForKeyPath(*split.rest) : nullptr;
}

std::set<String> KeyValueCoding::GetKeyMap() {
    return {};
}

KeyValueCoding* KeyValueCoding::ChildForKey(const String& key) {
    return HeldPointer<KeyValueCoding>(ValueForKey(key));
}

KeyValueCodingMap::KeyValueCodingMap(KeyValueCodingMap&& other) noexcept {
    KeyValueCodingMapBase::swap(other);
}

KeyValueCodingMap& KeyValueCodingMap::operator=(KeyValueCodingMap&& other) noexcept {
    // Without this test a self-move would reach clear() and lose the entries.
    if (this != &other) {
        KeyValueCodingMapBase::swap(other);
        other.clear();
    }
    return *this;
}

std::any KeyValueCodingMap::ValueForKey(const String& key) {
    const auto found = find(key);
    return found != end() ? found->second : std::any();
}

std::set<String> KeyValueCodingMap::GetKeyMap() {
    return KeysOf(*this);
}

}  // namespace Controller
