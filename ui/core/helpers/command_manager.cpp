/*
 * Keeps one entry per command id in a map: asking for a signal makes the entry, while invoking or
 * finding a command only looks it up.
 */
#include "ui/core/helpers/command_manager.h"

namespace Command {

CommandManager::CommandSignal& CommandManager::GetCommandSignal(const String& id, std::optional<String> name) {
    auto& entry = entries[id];
    if (!entry) {
        entry = std::make_shared<Entry>();
        entry->id = id;
        entry->createdWithoutName = !name.has_value();
        entry->name = std::move(name);
    }
    return entry->signal;
}

bool CommandManager::Invoke(const CommandInvocation& invocation) {
    const auto found = entries.find(invocation.commandId);
    if (found == entries.end()) return false;
    // Held so that a handler removing commands cannot free the entry under its own emission.
    const std::shared_ptr<Entry> entry = found->second;
    // The flag belongs to one entry, so a handler may still raise a different command from inside
    // this one.
    if (entry->emitting) return false;
    entry->emitting = true;
    bool handled = false;
    try {
        entry->signal.Emit(invocation, &handled);
    } catch (...) {
        // Without this reset a throwing handler would leave the command refused on every later
        // call.
        entry->emitting = false;
        throw;
    }
    entry->emitting = false;
    return handled;
}

const CommandManager::Entry* CommandManager::FindEntry(const String& id) const {
    const auto found = entries.find(id);
    return found == entries.end() ? nullptr : found->second.get();
}

}  // namespace Command
