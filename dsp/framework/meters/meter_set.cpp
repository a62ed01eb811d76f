/*
 * Keeps one map of meters per element name and resolves a key path's element part to that map,
 * which then resolves the meter name.
 */
#include "dsp/framework/meters/meter_set.h"

namespace DSP::Meter {

std::any MeterSet::ValueForKey(const String& elementName) {
    const auto found = elementMeters.find(elementName);
    if (found == elementMeters.end()) return {};
    // The cast fixes the type held in the std::any, which is matched exactly on extraction.
    return static_cast<Controller::KeyValueCoding*>(&found->second);
}

std::set<String> MeterSet::GetKeyMap() {
    return Controller::KeysOf(elementMeters);
}

void MeterSet::AddElementMeters(Element& element) {
    const std::map<String, Controller::KVCObject*> objects = element.GetMeterObjects();
    Controller::KeyValueCodingMap& meters = elementMeters[element.GetName()];
    // Assigning empties the map in place; erasing and reinserting the entry would break pointers
    // handed out by ValueForKey.
    meters = Controller::KeyValueCodingMap();
    if (!objects.empty()) {
        for (const auto& [name, object] : objects)
            meters.emplace(name, object);
        return;
    }
    for (const auto& [name, value] : element.GetMeterValues())
        meters.emplace(name, value);
}

void MeterSet::ClearElementMeters(const String& elementName) {
    const auto found = elementMeters.find(elementName);
    if (found != elementMeters.end()) found->second.clear();
}

}  // namespace DSP::Meter
