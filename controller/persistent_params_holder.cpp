/*
 * Creates, finds and re-attaches persistent parameters by name. The vector owns them, while the
 * map holds plain pointers typed by kind, which is how a lookup returns the right pointer type and
 * a second registration is checked for kind.
 */
#include "controller/persistent_params_holder.h"

#include "controller/persistent_params.h"

namespace Controller {

PersistentParamsHolder::~PersistentParamsHolder() {
    // Reset one by one because the vector's own destructor promises no order.
    for (auto& param : ownedParams)
        param.reset();
}

std::any PersistentParamsHolder::ValueForKey(const String& name) {
    const auto found = params.find(name);
    if (found == params.end()) return {};
    // The any holds the pointer under its kind's type, such as FloatParam*, so a caller must ask
    // for exactly that type.
    return std::visit([](auto* param) { return std::any(param); }, found->second);
}

KVCObject* PersistentParamsHolder::ObjectForKey(const String& name) {
    const auto found = params.find(name);
    if (found == params.end()) return nullptr;
    return std::visit([](auto* param) -> KVCObject* { return param; }, found->second);
}

std::set<String> PersistentParamsHolder::GetKeyMap() {
    return KeysOf(params);
}

void PersistentParamsHolder::AddBoolParam(const String& name, BoolParam* source) {
    Add<PersistentBoolParam>(name, source);
}

void PersistentParamsHolder::AddFloatParam(const String& name, FloatParam* source) {
    Add<PersistentFloatParam>(name, source);
}

void PersistentParamsHolder::AddEnumParam(const String& name, EnumParam* source) {
    Add<PersistentEnumParam>(name, source);
}

template <class Persistent, class Kind>
void PersistentParamsHolder::Add(const String& name, Kind* source) {
    if (const auto found = params.find(name); found != params.end()) {
        if (Kind* const* existing = std::get_if<Kind*>(&found->second)) {
            // Add stores one persistent class per kind, so a matching kind makes this cast valid.
            static_cast<Persistent*>(*existing)->Attach(source);
        }
        return;
    }
    std::shared_ptr<Persistent> param;
    if constexpr (std::is_same_v<Kind, BoolParam>) {
        param = std::make_shared<Persistent>(
            source, source ? source->GetRange() : value_range<bool>{false, true}, false);
    } else {
        // Empty until the source's range arrives.
        param = std::make_shared<Persistent>(source, value_range<typename Persistent::Value>{},
                                             typename Persistent::Value{});
    }
    // The pointer is taken before ownership moves on the next line.
    params.emplace(name, static_cast<Kind*>(param.get()));
    ownedParams.push_back(std::move(param));
}

}  // namespace Controller
