/*
 * Builds parameter controllers on demand and keeps them in one map, so repeated requests for a
 * name return the same object. The three public getters only choose the controller kind; a shared
 * template finds the element's parameter of that kind, wraps it and connects the change signal of
 * its dispatch record to the controller's signal.
 */
#include "dsp/framework/dispatch/element_dispatcher_controllers.h"

#include "dsp/framework/dispatch/element_dispatcher.h"

namespace Controller {

template <class Controller>
Controller* ElementDispatcherControllerSet::Get(const String& name) {
    if (const auto found = controllers.find(name); found != controllers.end()) {
        // A name stays bound to the kind that first succeeded: once "Gain" has a float controller,
        // a bool request ends here with null.
        const auto* held = std::get_if<std::shared_ptr<Controller>>(&found->second);
        return held != nullptr ? held->get() : nullptr;
    }
    std::shared_ptr<Controller> controller;
    uint32_t index = 0;
    if constexpr (std::is_same_v<Controller, ElementDispatcherFloatController>) {
        DSP::ElementDispatcherParam<float>* param = element->FindFloatParam(name);
        // Returning before the emplace leaves no entry, so a request of the wrong kind does not
        // block a later one of the right kind.
        if (param == nullptr) return nullptr;
        controller = std::make_shared<Controller>(param);
        index = param->GetIndex();
    } else if constexpr (std::is_same_v<Controller, ElementDispatcherBoolController>) {
        DSP::ElementDispatcherParam<bool>* param = element->FindBoolParam(name);
        if (param == nullptr) return nullptr;
        controller = std::make_shared<Controller>(param);
        index = param->GetIndex();
    } else {
        DSP::ElementDispatcherParamEnum* param = element->FindEnumParam(name);
        if (param == nullptr) return nullptr;
        controller = std::make_shared<Controller>(param);
        index = param->GetIndex();
    }
    using T = std::decay_t<decltype(controller->GetValue())>;
    // The clamp filter reads the controller's own stored range, while GetRange answers the
    // element's, so this copies the element's range into the stored one.
    if constexpr (!std::is_same_v<T, bool>) controller->SetRange(controller->GetRange());
    controllers.emplace(name, controller);
    if (auto* record = element->GetDispatchList().Find<T>(index)) {
        Controller* raw = controller.get();
        // The lambda holds a raw pointer because the map owns the controller; a shared pointer
        // here would add a second owner.
        record->GetChangedSignal()->Connect(*raw, [raw](T value) { raw->GetChangedSignal().Emit(value); });
    }
    return controller.get();
}

FloatParam* ElementDispatcherControllerSet::GetFloatController(const String& name) {
    return Get<ElementDispatcherFloatController>(name);
}
BoolParam* ElementDispatcherControllerSet::GetBoolController(const String& name) {
    return Get<ElementDispatcherBoolController>(name);
}
EnumParam* ElementDispatcherControllerSet::GetEnumController(const String& name) {
    return Get<ElementDispatcherEnumController>(name);
}

}  // namespace Controller
