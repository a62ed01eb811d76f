/*
 * Keeps two maps in step, from type name to creator and from run-time class to type name, so a
 * window made from a layout name can be written back under it. Register fills both, CreateWindow
 * reads the first and GetTypeName the second.
 */
#include "ui/core/window/window_factory.h"

namespace UI {

bool WindowFactory::Register(const String& typeName, Creator creator, std::type_index type) {
    // An empty creator would fail at the first read of the name; refusing it here keeps the map usable.
    if (!creator || creators.contains(typeName) || typeNames.contains(type)) return false;
    creators.emplace(typeName, std::move(creator));
    typeNames.emplace(type, typeName);
    return true;
}

Tamsel::DesignInterface* WindowFactory::CreateWindow(const String& typeName, Frame& frame,
                                                     Tamsel::DesignInterface* parent, const String& name) {
    const auto found = creators.find(typeName);
    if (found == creators.end()) return nullptr;
    Tamsel::DesignInterface* created = found->second(frame, parent, name);
    if (created == nullptr) return nullptr;
    // A parent the creator chose itself is respected; only a window left without one is adopted.
    if (parent != nullptr && created->GetParent() == nullptr) parent->AdoptChild(created);
    created->SetCreatedDynamically(true);
    return created;
}

std::optional<String> WindowFactory::GetTypeName(const Tamsel::DesignInterface* object) const {
    if (object == nullptr) return std::nullopt;
    const auto found = typeNames.find(object->GetTypeInfo());
    if (found == typeNames.end()) return std::nullopt;
    return found->second;
}

}  // namespace UI
