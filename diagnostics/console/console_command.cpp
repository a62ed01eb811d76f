/*
 * A typed line is tried in three places: first the command table, by the text before the first
 * space, then the actions that the canvas offers under a key path, and last the delegate's handler
 * for unmatched lines. Commands receive the raw line and parse it themselves, while actions
 * receive the words that SplitCommandLine makes of it. The constructor fills the table with the
 * built-in commands. Frame, canvas and owner window are asked from the delegate at each use, since
 * any of them may be missing or come later.
 */
#include "diagnostics/console/console_command.h"


#include "controller/config_file.h"
#include "controller/key_value_coding.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "diagnostics/buffer_profiler_registry.h"
#include "diagnostics/console/perf_command.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/hot_draw.h"
#include "ui/native/host/simple_timer.h"
#include "vnbase/util/clipboard.h"
#include "vnbase/util/platform_folders.h"
#include "vnbase/util/text_codes.h"

namespace ConsoleCommand {

namespace {

// The index of the first `delimiter` at or after `from` whose preceding character is no backslash. Only the
// one character before is looked at, so an escaped backslash still escapes.
std::optional<size_t> FindUnescaped(std::string_view text, char delimiter, size_t from) {
    // When `from` stands just after an opening quote, the look back meets that quote and no
    // backslash, so "" closes at once and gives an empty token.
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == delimiter && (i == 0 || text[i - 1] != '\\')) return i;
    return std::nullopt;
}

// Each backslash before any character but a line terminator gives way to that character, left to right
// without overlaps (so "\\\\" becomes one backslash); a backslash at the end stays.
String Unescape(std::string_view token) {
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        // Steps onto the escaped character, which the next line adds without examining it, so it
        // cannot start an escape of its own.
        if (token[i] == '\\' && i + 1 < token.size() && token[i + 1] != '\n' && token[i + 1] != '\r') ++i;
        out += token[i];
    }
    return String(std::move(out));
}

size_t SkipBlanks(std::string_view text, size_t at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// The frame's native window as it is now (null without one): the owner of boxes and clipboard data.
UI::Native::NativeWindow OwnerWindow(Delegate& delegate) {
    UI::Frame* frame = delegate.GetFrame();
    return frame != nullptr ? frame->GetNativeWindow() : nullptr;
}

std::vector<String> SimplifiedWords(const String& line) {
    std::vector<String> words;
    line.Simplify().Split(' ', words);
    return words;
}

}  // namespace

std::optional<std::vector<String>> SplitCommandLine(std::string_view text) {
    std::vector<String> tokens;
    if (text.empty()) return tokens;
    size_t at = SkipBlanks(text, 0);
    if (at == text.size()) return std::vector<String>{String("")};
    while (at < text.size()) {
        const char first = text[at];
        // A quote has a meaning only as the first character of a token; in `it's` it is plain
        // text. Only the same kind of quote closes the token, so the other kind needs no escape
        // inside it.
        if (first == '"' || first == '\'') {
            const auto close = FindUnescaped(text, first, at + 1);
            if (!close) return std::nullopt;
            // A closing quote must be followed by a blank or the end: `"a"b` is refused instead of
            // being read as one token or two.
            if (*close + 1 < text.size() && text[*close + 1] != ' ') return std::nullopt;
            tokens.push_back(Unescape(text.substr(at + 1, *close - at - 1)));
            at = *close + 1;
        } else {
            // An escaped blank does not end the token, and without any further blank the token
            // runs to the end of the text.
            const size_t end = FindUnescaped(text, ' ', at).value_or(text.size());
            tokens.push_back(Unescape(text.substr(at, end - at)));
            at = end;
        }
        // Blanks at the end of the line are used up here and add no empty token. A token never
        // starts on a blank, so each round moves forward and the loop ends.
        at = SkipBlanks(text, at);
    }
    return tokens;
}

Manager::Manager(Delegate& delegate) : delegate(delegate) {
    RegisterBuiltInCommands();
}

Manager::~Manager() = default;

bool Manager::AddCommand(const String& name, const String& help, Handler handler) {
    // ExecuteCommand looks up only the text before the first space, so a name containing one could
    // never be run.
    if (name.FindChar(' ')) return false;
    // A name already taken keeps its first help and handler, and the answer is false.
    return commands.try_emplace(name, CommandEntry{help, std::move(handler)}).second;
}

std::optional<String> Manager::GetHelp(const String& name) const {
    const auto found = commands.find(name);
    if (found == commands.end()) return std::nullopt;
    return found->second.help;
}

void Manager::ExecuteCommand(const String& line) {
    std::vector<String> fields;
    line.Split(' ', fields);
    const String first = fields.empty() ? String("") : fields.front();
    // A registered name wins over an action with the same key path. The handler gets the whole
    // line, its own name included.
    if (const auto found = commands.find(first); found != commands.end()) {
        found->second.handler(line);
        return;
    }
    const auto tokens = SplitCommandLine(line.Utf8());
    // With faulty quoting no action is looked for; the delegate gets the line as it was typed.
    if (!tokens) {
        delegate.HandleUnmatchedCommand(line);
        return;
    }
    // An empty line gives no tokens, and front() must not be called on it. Without a canvas there
    // are no actions to find either, and both cases end at the delegate.
    if (UI::Canvas* canvas = GetCanvas(); canvas != nullptr && !tokens->empty()) {
        // A lone token may name either kind of action. If it holds no usable NoArgumentAction, the
        // search goes on below, where a ListAction would run with an empty list. An action that is
        // held but empty is passed over, since calling it would throw.
        if (tokens->size() == 1) {
            if (auto* action = Controller::HeldPointer<NoArgumentAction>(canvas->ValueForKeyPath(tokens->front()));
                action != nullptr && *action) {
                (*action)();
                return;
            }
        }
        if (auto* action = Controller::HeldPointer<ListAction>(canvas->ValueForKeyPath(tokens->front()));
            action != nullptr && *action) {
            (*action)(std::vector<String>(tokens->begin() + 1, tokens->end()));
            return;
        }
    }
    delegate.HandleUnmatchedCommand(line);
}

UI::Canvas* Manager::GetCanvas() const {
    UI::Frame* frame = delegate.GetFrame();
    return frame != nullptr ? frame->GetCanvas() : nullptr;
}

void Manager::ShowBox(const String& caption, const String& text, int32_t icon) const {
    UI::ShowMessageBox(OwnerWindow(delegate), caption, text, false, icon);
}

void Manager::CopyText(const String& text) const {
    Util::Clipboard::SetData(OwnerWindow(delegate), std::nullopt, {}, text);
}

// ---- general commands -------------------------------------------------------------------------------------

void Manager::Help(const String& line) {
    // Only the bare word lists the commands; anything after it is taken as the name to look up.
    if (line.ToLower() == "help") {
        String text("Type \"help <command>\" for more information on a command:\n");
        for (const auto& [name, entry] : commands)
            text += name + "\n";
        ShowBox(String("Console Commands List"), text, 0);
        return;
    }
    // Skips the five characters of "help ", so "help perf" looks up "perf". The rest is used as
    // typed, and "help " with nothing after it looks up an empty name.
    const String argument = line.Length() > 5 ? line.Mid(5) : String("");
    if (const auto found = commands.find(argument); found != commands.end()) {
        ShowBox(String("Console Command Help for \"%1\"").Arg(argument), found->second.help, 0);
        return;
    }
    ShowBox(String("Console Command Help"), String("\"%1\" is not a console command.").Arg(argument), 2);
}

void Manager::CopyVersion() {
    CopyText(delegate.GetVersionText());
}

void Manager::Hotdraw(const String& line) {
    const std::vector<String> words = SimplifiedWords(line);
    if (words.empty() || words[0].ToLower() != "hotdraw") return;
    if (words.size() == 2) {
        // The position in this list is the number stored in HotdrawMode: off is 0, caps 1, cursor
        // 2 and on 3. Reordering the words would change what each one selects.
        static constexpr const char* kModes[] = {"off", "caps", "cursor", "on"};
        const String mode = words[1].ToLower();
        for (uint32_t i = 0; i < std::size(kModes); ++i)
            if (mode == kModes[i]) {
                UI::HotdrawMode = i;
                return;
            }
    } else if (words.size() == 3 && words[1].ToLower() == "textonly") {
        // A word other than 0 or 1 leaves the switch as it is.
        if (words[2] == "0") UI::HotdrawTextOnly = false;
        if (words[2] == "1") UI::HotdrawTextOnly = true;
    }
}

void Manager::Preset(const String& line) {
    const std::vector<String> words = SimplifiedWords(line);
    if (words.empty() || words[0].ToLower() != "preset") return;
    if (words.size() == 2) {
        const String word = words[1].ToLower();
        // Unknown words send nothing. The flag is true for both of these messages; only verbose
        // uses it to tell on from off.
        if (word == "status") delegate.SendPresetMessage({kPresetStatus, {}}, true);
        if (word == "saveall") delegate.SendPresetMessage({kPresetSaveAll, {}}, true);
    } else if (words.size() == 3 && words[1].ToLower() == "verbose") {
        const String word = words[2].ToLower();
        if (word == "on") delegate.SendPresetMessage({kPresetVerbose, {}}, true);
        if (word == "off") delegate.SendPresetMessage({kPresetVerbose, {}}, false);
    }
}

void Manager::SwitchOnLiveDesign() {
    // Sets the flag instead of flipping it, so repeating the command does not switch it off again.
    if (UI::Canvas* canvas = GetCanvas()) canvas->design.toggled = true;
}

void Manager::WriteDesignSwitch(const char* name, bool value) {
    // The value is set before the designs are told to read their settings again. Without a canvas
    // it is still set, and only the refresh of open frames is left out.
    Util::ConfigFile settings{String(UI::DesignSettings::kKey)};
    (void)settings.SetBool(String(name), value);
    UI::Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    for (UI::Frame* frame : canvas->GetFrames()) {
        UI::Design& design = frame->GetDesign();
        // Suppressed designs are left alone, and the cast below passes over those that are no
        // LiveDesign.
        if (design.suppressed) continue;
        if (auto* live = dynamic_cast<UI::LiveDesign*>(&design)) live->ReadRuntimeDesignSettings();
    }
}

void Manager::SaveLayouts() {
    UI::Frame* frame = delegate.GetFrame();
    if (frame == nullptr) return;
    // Windows without a layout key are skipped. The result of each save is dropped, so one that
    // fails does not keep the rest from being saved.
    for (UI::Window* window : frame->GetTopLevelWindows())
        if (window != nullptr && !window->layoutKey.IsEmpty()) (void)window->SaveLayout(false);
}

void Manager::OpenBugReport(const String& line) {
    // The address is handed to the shell to open, so anything but a web address, an empty one
    // included, makes the command do nothing.
    if (!bugReportAddress.StartsWith(String("http://"), false) &&
        !bugReportAddress.StartsWith(String("https://"), false))
        return;
    std::map<String, String> fields;
    fields[String("os")] = String("linux");
    fields[String("environment")] = delegate.GetVersionText();
    // Skips the four characters of "bug ", so "bug crash on load" gives the summary "crash on
    // load"; the bare command gives an empty one.
    fields[String("summary")] = line.Length() > 4 ? line.Mid(4) : String("");
    // Called after the three fields are filled, so an entry the delegate sets under one of these
    // keys replaces the value given here.
    delegate.GetEnvironmentInfo(fields);
    String address = bugReportAddress;
    bool firstField = true;
    for (const auto& [key, value] : fields) {
        // The first field is joined to the address without a separator, so the address must
        // already end in whatever introduces its fields, such as "?".
        if (!firstField) address += "&";
        firstField = false;
        // Both halves are encoded, so that an "&" or "=" typed in the summary stays part of its
        // value and does not begin another field.
        address += Util::UrlEncode(key, String("+")) + "=" + Util::UrlEncode(value, String("+"));
    }
    (void)Util::OpenWithShell(address);
}

// ---- registration -----------------------------------------------------------------------------------------

void Manager::RegisterBuiltInCommands() {
    // The handlers made here capture `this`, so the manager must stay at its address as long as
    // its commands can run.
    const auto member = [this](void (Manager::*handler)(const String&)) {
        return [this, handler](const String& line) { (this->*handler)(line); };
    };
    // For methods that take no arguments: whatever follows the command's name is dropped.
    const auto ignoring = [this](void (Manager::*handler)()) {
        return [this, handler](const String&) { (this->*handler)(); };
    };

    // AddCommand's answer is not looked at in this method. A name used twice would keep its first
    // entry and silently lose the second, so each name has to be new.
    AddCommand("help",
               "Displays help about console commands. If given no arguments, this will list all available "
               "commands. If given the name of a specific command, this will show help for that command.",
               member(&Manager::Help));
    AddCommand("cv",
               "Copies the plugin's version, the host's version, and the platform's version string to the "
               "clipboard, suitable for pasting into bugs.",
               ignoring(&Manager::CopyVersion));
    // Five commands share this one handler, which can tell them apart only by the line it
    // receives.
    const auto paramTest = member(&Manager::RunParamTest);
    // The ending common to four of the usage texts; scramble spells out its own, because it also
    // takes nondefault and a repetition count.
    const String usage(" [session|config|all] [random seed]");
    AddCommand("scramble",
               String("Sets all parameters to random values using the given seed, or time of day as the seed if "
                      "none is given. Usage: ") +
                   "scramble" + " [session|config|all] [nondefault] [random seed] [<repetition count>x]",
               paramTest);
    AddCommand("default", String("Sets all parameters to their default values. Usage: ") + "default" + usage,
               paramTest);
    AddCommand("comptodefault",
               String("Compares all parameters to their default values. Usage: ") + "comptodefault" + usage,
               paramTest);
    AddCommand("comptoseed",
               String("Compares all parameters to the random values generated by the given seed. Usage: ") +
                   "comptoseed" + usage,
               paramTest);
    AddCommand("snapshot",
               String("Puts a description of all parameters and their values on the clipboard. Usage: ") +
                   "snapshot" + usage,
               paramTest);
    AddCommand("hotdraw",
               String("Allows us to see how often we're drawing so we can avoid extra drawing. Usage: ") +
                   "hotdraw" + " [on|caps|cursor|off] OR " + "hotdraw" + " textonly [0|1]",
               member(&Manager::Hotdraw));
    AddCommand("editpalette", "Shows the palette editor, if this plugin supports it.",
               [this](const String&) { delegate.ShowPaletteEditor(); });
    AddCommand("perf",
               String("Sets state and accesses various options of the inline profiler. Options:\n") + "perf" +
                   " status: Show inline profiler status.\n" + "perf" +
                   " enablelogging: Enables performance logging. Requires reinstantiation.\n" + "perf" +
                   " disablelogging: Disables performance logging. Requires reinstantiation.\n" + "perf" +
                   " threshold n%: Sets dropout threshold to n%.\n" + "perf" +
                   " enablealerts: Enables dropout alerts when CPU usage crosses the threshold.\n" + "perf" +
                   " disablealerts: Disables dropout alerts.\n" + "perf" +
                   " list: Shows a list of all registered profilers.\n" + "perf" +
                   " clearlog: Reinitializes the state of the current performance log.\n" + "perf" +
                   " copylog <profiler name or index>: Copies the performance log for a profiler to the clipboard.",
               // The owner is looked up when the line runs: the frame may get its window after the manager.
               [this](const String& line) {
                   // The registry is fetched here for the same reason of timing: registering the
                   // command does not build it, while the first perf line does if nothing else
                   // has.
                   HandlePerfCommand(OwnerWindow(delegate), line, DSP::BufferProfilerRegistry::Get());
               });
    AddCommand("preset",
               String("preset") + " status: Shows the current status of our preset save/load settings.\n" +
                   "preset" +
                   " saveall: Saves all of the presets in the current preset directory using the current save "
                   "settings.\n" +
                   "preset" +
                   " verbose [on|off]: When on, we save all information in preset files, including element "
                   "name, parameter name, parameter range; even saves parameters that currently have default "
                   "values.\n",
               member(&Manager::Preset));
    using UI::DesignSettings::kPreventRuntimeDesign;
    using UI::DesignSettings::kRuntimeDesignEnable;
    // The name is captured as a bare pointer, so it must outlive the command table, as the
    // namespace constants passed below do.
    const auto designSwitch = [this](const char* name, bool value) {
        return [this, name, value](const String&) { WriteDesignSwitch(name, value); };
    };
    AddCommand("enabledesign", "Enables live design mode in release builds.",
               designSwitch(kRuntimeDesignEnable, true));
    AddCommand("disabledesign", "Disables live design mode in release builds.",
               designSwitch(kRuntimeDesignEnable, false));
    // Uses a setting separate from the one above, so preventdesignoff lifts only the ban and
    // leaves the value of enabledesign or disabledesign as it was.
    AddCommand("preventdesign",
               "Prevents live design mode from ever being enabled, for remote desktop sessions or other times when "
               "it's difficult to turn design mode on and off.",
               designSwitch(kPreventRuntimeDesign, true));
    AddCommand("preventdesignoff", "Allows live design mode if prevent design was turned on.",
               designSwitch(kPreventRuntimeDesign, false));
    // Unlike the four commands before it, this one writes no setting; it acts on the current
    // canvas alone and does nothing without one.
    AddCommand("designaid", "Shows Design Aid, our live design assistant with pixel zoom and other tools.",
               ignoring(&Manager::SwitchOnLiveDesign));
    AddCommand("resourcedir",
               "Sets or clears a directory to override the embedded resources. If this is passed no path, the "
               "embedded resources will not be overridden. Given an existing path, resources will be searched for "
               "there first. Given a path that does not exist, the folder will be created, and all embedded "
               "resources will be written out there, and then resources will be searched for there. Note that this "
               "option is serialized to the config file.",
               member(&Manager::ChangeResourceDirectory));
    AddCommand("bug", "Opens Jira Create Bug Page", member(&Manager::OpenBugReport));
    AddCommand("scriptconsole",
               "In plugins that have a scripting engine, this shows a console for interacting with and "
               "debugging it.",
               [this](const String&) { delegate.ShowScriptConsole(); });
    AddCommand("savelayout", "Saves the layout file tree", ignoring(&Manager::SaveLayouts));
    AddCommand("set", "Set a value, e.g., `set dsp.processor.param 3`", member(&Manager::SetValue));
    AddCommand("get", "Gets a value, e.g., `get dsp.processor.param`", member(&Manager::GetValue));
}

}  // namespace ConsoleCommand
