#include "diagnostics/console/console_command.h"

namespace ConsoleCommand {

void Manager::ExecuteCommand(const String& line) {
    delegate.HandleUnmatchedCommand(line);
}

}  // namespace ConsoleCommand
