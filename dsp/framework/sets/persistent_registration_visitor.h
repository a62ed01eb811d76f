#pragma once

// Attaches every parameter of an element to its persistent parameter in a holder (creating those that are
// new), or detaches them all onto their fallbacks before the element goes away. Built on the stack for one
// pass over the element's parameters; UI thread only.

#include "controller/persistent_params_holder.h"
#include "dsp/framework/elements/element.h"

namespace DSP {

class PersistentRegistrationVisitor final : public Element::ParamVisitor {
public:
    /// With `detach` set, every persistent parameter of the element's names falls back to its own value.
    PersistentRegistrationVisitor(Controller::PersistentParamsHolder& holder, Element& element, bool detach)
        : holder(holder), element(element), detach(detach) {}

    void VisitFloatParam(const String& name, ElementParam<float>& param) override;
    void VisitBoolParam(const String& name, ElementParam<bool>& param) override;
    void VisitEnumParam(const String& name, ElementParamEnum& param) override;

private:
    Controller::PersistentParamsHolder& holder;
    Element& element;
    bool detach;
};

}  // namespace DSP
