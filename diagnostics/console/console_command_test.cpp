/*
 * Tests the line splitter against a table of texts, and the command manager over a frame of the
 * scripted platform. The fixture joins a recording delegate to a manager and hangs four parameters
 * below the canvas under the key "dsp". A manager test types a line through Run, which returns the
 * message boxes that line raised, then looks for its other effects in the delegate, the
 * parameters, the clipboard, the stored settings or the file system. Hotdraw switches, the opener
 * program, the override folder and the working directory outlive a single line, so the fixture or
 * the test puts them back.
 */
#include "diagnostics/console/console_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "controller/config_file.h"
#include "controller/key_value_coding.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "controller/param_kinds.h"
#include "controller/param_storage.h"
#include "platform/shell/open_with_shell.h"
#include "properties/text_forms/text_forms_test_support.h"
#include "resources/embedded_archive.h"
#include "vnbase/util/embedded_resources.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/hot_draw.h"
#include "vnbase/util/clipboard.h"

namespace ConsoleCommand {
namespace {

using Strings = std::vector<String>;

// ---- the splitter -----------------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* text;
    // No value means the splitter must refuse the text; an empty vector means it succeeds and
    // finds no token.
    std::optional<std::vector<std::string>> tokens;
};

// Raw literals carry the backslashes to the splitter as they stand. The rows for "" and for three
// blanks belong together: the first gives no token, the second one empty token.
const SplitCase kSplitCases[] = {
    {"plain words", "a bc  d", std::vector<std::string>{"a", "bc", "d"}},
    {"escaped blank joins words", R"(a\ b c)", std::vector<std::string>{"a b", "c"}},
    {"double quotes keep blanks", R"("a b" c)", std::vector<std::string>{"a b", "c"}},
    {"apostrophes keep blanks", "x 'a  b'", std::vector<std::string>{"x", "a  b"}},
    {"escaped quote inside quotes", R"("a\"b")", std::vector<std::string>{"a\"b"}},
    {"other quote kind is plain", R"("it's")", std::vector<std::string>{"it's"}},
    {"unterminated quote", R"("a b)", std::nullopt},
    {"closing quote then a letter", R"("a"b)", std::nullopt},
    {"empty quotes", R"("")", std::vector<std::string>{""}},
    {"only blanks", "   ", std::vector<std::string>{""}},
    {"empty", "", std::vector<std::string>{}},
    // Only the character before the blank is looked at: the escaped backslash still joins the words.
    {"two backslashes and a blank", R"(a\\ b c)", std::vector<std::string>{R"(a\ b)", "c"}},
    {"trailing blanks", "a b   ", std::vector<std::string>{"a", "b"}},
    {"leading blanks", "  a", std::vector<std::string>{"a"}},
    {"backslash at the end stays", R"(a\)", std::vector<std::string>{R"(a\)"}},
    {"tab is an ordinary character", "a\tb", std::vector<std::string>{"a\tb"}},
};

TEST(SplitCommandLine, FollowsQuotesAndEscapes) {
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        const auto tokens = SplitCommandLine(c.text);
        // Compared before either side is dereferenced. Past this line both hold tokens or both are
        // empty, so testing one of them is enough to leave a refused row.
        ASSERT_EQ(tokens.has_value(), c.tokens.has_value());
        if (!tokens) continue;
        // Converted to the table's own string type, so that the whole lists can be compared at
        // once, count and order included.
        std::vector<std::string> got;
        for (const String& t : *tokens) got.push_back(t.ToStdString());
        EXPECT_EQ(got, *c.tokens);
    }
}

// ---- the manager over a frame of the scripted platform ----------------------------------------------------

struct RecordingDelegate : Delegate {
    // Not owned. Null until SetUp fills it in; tests set it back to null to run a command that
    // finds no owner window.
    UI::Frame* frame = nullptr;
    Strings unmatched;
    // Kind and flag in the order sent. The message's argument is not recorded, so no test here can
    // check it.
    std::vector<std::pair<int32_t, bool>> presets;
    int palettes = 0;
    // The outer optional tells whether the delegate was called, the inner one what it was given:
    // outer empty is no call, outer set with inner empty is a call that clears the folder.
    std::optional<std::optional<String>> resourceFolder;

    UI::Frame* GetFrame() override { return frame; }
    // The design switch test reads stored values through a ConfigFile of its own, not through this
    // one.
    Util::ConfigFile* GetConfigFile() override { return nullptr; }
    void HandleUnmatchedCommand(const String& line) override { unmatched.push_back(line); }
    void ShowPaletteEditor() override { ++palettes; }
    void SetResourceDirectory(const std::optional<String>& path) override { resourceFolder = path; }
    // The text holds a full stop, an ampersand and a line end on purpose: "cv" must copy them
    // unchanged, while "bug" must encode them for its query.
    String GetVersionText() override { return String("TESSALY 1.0 & co\r\n"); }
    DSP::DSPSetBase* GetDSPSet() override { return nullptr; }
    void NotifyHistoryChanged() override {}
    void SendPresetMessage(const ConsoleCommandPresetMessage& message, bool flag) override {
        presets.emplace_back(message.kind, flag);
    }
    void ShowScriptConsole() override {}
    // The empty "refcon" shows that a field without a value still appears in the bug query, as
    // "refcon=".
    void GetEnvironmentInfo(std::map<String, String>& info) override {
        info[String("build")] = String("109");
        info[String("format")] = String("SA");
        info[String("host")] = String("Tessaly Host");
        info[String("refcon")] = String("");
        info[String("version")] = String("1.1.0");
    }
};

// Builds a parameter that owns its in-memory storage. T is deduced from the argument, so the
// literal's type chooses the storage: 0.5f gives float storage, 0u unsigned.
template <class P, class T>
std::unique_ptr<P> MakeParam(T initial) {
    auto param = std::make_unique<P>(std::make_unique<Controller::ParamMemoryStorage<T>>(initial));
    return param;
}

// An enum parameter with texts for 0 to 2, which "set" matches and "get" shows. "Cee" has a
// capital so that typing "cee" proves the match ignores case. A value from 3 up would be shown as
// its number.
class NamedEnum : public Controller::EnumParam {
public:
    using EnumParam::EnumParam;
    String GetValueName(uint32_t value) const override {
        static const char* kNames[] = {"a", "b", "Cee"};
        return value < 3 ? String(kNames[value]) : String::FromUInt(value);
    }
};

// The state the manager tests share. GoogleTest builds a new fixture for each test, so parameter
// values and recorded calls do not carry over from one test to the next.
class Console : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager member already exists here and was built while this pointer was null, so
        // commands have to ask the delegate for the frame when they run.
        delegate.frame = f.frame.get();
        boolParam = MakeParam<Controller::BoolParam>(false);
        floatParam = MakeParam<Controller::FloatParam>(0.5f);
        floatParam->SetRange({-100.0f, 100.0f});
        enumParam = MakeParam<NamedEnum>(0u);
        // The upper bound is a legal value: "Cee" is 2, and the refusal text for a wrong name
        // lists all three names.
        enumParam->SetRange({0u, 2u});
        stringParam = MakeParam<Controller::StringParam>(String("old"));
        // Each pointer is cast to the common base first, so the map is given one pointer type for
        // all four parameters. Ownership stays with the unique_ptr members.
        values[String("flag")] = static_cast<Controller::KVCObject*>(boolParam.get());
        values[String("gain")] = static_cast<Controller::KVCObject*>(floatParam.get());
        values[String("mode")] = static_cast<Controller::KVCObject*>(enumParam.get());
        values[String("title")] = static_cast<Controller::KVCObject*>(stringParam.get());
        // This makes the typed paths work: in "dsp.gain" the first part finds this map on the
        // canvas and the second the entry in it.
        f.canvas->SetKeyValueChild(String("dsp"), static_cast<Controller::KeyValueCoding*>(&values));
        // These two switches are global and the hotdraw test changes them, so each test starts
        // from a known state.
        UI::HotdrawMode = 0;
        UI::HotdrawTextOnly = false;
    }

    /// The boxes shown by one line, as "caption|text".
    Strings Run(const char* line) {
        // Cleared first, so the result belongs to this line alone. The boxes stay in the platform
        // afterwards, where tests read what the returned strings leave out, such as the icon and
        // the windows' enabled states.
        f.platform.messageBoxes.clear();
        manager.ExecuteCommand(String(line));
        Strings shown;
        for (const auto& box : f.platform.messageBoxes) shown.push_back(box.caption + "|" + box.text);
        return shown;
    }

    UI::Testing::FrameFixture f;
    RecordingDelegate delegate;
    // Declared after the delegate because it keeps a reference to it: members are destroyed in
    // reverse order, so the manager goes first.
    Manager manager{delegate};
    Controller::KeyValueCodingMap values;
    std::unique_ptr<Controller::BoolParam> boolParam;
    std::unique_ptr<Controller::FloatParam> floatParam;
    std::unique_ptr<NamedEnum> enumParam;
    std::unique_ptr<Controller::StringParam> stringParam;
};

TEST_F(Console, RegistrationRefusesBlanksAndKeepsTheFirstEntry) {
    EXPECT_FALSE(manager.AddCommand("two words", "x", [](const String&) {}));
    // A refused name must leave no entry behind, not merely return false.
    EXPECT_FALSE(manager.GetHelp("two words"));
    bool replaced = false;
    EXPECT_FALSE(manager.AddCommand("help", "other", [&](const String&) { replaced = true; }));
    // The help text and the handler are checked apart. An entry overwritten in part would show up
    // either here or in the flag once "help" has run.
    EXPECT_NE(manager.GetHelp("help"), String("other"));
    (void)Run("help");
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(manager.AddCommand("extra", "mine", [](const String&) {}));
}

TEST_F(Console, LinesThatNameNoCommandReachTheFallbackUnchanged) {
    // Command names are case-sensitive and a leading blank is not skipped. A line that cannot be
    // split because of its open quote must still arrive whole rather than be dropped.
    for (const char* line : {"HELP", " help", "", "\"unterminated", "nothing here"}) {
        SCOPED_TRACE(line);
        // Emptied for each line, so that comparing with a one-element list also proves the line
        // was delivered exactly once.
        delegate.unmatched.clear();
        EXPECT_TRUE(Run(line).empty());
        EXPECT_EQ(delegate.unmatched, Strings{String(line)});
    }
}

TEST_F(Console, NamedActionsOfTheCanvasRunBeforeTheFallback) {
    int calls = 0;
    Strings arguments;
    // Declared as the exact action types because the map receives their addresses and the manager
    // looks for pointers to these types; a pointer to a bare lambda would not match. They must
    // live until the last line has run.
    NoArgumentAction refresh = [&] { ++calls; };
    ListAction load = [&](const Strings& list) { arguments = list; };
    values[String("refresh")] = &refresh;
    values[String("load")] = &load;

    (void)Run("dsp.refresh");
    EXPECT_EQ(calls, 1);
    (void)Run("dsp.load 'a b' c");
    // The quoted words arrive as one argument, and the action's own name is not part of the list.
    EXPECT_EQ(arguments, (Strings{String("a b"), String("c")}));
    (void)Run("dsp.load");
    // The list still held "a b" and "c" from the line before, so finding it empty proves the
    // action was called again, with no arguments.
    EXPECT_TRUE(arguments.empty());
    // A no-argument action takes no arguments: the line ends at the fallback.
    (void)Run("dsp.refresh now");
    EXPECT_EQ(calls, 1);
    // Having just one entry also shows that the three earlier lines did not reach the fallback
    // after their action ran.
    EXPECT_EQ(delegate.unmatched, Strings{String("dsp.refresh now")});
}

TEST_F(Console, HelpListsCommandsAndExplainsOne) {
    const Strings list = Run("help");
    ASSERT_EQ(list.size(), 1u);
    // The names come in alphabetical order because the manager keeps its commands in a std::map. A
    // new built-in command has to be added to this text at its sorted place.
    EXPECT_EQ(list[0], "Console Commands List|Type \"help <command>\" for more information on a command:\n"
                       "bug\ncomptodefault\ncomptoseed\ncv\ndefault\ndesignaid\ndisabledesign\neditpalette\nenabledesign\n"
                       "get\nhelp\nhotdraw\nperf\npreset\npreventdesign\npreventdesignoff\nresourcedir\nsavelayout\n"
                       "scramble\n"
                       "scriptconsole\nset\nsnapshot\n");
    EXPECT_EQ(Run("help cv"),
              Strings{String("Console Command Help for \"cv\"|Copies the plugin's version, the host's version, "
                             "and the platform's version string to the clipboard, suitable for pasting into "
                             "bugs.")});
    EXPECT_EQ(Run("help nope"), Strings{String("Console Command Help|\"nope\" is not a console command.")});
    // Everything after the first blank is taken as the name, without trimming: "help " asks for an
    // empty name, and "help  cv" for one that starts with a blank.
    EXPECT_EQ(Run("help "), Strings{String("Console Command Help|\"\" is not a console command.")});
    EXPECT_EQ(Run("help  cv"), Strings{String("Console Command Help|\" cv\" is not a console command.")});
    EXPECT_EQ(f.platform.messageBoxes.back().icon, 2);
}

TEST_F(Console, HotdrawAndPresetTakeTheirWordsInAnyCase) {
    struct Case {
        const char* line;
        uint32_t mode;
        bool textOnly;
    };
    // The rows run in order on the same global switches, so each expects the state left by all
    // rows so far. For example, "textonly 0" clears the flag set two rows earlier while the mode
    // stays 3. An unknown word such as "sometimes" gives the same mode as "on".
    const Case cases[] = {
        {"hotdraw CURSOR", 2, false}, {"hotdraw   on", 3, false}, {"hotdraw sometimes", 3, false},
        {"hotdraw", 3, false},        {"hotdraw textonly 1", 3, true}, {"hotdraw textonly 2", 3, true},
        {"hotdraw TextOnly 0", 3, false}, {"hotdraw off", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(Run(c.line).empty());
        EXPECT_EQ(UI::HotdrawMode.load(), c.mode);
        EXPECT_EQ(UI::HotdrawTextOnly.load(), c.textOnly);
    }

    for (const char* line : {"preset verbose OFF", "preset verbose", "preset Status", "preset saveall now",
                             "preset SAVEALL", "preset verbose on"})
        (void)Run(line);
    // Six lines give four messages: "preset verbose" without on or off sends nothing, and the two
    // save-all lines send one between them. Status and save all carry a true flag.
    const std::vector<std::pair<int32_t, bool>> sent = {
        {kPresetVerbose, false}, {kPresetStatus, true}, {kPresetSaveAll, true}, {kPresetVerbose, true}};
    EXPECT_EQ(delegate.presets, sent);
}

TEST_F(Console, DesignAidOnlyTurnsLiveDesignOnAndPaletteReachesTheOwner) {
    (void)Run("designaid");
    (void)Run("designaid");
    // The command ran twice: had it toggled, the second run would have switched the design off
    // again.
    EXPECT_TRUE(f.canvas->design.toggled);
    (void)Run("editpalette now");
    EXPECT_EQ(delegate.palettes, 1);
}

TEST_F(Console, DesignSwitchesAreStoredAndReadByTheFramesLiveDesign) {
    // The frame gets a real LiveDesign, which is what makes the downcast on the next line valid.
    f.frame->SetDesign(std::make_unique<UI::LiveDesign>(f.frame.get(), nullptr));
    auto& design = static_cast<UI::LiveDesign&>(f.frame->GetDesign());
    f.host.shown = true;
    // Opens the settings under the live design's own key, so the checks read what was really
    // stored instead of asking the manager.
    const Util::ConfigFile settings{String(UI::DesignSettings::kKey)};
    // The fallback is false, so a false result means either stored as false or not stored at all.
    const auto stored = [&](const char* name) { return settings.GetBool(String(name), false); };
    using UI::DesignSettings::kPreventRuntimeDesign;
    using UI::DesignSettings::kRuntimeDesignEnable;

    (void)Run("preventdesign");
    (void)Run("enabledesign");
    (void)Run("designaid");
    EXPECT_TRUE(stored(kRuntimeDesignEnable));
    EXPECT_TRUE(stored(kPreventRuntimeDesign));
    design.UpdateActiveState();
    // Both switches are on at this point, and prevention wins over enabling.
    EXPECT_FALSE(design.IsActive());  // prevented
    (void)Run("preventdesignoff");
    EXPECT_FALSE(stored(kPreventRuntimeDesign));
    design.UpdateActiveState();
    // Lifting the prevention is enough: the enable switch stored earlier still counts and need not
    // be given again.
    EXPECT_TRUE(design.IsActive());
    (void)Run("disabledesign");
    EXPECT_FALSE(stored(kRuntimeDesignEnable));
    design.UpdateActiveState();
    EXPECT_FALSE(design.IsActive());
}

TEST_F(Console, CvPutsTheVersionTextOnTheClipboard) {
    (void)Run("cv");
    // The copy is exact, down to the closing line end.
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 1000), "TESSALY 1.0 & co\r\n");
    // Without a frame there is no owner window; the text is copied all the same.
    delegate.frame = nullptr;
    // Replaces the text left by the first "cv"; otherwise the last check would pass even if the
    // second run copied nothing.
    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("before"));
    (void)Run("cv");
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 1000), "TESSALY 1.0 & co\r\n");
}

// The fixture builds its manager before the delegate has a frame, as an editor may before its window
// exists. A box owned by the frame's window leaves that window enabled and disables the thread's others;
// one without an owner disables them all.
TEST_F(Console, BoxesAreOwnedByTheWindowTheFrameHasWhenTheLineRuns) {
    using Windows = std::map<UI::Native::NativeWindow, bool>;
    // A made-up handle that serves only as a second key beside the frame's window.
    const auto other = reinterpret_cast<UI::Native::NativeWindow>(2);
    f.platform.threadWindows = {{f.native, true}, {other, true}};
    for (const char* line : {"help", "perf status", "perf", "get dsp.gain"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(Run(line).size(), 1u);
        // Recorded while the box was open. The check after the loop shows that the enabled states
        // are restored once the boxes have closed.
        EXPECT_EQ(f.platform.messageBoxes[0].windowsDuring, (Windows{{f.native, true}, {other, false}}));
    }
    EXPECT_EQ(f.platform.threadWindows, (Windows{{f.native, true}, {other, true}}));
    delegate.frame = nullptr;
    ASSERT_EQ(Run("perf status").size(), 1u);
    EXPECT_EQ(f.platform.messageBoxes[0].windowsDuring, (Windows{{f.native, false}, {other, false}}));
}

// Layouts are written only into the override folder: without one nothing is written, not even relative
// to the working directory.
TEST_F(Console, SaveLayoutWritesTheKeyedTopLevelWindowsIntoTheOverrideFolderOnly) {
    // The process id keeps test processes running at the same time apart; a folder left by an
    // earlier process with the same id is removed next.
    const auto root = std::filesystem::temp_directory_path() / ("vn_console_layout_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "res/UI/Layout");  // as "resourcedir" leaves it
    // The key becomes the file name, Console.layout. The window without a key must produce no
    // file.
    f.Make(nullptr, "Keyed", {0, 9, 0, 9})->layoutKey = "Console";
    (void)f.Make(nullptr, "Unkeyed", {10, 19, 0, 9});
    // Lists regular files only, relative to the root, so the directories made above do not count
    // as output.
    const auto written = [&] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), root).string());
        return files;
    };
    Util::EmbeddedResources& resources = f.canvas->GetResources();

    UI::SetResourceOverridePath(resources, String(""));
    const auto previous = std::filesystem::current_path();
    // Moves into the prepared tree, so that a path wrongly built relative to the working directory
    // would land where the listing sees it. The directory belongs to the whole process and is put
    // back before the check.
    std::filesystem::current_path(root);
    EXPECT_TRUE(Run("savelayout").empty());
    std::filesystem::current_path(previous);
    EXPECT_TRUE(written().empty());

    UI::SetResourceOverridePath(resources, String((root / "res").string()));
    // The extra words after the command do not stop it.
    EXPECT_TRUE(Run("savelayout all of them").empty());
    UI::SetResourceOverridePath(resources, String(""));
    EXPECT_EQ(written(), std::vector<std::string>{"res/UI/Layout/Console.layout"});
    std::filesystem::remove_all(root);
}

TEST_F(Console, BugOpensTheEncodedFieldsInKeyOrder) {
    const auto folder = std::filesystem::temp_directory_path() / ("vn_console_bug_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto script = folder / "opener.sh", record = folder / "args";
    {
        // The script takes the place of the program that opens addresses and writes each argument
        // on a line of its own. The enclosing block closes the stream, so the file is complete
        // before it is made executable and run.
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Platform::Shell::SetOpenerProgram(script.string());
    manager.SetBugReportAddress("https://bugs.example.test/postbug?");
    (void)Run("bug knob sticks & jumps");
    Platform::Shell::SetOpenerProgram("");
    std::ifstream in(record);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields are sorted by key. A blank becomes "+", "&" becomes "%26" and "." becomes "%2E"; the
    // carriage return and the line feed become one "+" each, hence "co++". The single line also
    // proves the address arrived as one argument, not cut at its ampersands.
    EXPECT_EQ(args,
              "https://bugs.example.test/postbug?build=109&environment=TESSALY+1%2E0+%26+co++&format=SA&"
              "host=Tessaly+Host&os=linux&refcon=&summary=knob+sticks+%26+jumps&version=1%2E1%2E0\n");

    // Any other scheme opens nothing.
    std::filesystem::remove(record);
    Platform::Shell::SetOpenerProgram(script.string());
    // The old record was removed just before, so its absence afterwards shows that the opener did
    // not run.
    manager.SetBugReportAddress("file:///etc/postbug?");
    (void)Run("bug");
    Platform::Shell::SetOpenerProgram("");
    EXPECT_FALSE(std::filesystem::exists(record));
    std::filesystem::remove_all(folder);
}

TEST_F(Console, ResourceDirAsksBeforeMakingAFolderAndKeepsTheSettingOnFailure) {
    auto& resources = Util::EmbeddedResources::Instance();
    // The folder dump below is filled from this shared instance, so the archive must be loaded
    // before any line runs.
    ASSERT_TRUE(resources.Load(Resources::RegisterEmbeddedArchive(), String(Util::EmbeddedResources::kResourceName)));
    const auto root = std::filesystem::temp_directory_path() / ("vn_console_res_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "existing");
    { std::ofstream(root / "plain") << "x"; }
    std::vector<std::string> asked;
    bool answer = false;
    // Captures the answer by reference: changing the variable later changes the reply without
    // setting a new question.
    manager.SetQuestion([&](const String&, const String& text) {
        asked.push_back(text.ToStdString());
        return answer;
    });
    const auto line = [&](const std::string& rest) { return "resourcedir " + (root / rest).string(); };

    (void)Run("resourcedir");
    ASSERT_TRUE(delegate.resourceFolder.has_value());
    EXPECT_FALSE(delegate.resourceFolder->has_value());  // cleared
    (void)Run(line("existing").c_str());
    // The folder reaches the delegate with a slash added at its end. An existing folder is
    // accepted without asking.
    EXPECT_EQ(delegate.resourceFolder, std::optional<String>(String((root / "existing").string() + "/")));
    EXPECT_TRUE(asked.empty());

    // Reset so that the two checks for an unset value below mean "not called" and cannot be
    // confused with the call above.
    delegate.resourceFolder.reset();
    const Strings refused = Run(line("dump").c_str());
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].StartsWith(String("Resource Directory|Because the directory \"\\")));
    EXPECT_FALSE(delegate.resourceFolder);
    EXPECT_FALSE(std::filesystem::exists(root / "dump"));

    // A folder below a plain file cannot be made.
    answer = true;
    // A directory cannot be created beneath a regular file, so this reaches the failure after a
    // Yes: an error box is shown and the delegate is not told of the folder.
    const Strings failed = Run(line("plain/dump").c_str());
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].StartsWith(String("Error!|Could not create resource directory"))) << failed[0];
    EXPECT_FALSE(delegate.resourceFolder);

    // The same folder that was refused before. With a Yes it is created and filled, no box
    // appears, and the delegate receives it.
    EXPECT_TRUE(Run(line("dump").c_str()).empty());
    EXPECT_EQ(delegate.resourceFolder, std::optional<String>(String((root / "dump").string() + "/")));
    const std::vector<String> names = resources.GetResourceNames();
    ASSERT_FALSE(names.empty());
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "dump"))
        files += entry.is_regular_file() ? 1 : 0;
    // One file for each resource. The walk is recursive and skips directories, so names that
    // contain folders count once.
    EXPECT_EQ(files, names.size());
    // Checking the last name shows that the dump reached the end of the list with its contents
    // intact.
    const String& last = names.back();
    const auto resource = resources.GetEmbeddedResource(last);
    ASSERT_TRUE(resource);
    std::ifstream in(root / "dump" / last.ToStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Built from pointer and size rather than as a C string, so that zero bytes in the data do not
    // cut the comparison short.
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(resource->data), resource->size));
    std::filesystem::remove_all(root);
}

// ---- set and get ------------------------------------------------------------------------------------------

TEST_F(Console, SetParsesEachKindAndRefusesWithTheTextAsTyped) {
    struct Case {
        const char* line;
        const char* box;  // empty: accepted silently
    };
    // The rows run in order on the same parameters, so the checks after the loop see the last
    // accepted value of each. Both "3,3" and "3.3" are accepted as numbers.
    const Case cases[] = {
        {"set dsp.flag YES", ""},
        {"set dsp.flag 0", ""},
        {"set dsp.flag on",
         "Invalid Value Error|dsp.flag requires a true or false value, buid I don't know whether `on` is true or "
         "false.  Try something like `true` or `false`."},
        {"set dsp.gain 3,3", ""},
        {"set dsp.gain 3.3", ""},
        {"set dsp.gain 8", ""},
        {"set dsp.gain 3.3x",
         "Invalid Value Error|dsp.gain requires a numeric value, but don't understand `3.3x` as a number.  Try "
         "something like `3.3` or `8`."},
        {"set dsp.gain \"\"",
         "Invalid Value Error|dsp.gain requires a numeric value, but don't understand `` as a number.  Try "
         "something like `3.3` or `8`."},
        // Not finite: refused here rather than dropped silently by the parameter.
        {"set dsp.gain nan",
         "Invalid Value Error|dsp.gain requires a numeric value, but don't understand `nan` as a number.  Try "
         "something like `3.3` or `8`."},
        {"set dsp.gain 1e40",
         "Invalid Value Error|dsp.gain requires a numeric value, but don't understand `1e40` as a number.  Try "
         "something like `3.3` or `8`."},
        {"set dsp.mode cee", ""},
        {"set dsp.mode d",
         "Invalid Value Error|`d` isn't an allowed value for `dsp.mode`. Possible values are `a`, `b`, `Cee`"},
        {"set dsp.title 'two words'", ""},
        {"set dsp.none 1", "Invalid Path Error|I couldn't find a value to set at path `dsp.none`"},
        {"set", "Command Syntax Error|Expected something like `set dsp.processor.param 3`, got `set`"},
        {"set dsp.gain", "Command Syntax Error|Expected something like `set dsp.processor.param 3`, got `set dsp.gain`"},
        {"set a b c", "Command Syntax Error|Expected something like `set dsp.processor.param 3`, got `set a b c`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Strings shown = Run(c.line);
        if (*c.box == '\0') {
            EXPECT_TRUE(shown.empty()) << (shown.empty() ? String() : shown[0]);
        } else {
            EXPECT_EQ(shown, Strings{String(c.box)});
        }
    }
    EXPECT_FALSE(boolParam->GetValue());
    // The rows wrote 3,3, then 3.3, then 8. The refused ones that followed, "nan" and "1e40" among
    // them, left the 8 in place.
    EXPECT_FLOAT_EQ(floatParam->GetValue(), 8.0f);
    EXPECT_EQ(enumParam->GetValue(), 2u);
    EXPECT_EQ(stringParam->GetValue(), "two words");
    (void)Run("set dsp.flag YES");
    // Checked on its own because the table's later "0" had already overwritten the first YES.
    EXPECT_TRUE(boolParam->GetValue());
}

TEST_F(Console, GetShowsTheValueText) {
    enumParam->SetValue(1);
    // The blanks after "get" give an empty path, which is a path error, while "get" alone is a
    // syntax error. Numbers are shown with six decimals.
    const std::pair<const char*, const char*> cases[] = {
        {"get dsp.gain", "Get Value|`dsp.gain` is `0.500000`"},
        {"get dsp.mode", "Get Value|`dsp.mode` is `b`"},
        {"get dsp.flag", "Get Value|`dsp.flag` is `false`"},
        {"get dsp.title", "Get Value|`dsp.title` is `old`"},
        {"get dsp.none", "Invalid Path Error|I couldn't find a value to get at path `dsp.none`"},
        {"get   ", "Invalid Path Error|I couldn't find a value to get at path ``"},
        {"get", "Command Syntax Error|Expected something like `get dsp.processor.param`, got `get`"},
        {"get a b", "Command Syntax Error|Expected something like `get dsp.processor.param`, got `get a b`"},
    };
    for (const auto& [line, box] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line), Strings{String(box)});
    }
}

TEST_F(Console, NumbersAreReadAndWrittenWithAFullStopWhateverTheHostsLocale) {
    // A host may run with a comma locale; the C library's printf would then write "0,500000".
    const TextFormsTesting::GermanNumericLocale german;
    // 0.25 and 0.75 are exact in binary, so the six decimals shown involve no rounding.
    floatParam->SetValue(0.25f);
    EXPECT_EQ(Run("get dsp.gain"), Strings{String("Get Value|`dsp.gain` is `0.250000`")});
    // Covers reading as well: a parser that followed the comma locale would stop at the full stop
    // and see only 0.
    EXPECT_TRUE(Run("set dsp.gain 0.75").empty());
    EXPECT_FLOAT_EQ(floatParam->GetValue(), 0.75f);
    EXPECT_EQ(Run("get dsp.gain"), Strings{String("Get Value|`dsp.gain` is `0.750000`")});
}

}  // namespace
}  // namespace ConsoleCommand
