/*
 * Keeps the parameter holders in step with the elements. Registering creates a holder the first
 * time a name appears and attaches the element's parameters to it; detaching visits the same
 * parameters but leaves the holder in its map, so a parameter found earlier by key path stays the
 * same object across a rebuild. Key-value lookups go to the holders, element lookups and the idle
 * and dispatch passes to the element map.
 */
#include "dsp/framework/sets/dsp_set_impl.h"

#include "dsp/framework/elements/element_impl.h"
#include "dsp/framework/sets/persistent_registration_visitor.h"

namespace DSP {
namespace {

// Only ElementImpl has a parameter list to visit; any other element has no parameters.
void VisitPersistentParams(Controller::PersistentParamsHolder& holder, Element& element, bool detach) {
    auto* impl = dynamic_cast<ElementImpl*>(&element);
    if (impl == nullptr) return;
    PersistentRegistrationVisitor visitor(holder, element, detach);
    impl->VisitParams(visitor);
}

}  // namespace

DSPSetImpl::DSPSetImpl(ElementHost* host) : host(host) {}

std::any DSPSetImpl::ValueForKey(const String& elementName) {
    const auto found = persistentParams.find(elementName);
    if (found == persistentParams.end()) return {};
    // The cast fixes the type stored in the std::any, which hands its content back only under that
    // exact type.
    return static_cast<Controller::KeyValueCoding*>(found->second.get());
}

std::set<String> DSPSetImpl::GetKeyMap() {
    return Controller::KeysOf(persistentParams);
}

void DSPSetImpl::Idle() {
    WillIdle();
    for (const auto& [name, element] : elementMap) {
        if (element != nullptr) element->Idle();
    }
    DidIdle();
}

void DSPSetImpl::DispatchParamChanges() {
    for (const auto& [name, element] : elementMap) {
        if (element != nullptr) element->DispatchParamChanges();
    }
}

std::shared_ptr<Element> DSPSetImpl::FindElement(const String& name) const {
    const auto found = elementMap.find(name);
    return found != elementMap.end() ? found->second : nullptr;
}

Element* DSPSetImpl::FindElementPointer(const String& name) const {
    const auto found = elementMap.find(name);
    // The pointer dangles once the element's last owner lets go, for instance after a replacement;
    // use FindElement to hold on to it.
    return found != elementMap.end() ? found->second.get() : nullptr;
}

void DSPSetImpl::RegisterElement(const String& name, const std::shared_ptr<Element>& element) {
    if (element == nullptr) return;
    meterSet->AddElementMeters(*element);
    auto found = persistentParams.find(name);
    // Made before the entry, so a failed allocation leaves no empty holder behind.
    if (found == persistentParams.end())
        found = persistentParams.emplace(name, std::make_shared<Controller::PersistentParamsHolder>()).first;
    // On a rebuild this is the holder the old element used, so its parameters switch from their
    // fallbacks to the new element's values.
    VisitPersistentParams(*found->second, *element, false);
}

void DSPSetImpl::DetachElementParams(const String& name, const std::shared_ptr<Element>& element) {
    if (element == nullptr) return;
    const auto found = persistentParams.find(name);
    if (found == persistentParams.end() || found->second == nullptr) return;
    VisitPersistentParams(*found->second, *element, true);
}

}  // namespace DSP
