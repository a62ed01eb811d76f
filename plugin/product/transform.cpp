#include "plugin/product/transform.h"

#include <utility>

namespace DSP {

Transform::Transform(TransformHost& host)
    : StudioTransformBase(host, {String(kHostParamMapName)}),
      set(std::make_unique<DSPSet>(&host.GetElementHost())) {
    Prepare(host.GetSampleRate(), host.GetChannelLayout());
}

Transform::Transform(TransformHost& host, Util::EmbeddedResources& resources,
                     BufferProfilerRegistry& profilers)
    : StudioTransformBase(host, {String(kHostParamMapName)}, resources, profilers),
      set(std::make_unique<DSPSet>(&host.GetElementHost())) {
    Prepare(host.GetSampleRate(), host.GetChannelLayout());
}

Transform::~Transform() {
    set.reset();
}

double Transform::ProcessAudio(uint32_t frames, float** channels) noexcept {
    // A copy, so that the element outlives this chunk even if the set lets go of it.
    const std::shared_ptr<TessalyElements::Tessaly> element = set->GetElement();
    if (element != nullptr) element->Process(frames, channels);
    return 0.0;
}

}  // namespace DSP
