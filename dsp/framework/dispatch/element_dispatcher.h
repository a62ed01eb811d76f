#pragma once

// The element base that gives a DSP element typed, named parameters. The derived element's constructor
// registers every parameter under a dense index (for its own code) and a unique name (for saved state, key
// paths, controllers and the host), with its range, default, the element's own audio variable and optional
// listeners, then calls FinishParamRegistration once. From then on parameters are set by index through the
// setters below or by name through the Element interface, and the GUI side polls audio-side changes.
//
// Threads: registration, lookups and GUI-side sets (side 1) on the UI thread; sets with side 0 in
// processing (or under the processing lock, or during construction). The audio side never touches the maps.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "controller/controller_set.h"
#include "dsp/framework/dispatch/dispatch_info.h"
#include "dsp/framework/dispatch/element_dispatcher_param.h"
#include "dsp/framework/elements/element_impl.h"

namespace DSP {

class ElementDispatcher : public ElementImpl {
public:
    /// Runs on the audio side after the audio variable took a new value, and once with the initial value.
    template <class T>
    using AudioListener = std::function<void(T, ChangeTag)>;
    /// Runs on the GUI side instead of posting a command when the GUI-side value changes.
    template <class T>
    using GuiOverride = std::function<void(T, ChangeTag)>;

    /// The result of a registration call; valid until FinishParamRegistration.
    class ParamRegistration {
    public:
        ParamRegistration(ElementDispatcher* element, uint32_t index) noexcept
            : element(element), index(index) {}
        /// Forwards every change of this parameter, on the side where it began, to parameter `targetIndex`
        /// of `target`, which must be of the same kind.
        ParamRegistration& LinkTo(ElementDispatcher* target, uint32_t targetIndex);
        ParamRegistration& SetUnitText(const String& unitText);
        ParamRegistration& SetHostFlag();
        /// The description the parameter will get.
        [[nodiscard]] ParamDescription& Description();
        [[nodiscard]] uint32_t GetIndex() const noexcept { return index; }

    private:
        ElementDispatcher* element;
        uint32_t index;
    };

    ElementDispatcher(ElementHost* host, const String& name, float sampleRate, int channelLayout);
    ~ElementDispatcher() override;

    // registration (derived constructor)

    ParamRegistration RegisterFloatParam(uint32_t index, const String& name, value_range<float> range,
                                         float defaultValue, float* audioValue,
                                         AudioListener<float> audioListener = {},
                                         GuiOverride<float> guiOverride = {});
    ParamRegistration RegisterBoolParam(uint32_t index, const String& name, bool defaultValue,
                                        bool* audioValue, AudioListener<bool> audioListener = {},
                                        GuiOverride<bool> guiOverride = {});
    /// `valueNames`: one C text per value from min to max, or null for none.
    ParamRegistration RegisterEnumParam(uint32_t index, const String& name, value_range<unsigned> range,
                                        unsigned defaultValue, const char* const* valueNames,
                                        unsigned* audioValue, AudioListener<unsigned> audioListener = {},
                                        GuiOverride<unsigned> guiOverride = {});
    /// Member-function forms: the functions take only the value; a null pointer means none.
    template <class Derived>
    ParamRegistration RegisterFloatParam(uint32_t index, const String& name, value_range<float> range,
                                         float defaultValue, float* audioValue, void (Derived::*audio)(float),
                                         void (Derived::*gui)(float) = nullptr) {
        return RegisterFloatParam(index, name, range, defaultValue, audioValue, Bind<float>(audio),
                                  Bind<float>(gui));
    }
    template <class Derived>
    ParamRegistration RegisterBoolParam(uint32_t index, const String& name, bool defaultValue,
                                        bool* audioValue, void (Derived::*audio)(bool),
                                        void (Derived::*gui)(bool) = nullptr) {
        return RegisterBoolParam(index, name, defaultValue, audioValue, Bind<bool>(audio), Bind<bool>(gui));
    }
    template <class Derived>
    ParamRegistration RegisterEnumParam(uint32_t index, const String& name, value_range<unsigned> range,
                                        unsigned defaultValue, const char* const* valueNames,
                                        unsigned* audioValue, void (Derived::*audio)(unsigned),
                                        void (Derived::*gui)(unsigned) = nullptr) {
        return RegisterEnumParam(index, name, range, defaultValue, valueNames, audioValue,
                                 Bind<unsigned>(audio), Bind<unsigned>(gui));
    }
    /// Registers a proxy of the child's parameter `childName` (same kind, range, default, value names and
    /// description), linked to it. The child must have finished its registration.
    ParamRegistration RegisterChildParam(uint32_t index, const String& name, ElementDispatcher* child,
                                         const String& childName);
    /// A float proxy with its own range (used when max >= min) and default (used when present; the chosen
    /// default is written back). Also sets the child's parameter to that default on the audio side.
    ParamRegistration RegisterChildFloatParam(uint32_t index, const String& name, ElementDispatcher* child,
                                              const String& childName, value_range<float> range,
                                              std::optional<float>& defaultValue);
    /// Creates the parameters, reports registration faults, broadcasts the initial values inside a
    /// parameter-update bracket and reserves processing memory. Only the first call does anything.
    void FinishParamRegistration();

    // Element parameter operations (UI side)

    [[nodiscard]] uint32_t GetNumParams() const override { return static_cast<uint32_t>(paramMap.size()); }
    [[nodiscard]] ParamValue GetParamValueByName(int side, const String& name) const override;
    void SetParamValueByName(int side, const String& name, const ParamValue& value) override;
    [[nodiscard]] const ParamMap& GetParamMap() const override { return paramMap; }
    [[nodiscard]] ParamMap& GetParamMap() override { return paramMap; }
    [[nodiscard]] const ParamDescription& FindParam(const String& name) const override;
    void VisitParams(ParamVisitor& visitor) override;
    /// The element's controller set, made by CreateControllerSet on first use and owned by the element.
    /// Throws std::logic_error when called again from inside CreateControllerSet.
    [[nodiscard]] Controller::ControllerSet* GetControllerSet() override;
    /// A new set for this element; by default one controller per parameter name.
    [[nodiscard]] virtual std::unique_ptr<Controller::ControllerSet> CreateControllerSet();

    [[nodiscard]] ElementDispatcherParam<float>* FindFloatParam(const String& name) const;
    [[nodiscard]] ElementDispatcherParam<bool>* FindBoolParam(const String& name) const;
    [[nodiscard]] ElementDispatcherParamEnum* FindEnumParam(const String& name) const;
    /// Null String beyond the registered indices.
    [[nodiscard]] String GetParamName(uint32_t index) const;
    [[nodiscard]] const DispatchList& GetDispatchList() const noexcept { return dispatchList; }

    // setters: side 1 on the GUI thread, side 0 on the audio side. The tag is the one in effect for that side
    // (while a listener or link of this element runs) or {side, not from the host}. Out-of-range indices
    // and parameters of another kind are ignored.

    void SetFloatParamValue(int side, uint32_t index, float value);
    void SetBoolParamValue(int side, uint32_t index, bool value);
    void SetEnumParamValue(int side, uint32_t index, unsigned value);
    /// Only the GUI-side value of a float parameter, unclamped: signal and host, no command.
    void SetFloatParamGUIValue(uint32_t index, float value);
    /// Bracket changes an element makes through commands of its own, so polling holds back meanwhile.
    void IncrementCommandsInFlight(uint32_t index) noexcept;
    void DecrementCommandsInFlight(uint32_t index) noexcept;
    [[nodiscard]] bool HasCommandsInFlight(uint32_t index) const noexcept;

    /// GUI side: children first, then this element's polls, the hook, and the deliveries.
    void DispatchParamChanges() override;

protected:
    /// After the polls of DispatchParamChanges, before the deliveries.
    virtual void ParamChangesDispatched(bool /*anyChanged*/) {}
    /// A registration fault found by FinishParamRegistration (a programming error of the constructor).
    /// Writes the text to stderr.
    virtual void OnRegistrationFault(const String& text);

private:
    struct FloatInfo {
        String name;
        value_range<float> range;
        float defaultValue;
        float* audioValue;
        AudioListener<float> audioListener;
        GuiOverride<float> guiOverride;
    };
    struct BoolInfo {
        String name;
        bool defaultValue;
        bool* audioValue;
        AudioListener<bool> audioListener;
        GuiOverride<bool> guiOverride;
    };
    struct EnumInfo {
        String name;
        value_range<unsigned> range;
        unsigned defaultValue;
        std::vector<String> valueNames;
        unsigned* audioValue;
        AudioListener<unsigned> audioListener;
        GuiOverride<unsigned> guiOverride;
    };
    struct Registration {
        std::variant<std::monostate, FloatInfo, BoolInfo, EnumInfo> info;
        std::vector<std::function<void()>> deferredActions;
        ParamDescription description;
    };
    // Puts a tag into one of the slots for the lifetime of the scope.
    class TagScope {
    public:
        TagScope(std::optional<ChangeTag>& slot, ChangeTag tag) : slot(slot), saved(slot) { slot = tag; }
        ~TagScope() { slot = saved; }
        TagScope(const TagScope&) = delete;
        TagScope& operator=(const TagScope&) = delete;

    private:
        std::optional<ChangeTag>& slot;
        std::optional<ChangeTag> saved;
    };

    template <class T, class Derived>
    [[nodiscard]] std::function<void(T, ChangeTag)> Bind(void (Derived::*member)(T)) {
        if (member == nullptr) return {};
        Derived* self = static_cast<Derived*>(this);
        return [self, member](T value, ChangeTag) { (self->*member)(value); };
    }
    Registration& EntryAt(uint32_t index);
    void SetName(uint32_t index, const String& name);
    template <class Info>
    void CreateParam(uint32_t index, Info& info, const ParamDescription& description);
    template <class T>
    void SetParamValue(int side, uint32_t index, T value);
    [[nodiscard]] ChangeTag TagFor(int side) const noexcept;
    [[nodiscard]] std::optional<ChangeTag>& SlotFor(int side) noexcept {
        return side == kGuiSide ? guiTagInEffect : audioTagInEffect;
    }

    // Declared first so it goes last, after every parameter it may observe.
    std::unique_ptr<Controller::ControllerSet> controllerSet;
    bool creatingControllerSet = false;
    ParamMap paramMap;
    DispatchList dispatchList;
    std::vector<Registration> registrations;
    std::map<String, uint32_t> nameToIndex;
    std::vector<String> namesByIndex;
    bool finishCalled = false;
    bool markRegistrationFinished = true;
    // Node lists: a proxy variable's address never changes once added.
    std::list<float> proxyFloats;
    std::list<bool> proxyBools;
    std::list<unsigned> proxyValues;
    std::optional<ChangeTag> guiTagInEffect;
    std::optional<ChangeTag> audioTagInEffect;
};

}  // namespace DSP
