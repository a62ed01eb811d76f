/*
 * Checks the in-place text entry, the in-place key capture and the file dialogs against scripted
 * back ends. Each of these puts itself in the global instance slot when built and puts the former
 * one back when destroyed, so the lifetime of a local object decides what the code under test
 * talks to. The waiting calls take events from a queue, and what stays queued is part of the
 * expected result. The chooser provider runs a small shell script instead, which records its
 * arguments and plays back output and exit status set in the environment.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>

#include "ui/core/window/window_test_support.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/dialogs/in_place_edit.h"

namespace UI::Native {
namespace {

using Kind = InPlaceEvent::Kind;

// Keys are Windows virtual key codes: 8 Backspace, 9 Tab, 13 Return, 16 Shift, 17 Ctrl, 18 Alt, 20
// Caps Lock, 27 Escape, 35 End, 36 Home, 37 Left, 46 Delete. A letter is its capital's code, so
// 'K' and 75 are the same key.
InPlaceEvent Key(uint32_t key) { return {Kind::KeyDown, key, {}}; }
InPlaceEvent SysKey(uint32_t key) { return {Kind::SysKeyDown, key, {}}; }
// One event may carry several characters, as "a/b:c" does below; its key is 0.
InPlaceEvent Type(const char* text) { return {Kind::Character, 0, text}; }
InPlaceEvent Plain(Kind kind) { return {kind, 0, {}}; }

/// Injected events; what the entry leaves queued stays in `queue` for the windows it belongs to.
class ScriptedInPlaceEdit final : public InPlaceEditBackend {
public:
    // Instances nest: the one built last has to be destroyed first, or the slot ends up pointing
    // at an object that is gone.
    explicit ScriptedInPlaceEdit(std::vector<InPlaceEvent> events) : queue(events.begin(), events.end()) {
        previous = SetInstance(this);
    }
    ~ScriptedInPlaceEdit() override { SetInstance(previous); }
    bool Open(NativeWindow o, const InPlaceEditGeometry& g, const InPlaceEditFont& f, const String& t) override {
        // Recorded before `canOpen` is looked at, so a refused entry can be examined as well.
        owner = o, geometry = g, font = f, shown = t;
        return canOpen;
    }
    // Leaves the event in the queue, so an event that is peeked but not consumed stays for its
    // window. Nullopt for an empty queue ends a waiting entry without a commit.
    std::optional<InPlaceEvent> Peek() override {
        if (queue.empty()) return std::nullopt;
        return queue.front();
    }
    // Popping an empty deque is undefined, so this may follow only a Peek() that returned an
    // event.
    void Consume() override { queue.pop_front(); }
    void Show(const String& text, uint32_t, uint32_t) override { shown = text; }
    // A count rather than a flag, so that closing the same entry twice shows up.
    void Close() override { ++closed; }
    bool Listen(std::function<bool(const InPlaceEvent&)> listener) override {
        // `receive` stays empty after a refusal; a test that calls it has to set `listens` before
        // it opens the entry.
        if (!listens) return false;
        receive = std::move(listener);
        return true;
    }

    bool canOpen = true;
    /// Hands its events over as they come (through `receive`) instead of being waited on.
    bool listens = false;
    std::function<bool(const InPlaceEvent&)> receive;
    std::deque<InPlaceEvent> queue;
    NativeWindow owner = nullptr;
    InPlaceEditGeometry geometry;
    InPlaceEditFont font;
    String shown;
    int closed = 0;

private:
    InPlaceEditBackend* previous = nullptr;
};

TEST(InPlaceEdit, TextEntryCommitsCancelsAndLeavesForeignEventsQueued) {
    struct Case {
        const char* name;
        String initial;
        std::vector<InPlaceEvent> events;
        bool committed;
        String result;  // the caller's text afterwards
        // A click elsewhere leaves 1, because the entry ends on it without consuming it; a lost
        // focus leaves 0, because it is consumed.
        size_t leftQueued = 0;
    };
    // One character past the limit, to reach the case where the commit succeeds but hands back a
    // null text.
    const std::string longText(InPlaceEditState::kMaxTextLength + 1, 'x');
    // The initial text starts out selected, so typing or Backspace replaces all of it. "editing
    // keys" goes: End abc|, Left ab|c, Backspace a|c, Home |ac, Delete |c, typing x|c, which
    // commits "xc".
    const Case cases[] = {
        {"forbidden characters become dashes", "", {Type("a/b:c"), Key(13)}, true, "a-b-c"},
        {"typing replaces the selected text", "12", {Type("7"), Key(13)}, true, "7"},
        {"escape keeps the caller's text", "12", {Type("7"), Key(27)}, false, "12"},
        {"tab commits", "", {Type("5"), Key(9)}, true, "5"},
        {"keypad enter commits", "", {Type("5"), Key(4096)}, true, "5"},
        {"empty commit gives null", "12", {Key(8), Key(13)}, true, String()},
        {"editing keys", "abc", {Key(35), Key(37), Key(8), Key(36), Key(46), Type("x"), Key(13)}, true, "xc"},
        {"backspace over a multi-byte character", "\xC3\xA9t\xC3\xA9", {Key(35), Key(8), Key(13)}, true, "\xC3\xA9t"},
        {"line breaks are not typed", "", {Type("1\n2\t"), Key(13)}, true, "12"},
        // The click commits, and still reaches the window it was meant for.
        {"click elsewhere commits", "", {Type("9"), Plain(Kind::ClickElsewhere)}, true, "9", 1},
        {"focus lost commits", "", {Type("9"), Plain(Kind::FocusLost)}, true, "9"},
        {"alt chord cancels, stays queued", "1", {Type("9"), SysKey('F')}, false, "1", 1},
        {"alt backspace goes on", "", {Type("9"), SysKey(8), Key(13)}, true, "9"},
        {"cancel mode", "1", {Plain(Kind::CancelMode)}, false, "1", 1},
        {"quit", "1", {Plain(Kind::Quit)}, false, "1", 1},
        {"the queue ends", "1", {Type("2")}, false, "1"},
        {"too long a text gives null", String(longText), {Key(13)}, true, String()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::FrameFixture f;
        ScriptedInPlaceEdit backend(c.events);
        String text = c.initial;
        EXPECT_EQ(RunInPlaceEdit(*f.frame, {50, 40}, text, std::nullopt, String("/:"), 0), c.committed);
        // Null and empty are compared on their own, so that an emptied entry has to give a null
        // text whatever operator== makes of the two.
        EXPECT_EQ(text.IsNull(), c.result.IsNull());
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(backend.queue.size(), c.leftQueued);
        // However the entry ends, by commit, cancel or a queue that runs dry, the back end is
        // closed exactly once.
        EXPECT_EQ(backend.closed, 1);
        EXPECT_EQ(backend.owner, f.native);
    }
}

// An entry fed from the run loop opens and returns at once; it ends with its own keys, with a click elsewhere
// (which it does not take, so the click still reaches its window), with its frame, or when the next entry
// opens; each way its owner hears of the end once.
TEST(InPlaceEdit, AnEntryThatDoesNotWaitEndsByItsKeysAClickElsewhereItsFrameOrTheNextEntry) {
    enum class Then { Nothing, CloseFrame, OpenAnother };
    struct Case {
        const char* name;
        std::vector<InPlaceEvent> events;
        Then then;
        // The text the owner's callback gets; nullopt means that the entry ended without a commit.
        std::optional<String> result;
        // What the listener returned for the last event. False tells the back end that the entry
        // did not take it, as with a click meant for another window.
        bool lastTaken;
    };
    const Case cases[] = {
        {"Return", {Type("7"), Key(13)}, Then::Nothing, String("7"), true},
        {"a click elsewhere", {Type("7"), Plain(Kind::ClickElsewhere)}, Then::Nothing, String("7"), false},
        {"its frame closes", {Type("7")}, Then::CloseFrame, std::nullopt, true},
        {"the next entry opens", {Type("7")}, Then::OpenAnother, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::FrameFixture f;
        ScriptedInPlaceEdit backend({});
        backend.listens = true;
        // The callback holds this vector by reference, and it is destroyed before the frame, so
        // every entry has to be over by the end of the loop body.
        std::vector<std::optional<String>> ends;
        const auto open = [&] {
            BeginInPlaceEdit(nullptr, *f.frame, {50, 40}, "1", std::nullopt, String(), 0,
                             [&](std::optional<String> text) { ends.push_back(std::move(text)); });
        };
        open();
        EXPECT_TRUE(ends.empty()) << "open, and the call returned";
        bool taken = false;
        // Overwritten by each event, so the value checked below belongs to the last one.
        for (const InPlaceEvent& event : c.events) taken = backend.receive(event);
        EXPECT_EQ(taken, c.lastTaken);
        // Opening the second entry ends the first with nullopt, which is therefore ends[0];
        // closing the frame then adds the second end.
        if (c.then == Then::OpenAnother) open();
        if (c.then != Then::Nothing) f.frame.reset();  // also ends the second entry
        ASSERT_EQ(ends.size(), c.then == Then::OpenAnother ? 2u : 1u);
        EXPECT_EQ(ends[0], c.result);
        EXPECT_EQ(backend.closed, c.then == Then::OpenAnother ? 2 : 1);
    }
}

TEST(InPlaceEdit, PlacedOverThePointInTheDialogFontAndNotCommittedWithoutAnEdit) {
    Testing::FrameFixture f;
    {
        ScriptedInPlaceEdit backend({Key(13)});
        String text = "1";
        // Return commits even though nothing was typed, so the call gives true.
        EXPECT_TRUE(RunInPlaceEdit(*f.frame, {100, 50}, text, std::nullopt, {}, false, 1));
        // Rect lists left, right, top, bottom, with the right and bottom edges inclusive: 100 - 29
        // / 2 = 86 and 86 + 29 - 1 = 114; 50 - 18 / 2 = 41 and 41 + 18 - 1 = 58.
        EXPECT_EQ(backend.geometry.rect, (Rect{86, 114, 41, 58}));  // 29 wide, 18 high, centred
        EXPECT_EQ(backend.geometry.alignment, 1);
        EXPECT_EQ(backend.font.face, "MS Shell Dlg");
        EXPECT_EQ(backend.font.height, -12);
    }
    {
        ScriptedInPlaceEdit backend({Key(13)});
        String text = "1";
        EXPECT_TRUE(RunInPlaceEdit(*f.frame, {-3, 0}, text, 10, {}, false, 0));
        // The width given, 10, replaces the default 29, so the right edge is -8 + 10 - 1 = 1. The
        // height stays 18: top 0 - 9 = -9, bottom -9 + 18 - 1 = 8. Negative positions are not
        // clamped.
        EXPECT_EQ(backend.geometry.rect, (Rect{-8, 1, -9, 8}));  // -3 - 10 / 2
    }
    {
        ScriptedInPlaceEdit backend({Type("2"), Key(13)});
        // When the back end cannot open, the call fails before it reads an event: both stay queued
        // and the caller's text is untouched.
        backend.canOpen = false;
        String text = "1";
        EXPECT_FALSE(RunInPlaceEdit(*f.frame, {0, 0}, text, std::nullopt, {}, false, 0));
        EXPECT_EQ(text, "1");
        EXPECT_EQ(backend.queue.size(), 2u);
    }
    // The blocks above matter here: each scripted back end has left the slot again at its closing
    // brace.
    String text = "1";
    EXPECT_FALSE(RunInPlaceEdit(*f.frame, {0, 0}, text, std::nullopt, {}, false, 0));  // no back end at all
    EXPECT_EQ(text, "1");
}

TEST(InPlaceKeyCapture, CapturesTheFirstNonModifierKeyWithTheLiveModifiers) {
    struct Case {
        const char* name;
        bool ctrl, shift, alt;
        std::vector<InPlaceEvent> events;
        // Nullopt when the capture was cancelled or the events ran out before a key that counts.
        std::optional<uint32_t> key;
        size_t leftQueued = 0;
    };
    // Modifier and lock keys are consumed and passed over. In the first case 17 and 16 are skipped
    // and 75 is the result. Escape does not cancel here, it is a key like the others. In the Alt
    // case SysKey(18) is consumed, while SysKey('K') is captured and still left for its window,
    // hence 1.
    const Case cases[] = {
        {"ctrl shift k", true, true, false, {Key(17), Key(16), Key(75)}, 75},
        {"shift alone captures nothing", false, true, false, {Key(16)}, std::nullopt},
        {"caps lock passes", false, false, false, {Key(20), Key('A')}, 'A'},
        {"typed characters are ignored", false, false, false, {Type("q"), Key('Q')}, 'Q'},
        {"escape is captured too", false, false, false, {Key(27)}, 27},
        {"alt chord captured and left queued", false, false, true, {SysKey(18), SysKey('K')}, 'K', 1},
        {"click elsewhere cancels", false, false, false, {Plain(Kind::ClickElsewhere)}, std::nullopt, 1},
        {"focus lost cancels", false, false, false, {Plain(Kind::FocusLost), Key('A')}, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::FrameFixture f;
        // The modifiers of the result come from the platform's live state, not from the modifier
        // key events, so the two are set separately.
        f.platform.ctrl = c.ctrl, f.platform.shift = c.shift, f.platform.alt = c.alt;
        ScriptedInPlaceEdit backend(c.events);
        const std::optional<CapturedKey> got = RunInPlaceKeyCapture(*f.frame, {10, 10}, std::nullopt, false);
        // Has to be an ASSERT: the checks below read *c.key, which is undefined when no key was
        // expected.
        ASSERT_EQ(got.has_value(), c.key.has_value());
        if (got) {
            EXPECT_EQ(got->key, *c.key);
            EXPECT_EQ(got->ctrl, c.ctrl);
            EXPECT_EQ(got->shift, c.shift);
            EXPECT_EQ(got->alt, c.alt);
            EXPECT_FALSE(got->windowsKey);
        }
        EXPECT_EQ(backend.queue.size(), c.leftQueued);
    }
}

// ---- file dialogs -------------------------------------------------------------------------------------------

TEST(FileFilters, PairsNamesWithPatternsInOneNulSeparatedList) {
    using namespace std::string_literals;
    struct Case { const char* name; String names, patterns; std::string expected; };
    // The s suffix keeps the NULs inside the literals; a plain literal would end at the first one.
    // For the missing pattern, "All" is followed by its own NUL, the NUL of the empty pattern and
    // the NUL that ends the list.
    const Case cases[] = {
        {"one filter", "PNG Images", "*.png", "PNG Images\0*.png\0\0"s},
        {"two filters", "PNG\nAll", "*.png\n*.*", "PNG\0*.png\0All\0*.*\0\0"s},
        {"a missing pattern is empty", "PNG\nAll", "*.png", "PNG\0*.png\0All\0\0\0"s},
        {"patterns past the names are dropped", "PNG", "*.png\n*.*", "PNG\0*.png\0\0"s},
        {"no names, no list", "", "*.png", ""s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FilterList(ParseFileFilters(c.names, c.patterns)), c.expected);
    }
}

class ScriptedFileDialogs final : public FileDialogProvider {
public:
    ScriptedFileDialogs() : previous(SetInstance(this)) {}
    ~ScriptedFileDialogs() override { SetInstance(previous); }
    std::optional<FileDialogAnswer> Run(const FileDialogRequest& request) override {
        // Keeps a copy, since the caller's request is a local that is gone by the time the test
        // looks at it.
        requests.push_back(request);
        return answer;
    }
    // Returned for every Run() until the test changes it; nullopt plays a cancelled dialog.
    std::optional<FileDialogAnswer> answer;
    std::vector<FileDialogRequest> requests;

private:
    FileDialogProvider* previous;
};

TEST(FileDialogs, ChoicesComeBackSimplifiedAndCancelIsNull) {
    ScriptedFileDialogs dialogs;
    const std::string cwd = std::filesystem::current_path().string();

    dialogs.answer = FileDialogAnswer{{FilePath("b.png")}, std::nullopt};
    // The relative answer "b.png" comes back resolved against the working directory.
    EXPECT_EQ(ShowSaveFileDialog("presets", "b.png", "PNG Images", "*.png", "Save", nullptr), String(cwd + "/b.png"));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.requests[0].initialFolder, String(cwd + "/presets/"));
    EXPECT_EQ(dialogs.requests[0].filters, (std::vector<FileFilter>{{"PNG Images", "*.png"}}));

    dialogs.answer = std::nullopt;
    EXPECT_TRUE(ShowOpenFileDialog("", "", "", "", "Open", nullptr).IsNull());
    // An empty folder stays empty and does not turn into the working directory.
    EXPECT_TRUE(dialogs.requests.back().initialFolder.IsEmpty());

    dialogs.answer = FileDialogAnswer{{FilePath("/home/u/My Presets")}, std::nullopt};
    // A chosen folder gets a trailing slash that the dialog's answer did not have.
    EXPECT_EQ(ShowBrowseForFolderDialog("/", "Folder", nullptr), "/home/u/My Presets/");
    dialogs.answer = std::nullopt;
    EXPECT_TRUE(ShowBrowseForFolderDialog("/", "Folder", nullptr).IsNull());
}

TEST(FileDialogs, SeveralFilesGoToTheVectorInTheDialogsOrder) {
    ScriptedFileDialogs dialogs;
    // The old path and the 99 below are there to prove that both outputs are overwritten.
    std::vector<FilePath> files{FilePath("/stale")};
    int32_t filter = 99;
    OpenFileDialogOptions options;
    options.filterNames = "PNG\nAll";
    options.filterPatterns = "*.png\n*.*";
    options.initialFilterIndex = 1;
    options.selectedFilterIndex = &filter;
    options.selectedFiles = &files;

    dialogs.answer = FileDialogAnswer{{FilePath("/d/c.wav"), FilePath("/d/a.wav"), FilePath("/d/b|x.wav")}, 0};
    // With a vector to fill, the return value is null even on success; the vector alone tells
    // whether files were chosen.
    EXPECT_TRUE(ShowOpenFilesDialog(options).IsNull());
    EXPECT_EQ(files, (std::vector<FilePath>{FilePath("/d/c.wav"), FilePath("/d/a.wav"), FilePath("/d/b|x.wav")}));
    EXPECT_EQ(dialogs.requests.back().kind, FileDialogRequest::Kind::OpenMany);
    EXPECT_EQ(dialogs.requests.back().initialFilter, 1);
    EXPECT_EQ(filter, 0);  // the filter the user chose last

    dialogs.answer = std::nullopt;
    EXPECT_TRUE(ShowOpenFilesDialog(options).IsNull());
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(filter, 1);  // written before the dialog

    // Without filter names there is no filter to select, so the index becomes -1 although options
    // still ask for 1. Without a vector the request is for one file, and its path is returned.
    options.filterNames = "";
    options.selectedFiles = nullptr;
    dialogs.answer = FileDialogAnswer{{FilePath("/d/one.wav")}, std::nullopt};
    EXPECT_EQ(ShowOpenFilesDialog(options), "/d/one.wav");
    EXPECT_EQ(filter, -1);
    EXPECT_EQ(dialogs.requests.back().kind, FileDialogRequest::Kind::OpenOne);
}

/// A chooser program: records its arguments (NUL-separated) and prints $VN_TEST_OUTPUT, exiting with
/// $VN_TEST_STATUS.
struct FakeChooser {
    // The process id keeps test programs that run at the same time out of each other's folder. The
    // members below are built from this one, so their order matters.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vn_chooser_" + std::to_string(getpid()));
    std::filesystem::path program = folder / "chooser";
    std::filesystem::path argsFile = folder / "args";
    FakeChooser() {
        std::filesystem::create_directories(folder);
        // The stream is a temporary, closed at the end of this statement; a script still open for
        // writing could not be executed. The redirection truncates the arguments file, so each run
        // leaves just its own arguments, without the program name.
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" << argsFile.string()
                               << "\"\nprintf '%s' \"$VN_TEST_OUTPUT\"\nexit \"$VN_TEST_STATUS\"\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    ~FakeChooser() { std::filesystem::remove_all(folder); }
    std::vector<std::string> Arguments() const {
        std::ifstream in(argsFile, std::ios::binary);
        std::vector<std::string> out;
        // Splitting at NUL keeps an argument with a line break whole, such as "--separator=\n".
        for (std::string item; std::getline(in, item, '\0');) out.push_back(item);
        return out;
    }
};

TEST(ChooserFileDialogs, ZenityArgumentsAndOnePathALine) {
    FakeChooser fake;
    ChooserFileDialogProvider chooser(fake.program.string());
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::OpenMany;
    request.initialFolder = "/home/u/";
    request.defaultFileName = "take 1.wav";
    request.filters = {{"Audio", "*.wav;*.aif"}, {"All", "*"}};
    request.initialFilter = 1;
    // The quotes and the dollar sign have to arrive unchanged, which shows that no shell expands
    // the arguments.
    request.title = "Open \"$HOME\"";
    setenv("VN_TEST_OUTPUT", "/a b/c|d.wav\n/e.wav\n", 1);
    setenv("VN_TEST_STATUS", "0", 1);
    const auto answer = chooser.Run(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->paths, (std::vector<FilePath>{FilePath("/a b/c|d.wav"), FilePath("/e.wav")}));
    // Filter 1, "All", moves to the front, and the semicolon between the audio patterns becomes a
    // space.
    EXPECT_EQ(fake.Arguments(), (std::vector<std::string>{"--file-selection", "--multiple", "--separator=\n",
                                                           "--title=Open \"$HOME\"", "--filename=/home/u/take 1.wav",
                                                           "--file-filter=All | *", "--file-filter=Audio | *.wav *.aif"}));

    struct Case { const char* name; FileDialogRequest::Kind kind; const char* output; const char* status; std::optional<std::vector<FilePath>> paths; std::vector<std::string> flags; };
    // A non-zero status means no answer even if a path was printed, and so does output made of
    // blank lines. The flags are the whole argument list, because these requests have no title,
    // folder, file name or filters.
    const Case cases[] = {
        {"save", FileDialogRequest::Kind::Save, "/x.png\n", "0", std::vector<FilePath>{FilePath("/x.png")}, {"--file-selection", "--save"}},
        {"folder", FileDialogRequest::Kind::Folder, "/d\n", "0", std::vector<FilePath>{FilePath("/d")}, {"--file-selection", "--directory"}},
        {"one file keeps the first line", FileDialogRequest::Kind::OpenOne, "/a\n/b\n", "0", std::vector<FilePath>{FilePath("/a")}, {"--file-selection"}},
        {"cancelled", FileDialogRequest::Kind::OpenOne, "", "1", std::nullopt, {"--file-selection"}},
        {"prints nothing", FileDialogRequest::Kind::OpenOne, "\n", "0", std::nullopt, {"--file-selection"}},
        {"fails after printing", FileDialogRequest::Kind::OpenOne, "/a\n", "5", std::nullopt, {"--file-selection"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogRequest plain;
        plain.kind = c.kind;
        setenv("VN_TEST_OUTPUT", c.output, 1);
        setenv("VN_TEST_STATUS", c.status, 1);
        const auto got = chooser.Run(plain);
        ASSERT_EQ(got.has_value(), c.paths.has_value());
        if (got) {
            EXPECT_EQ(got->paths, *c.paths);
        }
        EXPECT_EQ(fake.Arguments(), c.flags);
    }
    FileDialogRequest plain;
    // An empty program name and a program that does not exist both look like a cancelled dialog to
    // the caller.
    EXPECT_FALSE(ChooserFileDialogProvider("").Run(plain));
    EXPECT_FALSE(ChooserFileDialogProvider((fake.folder / "missing").string()).Run(plain));
}

}  // namespace
}  // namespace UI::Native
