// The two numbered parameter lists the wrapper sees: the host parameters of the transform's map and every
// parameter of every element, their description records, values by index from either context, and the
// edit reports the host needs for its automation.

#include <map>
#include <type_traits>
#include <variant>
#include <vector>

#include "dsp/framework/params/param_info.h"
#include "plugin/instance/plugin.h"

namespace Instance {

namespace {

// The alternative the visitor holds picks the alternative of the result, so a bool stays a bool
// and an enum index stays a uint32_t instead of turning into a float.
Host::ParamValue ToHostValue(const DSP::ParamValue& value) {
    return std::visit([](auto v) -> Host::ParamValue { return v; }, value);
}

// Flattens one DSP description into the wrapper's record. The kind of the parameter decides which
// details alternative is stored, and the default and range are taken over unscaled.
Host::PluginParameterInfo ToHostInfo(const String& elementName, const String& key,
                                     const DSP::ParamInfo& info) {
    Host::PluginParameterInfo host;
    host.elementName = elementName;
    host.key = key;
    host.name = String(info.name);
    host.unitText = String(info.unitText);
    host.flag = info.hostFlag;
    host.identifier = info.storage;  // the description's first field
    // Only roles 0 to 24 pass through as unit codes. A role of -1 or 25, for example, becomes
    // kNoUnit.
    host.unitCode = info.hostRole >= 0 && info.hostRole <= 24 ? info.hostRole : Host::kNoUnit;
    switch (info.GetKind()) {
        case DSP::ParamKind::kFloat: {
            const auto& values = std::get<DSP::ParamInfo::Float>(info.values);
            host.details = Host::FloatDetails{values.defaultValue, values.range.min, values.range.max};
            break;
        }
        case DSP::ParamKind::kBool:
            host.details = Host::BoolDetails{std::get<DSP::ParamInfo::Bool>(info.values).defaultValue};
            break;
        case DSP::ParamKind::kEnum: {
            const auto& values = std::get<DSP::ParamInfo::Enum>(info.values);
            Host::EnumDetails details;
            details.defaultIndex = values.defaultValue;
            details.minimum = values.range.min;
            details.maximum = values.range.max;
            for (const auto& [index, name] : values.valueNames)
                details.valueNames.emplace(index, name);
            host.details = std::move(details);
            break;
        }
    }
    return host;
}

/// Sets a handle's value on `side` as a change from the host; the value is already of the handle's kind.
void SetHandle(const DSP::ElementParamVariant& handle, DSP::Side side, const Host::ParamValue& value) {
    const DSP::ChangeTag tag = DSP::MakeChangeTag(side, true);
    // The handle's value type T selects which alternative std::get takes from the value. A value
    // of another kind would throw std::bad_variant_access, which is why the caller must convert
    // first. A null handle is left alone.
    std::visit(
        [&](const auto& param) {
            using T = typename std::decay_t<decltype(param)>::Value;
            if (!param) return;
            if constexpr (std::is_same_v<T, float>)
                param->SetValue(side, std::get<float>(value), tag);
            else if constexpr (std::is_same_v<T, bool>)
                param->SetValue(side, std::get<bool>(value), tag);
            else
                param->SetValue(side, std::get<uint32_t>(value), tag);
        },
        handle);
}

}  // namespace

// Reads and writes host parameters through the transform by index. The index fits because
// BuildParameterLists fills hostParameters in the order of the transform's GetHostParams. It holds
// only a reference to the plugin, so GetValue and SetValue make one on the stack for each call.
class Plugin::HostParameterTarget final : public Host::ParameterTarget {
public:
    explicit HostParameterTarget(Plugin& plugin) : plugin(plugin) {}
    Host::ParamValue Read(Host::Side side, uint32_t index) override {
        return ToHostValue(plugin.transform->GetHostParamValue(ToElementSide(side), index));
    }
    void Write(Host::Side side, uint32_t index, const Host::ParamValue& value) override {
        (void)plugin.transform->SetHostParamValue(ToElementSide(side), index,
                                                  Host::ParameterToHostValue(value));
    }

private:
    Plugin& plugin;
};

// Resolves the element and its handle anew on each access, by stored path and key, instead of
// keeping pointers. The side decides whether the processing or the editor elements are touched.
class Plugin::ElementParameterTarget final : public Host::ParameterTarget {
public:
    explicit ElementParameterTarget(Plugin& plugin) : plugin(plugin) {}
    Host::ParamValue Read(Host::Side side, uint32_t index) override {
        const DSP::ElementParamVariant* handle = Find(ToElementSide(side), index);
        // A parameter whose element or key is absent still reads as a value of its described kind,
        // so the caller gets the alternative it expects.
        if (handle == nullptr) return ZeroOf(plugin.elementParameters[index]);
        return ToHostValue(DSP::ValueOf(*handle, ToElementSide(side)));
    }
    void Write(Host::Side side, uint32_t index, const Host::ParamValue& value) override {
        // A descriptor whose element is missing touches nothing.
        if (const DSP::ElementParamVariant* handle = Find(ToElementSide(side), index))
            SetHandle(*handle, ToElementSide(side), value);
    }

private:
    // elementParameters and elementPaths are parallel, so one index serves both: the path leads to
    // the element and the descriptor's key to the handle. The index is not checked here and must
    // lie inside both lists. Null means that the element or its key was not found.
    [[nodiscard]] const DSP::ElementParamVariant* Find(DSP::Side side, uint32_t index) const {
        const Host::PluginParameterInfo& descriptor = plugin.elementParameters[index];
        DSP::Element* element = plugin.FindElement(plugin.elementPaths[index], side);
        if (element == nullptr) return nullptr;
        const DSP::ParamMap& params = element->GetParamMap();
        const auto found = params.find(descriptor.key);
        return found == params.end() ? nullptr : &found->second;
    }
    [[nodiscard]] static Host::ParamValue ZeroOf(const Host::PluginParameterInfo& info) {
        switch (info.Kind()) {
            case Host::ParamKind::Float:
                return 0.0f;
            case Host::ParamKind::Bool:
                return false;
            case Host::ParamKind::Enum:
                // Spelled as uint32_t because that is the alternative enum values use; SetHandle
                // reads the same one.
                return uint32_t{0};
        }
        return 0.0f;
    }

    Plugin& plugin;
};

// Numbers both lists afresh; a parameter's position here is the index used by the count, describe,
// get and set calls. Elements come in name order because NamedElements returns a sorted map. Paths
// are stored instead of element pointers, so a later lookup finds whatever element is then at that
// place.
void Plugin::BuildParameterLists() {
    hostParameters.clear();
    for (const DSP::PluginParameterInfo& info : transform->GetHostParams())
        hostParameters.push_back(ToHostInfo(info.elementName, info.paramName, info.info));
    elementParameters.clear();
    elementPaths.clear();
    for (const auto& [elementName, found] : NamedElements(GetDSPSet().GetElements())) {
        for (const auto& [key, handle] : found.element->GetParamMap()) {
            elementParameters.push_back(
                ToHostInfo(elementName, key, DSP::MakeParamInfo(key.ToStdString(), handle)));
            // Pushed together with the descriptor so that both vectors keep the same length and
            // order; Find relies on it.
            elementPaths.push_back(found.path);
        }
    }
}

// Walks the tree breadth first: elements of the set come before their children, and the first one
// met keeps a shared name. Each entry carries the set's key plus child positions, so the second
// child of the first child of "Tessaly" has the path "Tessaly", {0, 1}.
std::map<String, Plugin::NamedElement> Plugin::NamedElements(const DSP::ElementMap& elements) {
    // The set's elements and all their children, by name; a name met twice keeps its first element.
    std::map<String, NamedElement> named;
    std::vector<NamedElement> pending;
    for (const auto& [name, element] : elements)
        if (element) pending.push_back({element.get(), {name, {}}});
    while (!pending.empty()) {
        // Moved into a local before the erase, because the loop below appends to pending and could
        // reallocate it under a reference.
        NamedElement next = std::move(pending.front());
        pending.erase(pending.begin());
        for (uint32_t i = 0; i < next.element->GetNumChildren(); ++i) {
            if (DSP::Element* child = next.element->GetChild(i)) {
                NamedElement entry{child, next.path};
                entry.path.children.push_back(i);
                pending.push_back(std::move(entry));
            }
        }
        named.emplace(next.element->GetName(), std::move(next));
    }
    return named;
}

// For the path "Tessaly", {0, 1} this finds "Tessaly" in the map of the side, then takes its child
// 0 and that one's child 1. A missing element or a null child anywhere on the way gives null.
// Paths are recorded from the editor side's elements, so the processing side must have the same
// child order for them to match.
DSP::Element* Plugin::FindElement(const ElementPath& path, DSP::Side side) const {
    // The set's element by name, then its children by position: no name is built on the way, so that the
    // processing side looks an element up without a heap call.
    const DSP::DSPSetBase& set = *transform->GetDSPSet();
    const DSP::ElementMap& elements =
        side == DSP::kAudioSide ? set.GetProcessingElements() : set.GetElements();
    const auto found = elements.find(path.setElement);
    DSP::Element* element = found == elements.end() ? nullptr : found->second.get();
    for (const uint32_t child : path.children) {
        if (element == nullptr) return nullptr;
        element = element->GetChild(child);
    }
    return element;
}

Host::Status Plugin::GetHostParameterCount(void* block) {
    Host::Store<uint32_t>(block, 0, static_cast<uint32_t>(hostParameters.size()));
    return Host::Status::Success;
}

Host::Status Plugin::GetElementParameterCount(void* block) {
    Host::Store<uint32_t>(block, 0, static_cast<uint32_t>(elementParameters.size()));
    return Host::Status::Success;
}

// Null means that names stay as registered. The copy is made on first use and its language is set
// only then; a missing table is not remembered, so the next call asks again.
const Util::Translations* Plugin::HostTranslations() {
    // Only where the host named a language ("Lang:"): a copy of the definition's table set to it, so that
    // instances in two languages never share one setting.
    if (!GetLanguage().found) return nullptr;
    if (!translations) {
        const std::shared_ptr<const Util::Translations> table = GetDefinition().GetTranslations();
        if (!table) return nullptr;
        translations = std::make_unique<Util::Translations>(*table);
        translations->SetLanguage(static_cast<Util::Language>(GetLanguage().code));
    }
    return translations.get();
}

Host::Status Plugin::DescribeHostParameters(uint32_t count, void* records) {
    return Host::DescribeHostList(hostParameters, count, records, HostTranslations());
}

// The host list goes along because an element record also links to the host parameter it belongs
// to.
Host::Status Plugin::DescribeElementParameters(uint32_t count, void* records) {
    return Host::DescribeElementList(elementParameters, hostParameters, count, records, HostTranslations());
}

Host::Status Plugin::GetValue(bool hostList, Host::Side side, void* block) {
    // Optional so that the scope is entered only for the processing side; being declared first, it
    // lasts until the read has finished.
    std::optional<ProcessingThreadScope> scope;
    if (side == Host::Side::Processing) scope.emplace(*this);
    HostParameterTarget hostTarget(*this);
    ElementParameterTarget elementTarget(*this);
    return hostList ? Host::ReadValueByIndex(hostParameters, hostTarget, side, block)
                    : Host::ReadValueByIndex(elementParameters, elementTarget, side, block);
}

// The steps run in a fixed order: check the index, ask the hook, write inside the processing
// scope, announce a change, settle the latency. A failed write returns before the last two.
Host::Status Plugin::SetValue(bool hostList, Host::Side side, void* block) {
    const auto index = Host::Load<uint32_t>(block, 0);
    const auto& list = hostList ? hostParameters : elementParameters;
    // Checked before the hook, which therefore sees only valid indices. With five host parameters,
    // index 4 passes and 5 is refused.
    if (index >= list.size()) return Host::Status::Unsupported;
    // A hook that returns 1 has taken the change over: the host sees success, but nothing is
    // written, announced or resolved here. With another result the write goes on. Element
    // parameters bypass the hook.
    if (hostList && hostParameterHook && hostParameterHook(side, index) == 1) return Host::Status::Success;
    std::optional<ProcessingThreadScope> scope;
    if (side == Host::Side::Processing) scope.emplace(*this);
    HostParameterTarget hostTarget(*this);
    ElementParameterTarget elementTarget(*this);
    const Host::ApplyResult result = hostList ? Host::ApplyValueByIndex(list, hostTarget, side, block)
                                              : Host::ApplyValueByIndex(list, elementTarget, side, block);
    if (result.status != Host::Status::Success) return result.status;
    // An unchanged value wakes nobody.
    if (result.changed) {
        if (side == Host::Side::UI)
            PostEditorUpdate();
        else
            timer.RequestIdle();  // the timer dispatches the change to the editor side
    }
    // Runs after a successful write even when the value did not change, and still inside the
    // processing scope if there is one.
    latency.ResolvePendingLatency(ToElementSide(side));
    return Host::Status::Success;
}

Host::Status Plugin::GetHostParameterValue(Host::Side side, void* block) {
    return GetValue(true, side, block);
}

Host::Status Plugin::SetHostParameterValue(Host::Side side, void* block) {
    return SetValue(true, side, block);
}

Host::Status Plugin::GetElementParameterValue(Host::Side side, void* block) {
    return GetValue(false, side, block);
}

Host::Status Plugin::SetElementParameterValue(Host::Side side, void* block) {
    return SetValue(false, side, block);
}

// After the swap the parameter holds the former hook, which is destroyed on return. An empty
// function removes the hook.
void Plugin::InstallHostParameterHook(std::function<int(Host::Side, uint32_t)> hook) {
    std::swap(hostParameterHook, hook);
}

// Matches on element name and key together, since several elements may use the same key. An
// element parameter with no host counterpart gives nullopt, and ReportEdit then stays silent.
std::optional<uint32_t> Plugin::FindHostIndex(DSP::Element* element, const String& key) const {
    if (element == nullptr) return std::nullopt;
    const String name = element->GetName();
    for (size_t i = 0; i < hostParameters.size(); ++i)
        if (hostParameters[i].elementName == name && hostParameters[i].key == key)
            return static_cast<uint32_t>(i);
    return std::nullopt;
}

// Kind 0 begins a gesture, 1 reports a value and 2 ends the gesture. Nothing is reported while
// state or the transform is being rebuilt, so those changes do not reach the host as edits.
void Plugin::ReportEdit(int32_t kind, DSP::Element* element, const String& key) {
    if (stateRebuild.load() || rebuilding.load() || !reportEditsToHost) return;
    // Begin and end bracket an editor gesture; without an editor there is none.
    if (kind != 1 && !HasEditor()) return;
    const auto index = FindHostIndex(element, key);
    if (!index) return;
    // Read back from the editor side instead of being passed in, so begin and end reports carry
    // the current value too.
    const float value =
        Host::ParameterToHostValue(ToHostValue(transform->GetHostParamValue(DSP::kGuiSide, *index)));
    NotifyParameterEdit(kind, static_cast<int32_t>(*index), value);
}

void Plugin::OnParamBeginEdit(DSP::Element* element, const String& paramName) {
    ReportEdit(0, element, paramName);
}

void Plugin::OnParamValueChanged(DSP::Element* element, const String& paramName) {
    ReportEdit(1, element, paramName);
}

void Plugin::OnParamEndEdit(DSP::Element* element, const String& paramName) {
    ReportEdit(2, element, paramName);
}

// For callers that already know the host index, so no lookup is needed. An index past the list is
// ignored, and the value sent is a plain 0.0f, unlike in ReportEdit.
void Plugin::OnParamEditBegin(uint32_t hostIndex) {
    if (HasEditor() && hostIndex < hostParameters.size())
        NotifyParameterEdit(0, static_cast<int32_t>(hostIndex), 0.0f);
}

void Plugin::OnParamEditEnd(uint32_t hostIndex) {
    if (HasEditor() && hostIndex < hostParameters.size())
        NotifyParameterEdit(2, static_cast<int32_t>(hostIndex), 0.0f);
}

// Forwards the value as given, without reading the transform, and needs no open editor, just as
// kind 1 in ReportEdit.
void Plugin::OnParamEditValue(uint32_t hostIndex, float value) {
    if (hostIndex < hostParameters.size() && reportEditsToHost)
        NotifyParameterEdit(1, static_cast<int32_t>(hostIndex), value);
}

}  // namespace Instance
