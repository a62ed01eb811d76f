#pragma once

// The mix-in through which a widget shows and edits one parameter: a float view binds a FloatParam, a bool
// view a BoolParam, an unsigned view an EnumParam. The widget derives from UI::Window and from ParamView<T>
// and hands the view its own window. The view keeps the bound controller (set by code, or found through the
// window's "Controller Key Path" property), falls back to a default controller of its own while nothing else
// is bound, forwards value changes to OnControllerValueChanged while the window has a frame, and brackets a
// user gesture (float only) between BeginEdit and EndEdit.
//
// A controller destroyed while bound is noticed: the view falls back to a fresh default controller, and a
// running gesture ends without touching the dead one. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "controller/grab_param.h"
#include "controller/param_kinds.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace UI {

class Window;

template <class T>
struct ParamViewTraits;
template <>
struct ParamViewTraits<float> {
    using Param = Controller::FloatParam;
};
template <>
struct ParamViewTraits<bool> {
    using Param = Controller::BoolParam;
};
template <>
struct ParamViewTraits<unsigned int> {
    using Param = Controller::EnumParam;
};

template <class T>
class ParamView {
public:
    using Param = typename ParamViewTraits<T>::Param;

    /// Binds `controller`, or a new default controller when it is null. The widget's hooks are not called
    /// (its overrides are not in place yet): a widget that needs them calls RefreshFromController.
    ParamView(Window* window, Param* controller = nullptr);
    virtual ~ParamView();
    ParamView(const ParamView&) = delete;
    ParamView& operator=(const ParamView&) = delete;

    /// Looks the path up in the window's frame and binds a controller of the right class found there; an
    /// empty path, a window without a frame, or a path naming nothing suitable keeps the binding.
    virtual void BindControllerFromKeyPath(const String& path);
    /// Binds `controller` (null: a fresh default controller) and clears the key-path property, so a path set
    /// earlier no longer applies.
    virtual void SetController(Param* controller);
    /// Never null.
    [[nodiscard]] virtual const Param* GetController() const { return controller; }
    [[nodiscard]] virtual Param* GetController() { return controller; }
    /// The key-path property is then named prefix + "Controller Key Path".
    virtual void SetKeyPathPropertyPrefix(String prefix);

    /// Binds `controller`, or a fresh default controller when it is null; rebinding the bound one runs
    /// again (a running gesture ends, both hooks run).
    void BindController(Param* controller);
    /// Adds the key-path property under the current name unless the window has it.
    void RegisterKeyPathProperty(const String& defaultPath);
    /// OnControllerChanged, then OnControllerValueChanged with the current value, frame or not.
    void RefreshFromController();

    /// Float view only: starts a gesture (BeginEdit), replacing the running one after the new one began.
    void GrabController()
        requires std::is_same_v<T, float>;
    /// Float view only: ends the gesture (EndEdit unless the controller is gone).
    void ReleaseGrab()
        requires std::is_same_v<T, float>;

    /// "Controller Key Path" with the prefix in front.
    [[nodiscard]] String GetKeyPathPropertyName() const;

protected:
    virtual void OnControllerChanged() {}
    virtual void OnControllerValueChanged(T /*value*/) {}

private:
    struct Token : Trackable {};

    void WatchControllerDestruction();
    void ControllerDestroyed();
    [[nodiscard]] bool HasFrame() const;

    Window* window;
    Param* controller = nullptr;
    std::unique_ptr<Param> defaultController;
    ScopedConnection valueConnection;
    // Watches the bound controller's destruction; reconnected after each new grab, so the grab's own watch
    // runs first and the grab knows its controller is gone before the view drops it.
    ScopedConnection destructionConnection;
    std::shared_ptr<Controller::GrabbedParamHandle<T>> grab;
    std::unique_ptr<Token> lifeToken = std::make_unique<Token>();
    std::unique_ptr<Token> forwarderToken = std::make_unique<Token>();
    std::optional<String> keyPathPrefix;
};

extern template class ParamView<float>;
extern template class ParamView<bool>;
extern template class ParamView<unsigned int>;

}  // namespace UI
