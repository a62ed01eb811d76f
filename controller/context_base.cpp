/*
 * The defaults drop their input and return empty dictionaries, except that SetDefaultState
 * forwards to the virtual SetState, so one override receives both restores.
 */
#include "controller/context_base.h"

#include <utility>

namespace Context {

void ContextBase::Attach(DSP::DSPSetBase*, Util::ConfigFile*, const std::any&) {}

Util::TypedValueDictionary ContextBase::GetState() {
    return {};
}

Util::TypedValueDictionary ContextBase::GetHistoryState() {
    return {};
}

void ContextBase::SetState(Util::TypedValueDictionary) {}

void ContextBase::SetDefaultState(Util::TypedValueDictionary state) {
    SetState(std::move(state));
}

}  // namespace Context
