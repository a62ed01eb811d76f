#pragma once

// Presents a group of float parameters through proxy parameters. While the link switch is on, a value
// written through any proxy goes to every member of the group (each clamps it to its own range); while it
// is off, only to the proxy's own member. A gesture on a proxy grabs what the write will reach, so the host
// sees one gesture per member. Widgets bind to the proxies, never to the members. The members and the link
// switch must outlive the controller. UI thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "controller/grab_param.h"
#include "controller/param_kinds.h"
#include "vnbase/util/object.h"

namespace Controller {

// The proxy type, private to the controller's implementation.
template <class P>
class LinkedParam;

template <class P>
class AbsoluteLinkController : public Object {
public:
    /// One proxy per parameter, in the same order; each takes its member's range and default.
    AbsoluteLinkController(std::vector<P*> params, BoolParam* link);
    /// Ends the gestures still held, then destroys the proxies.
    ~AbsoluteLinkController() override;

    /// The proxy standing for the parameter at `index`, or null when there is none.
    [[nodiscard]] P* GetLinkedParam(std::size_t index) const;

private:
    void SetLinked(std::size_t index, float value);
    void BeginLinkedEdit(P* param);
    void EndLinkedEdit();

    std::vector<P*> params;
    BoolParam* link;
    std::vector<std::shared_ptr<LinkedParam<P>>> linkedParams;
    std::vector<std::shared_ptr<GrabbedParamHandle<float>>> grabs;
};

extern template class AbsoluteLinkController<FloatParam>;

}  // namespace Controller
