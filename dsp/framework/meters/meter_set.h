#pragma once

// The meters of a DSP set's elements, by key path: the editor registers the meter set as the child "meter",
// so "meter.<element name>.<meter name>" reaches a meter object (or a meter value). UI thread only.

#include <any>
#include <map>
#include <set>

#include "controller/key_value_coding.h"
#include "dsp/framework/elements/element.h"
#include "vnbase/util/string.h"

namespace DSP::Meter {

class MeterSet : public Controller::KeyValueCoding {
public:
    MeterSet() = default;
    // Bound controls hold pointers to the per-element maps.
    MeterSet(const MeterSet&) = delete;
    MeterSet& operator=(const MeterSet&) = delete;

    /// The element's meter map as a Controller::KeyValueCoding* (owned here), or empty for an unknown name.
    [[nodiscard]] std::any ValueForKey(const String& elementName) override;
    /// The element names that published meters, in byte order.
    [[nodiscard]] std::set<String> GetKeyMap() override;

    /// Publishes the element's meters under its name, replacing what an earlier element of that name
    /// published: its meter objects (not owned) when it has any, else copies of its meter values. The map
    /// of a name keeps its address, so a key path resolved before still leads to the newest meters.
    void AddElementMeters(Element& element);
    /// Empties the name's meter map (the name stays): its meter objects are about to go with their element.
    void ClearElementMeters(const String& elementName);

private:
    std::map<String, Controller::KeyValueCodingMap> elementMeters;
};

}  // namespace DSP::Meter
