#pragma once

// The developer console's command side: what a console command may ask of the open editor (Delegate) and
// the manager that runs one typed line. No command is registered yet, so every line reaches the delegate's
// HandleUnmatchedCommand unchanged. UI thread only.

#include <cstdint>
#include <map>
#include <optional>

#include "vnbase/util/string.h"

namespace UI {
class Frame;
}
namespace Util {
class ConfigFile;
}
namespace DSP {
class DSPSetBase;
}

namespace ConsoleCommand {

/// A preset operation a console command asks the editor to run.
struct ConsoleCommandPresetMessage {
    int32_t kind = 0;
    String argument;
};

/// The editor as console commands see it, in the order of its eleven operations.
class Delegate {
public:
    virtual ~Delegate() = default;
    [[nodiscard]] virtual UI::Frame* GetFrame() = 0;
    [[nodiscard]] virtual Util::ConfigFile* GetConfigFile() = 0;
    virtual void HandleUnmatchedCommand(const String& line) = 0;
    virtual void ShowPaletteEditor() = 0;
    /// No path clears the override folder.
    virtual void SetResourceDirectory(const std::optional<String>& path) = 0;
    [[nodiscard]] virtual String GetVersionText() = 0;
    [[nodiscard]] virtual DSP::DSPSetBase* GetDSPSet() = 0;
    virtual void NotifyHistoryChanged() = 0;
    virtual void SendPresetMessage(const ConsoleCommandPresetMessage& message, bool flag) = 0;
    virtual void ShowScriptConsole() = 0;
    /// Sets its entries in `info`, replacing those already there.
    virtual void GetEnvironmentInfo(std::map<String, String>& info) = 0;
};

class Manager {
public:
    /// The delegate outlives the manager.
    explicit Manager(Delegate& delegate) : delegate(delegate) {}
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    /// Runs one line; a line no command matches goes to the delegate unchanged.
    void ExecuteCommand(const String& line);
    [[nodiscard]] Delegate& GetDelegate() const noexcept { return delegate; }

private:
    Delegate& delegate;
};

}  // namespace ConsoleCommand
