#include "dsp/framework/sets/persistent_registration_visitor.h"

#include "controller/controller_set.h"

namespace DSP {

// Only the name is used: the source is the element's controller of that name (null when the set has none,
// which detaches).
void PersistentRegistrationVisitor::VisitFloatParam(const String& name, ElementParam<float>& /*param*/) {
    Controller::ControllerSet* set = detach ? nullptr : element.GetControllerSet();
    holder.AddFloatParam(name, set != nullptr ? set->GetFloatController(name) : nullptr);
}

void PersistentRegistrationVisitor::VisitBoolParam(const String& name, ElementParam<bool>& /*param*/) {
    Controller::ControllerSet* set = detach ? nullptr : element.GetControllerSet();
    holder.AddBoolParam(name, set != nullptr ? set->GetBoolController(name) : nullptr);
}

void PersistentRegistrationVisitor::VisitEnumParam(const String& name, ElementParamEnum& /*param*/) {
    Controller::ControllerSet* set = detach ? nullptr : element.GetControllerSet();
    holder.AddEnumParam(name, set != nullptr ? set->GetEnumController(name) : nullptr);
}

}  // namespace DSP
