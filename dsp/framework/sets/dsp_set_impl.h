#pragma once

// The framework's DSP set: the element map, one holder of persistent parameters per element name (so that
// controls bound by "dsp.<element>.<parameter>" stay bound while the element is rebuilt), and the meter set
// that publishes the elements' meters. A product set derives from it and builds its elements in Initialize
// through CreateElement.
//
// Threads: as in DSPSetBase. CreateElement, RegisterElement and DetachElementParams run inside Initialize.

#include <map>
#include <memory>
#include <set>

#include "controller/persistent_params_holder.h"
#include "dsp/framework/elements/element_host.h"
#include "dsp/framework/meters/meter_set.h"
#include "dsp/framework/sets/dsp_set_base.h"

namespace DSP {

class DSPSetImpl : public DSPSetBase {
public:
    /// `host` (not owned) is handed to every element the set creates.
    explicit DSPSetImpl(ElementHost* host);
    // Elements, holders and bound controls refer to the set's members by address.
    DSPSetImpl(const DSPSetImpl&) = delete;
    DSPSetImpl& operator=(const DSPSetImpl&) = delete;
    /// Destroys the holders and the meter set before the elements they point into.
    ~DSPSetImpl() override = default;

    // key-value coding: one child per element name that has persistent parameters

    /// The name's persistent-parameter holder as a Controller::KeyValueCoding*, or empty.
    [[nodiscard]] std::any ValueForKey(const String& elementName) override;
    /// The element names that have a holder, in byte order.
    [[nodiscard]] std::set<String> GetKeyMap() override;

    // UI thread

    /// WillIdle, the Idle of every element in map order, DidIdle.
    void Idle() override;
    /// The DispatchParamChanges of every element in map order.
    void DispatchParamChanges() override;
    [[nodiscard]] std::shared_ptr<Element> FindElement(const String& name) const override;
    [[nodiscard]] const ElementMap& GetElements() const override { return elementMap; }
    [[nodiscard]] Element* FindElementPointer(const String& name) const override;
    /// Owned by the set.
    [[nodiscard]] Meter::MeterSet* GetMeterSet() const noexcept { return meterSet.get(); }

    // element registration (inside Initialize)

    /// Publishes the element's meters and attaches its parameters to the name's persistent parameters
    /// (creating the holder when the name has none). A null element does nothing.
    void RegisterElement(const String& name, const std::shared_ptr<Element>& element);
    /// Detaches the name's persistent parameters from the element onto their fallbacks. A null element or
    /// a name without a holder does nothing.
    void DetachElementParams(const String& name, const std::shared_ptr<Element>& element);

    // processing thread

    [[nodiscard]] const ElementMap& GetProcessingElements() const override { return elementMap; }

    // Element replacement, around which the framework emits (name, element): ElementRemoving with the old
    // element before its parameters are detached; ElementAdded once the new element is in the map, its
    // parameters still detached and no meters published for the name; ElementRegistered once its meters and
    // parameters are registered.
    Signal<const String&, std::shared_ptr<Element>> ElementRemoving;
    Signal<const String&, std::shared_ptr<Element>> ElementAdded;
    Signal<const String&, std::shared_ptr<Element>> ElementRegistered;

protected:
    virtual void WillIdle() {}
    virtual void DidIdle() {}

    /// Makes `element` the element `name` for the format. An element of that name that accepts the format
    /// in place is kept (and `element` set to it): false. Otherwise a new T(host, sampleRate, channelLayout)
    /// replaces it, registered as a new element: true. An exception from T's constructor propagates and
    /// leaves the map and `element` as they were (the old element already detached).
    template <class T>
    bool CreateElement(const String& name, std::shared_ptr<T>& element, float sampleRate, int channelLayout);

private:
    ElementMap elementMap;
    ElementHost* host;
    // Declared after the element map, so they go first: the persistent parameters and the published meter
    // objects must not outlive the elements' controllers and meters they point at.
    std::map<String, std::shared_ptr<Controller::PersistentParamsHolder>> persistentParams;
    std::shared_ptr<Meter::MeterSet> meterSet = std::make_shared<Meter::MeterSet>();
};

template <class T>
bool DSPSetImpl::CreateElement(const String& name, std::shared_ptr<T>& element, float sampleRate,
                               int channelLayout) {
    const auto found = elementMap.find(name);
    if (found != elementMap.end() && found->second != nullptr) {
        // The map's element stays; the caller learns which one it is. One of another class is rebuilt.
        if (auto existing = std::dynamic_pointer_cast<T>(found->second);
            existing != nullptr && existing->AcceptsFormat(sampleRate, channelLayout)) {
            existing->SetFormat(sampleRate, channelLayout);
            element = std::move(existing);
            return false;
        }
        ElementRemoving.Emit(name, found->second);
        DetachElementParams(name, found->second);
    }

    // Built before anything is replaced, so a throwing constructor leaves the old element in place.
    auto created = std::make_shared<T>(host, sampleRate, channelLayout);
    // The old element's meter objects may go with it: until the new element's are published, the name
    // they were published under (the element's own, which need not be the set's) shows none rather than
    // dangling ones.
    if (found != elementMap.end() && found->second != nullptr)
        meterSet->ClearElementMeters(found->second->GetName());
    elementMap.insert_or_assign(name, created);
    element = created;

    ElementAdded.Emit(name, created);
    RegisterElement(name, created);
    ElementRegistered.Emit(name, created);
    return true;
}

}  // namespace DSP
