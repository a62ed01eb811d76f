#pragma once

// The persistent parameters of one element name, handed out by parameter name through key-value coding. A
// parameter is created the first time its name registers and lives as long as the holder, so a control bound
// to it stays bound while the element behind it is rebuilt. A parameter name is always one key: a dotted
// path is looked up whole. UI thread only.

#include <map>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "controller/key_value_coding.h"
#include "controller/param_kinds.h"
#include "vnbase/util/string.h"

namespace Controller {

class PersistentParamsHolder : public KeyValueCoding {
public:
    PersistentParamsHolder() = default;
    PersistentParamsHolder(const PersistentParamsHolder&) = delete;  // the bound controls point into it
    PersistentParamsHolder& operator=(const PersistentParamsHolder&) = delete;
    /// Destroys the parameters in creation order; each ends a gesture it still holds on its source.
    ~PersistentParamsHolder() override;

    /// The parameter as a BoolParam*, EnumParam* or FloatParam* (by its kind), or empty.
    [[nodiscard]] std::any ValueForKey(const String& name) override;
    /// The parameter of any kind, or null.
    [[nodiscard]] KVCObject* ObjectForKey(const String& name) override;
    [[nodiscard]] std::any ValueForKeyPath(const String& path) override { return ValueForKey(path); }
    [[nodiscard]] KVCObject* ObjectForKeyPath(const String& path) override { return ObjectForKey(path); }
    /// The parameter names, in byte order.
    [[nodiscard]] std::set<String> GetKeyMap() override;

    /// Attaches the name's parameter to `source` (null detaches it onto its fallback), creating the
    /// parameter when the name is new. A name first registered with another kind keeps its parameter and
    /// ignores the source.
    void AddBoolParam(const String& name, BoolParam* source);
    void AddFloatParam(const String& name, FloatParam* source);
    void AddEnumParam(const String& name, EnumParam* source);

private:
    template <class Persistent, class Kind>
    void Add(const String& name, Kind* source);

    std::map<String, std::variant<BoolParam*, EnumParam*, FloatParam*>> params;
    std::vector<std::shared_ptr<KVCObject>> ownedParams;  // in creation order
};

}  // namespace Controller
