#pragma once

// What the canvas's two analytics commands ask of the instance's analytics. The command types and their
// handlers come with the editor's command routing; a handler answers a command as handled only when the
// invocation is of its own type, and passes it on here.

#include "diagnostics/analytics/event.h"

namespace Analytics {

/// The command ids the handlers are registered under.
inline constexpr const char* kPostEventCommandId = "Post Event";
inline constexpr const char* kEnableAnalyticsCommandId = "Enable Analytics";

class AnalyticsCommandTarget {
public:
    virtual ~AnalyticsCommandTarget() = default;
    /// "Post Event": the event, sent at once or kept for the next flush.
    virtual void PostEvent(const v1::Event& event, bool sendNow) = 0;
    /// "Enable Analytics": switches sending on or off for this instance, also against the stored switch, so
    /// the editor raises it only on the user's own choice; the stored switch is not written. Without the
    /// endpoint and tracking id settings it cannot switch sending on.
    virtual void SetEnabled(bool enable) = 0;
};

}  // namespace Analytics
