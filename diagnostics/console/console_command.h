#pragma once

// The developer console's command side: what a console command may ask of the open editor (Delegate), the
// line splitter, and the manager that holds the named commands and runs one typed line. A line whose first
// blank-separated word names no command is tried as a named action of the canvas's key-value coding and
// otherwise reaches the delegate's HandleUnmatchedCommand unchanged. Commands report through message boxes
// and the clipboard only. UI thread only; nothing here throws out of ExecuteCommand's own code.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vnbase/util/string.h"

namespace UI {
class Canvas;
class Frame;
class SimpleTimer;
}  // namespace UI
namespace Util {
class ConfigFile;
class EmbeddedResources;
}
namespace DSP {
class DSPSetBase;
}

namespace ConsoleCommand {

/// What "preset" asks the editor to do: kind 0 status, 1 save all, 2 verbose (the flag beside it says on).
struct ConsoleCommandPresetMessage {
    int32_t kind = 0;
    String argument;
};
inline constexpr int32_t kPresetStatus = 0, kPresetSaveAll = 1, kPresetVerbose = 2;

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
    /// Called after parameters were written in bulk.
    virtual void NotifyHistoryChanged() = 0;
    virtual void SendPresetMessage(const ConsoleCommandPresetMessage& message, bool flag) = 0;
    virtual void ShowScriptConsole() = 0;
    /// Sets its entries in `info`, replacing those already there.
    virtual void GetEnvironmentInfo(std::map<String, String>& info) = 0;
};

/// Named actions a key-value coding object may hold as values (as pointers to these exact types); the
/// manager calls them for a line that names no command.
using NoArgumentAction = std::function<void()>;
using ListAction = std::function<void(const std::vector<String>& arguments)>;

/// Tokens separated by blanks (" " only). A token in double quotes or apostrophes keeps its blanks; a blank
/// or quote after a backslash does not end a token; every backslash before another character is then
/// dropped. Nothing for an unterminated quote or a closing quote followed by something other than a blank.
/// An empty text gives no token, a text of blanks one empty token.
[[nodiscard]] std::optional<std::vector<String>> SplitCommandLine(std::string_view text);

class Manager {
public:
    using Handler = std::function<void(const String& line)>;

    /// Registers the built-in commands. The delegate outlives the manager.
    explicit Manager(Delegate& delegate);
    virtual ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    /// False, storing nothing, for a name holding a blank or one already registered (the first stays).
    bool AddCommand(const String& name, const String& help, Handler handler);
    /// Runs one line: the command its first word names gets the whole line; otherwise a named action of the
    /// canvas, otherwise the delegate's fallback.
    virtual void ExecuteCommand(const String& line);

    [[nodiscard]] Delegate& GetDelegate() const noexcept { return delegate; }
    /// Where "bug" sends its fields as a query; it must start with http:// or https:// (else "bug" opens
    /// nothing) and end where the query begins ("/postbug?").
    void SetBugReportAddress(const String& address) { bugReportAddress = address; }

    /// The parameter tests' handler (the mode is the command word's).
    void RunParamTest(const String& line);
    /// Queues one box for the next timer tick; dropped while another is pending.
    void ShowMessageBoxLater(String title, String text);
    /// The queued box's timer callback: shows it once and returns to idle.
    void ShowPendingMessageBox();

    /// The Yes/No question "resourcedir" asks (caption, text; true for Yes). Until one is given every
    /// question is answered No, which changes nothing.
    using Question = std::function<bool(const String& caption, const String& text)>;
    void SetQuestion(Question ask) { question = std::move(ask); }

    /// The help text of a registered command, or nothing.
    [[nodiscard]] std::optional<String> GetHelp(const String& name) const;

private:
    struct CommandEntry {
        String help;
        Handler handler;
    };

    void RegisterBuiltInCommands();
    [[nodiscard]] UI::Canvas* GetCanvas() const;
    /// A box with an OK button owned by the frame's native window.
    void ShowBox(const String& caption, const String& text, int32_t icon) const;
    void CopyText(const String& text) const;

    void Help(const String& line);
    void CopyVersion();
    void Hotdraw(const String& line);
    void Preset(const String& line);
    void SwitchOnLiveDesign();
    /// Stores one live-design switch and has every frame's live design (but the design tools' own) read it.
    void WriteDesignSwitch(const char* name, bool value);
    void SaveLayouts();
    void ChangeResourceDirectory(const String& line);
    void OpenBugReport(const String& line);
    void SetValue(const String& line);
    void GetValue(const String& line);

    std::map<String, CommandEntry> commands;
    Delegate& delegate;
    String bugReportAddress{"https://bugs.velnora.invalid/postbug?"};
    Question question = [](const String&, const String&) { return false; };
    std::unique_ptr<UI::SimpleTimer> messageTimer;
    String pendingTitle;
    String pendingText;
};

}  // namespace ConsoleCommand
