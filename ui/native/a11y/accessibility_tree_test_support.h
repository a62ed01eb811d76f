#pragma once

// A tree of accessibility servers over one frame for widget tests: it records the events it raises and
// looks servers up by window; a sync runs only when the test calls it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/native/a11y/accessibility_server.h"

namespace UI::Native::Testing {

struct AccessibleTree {
    std::vector<std::pair<uint32_t, int32_t>> events;
    std::shared_ptr<AccessibilityServerRootInProcess> root;

    explicit AccessibleTree(Frame& frame)
        : root(AccessibilityServerRootInProcess::Create(
              frame, [] {}, [this](uint32_t event, int32_t id) { events.emplace_back(event, id); },
              [] { return String("Host"); })) {}
    [[nodiscard]] std::shared_ptr<AccessibilityServer> Of(Window* window) const {
        return root->ServerForId(root->IdFor(window));
    }
    [[nodiscard]] int32_t Id(Window* window) const { return root->IdFor(window); }
};

/// A text answer as "text", or "(result) text" when the result is not kOk; a null text reads "<null>".
inline std::string Answer(AccessibilityServer& server,
                          ResultCode (AccessibilityServer::*read)(const Variant&, String*),
                          Variant child = Variant::Self()) {
    String out;
    const ResultCode r = (server.*read)(child, &out);
    return (r == kOk ? "" : "(" + std::to_string(r) + ") ") + (out.IsNull() ? std::string("<null>") : out.Utf8());
}

/// A number answer (role, state) of the server itself.
inline int32_t Number(AccessibilityServer& server, ResultCode (AccessibilityServer::*read)(const Variant&, Variant*),
                      Variant child = Variant::Self()) {
    Variant out;
    return (server.*read)(child, &out) == kOk ? out.i4 : -1;
}

}  // namespace UI::Native::Testing
