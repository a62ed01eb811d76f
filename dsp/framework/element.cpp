/*
 * Destroyed handlers run first, while both meter maps are still filled.
 */
#include "dsp/framework/element.h"

namespace DSP {

Element::~Element() {
    Destroyed.Emit();
    meterValues.clear();
    meterObjects.clear();
}

}  // namespace DSP
