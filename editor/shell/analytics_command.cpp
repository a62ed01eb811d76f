/*
 * Two signal handlers carry analytics commands from a command manager to one target: each checks
 * the invocation's real type, hands its fields over and marks it handled.
 */
#include "editor/shell/analytics_command.h"

namespace Command {

void ConnectAnalyticsCommands(CommandManager& commands, const Trackable& tracker,
                              Analytics::AnalyticsCommandTarget& target) {
    // The lambda holds `target` by reference, so the target has to outlive the connection, which
    // `tracker` bounds.
    commands.GetCommandSignal(Analytics::kEnableAnalyticsCommandId)
        .Connect(tracker, [&target](const CommandInvocation& invocation, bool* handled) {
            if (const auto* command = dynamic_cast<const EnableAnalyticsCommand*>(&invocation)) {
                target.SetEnabled(command->enable);
                *handled = true;
            }
        });
    commands.GetCommandSignal(Analytics::kPostEventCommandId)
        .Connect(tracker, [&target](const CommandInvocation& invocation, bool* handled) {
            if (const auto* command = dynamic_cast<const PostEventCommand*>(&invocation)) {
                target.PostEvent(command->event, command->sendNow);
                *handled = true;
            }
        });
}

}  // namespace Command
