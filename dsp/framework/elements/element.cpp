/*
 * Destroyed handlers run after derived destructors, before the meter maps empty.
 */
#include "dsp/framework/elements/element.h"

namespace DSP {

Element::~Element() {
    Destroyed.Emit();
    meterValues.clear();
    meterObjects.clear();
}

}  // namespace DSP
