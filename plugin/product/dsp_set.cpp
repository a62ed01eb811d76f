#include "plugin/product/dsp_set.h"

#include <optional>

#include "dsp/framework/params/element_param_data.h"
#include "dsp/framework/records/element_param_records.h"

namespace DSP {

DSPSet::DSPSet(ElementHost* host) : DSPSetImpl(host) {}

DSPSet::~DSPSet() {
    element.reset();
}

void DSPSet::Rebuild(double sampleRate, int channelLayout) {
    const String name(kElementName);
    WillInitialize.Emit();

    // The persistent parameters only keep the controls bound: on attaching they take the new element's
    // values. The values themselves are carried over as the element's saved record.
    std::optional<ElementParamData> saved;
    const std::shared_ptr<TessalyElements::Tessaly> previous = element;
    if (previous != nullptr) {
        saved.emplace(WriteElementState(*previous));
        DetachElementParams(name, previous);
    }

    const uint32_t previousChannelCount = channelCount;
    channelCount = GetChannelCountForLayout(channelLayout);
    try {
        // The element never accepts a new format in place, so this always builds a new one.
        (void)CreateElement(name, element, static_cast<float>(sampleRate), channelLayout);
    } catch (...) {
        // The old element is still the map's: bind its parameters again, so the set stays usable.
        channelCount = previousChannelCount;
        RegisterElement(name, previous);
        throw;
    }
    if (saved) ApplyElementState(*element, *saved);
}

}  // namespace DSP
