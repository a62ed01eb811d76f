#pragma once

// Commands that windows raise by id and handlers take: each id has one entry with its signal; a handler
// that takes a command sets *handled. A command never runs inside itself. UI thread only.

#include <map>
#include <memory>
#include <optional>

#include "controller/memory_params.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace UI {
class Window;
}

namespace Command {

/// The command id and the window that raised it (may be null); derived records carry more.
class CommandInvocation {
public:
    CommandInvocation(String commandId, UI::Window* source) : commandId(std::move(commandId)), source(source) {}
    virtual ~CommandInvocation() = default;

    String commandId;
    UI::Window* source;
};

/// Asks the canvas to show the help layout of a key.
class SetDynamicHelpLayoutCommand : public CommandInvocation {
public:
    SetDynamicHelpLayoutCommand(String commandId, UI::Window* source, String helpLayoutKey)
        : CommandInvocation(std::move(commandId), source), helpLayoutKey(std::move(helpLayoutKey)) {}
    String helpLayoutKey;
};

class CommandManager : public Trackable {
public:
    using CommandSignal = Signal<const CommandInvocation&, bool*>;

    struct Entry {
        String id;
        bool createdWithoutName;
        Controller::BoolParamMemory enabled{true};
        std::optional<String> name;
        CommandSignal signal;
        bool emitting = false;
    };

    /// The id's signal, made (with the name) on first request; a later name is ignored.
    CommandSignal& GetCommandSignal(const String& id, std::optional<String> name = std::nullopt);
    /// True when a handler took it; false without an entry or while the same command is running.
    bool Invoke(const CommandInvocation& invocation);
    [[nodiscard]] const Entry* FindEntry(const String& id) const;

    /// Emitted with false; kept for whoever watches the command list.
    Signal<bool> changedSignal;

private:
    std::map<String, std::shared_ptr<Entry>> entries;
};

}  // namespace Command
