#pragma once

// The two usage-analytics commands the editor's controls raise on the canvas, and the handlers that pass
// them to the instance's analytics. UI thread only.

#include "diagnostics/analytics/analytics_commands.h"
#include "diagnostics/analytics/event.h"
#include "ui/core/helpers/command_manager.h"

namespace Command {

class EnableAnalyticsCommand : public CommandInvocation {
public:
    EnableAnalyticsCommand(UI::Window* source, bool enable)
        : CommandInvocation(Analytics::kEnableAnalyticsCommandId, source), enable(enable) {}
    bool enable;
};

class PostEventCommand : public CommandInvocation {
public:
    PostEventCommand(UI::Window* source, Analytics::v1::Event event, bool sendNow)
        : CommandInvocation(Analytics::kPostEventCommandId, source), event(std::move(event)), sendNow(sendNow) {}
    Analytics::v1::Event event;
    bool sendNow;
};

/// Connects both commands of `commands` to `target` for as long as `tracker` lives; an invocation of another
/// type under the same id is left for other handlers.
void ConnectAnalyticsCommands(CommandManager& commands, const Trackable& tracker,
                              Analytics::AnalyticsCommandTarget& target);

}  // namespace Command
