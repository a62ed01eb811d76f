#pragma once

// The sender of usage events, held by shared pointer. It sends every valid event it is given: whether
// analytics may send at all is the manager's decision.

#include "diagnostics/analytics/event.h"

namespace Analytics {

class AnalyticsDispatcher {
public:
    virtual ~AnalyticsDispatcher() = default;
    /// True when the event's request was started; never waits for the network.
    virtual bool Dispatch(const v1::Event& event) = 0;
};

}  // namespace Analytics
