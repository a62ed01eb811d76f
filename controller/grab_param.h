#pragma once

// A grab holds a parameter's edit bracket open for the length of a user gesture (a drag, a key press): the
// host sees one BeginEdit when the grab starts and one EndEdit when the last copy of the handle goes, and
// every SetValue in between runs inside it. Grabs nest with each other and with SetValue calls: only the
// outermost bracket reaches the host. A handle outliving its parameter does nothing. UI thread only.

#include <memory>

#include "controller/param.h"
#include "vnbase/util/noncopyable.h"
#include "vnbase/util/trackable.h"

namespace Controller {

template <class T>
class GrabbedParamHandle : private noncopyable {
public:
    /// Opens the bracket; use GrabParam.
    explicit GrabbedParamHandle(Param<T>& grabbed) : param(&grabbed) {
        param->GetDestroyedSignal().Connect(token, [this] { active = false; });
        param->OpenEdit();
    }

    /// Closes the bracket unless the parameter is gone.
    ~GrabbedParamHandle() {
        if (!active) return;
        try {
            param->CloseEdit();
        } catch (...) {
            // An exception leaving a destructor would end the process; the bracket is closed regardless.
        }
    }

private:
    // Ends the destruction watch together with the handle.
    struct Token : Trackable {};

    Token token;
    Param<T>* param;
    bool active = true;
};

/// Grabs `param` until the last copy of the returned handle is released.
template <class T>
[[nodiscard]] std::shared_ptr<GrabbedParamHandle<T>> GrabParam(Param<T>& param) {
    return std::make_shared<GrabbedParamHandle<T>>(param);
}

}  // namespace Controller
