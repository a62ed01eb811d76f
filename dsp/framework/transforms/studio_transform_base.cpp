#include "dsp/framework/transforms/studio_transform_base.h"

#include "diagnostics/buffer_profiler_registry.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/exception.h"
#include "vnbase/util/tab_delimited_values.h"

namespace DSP {

namespace {

constexpr const char* kObjectName = "Studio Transform Base";
constexpr const char* kProfilerName = "Plugin";
constexpr uint32_t kProfilerGroup = 0;
// Host display name, element name, parameter key.
constexpr size_t kMapColumns = 3;

}  // namespace

StudioTransformBase::StudioTransformBase(TransformHost& host, std::vector<String> hostParamMapNames)
    : StudioTransformBase(host, std::move(hostParamMapNames), Util::EmbeddedResources::Instance(),
                          BufferProfilerRegistry::Get()) {}

StudioTransformBase::StudioTransformBase(TransformHost& host, std::vector<String> hostParamMapNames,
                                         Util::EmbeddedResources& resources,
                                         BufferProfilerRegistry& profilers)
    : Object(String(kObjectName)),
      TransformBase(host, std::move(hostParamMapNames)),
      resources(resources),
      profilerRegistry(profilers) {}

StudioTransformBase::~StudioTransformBase() = default;

void StudioTransformBase::Prepare(float sampleRate, int channelLayout) {
    // The new profiler is registered before the old one leaves, so the registry never lacks "Plugin".
    profiler =
        std::make_unique<BufferProfiler>(profilerRegistry, String(kProfilerName), kProfilerGroup, sampleRate);
    WillPrepare.Emit();
    Configure(sampleRate, channelLayout);
    if (const DSPSetBase* set = GetDSPSet()) {
        // Host parameter indices and descriptions must not change while the host is running, so the list
        // is built once; only the handles follow the rebuilt elements.
        if (hostParams.empty()) BuildHostParams(*set);
        BindHostParamHandles(*set);
    } else {
        // Without a set there is nothing to describe yet: the list waits for a Prepare that has one.
        hostParamHandles.assign(hostParams.size(), ElementParamVariant{});
    }
    DidPrepare.Emit();
}

void StudioTransformBase::Configure(float sampleRate, int channelLayout) {
    if (DSPSetBase* set = GetDSPSet()) set->Initialize(sampleRate, channelLayout);
    // An idle delegate may hold on to the elements just replaced.
    if (idleDelegate) idleDelegate = CreateIdleDelegate();
    Configured.Emit();
}

void StudioTransformBase::CreateDelegates() {
    ownedDelegate = CreateOwnedDelegate();
    idleDelegate = CreateIdleDelegate();
}

void StudioTransformBase::OnStart() {
    Started.Emit();
}

void StudioTransformBase::Idle() {
    if (idleDelegate) idleDelegate->Idle();
}

void StudioTransformBase::WillSaveState() {
    StateSaving.Emit();
}

void StudioTransformBase::Reset() {
    if (DSPSetBase* set = GetDSPSet()) {
        const ResetBracket bracket = resetBracket;
        for (const auto& [name, element] : set->GetProcessingElements()) {
            if (!element) continue;
            if (bracket.function == nullptr) {
                element->Reset();
                continue;
            }
            bracket.function(bracket.context, element.get(), true);
            if (bracket.useHardReset) {
                element->HardReset();
            } else {
                element->Reset();
            }
            bracket.function(bracket.context, element.get(), false);
        }
    }
    MarkReset();
    framePosition = 0;
}

void StudioTransformBase::ProcessBlock(uint32_t frames, float** channels) noexcept {
    BeforeProcess(frames, channels);
    Process(frames, channels);
    AfterProcess(frames, channels);
}

void StudioTransformBase::BuildHostParams(const DSPSetBase& set) {
    for (const String& mapName : hostParamMapNames)
        AppendHostParams(mapName, set);
}

// A map that cannot be used contributes nothing: the host then sees fewer parameters, never a broken one.
void StudioTransformBase::AppendHostParams(const String& mapName, const DSPSetBase& set) {
    if (mapName.IsEmpty()) return;
    const Util::EmbeddedResources::Resource map = resources.GetResource(mapName);
    if (map.data == nullptr) return;
    Util::TabDelimitedValues table;
    try {
        table = Util::TabDelimitedValues::Parse(map.data, map.size);
    } catch (const Util::Exception::TabDelimitedValuesParse&) {
        return;
    }
    // The reader takes the column count from the first line.
    if (table.fieldsPerRecord != kMapColumns) return;
    for (size_t first = 0; first + kMapColumns <= table.values.size(); first += kMapColumns) {
        const String& displayName = table.values[first];
        const String& elementName = table.values[first + 1];
        const String& paramKey = table.values[first + 2];
        const std::shared_ptr<Element> element = set.FindElement(elementName);
        const ElementParamVariant* param = element ? element->GetParam(paramKey) : nullptr;
        // A line naming an unknown element or key still takes its index, described as an empty float.
        hostParams.push_back(
            {elementName, paramKey,
             MakeParamInfo(displayName.ToStdString(), param ? *param : ElementParamVariant{})});
    }
}

void StudioTransformBase::BindHostParamHandles(const DSPSetBase& set) {
    hostParamHandles.clear();
    hostParamHandles.reserve(hostParams.size());
    for (const PluginParameterInfo& record : hostParams) {
        const Element* element = set.FindElementPointer(record.elementName);
        const ElementParamVariant* param = element ? element->GetParam(record.paramName) : nullptr;
        hostParamHandles.push_back(param ? *param : ElementParamVariant{});
    }
}

}  // namespace DSP
