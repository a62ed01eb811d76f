// The process-wide registry of value-type builders and its merge into a serializer.

#include "properties/property_serializer.h"
#include "properties/type_registry_units.h"

namespace Util {
namespace {

// Prepared for the first registrations; it grows as entries arrive.
constexpr std::size_t kRegistryInitialEntries = 20;

}  // namespace

PropertySerializer::TypeRegistry& PropertySerializer::GetTypeRegistry() {
    static TypeRegistry registry = [] {
        TypeRegistry made;
        made.max_load_factor(1.0F);
        made.reserve(kRegistryInitialEntries);
        return made;
    }();
    return registry;
}

void PropertySerializer::AddRegisteredTypes() {
    // There is one static registry; any fixed identifier names it.
    static const TypeRegistryId registryId{};

    if (mergedRegistryIds.contains(registryId)) return;
    // Reading the units' sizes also keeps the units in every link that merges.
    types.reserve(types.size() + Registration::kControlTypeUnitSize + Registration::kLayoutTypeUnitSize);
    for (const auto& [name, build] : GetTypeRegistry())
        (void)InsertType(name, build());
    mergedRegistryIds.insert(registryId);
}

}  // namespace Util
