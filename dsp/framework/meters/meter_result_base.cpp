#include "dsp/framework/meters/meter_result_base.h"

namespace DSP::Meter {

Util::TypedValue ResultBase::GetValue() const {
    return Util::TypedValue(Util::TypedValueDictionary{});
}

Util::TypedValue ResultBase::ToTypedValue() const {
    Util::TypedValueDictionary dictionary;
    // The typed-value form has no 64-bit kind; the UI only compares nearby stamps.
    if (timeValid) dictionary[String("Time")] = Util::TypedValue(static_cast<uint32_t>(time));
    dictionary[String("Value")] = GetValue();
    return Util::TypedValue(std::move(dictionary));
}

}  // namespace DSP::Meter
