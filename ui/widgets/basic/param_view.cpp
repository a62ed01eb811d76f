#include "ui/widgets/basic/param_view.h"

#include <any>
#include <utility>

#include "controller/key_value_coding.h"
#include "controller/memory_params.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

const char* const kKeyPathName = "Controller Key Path";
const char* const kKeyPathTypeName = "KeyPath";

// The fallback controllers: each behaves exactly as its memory-parameter base.
template <class T>
class DefaultController;

template <>
class DefaultController<float> final : public Controller::FloatParamMemory {
public:
    DefaultController() : FloatParamMemory(0.0f, {0.0f, 1.0f}, String("")) {}
};

template <>
class DefaultController<bool> final : public Controller::BoolParamMemory {
public:
    DefaultController() : BoolParamMemory(false) {}
};

template <>
class DefaultController<unsigned int> final : public Controller::EnumParamMemory {
public:
    DefaultController() : EnumParamMemory(0u, {0u, 0u}, {}) {}
};

// The object route decides when there is an object at the path; the value is tried only without one.
template <class P>
P* ResolveKeyValue(const std::any& value) {
    if (Controller::KVCObject* object = Controller::HeldPointer<Controller::KVCObject>(value))
        return dynamic_cast<P*>(object);
    return Controller::HeldPointer<P>(value);
}

}  // namespace

template <class T>
ParamView<T>::ParamView(Window* window, Param* controller) : window(window) {
    RegisterKeyPathProperty(String());
    BindController(controller);
    window->frameChangedSignal.Connect(*lifeToken, [this] {
        if (this->controller != nullptr && HasFrame()) OnControllerValueChanged(this->controller->GetValue());
    });
}

template <class T>
ParamView<T>::~ParamView() {
    window->SetControllersAtPoint(nullptr);
    keyPathPrefix.reset();
    forwarderToken.reset();
    lifeToken.reset();
    destructionConnection.Disconnect();
    grab.reset();
    valueConnection.Disconnect();
    defaultController.reset();
}

template <class T>
bool ParamView<T>::HasFrame() const {
    return window->GetFrame() != nullptr;
}

template <class T>
String ParamView<T>::GetKeyPathPropertyName() const {
    return keyPathPrefix ? *keyPathPrefix + String(kKeyPathName) : String(kKeyPathName);
}

template <class T>
void ParamView<T>::RegisterKeyPathProperty(const String& defaultPath) {
    const String name = GetKeyPathPropertyName();
    if (window->GetProperty<String>(name)) return;
    const Util::PropertyHolder::PropertyHandle handle =
        window->AddProperty<String>(name, String(kKeyPathTypeName), defaultPath);
    if (!handle) return;  // the name is taken by a property of another type
    handle.entry->valueFilter = [](const std::any& value) { return ResolveKeyValue<Param>(value) != nullptr; };
    // Tracked by the view rather than the window: the view dies before the window part of its widget.
    handle.entry->changedSignal.Connect(*lifeToken, [this] {
        BindControllerFromKeyPath(window->GetProperty<String>(GetKeyPathPropertyName()).value_or(String()));
    });
    window->SetControllersAtPoint([this](Point) { return std::vector<Object*>{controller}; });
}

template <class T>
void ParamView<T>::BindController(Param* newController) {
    // The owned default controller may be deleted below; its destruction is no loss of the binding.
    destructionConnection.Disconnect();
    valueConnection.Disconnect();
    grab.reset();
    if (newController != nullptr) {
        controller = newController;
        if (defaultController && defaultController.get() != newController) defaultController.reset();
    } else {
        auto fresh = std::make_unique<DefaultController<T>>();
        controller = fresh.get();
        defaultController = std::move(fresh);
    }
    valueConnection = controller->GetChangedSignal().Connect(*forwarderToken, [this](const T& value) {
        if (HasFrame()) OnControllerValueChanged(value);
    });
    WatchControllerDestruction();
    OnControllerChanged();
    if (HasFrame()) OnControllerValueChanged(controller->GetValue());
}

template <class T>
void ParamView<T>::WatchControllerDestruction() {
    destructionConnection.Disconnect();
    destructionConnection = controller->GetDestroyedSignal().Connect(*lifeToken, [this] { ControllerDestroyed(); });
}

template <class T>
void ParamView<T>::ControllerDestroyed() {
    // The controller's own members are gone: only forget it. The grab (if any) heard of the destruction
    // before this slot, so dropping it calls nothing on the dead controller.
    destructionConnection.Disconnect();
    valueConnection.Disconnect();
    grab.reset();
    controller = nullptr;
    BindController(nullptr);
}

template <class T>
void ParamView<T>::BindControllerFromKeyPath(const String& path) {
    if (path.IsEmpty() || !HasFrame()) return;
    Controller::KeyValueCoding& kvc = *window->GetFrame();
    Param* found = nullptr;
    if (Controller::KVCObject* object = kvc.ObjectForKeyPath(path)) {
        found = dynamic_cast<Param*>(object);
    } else {
        found = Controller::HeldPointer<Param>(kvc.ValueForKeyPath(path));
    }
    if (found != nullptr) BindController(found);
}

template <class T>
void ParamView<T>::SetController(Param* newController) {
    BindController(newController);
    window->SetProperty<String>(GetKeyPathPropertyName(), String());
}

template <class T>
void ParamView<T>::SetKeyPathPropertyPrefix(String prefix) {
    keyPathPrefix = std::move(prefix);
    RegisterKeyPathProperty(String());
}

template <class T>
void ParamView<T>::RefreshFromController() {
    OnControllerChanged();
    OnControllerValueChanged(GetController()->GetValue());
}

template <class T>
void ParamView<T>::GrabController()
    requires std::is_same_v<T, float>
{
    // The new bracket opens before the old one closes: the host sees one continuous gesture.
    auto next = Controller::GrabParam<float>(*controller);
    grab = std::move(next);
    WatchControllerDestruction();
}

template <class T>
void ParamView<T>::ReleaseGrab()
    requires std::is_same_v<T, float>
{
    grab.reset();
}

template class ParamView<float>;
template class ParamView<bool>;
template class ParamView<unsigned int>;

}  // namespace UI
