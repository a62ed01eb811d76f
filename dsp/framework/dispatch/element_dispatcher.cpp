/*
 * Turns parameter declarations into records that carry values between the audio and GUI sides, and
 * into named handles for lookup. Registration calls only fill pending entries;
 * FinishParamRegistration then walks them in index order, creates one record and handle for each
 * valid entry, runs the deferred links and broadcasts the initial values. Later sets by index go
 * straight to a record, while sets by name go through the handle. Setters, listeners and links
 * share two tag slots, one per side, so a change caused by another change carries the first one's
 * tag. DispatchParamChanges polls all records before it lets them deliver.
 */
#include "dsp/framework/dispatch/element_dispatcher.h"

#include <cstdio>
#include <stdexcept>

#include "dsp/framework/dispatch/element_dispatcher_controllers.h"

namespace DSP {

namespace {

constexpr ElementImpl::Config kDispatcherConfig{0.01f, 0, 0, 1, false};

// A bool parameter is registered without a range, so for bool the argument is ignored and the
// result is always false to true.
template <class T>
[[nodiscard]] value_range<T> FixedRange(value_range<T> range) {
    if constexpr (std::is_same_v<T, bool>)
        return {false, true};
    else
        return range;
}

}  // namespace

// --- parameter objects ---

template <class T>
void ElementDispatcherParam<T>::BeginEdit() {
    // Only tells the host, by parameter name, that an edit starts; no value changes here. EndEdit
    // is the matching call.
    element->GetHost()->OnParamBeginEdit(element, name);
}
template <class T>
void ElementDispatcherParam<T>::EndEdit() {
    element->GetHost()->OnParamEndEdit(element, name);
}
template <class T>
Element* ElementDispatcherParam<T>::GetElement() const {
    return element;
}
// The members are defined in this source file, so other sources can link only against the value
// types instantiated here. A new type needs its own line.
template class ElementDispatcherParam<float>;
template class ElementDispatcherParam<bool>;
template class ElementDispatcherParam<unsigned>;

// Maps a value to its text by its distance from the range minimum. With range 2 to 4 and three
// names, value 3 gives valueNames[1] and value 5 gives a default String.
String ElementDispatcherParamEnum::GetValueName(unsigned value) const {
    const value_range<unsigned> range = GetRange();
    // The last test covers a name list shorter than the range, such as the empty one left by a
    // null valueNames. The subtraction cannot wrap because values below min are already rejected.
    if (value < range.min || value > range.max || value - range.min >= valueNames.size()) return String();
    return valueNames[value - range.min];
}

// --- registration ---

ElementDispatcher::ParamRegistration& ElementDispatcher::ParamRegistration::LinkTo(ElementDispatcher* target,
                                                                                   uint32_t targetIndex) {
    // The lambda gets copies of the element pointer and index, not this, because the
    // ParamRegistration is a short-lived value that is usually gone when the action runs.
    ElementDispatcher* source = element;
    const uint32_t sourceIndex = index;
    // The source record does not exist until FinishParamRegistration creates it, so the link is
    // stored with the entry and made there.
    element->EntryAt(index).deferredActions.push_back([source, sourceIndex, target, targetIndex] {
        DispatchInfoBase* record = source->dispatchList.FindAny(sourceIndex);
        if (record == nullptr) return;
        auto addLink = [&]<class T>(DispatchInfo<T>* typed) {
            // A change is forwarded only on the side where it began: the command that later applies a GUI
            // change on the audio side leaves the target alone.
            typed->AddLink([target, targetIndex](int side, T value, ChangeTag tag) {
                if (TagSide(tag) != static_cast<uint32_t>(side)) return;
                // Lends the original tag to the target for this one set: SetParamValue reads it
                // through TagFor, and the scope then restores the earlier slot content. Links
                // further down the chain therefore see where the change began.
                TagScope scope(target->SlotFor(side), tag);
                target->SetParamValue<T>(side, targetIndex, value);
            });
        };
        // The source's kind fixes T for the forwarded set, and the target is looked up with the
        // same T, so a target of another kind never takes the value.
        switch (record->GetKind()) {
            case ParamKind::kFloat:
                addLink(static_cast<DispatchInfo<float>*>(record));
                break;
            case ParamKind::kBool:
                addLink(static_cast<DispatchInfo<bool>*>(record));
                break;
            case ParamKind::kEnum:
                addLink(static_cast<DispatchInfo<unsigned>*>(record));
                break;
        }
    });
    return *this;
}

// Edits the pending entry, so it must be called before FinishParamRegistration passes the
// description on to the parameter object.
ElementDispatcher::ParamRegistration& ElementDispatcher::ParamRegistration::SetUnitText(
    const String& unitText) {
    Description().unitText = unitText;
    return *this;
}

ElementDispatcher::ParamRegistration& ElementDispatcher::ParamRegistration::SetHostFlag() {
    Description().hostFlag = true;
    return *this;
}

// The reference points into the registrations vector. Do not keep it across another registration,
// which may grow the vector and move its entries.
ParamDescription& ElementDispatcher::ParamRegistration::Description() {
    return element->EntryAt(index).description;
}

ElementDispatcher::ElementDispatcher(ElementHost* host, const String& name, float sampleRate,
                                     int channelLayout)
    : ElementImpl(host, name, sampleRate, channelLayout, kDispatcherConfig) {
    dispatchList.mailbox = this;
}

ElementDispatcher::~ElementDispatcher() = default;

// Grows the list on demand, so indices may be registered in any order. Index 5 on an empty list
// makes entries 0 to 5, and those never filled stay monostate, which FinishParamRegistration
// reports. The cast comes before the addition so that the largest uint32_t does not wrap to 0
// where size_t is wider.
ElementDispatcher::Registration& ElementDispatcher::EntryAt(uint32_t index) {
    if (index >= registrations.size()) registrations.resize(static_cast<size_t>(index) + 1);
    return registrations[index];
}

// A name used twice keeps the later index here; the clash itself is reported when CreateParam
// meets the name again.
void ElementDispatcher::SetName(uint32_t index, const String& name) {
    nameToIndex[name] = index;
}

// The audio variable takes the default at once, so the rest of the constructor can already read
// it; no listener runs yet. Registering an index again replaces its info but keeps the links and
// description collected so far.
ElementDispatcher::ParamRegistration ElementDispatcher::RegisterFloatParam(
    uint32_t index, const String& name, value_range<float> range, float defaultValue, float* audioValue,
    AudioListener<float> audioListener, GuiOverride<float> guiOverride) {
    *audioValue = defaultValue;
    EntryAt(index).info =
        FloatInfo{name, range, defaultValue, audioValue, std::move(audioListener), std::move(guiOverride)};
    SetName(index, name);
    return {this, index};
}

ElementDispatcher::ParamRegistration ElementDispatcher::RegisterBoolParam(uint32_t index, const String& name,
                                                                          bool defaultValue, bool* audioValue,
                                                                          AudioListener<bool> audioListener,
                                                                          GuiOverride<bool> guiOverride) {
    *audioValue = defaultValue;
    EntryAt(index).info =
        BoolInfo{name, defaultValue, audioValue, std::move(audioListener), std::move(guiOverride)};
    SetName(index, name);
    return {this, index};
}

// valueNames must hold max - min + 1 texts. They are copied into Strings, so the array need not
// outlive the call.
ElementDispatcher::ParamRegistration ElementDispatcher::RegisterEnumParam(
    uint32_t index, const String& name, value_range<unsigned> range, unsigned defaultValue,
    const char* const* valueNames, unsigned* audioValue, AudioListener<unsigned> audioListener,
    GuiOverride<unsigned> guiOverride) {
    *audioValue = defaultValue;
    std::vector<String> names;
    if (valueNames != nullptr && range.max >= range.min) {
        // Ends by comparing after the body instead of with v <= range.max, which would hold
        // forever if max were the largest unsigned. For range 1 to 3 it reads valueNames[0], [1]
        // and [2].
        for (unsigned v = range.min;; ++v) {
            names.emplace_back(valueNames[v - range.min]);
            if (v == range.max) break;
        }
    }
    EntryAt(index).info = EnumInfo{name,
                                   range,
                                   defaultValue,
                                   std::move(names),
                                   audioValue,
                                   std::move(audioListener),
                                   std::move(guiOverride)};
    SetName(index, name);
    return {this, index};
}

// Gives the proxy an audio variable of its own and no listeners; its changes reach the child only
// through the link. On a fault the index stays without info, and the caller still gets a usable
// registration object.
ElementDispatcher::ParamRegistration ElementDispatcher::RegisterChildParam(uint32_t index, const String& name,
                                                                           ElementDispatcher* child,
                                                                           const String& childName) {
    const ElementParamVariant* handle = child->GetParam(childName);
    if (handle == nullptr) {
        OnRegistrationFault(String("Child parameter \"%1\" does not exist").Arg(childName));
        return {this, index};
    }
    const ElementParamVariant keep = *handle;  // the child's map is not ours to rely on meanwhile
    std::optional<ParamRegistration> registration;
    if (ElementDispatcherParam<float>* param = child->FindFloatParam(childName)) {
        float& value = proxyFloats.emplace_back();
        registration = RegisterFloatParam(index, name, param->GetRange(), param->GetDefault(), &value);
        registration->LinkTo(child, param->GetIndex());
    } else if (ElementDispatcherParam<bool>* param = child->FindBoolParam(childName)) {
        // Unlike std::vector<bool>, a list holds real bool objects, so a reference and a pointer
        // to the element can be taken.
        bool& value = proxyBools.emplace_back();
        registration = RegisterBoolParam(index, name, param->GetDefault(), &value);
        registration->LinkTo(child, param->GetIndex());
    } else if (ElementDispatcherParamEnum* param = child->FindEnumParam(childName)) {
        unsigned& value = proxyValues.emplace_back();
        const value_range<unsigned> range = param->GetRange();
        // The child offers its names as Strings, not as the C text array this call expects, so
        // null is passed and the names are filled into the entry afterwards.
        registration = RegisterEnumParam(index, name, range, param->GetDefault(), nullptr, &value);
        auto& names = std::get<EnumInfo>(EntryAt(index).info).valueNames;
        if (range.max >= range.min) {
            for (unsigned v = range.min;; ++v) {
                names.push_back(param->GetValueName(v));
                if (v == range.max) break;
            }
        }
        registration->LinkTo(child, param->GetIndex());
    } else {
        // The name exists, but none of the three typed lookups accepted the object behind it.
        OnRegistrationFault(String("Child parameter \"%1\" is not a dispatcher parameter").Arg(childName));
        return {this, index};
    }
    // Copied after the entry is filled and before returning, so SetUnitText or SetHostFlag on the
    // result adjusts the proxy's description and not the child's.
    EntryAt(index).description = child->FindParam(childName);
    return *registration;
}

ElementDispatcher::ParamRegistration ElementDispatcher::RegisterChildFloatParam(
    uint32_t index, const String& name, ElementDispatcher* child, const String& childName,
    value_range<float> range, std::optional<float>& defaultValue) {
    ElementDispatcherParam<float>* param = child->FindFloatParam(childName);
    const value_range<float> childRange = param != nullptr ? param->GetRange() : value_range<float>{};
    // A range with max below min, such as 1 to 0, means "take the child's"; one with min equal to
    // max counts as given.
    const value_range<float> chosenRange = range.max >= range.min ? range : childRange;
    if (!defaultValue) defaultValue = param != nullptr ? param->GetDefault() : 0.0f;
    float& value = proxyFloats.emplace_back();
    // Registered even when the child parameter was not found, so the index is filled and the
    // indices after it keep their positions.
    ParamRegistration registration = RegisterFloatParam(index, name, chosenRange, *defaultValue, &value);
    if (param == nullptr) {
        OnRegistrationFault(String("Child parameter \"%1\" is not a float parameter").Arg(childName));
        return registration;
    }
    registration.LinkTo(child, param->GetIndex());
    EntryAt(index).description = child->FindParam(childName);
    // The child already finished with its own default, so the chosen default is set in its record
    // directly. The tag is the one in effect on the child's audio side, or 0 when none is.
    if (DispatchInfo<float>* record = child->dispatchList.Find<float>(param->GetIndex()))
        record->SetValue(kAudioSide, *defaultValue, child->audioTagInEffect.value_or(0));
    // Polls the child now, so its GUI side can pick up the value just set without waiting for the
    // next regular poll.
    child->DispatchParamChanges();
    return registration;
}

// Uses up the info: listeners and value names are moved out of it, so it can run only once per
// entry. On success it adds exactly one record and one map entry.
template <class Info>
void ElementDispatcher::CreateParam(uint32_t index, Info& info, const ParamDescription& description) {
    using T = std::remove_pointer_t<decltype(info.audioValue)>;
    // Checked before anything is created, so the first parameter with a name wins. The caller
    // recognises the refusal by the unchanged record count.
    if (paramMap.contains(info.name)) {
        OnRegistrationFault(String("Parameter \"%1\" has already been registered").Arg(info.name));
        OnRegistrationFault(String("Parameter registration for parameter index %1 failed. Was there already "
                                   "a parameter with the "
                                   "same ID?")
                                .ArgUInt(index));
        return;
    }
    *info.audioValue = info.defaultValue;
    // The handle stores this position, not the registered index; the two agree as long as no
    // earlier entry was skipped.
    const auto position = static_cast<uint32_t>(dispatchList.records.size());
    // While a wrapped function runs, setters of this element pass on the tag of the change that triggered it.
    AudioListener<T> audio;
    if (info.audioListener) {
        audio = [this, f = std::move(info.audioListener)](T value, ChangeTag tag) {
            TagScope scope(audioTagInEffect, tag);
            f(value, tag);
        };
    }
    GuiOverride<T> gui;
    // Left empty when there is no override, because a wrapper that is always set would look like
    // an override and take the place of the posted command.
    if (info.guiOverride) {
        gui = [this, f = std::move(info.guiOverride)](T value, ChangeTag tag) {
            TagScope scope(guiTagInEffect, tag);
            f(value, tag);
        };
    }
    ElementHost* host = GetHost();
    // Captures a copy of the name, since the info it comes from is destroyed when registrations is
    // cleared.
    auto hostNotify = [host, this, name = info.name] { host->OnParamValueChanged(this, name); };
    const value_range<T> range = [&] {
        if constexpr (std::is_same_v<T, bool>)
            return FixedRange(value_range<bool>{});
        else
            return info.range;
    }();
    dispatchList.records.push_back(std::make_unique<DispatchInfo<T>>(info.audioValue, range, std::move(audio),
                                                                     std::move(gui), hostNotify, this));
    // Enums need the derived class that also carries the value names; the other two kinds share
    // the plain template.
    if constexpr (std::is_same_v<T, unsigned>) {
        auto param = std::make_shared<ElementDispatcherParamEnum>(info.name, this, &dispatchList, position,
                                                                  range, info.defaultValue, description,
                                                                  std::move(info.valueNames));
        paramMap.emplace(info.name, ElementParamEnum(param));
    } else {
        auto param = std::make_shared<ElementDispatcherParam<T>>(info.name, this, &dispatchList, position,
                                                                 range, info.defaultValue, description);
        paramMap.emplace(info.name, ElementParam<T>(param));
    }
}

void ElementDispatcher::FinishParamRegistration() {
    if (finishCalled) return;
    // Set before the work starts, so a nested call returns at once and FindParam switches to the
    // finished parameter objects.
    finishCalled = true;
    // Builds the reverse table for GetParamName. If two names were given to one index, the one
    // that sorts last stays.
    for (const auto& [name, index] : nameToIndex) {
        if (index >= namesByIndex.size()) namesByIndex.resize(static_cast<size_t>(index) + 1);
        namesByIndex[index] = name;
    }
    // Records are appended in index order, and the setters use the index as the position in that
    // list. If only 0 and 2 were registered, 1 is reported as missing, and 2 lands at position 1
    // and is reported as being in the wrong index.
    for (uint32_t n = 0; n < registrations.size(); ++n) {
        Registration& entry = registrations[n];
        if (std::holds_alternative<std::monostate>(entry.info)) {
            OnRegistrationFault(String("Parameter index %1 has not been registered").ArgUInt(n));
            continue;
        }
        const size_t before = dispatchList.records.size();
        std::visit(
            [&](auto& info) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(info)>, std::monostate>)
                    CreateParam(n, info, entry.description);
            },
            entry.info);
        if (dispatchList.records.size() == before) continue;  // the duplicate was reported
        // The misplaced record stays in the list, but its links are not made: they would look up
        // the source by index and find a different record or none.
        if (before != n) {
            OnRegistrationFault(
                String("Parameter registration for parameter index %1 returned in the wrong index: %2")
                    .ArgUInt(n)
                    .ArgUInt(static_cast<unsigned>(before)));
            continue;
        }
        // Record n exists now, so the links can attach to it. This comes before the broadcast, so
        // the links are in place by then.
        for (const std::function<void()>& action : entry.deferredActions)
            action();
    }
    // Starts only when every record exists, so a listener run by the broadcast can already set
    // other parameters of this element.
    BeginParamUpdate();
    for (const auto& record : dispatchList.records)
        record->BroadcastInitialValue();
    EndParamUpdate();
    // Listeners may have changed child parameters during the broadcast, so the children are polled
    // once here.
    for (uint32_t i = 0; i < GetNumChildren(); ++i)
        GetChild(i)->DispatchParamChanges();
    GetHost()->Reserve(GetProcessingMemoryNeeded());
    // From here on, ParamRegistration objects have no entry left to act on.
    registrations.clear();
    if (markRegistrationFinished) SetRegistrationFinished();
}

// Reports and returns, so registration goes on and one run can show several faults. While
// constructors run, a virtual call reaches only overrides of the class being constructed or its
// bases, not those of classes derived further.
void ElementDispatcher::OnRegistrationFault(const String& text) {
    std::fprintf(stderr, "%s\n", text.CStr());
}

// --- lookups ---

ParamValue ElementDispatcher::GetParamValueByName(int side, const String& name) const {
    const auto found = paramMap.find(name);
    // An unknown name yields a float 0, whatever kind the caller expected.
    return found != paramMap.end() ? ValueOf(found->second, side) : 0.0f;
}

void ElementDispatcher::SetParamValueByName(int side, const String& name, const ParamValue& value) {
    const auto found = paramMap.find(name);
    // Handles and values list their kinds in the same order, so comparing variant indices compares
    // kinds. A bool sent to a float parameter is dropped here, which keeps std::get below from
    // throwing.
    if (found == paramMap.end() || found->second.index() != value.index()) return;
    std::visit(
        [&](const auto& handle) {
            using T = typename std::decay_t<decltype(handle)>::Value;
            // Always makes a new tag for the side and leaves the tag slots out, unlike the setters
            // by index.
            if (handle) handle->SetValue(side, std::get<T>(value), MakeChangeTag(side, false));
        },
        found->second);
}

const ParamDescription& ElementDispatcher::FindParam(const String& name) const {
    // Before the finish, descriptions exist only in the pending entries. A reference returned from
    // here lasts until the next registration or the finish.
    if (!finishCalled) {
        const auto found = nameToIndex.find(name);
        if (found == nameToIndex.end() || found->second >= registrations.size())
            return ParamDescription::Empty();
        return registrations[found->second].description;
    }
    if (const auto* param = FindFloatParam(name)) return param->GetDisplayInfo();
    if (const auto* param = FindBoolParam(name)) return param->GetDisplayInfo();
    if (const auto* param = FindEnumParam(name)) return param->GetDisplayInfo();
    return ParamDescription::Empty();
}

// Visits in the map's name order, not in index order.
void ElementDispatcher::VisitParams(ParamVisitor& visitor) {
    for (auto& [name, handle] : paramMap) {
        // Relies on the ParamKind values matching the order of the handle variant: float, bool,
        // enum. Change both together, or std::get throws.
        switch (static_cast<ParamKind>(handle.index())) {
            case ParamKind::kFloat:
                visitor.VisitFloatParam(name, std::get<0>(handle));
                break;
            case ParamKind::kBool:
                visitor.VisitBoolParam(name, std::get<1>(handle));
                break;
            case ParamKind::kEnum:
                visitor.VisitEnumParam(name, std::get<2>(handle));
                break;
        }
    }
}

namespace {

// The dispatcher's parameter object behind the named handle of kind Handle, or null.
template <class Param, class Handle>
[[nodiscard]] Param* FindTyped(const ParamMap& map, const String& name) {
    const auto found = map.find(name);
    if (found == map.end()) return nullptr;
    const auto* handle = std::get_if<Handle>(&found->second);
    if (handle == nullptr) return nullptr;
    // The cast gives null when the handle holds a parameter object of another class;
    // RegisterChildParam relies on this to detect parameters it cannot link.
    if constexpr (std::is_same_v<Handle, ElementParamEnum>)
        return dynamic_cast<Param*>(handle->GetEnum());
    else
        return dynamic_cast<Param*>(handle->Get());
}

}  // namespace

ElementDispatcherParam<float>* ElementDispatcher::FindFloatParam(const String& name) const {
    return FindTyped<ElementDispatcherParam<float>, ElementParam<float>>(paramMap, name);
}

ElementDispatcherParam<bool>* ElementDispatcher::FindBoolParam(const String& name) const {
    return FindTyped<ElementDispatcherParam<bool>, ElementParam<bool>>(paramMap, name);
}

ElementDispatcherParamEnum* ElementDispatcher::FindEnumParam(const String& name) const {
    return FindTyped<ElementDispatcherParamEnum, ElementParamEnum>(paramMap, name);
}

// The table is filled by FinishParamRegistration, so before that every index gives a default
// String.
String ElementDispatcher::GetParamName(uint32_t index) const {
    return index < namesByIndex.size() ? namesByIndex[index] : String();
}

Controller::ControllerSet* ElementDispatcher::GetControllerSet() {
    // Without this test, a set whose constructor asks for the set would recurse without end,
    // because controllerSet is still empty at that point.
    if (creatingControllerSet) {
        throw std::logic_error(
            "Calling ElementDispatcher::GetControllerSet() recursively. Make sure your custom controller "
            "set's "
            "constructor does not call through to GetControllerSet()!");
    }
    if (controllerSet) return controllerSet.get();
    creatingControllerSet = true;
    std::unique_ptr<Controller::ControllerSet> created;
    try {
        created = CreateControllerSet();
    } catch (...) {
        // Cleared on failure too, so a later call can try again instead of being taken for a
        // recursive one.
        creatingControllerSet = false;
        throw;
    }
    creatingControllerSet = false;
    controllerSet = std::move(created);  // replaces (and deletes) one stored meanwhile
    return controllerSet.get();
}

std::unique_ptr<Controller::ControllerSet> ElementDispatcher::CreateControllerSet() {
    return std::make_unique<Controller::ElementDispatcherControllerSet>(this);
}

// --- setters and polling ---

ChangeTag ElementDispatcher::TagFor(int side) const noexcept {
    // Any side other than kGuiSide uses the audio slot. Inside a GUI override the slot holds the
    // triggering tag, so nested sets keep it; outside, the slot is empty and a new tag for the
    // side is made.
    const std::optional<ChangeTag>& slot = side == kGuiSide ? guiTagInEffect : audioTagInEffect;
    return slot.value_or(MakeChangeTag(side, false));
}

template <class T>
void ElementDispatcher::SetParamValue(int side, uint32_t index, T value) {
    if (DispatchInfo<T>* record = dispatchList.Find<T>(index)) record->SetValue(side, value, TagFor(side));
}

void ElementDispatcher::SetFloatParamValue(int side, uint32_t index, float value) {
    SetParamValue<float>(side, index, value);
}
void ElementDispatcher::SetBoolParamValue(int side, uint32_t index, bool value) {
    SetParamValue<bool>(side, index, value);
}
void ElementDispatcher::SetEnumParamValue(int side, uint32_t index, unsigned value) {
    SetParamValue<unsigned>(side, index, value);
}

void ElementDispatcher::SetFloatParamGUIValue(uint32_t index, float value) {
    if (DispatchInfo<float>* record = dispatchList.Find<float>(index)) record->SetGuiValueOnly(value);
}

// Pair each call with DecrementCommandsInFlight for the same index; otherwise HasCommandsInFlight
// keeps returning true.
void ElementDispatcher::IncrementCommandsInFlight(uint32_t index) noexcept {
    if (DispatchInfoBase* record = dispatchList.FindAny(index)) record->IncrementCommandsInFlight();
}
void ElementDispatcher::DecrementCommandsInFlight(uint32_t index) noexcept {
    if (DispatchInfoBase* record = dispatchList.FindAny(index)) record->DecrementCommandsInFlight();
}
bool ElementDispatcher::HasCommandsInFlight(uint32_t index) const noexcept {
    const DispatchInfoBase* record = dispatchList.FindAny(index);
    return record != nullptr && record->GetCommandsInFlight() != 0;
}

void ElementDispatcher::DispatchParamChanges() {
    // Children finish their own polls and deliveries first, so this element's hook runs with them
    // up to date.
    for (uint32_t i = 0; i < GetNumChildren(); ++i)
        GetChild(i)->DispatchParamChanges();
    bool anyChanged = false;
    // Poll stands on the left of the || so it runs for every record; the other way round, the
    // first change would stop the rest from being polled.
    for (const auto& record : dispatchList.records)
        anyChanged = record->Poll() || anyChanged;
    // The deliveries run even when the hook throws, so no change stays pending.
    try {
        ParamChangesDispatched(anyChanged);
    } catch (...) {
        for (const auto& record : dispatchList.records)
            record->Deliver();
        throw;
    }
    // A separate loop, so no delivery starts before every record has been polled and the hook has
    // run.
    for (const auto& record : dispatchList.records)
        record->Deliver();
}

}  // namespace DSP
