#pragma once

// The default controller set of an element dispatcher: on first request, one controller per parameter name,
// whose value lives in the element parameter itself. Setting a controller sets the parameter's GUI-side
// value (tag {GUI side, not from the host}); every change the parameter signals (editor, host, state, audio
// side) makes the controller signal too. UI thread only.

#include <any>
#include <map>
#include <memory>
#include <utility>
#include <variant>

#include "controller/controller_set.h"
#include "controller/param_kinds.h"
#include "controller/param_storage.h"
#include "dsp/framework/params/element_param.h"

namespace DSP {
class ElementDispatcher;
}

namespace Controller {

/// Reads and writes the GUI-side value of an element parameter. Its own change signal never fires: the
/// controller listens to the parameter's.
template <class T>
class ElementDispatcherParamStorage final : public ParamStorage<T> {
public:
    explicit ElementDispatcherParamStorage(DSP::ElementParamImplBase<T>* param) : param(param) {}
    void SetValue(const T& value) override {
        param->SetValue(DSP::kGuiSide, value, DSP::MakeChangeTag(DSP::kGuiSide, false));
    }
    [[nodiscard]] T GetValue() const override { return param->GetValue(DSP::kGuiSide); }

private:
    DSP::ElementParamImplBase<T>* param;
};

/// What the three controllers share. The range member of the kind serves only the controller's own clamp
/// (SetRange narrows what can be stored); GetRange and GetDefault answer the element parameter's.
template <class Kind, class T>
class ElementDispatcherController : public Kind {
public:
    explicit ElementDispatcherController(DSP::ElementParamImplBase<T>* param)
        : Kind(std::make_unique<ElementDispatcherParamStorage<T>>(param)), elementParam(param) {
        this->AddFilter([this](T& value) { return ClampToRange(RangeParam<T>::GetRange(), value); });
    }

    /// A std::pair<DSP::Element*, String>: the parameter's element and name.
    [[nodiscard]] std::any GetDescriptor() const override {
        return std::pair<DSP::Element*, String>(elementParam->GetElement(), elementParam->GetName());
    }
    [[nodiscard]] value_range<T> GetRange() const override { return elementParam->GetRange(); }
    void SetDefault(const T& /*value*/) override {}
    [[nodiscard]] T GetDefault() const override { return elementParam->GetDefault(); }

protected:
    void BeginEdit() override { elementParam->BeginEdit(); }
    void EndEdit() override { elementParam->EndEdit(); }

    DSP::ElementParamImplBase<T>* elementParam;
};

class ElementDispatcherFloatController final : public ElementDispatcherController<FloatParam, float> {
public:
    using ElementDispatcherController::ElementDispatcherController;
    [[nodiscard]] String GetUnitText() const override { return elementParam->GetDisplayInfo().unitText; }
    [[nodiscard]] bool GetHostFlag() const override { return elementParam->GetDisplayInfo().hostFlag; }
};

class ElementDispatcherBoolController final : public ElementDispatcherController<BoolParam, bool> {
public:
    using ElementDispatcherController::ElementDispatcherController;
};

class ElementDispatcherEnumController final : public ElementDispatcherController<EnumParam, uint32_t> {
public:
    explicit ElementDispatcherEnumController(DSP::ElementParamEnumImplBase* param)
        : ElementDispatcherController(param), enumParam(param) {}
    [[nodiscard]] String GetValueName(uint32_t value) const override {
        return enumParam->GetValueName(value);
    }

private:
    DSP::ElementParamEnumImplBase* enumParam;
};

class ElementDispatcherControllerSet final : public ControllerSet {
public:
    /// The element owns the set.
    explicit ElementDispatcherControllerSet(DSP::ElementDispatcher* element) : element(element) {}

    /// The controller of that name and kind, created on first request; null when the element has no
    /// parameter of that kind under the name, or the name already has a controller of another kind.
    [[nodiscard]] FloatParam* GetFloatController(const String& name) override;
    [[nodiscard]] BoolParam* GetBoolController(const String& name) override;
    [[nodiscard]] EnumParam* GetEnumController(const String& name) override;

private:
    template <class Controller>
    [[nodiscard]] Controller* Get(const String& name);

    DSP::ElementDispatcher* element;
    std::map<String, std::variant<std::shared_ptr<ElementDispatcherFloatController>,
                                  std::shared_ptr<ElementDispatcherBoolController>,
                                  std::shared_ptr<ElementDispatcherEnumController>>>
        controllers;
};

}  // namespace Controller
