// The editor as the wrapper hosts it: opened headless (parent 0) through the entry point over the real
// product, its sub-commands, events, messages and the instance's editor services.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "diagnostics/analytics/analytics_test_support.h"
#include "ui/core/window/design_aid_link.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "design/palette/palette_editor.h"
#include "plugin/instance/editor_platform.h"
#include "platform/windowing/headless/headless_window_system.h"
#include "platform/registry/scratch_hives.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "editor/main/main_window.h"
#include "editor/shell/analytics_command.h"
#include "editor/visualization/circle_interaction_view.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/plugin_test_support.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/hot_draw.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using HostTest::Harness;

// The trailing list gives the order, so Amount is 0 and Effect-Only 4. Amount has no constant here
// and is read with a literal 0.
constexpr uint32_t kSeparationIndex = 1, kBypassIndex = 3;  // Amount, Separation, Variation, Bypass, Effect-Only

// The argument block of opcode 31, passed by address, so the order and width of the fields are the
// contract: eight fields of four bytes, 32 in all. The call writes its answer back into handled.
struct MouseBlock {
    int32_t x, y;
    float dx, dy;
    uint32_t type, modifiers, useCursor, handled;
};

// Creates one instance through the entry point for each test and leaves its editor closed, so a
// test opens it itself with sub-command 0. The helpers fill the raw blocks of opcodes 29, 31 and
// 41 and hand back what the call wrote. Clicks and drags need the order open, Settle, paint
// message, because the views have no positions before that paint.
class EditorHosting : public ::testing::Test {
protected:
    EditorHosting() {
        // Has to come before Create, so that the instance's data folder falls under dataHome and
        // not in the user's own.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        created = harness.Create(44100.0f, 1, "SA");
    }
    // Deletes the instance first and its data folder afterwards. Several tests end with the editor
    // still open, so Delete has to cope with that as well.
    ~EditorHosting() override {
        (void)harness.Delete(created.core);
        std::filesystem::remove_all(dataHome);
    }
    // The cast goes by way of PluginCore, so that the step down to Plugin adjusts the address
    // should that base not sit at the start of the object.
    Instance::Plugin& Plugin() { return *static_cast<Instance::Plugin*>(static_cast<Host::PluginCore*>(created.core)); }
    // Sends one editor sub-command through opcode 29. The size 500 by 400 goes into the block
    // whatever the sub-command is, and the parent stays zero, which makes the open headless.
    // Answers come back in the returned block, while the call's own status goes out through the
    // pointer when one is given.
    HostTest::EditorBlock Editor(uint32_t sub, int32_t* status = nullptr) {
        HostTest::EditorBlock block{};
        block.sub = sub;
        block.first = 500;
        block.second = 400;
        const int32_t result = harness.Call(29, 1, created.core, &block);
        if (status != nullptr) *status = result;
        return block;
    }
    int32_t Status(uint32_t sub) {
        int32_t status = -1;
        (void)Editor(sub, &status);
        return status;
    }
    // Sends a window message as sub-command 7. The call itself has to succeed even with no editor
    // open; whether the message was taken is the separate result returned here.
    uint32_t Message(uint32_t message) {
        HostTest::EditorBlock block{};
        block.sub = 7;
        block.message = message;
        // Neither 0 nor 1, so a call that leaves the field alone shows up as 7 and cannot pass for
        // an answer.
        block.messageResult = 7;
        EXPECT_EQ(harness.Call(29, 1, created.core, &block), 0);
        return block.messageResult;
    }
    /// Idle calls until one finds nothing to run: each call runs only a few milliseconds of work.
    void Settle() {
        // The work happens in the condition, so the body is empty. The bound of 1000 ends the loop
        // if the editor never falls idle; reaching it is not reported as a failure.
        for (int i = 0; i < 1000 && Message(0) == 1; ++i) {
        }
    }
    // Sends one mouse event through opcode 31 and returns whether it was handled. The handled
    // field starts at 7 for the same reason as in Message. The modifiers carry the button held
    // during the event, so presses and drags pass kLeftButton and a release passes 0.
    uint32_t Mouse(int type, int32_t x, int32_t y, unsigned modifiers, bool useCursor = false) {
        MouseBlock block{x, y, 0, 0, static_cast<uint32_t>(type), modifiers, useCursor ? 1u : 0u, 7};
        EXPECT_EQ(harness.Call(31, 1, created.core, &block), 0);
        return block.handled;
    }
    // Returns the status unasserted, unlike Message and Mouse, because callers also check refusals
    // such as 6 and 7. For text the size leaves out the terminator: "help" is sent as 4 bytes.
    int32_t HostMessage(uint32_t identifier, uint32_t size, void* data) {
        HostTest::MessageBlock block{identifier, size, data};
        return harness.Call(41, 1, created.core, &block);
    }

    // Declared ahead of the harness so that the scratch hives exist before the instance is created
    // and go after the harness does.
    Platform::Registry::ScratchHives hives;
    // The process id keeps test binaries running side by side out of each other's folder. Tests
    // within one process share the path, which works because the destructor removes it after each.
    std::string dataHome = (std::filesystem::temp_directory_path() / ("vn_editor_data_" + std::to_string(getpid()))).string();
    Harness harness{&Host::PluginCoreCallback};
    Harness::Created created{};
};

// Walks the sub-commands of opcode 29 through a whole life of the editor: closed, open, closed,
// open again. The order matters, since the same sub-command answers differently in each state.
TEST_F(EditorHosting, SubCommandsAnswerAsTheBoundaryStates) {
    ASSERT_EQ(created.status, 0);
    EXPECT_EQ(Editor(5).flagResult, 0u);  // not ready before an editor exists
    EXPECT_EQ(Status(0), 0);
    EXPECT_TRUE(Plugin().HasEditor());
    EXPECT_NE(Editor(6).windowHandle, 0u);
    EXPECT_EQ(Editor(5).flagResult, 1u);
    EXPECT_EQ(Status(0), 7);  // a second open changes nothing
    // The refusals are told apart: an unknown sub-command gives 6, a missing block 5, and an open
    // while already open 7.
    EXPECT_EQ(Status(12), 6);
    EXPECT_EQ(harness.Call(29, 1, created.core, nullptr), 5);
    HostTest::EditorBlock constrain{};
    constrain.sub = 10;
    // One side is too large and the other too small, and both come back as the editor's fixed
    // size: 800 goes down to 500 and 300 goes up to 400.
    constrain.width = 800;
    constrain.height = 300;
    EXPECT_EQ(harness.Call(29, 1, created.core, &constrain), 0);
    EXPECT_EQ(constrain.width, 500);
    EXPECT_EQ(constrain.height, 400);

    const struct {
        const char* name;
        uint32_t message;
        uint32_t handled;
    } messages[] = {{"paint", 15, 1}, {"erase background: handled, no paint", 20, 1}, {"set cursor", 32, 1},
                    {"anything else", 0x200, 0}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(Message(m.message), m.handled);
    }

    EXPECT_EQ(Status(1), 0);
    EXPECT_FALSE(Plugin().HasEditor());
    EXPECT_EQ(Editor(6).windowHandle, 0u);
    // Message asserts that the call succeeds, so a closed editor answers "not handled" here and
    // does not fail the call.
    EXPECT_EQ(Message(15), 0u);
    EXPECT_EQ(Status(0), 0);  // the canvas of the first open serves the second
    // The canvas's analytics commands reach the instance's analytics; an invocation of another type is left.
    Command::CommandManager& commands = Plugin().GetCanvas()->GetCommandManager();
    // The last invocation below carries the id of the post-event command but not its type. The
    // handler goes by the type too, so a matching id alone is not enough.
    EXPECT_TRUE(commands.Invoke(Command::EnableAnalyticsCommand(nullptr, false)));
    EXPECT_TRUE(commands.Invoke(Command::PostEventCommand(nullptr, Analytics::v1::Event("Test", "Ping", true), false)));
    EXPECT_FALSE(commands.Invoke(Command::CommandInvocation(Analytics::kPostEventCommandId, nullptr)));
    EXPECT_EQ(Status(1), 0);
}

TEST_F(EditorHosting, AClickOnBypassThroughTheMouseOpcodeSetsTheHostParameter) {
    ASSERT_EQ(Status(0), 0);
    Settle();  // the loop runs: the window shows and the view tree is laid out at its paint
    // The paint lays out the view tree, so without it the point (416, 25) would not yet lie on the
    // Bypass button.
    EXPECT_EQ(Message(15), 1u);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, kBypassIndex), 0.0f);
    // With the cursor flag the position is the pointer's, which is not over the button: x and y are ignored.
    Mouse(UI::MouseEvent::kLeftDown, 416, 25, UI::Modifier::kLeftButton, true);
    Mouse(UI::MouseEvent::kLeftUp, 416, 25, 0, true);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, kBypassIndex), 0.0f);
    // The parameter is checked after the release, so press and release are both needed to make the
    // click. Each has to answer 1, which shows that the button took it.
    EXPECT_EQ(Mouse(UI::MouseEvent::kLeftDown, 416, 25, UI::Modifier::kLeftButton), 1u);
    EXPECT_EQ(Mouse(UI::MouseEvent::kLeftUp, 416, 25, 0), 1u);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, kBypassIndex), 1.0f);
    ASSERT_EQ(Status(1), 0);
    EXPECT_EQ(Mouse(UI::MouseEvent::kLeftDown, 416, 25, UI::Modifier::kLeftButton), 0u);  // no editor
}

// Reads the node's place from the laid-out view and not from fixed numbers, then drags it along
// its own spoke, so the test holds wherever the default values put the node.
TEST_F(EditorHosting, DraggingThePadsNodeOutwardsRaisesSeparation) {
    ASSERT_EQ(Status(0), 0);
    Settle();
    (void)Message(15);
    auto* window = dynamic_cast<UI::MainWindow*>(Plugin().GetEditor());
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->GetCirclePad().GetNodes().empty());
    const UI::Rect node = window->GetCirclePad().GetNodes().front()->GetFrameRect();
    const UI::Point centre{(node.left + node.right) / 2, (node.top + node.bottom) / 2};
    const float before = harness.GetValue(created.core, true, 1, kSeparationIndex);
    // The pad's centre is (249, 224): away from it along the node's spoke.
    const UI::Point outwards{centre.x + (centre.x - 249) / 2, centre.y + (centre.y - 224) / 2};
    // The target adds half the node's offset from the pad's centre. A node centred on (249, 124)
    // is 100 above the centre and would be dragged to (249, 74), 150 above it. Press, move and
    // release have to come in this order for the drag to count.
    Mouse(UI::MouseEvent::kLeftDown, centre.x, centre.y, UI::Modifier::kLeftButton);
    Mouse(UI::MouseEvent::kMove, outwards.x, outwards.y, UI::Modifier::kLeftButton);
    Mouse(UI::MouseEvent::kLeftUp, outwards.x, outwards.y, 0);
    EXPECT_GT(harness.GetValue(created.core, true, 1, kSeparationIndex), before);
}

// Live design is on the editor's frame from its first frame; with the switch set and the mode toggled it
// takes the knob as a whole wherever in it the pointer is, never its dial or caption.
TEST_F(EditorHosting, TheEditorsFrameHasLiveDesignThatSelectsTheKnobAsAWhole) {
    (void)Util::ConfigFile(String(UI::DesignSettings::kKey)).SetBool(String(UI::DesignSettings::kRuntimeDesignEnable), true);
    ASSERT_EQ(Status(0), 0);
    Settle();
    (void)Message(15);
    auto* window = dynamic_cast<UI::MainWindow*>(Plugin().GetEditor());
    ASSERT_NE(window, nullptr);
    UI::DSPFrame& frame = window->GetDSPFrame();
    auto* design = dynamic_cast<UI::LiveDesign*>(&frame.GetDesign());
    ASSERT_NE(design, nullptr);
    // The stored switch alone does not activate live design; the canvas's toggle has to be on as
    // well.
    EXPECT_FALSE(design->IsActive());
    frame.GetCanvas()->design.toggled = true;
    // Makes the design take up the toggle at once. The design aid test gets the same effect by
    // ticking the canvas.
    design->UpdateActiveState();
    ASSERT_TRUE(design->IsActive());

    Plexa::Knob& knob = window->GetAmountKnob();
    // The hits below are compared with this by address, so a hit on the dial or the caption has to
    // yield the knob's own design interface and not an equal-looking one.
    Tamsel::DesignInterface* whole = knob.GetBackingWindow().GetDesignInterface();
    const auto centreOf = [](const Plexa::View& view) {
        const UI::Rect r = view.GetBackingWindow().GetFrameRect();
        return UI::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // Dial and label are different types, so both are cast to their common base to share one list.
    for (const Plexa::View* part : {static_cast<const Plexa::View*>(&knob.GetDial()),
                                    static_cast<const Plexa::View*>(&knob.GetLabel())}) {
        EXPECT_EQ(design->HitTest(centreOf(*part)), whole);
    }
    // A readout is no such control: the hit is the readout itself, not the container under it.
    EXPECT_EQ(design->HitTest(centreOf(window->GetWidthReadout())),
              window->GetWidthReadout().GetBackingWindow().GetDesignInterface());
}

// Closing cancels only the commands' way back: an edit the editor queued still reaches the audio.
TEST_F(EditorHosting, AnEditQueuedBeforeTheCloseStillReachesTheAudio) {
    ASSERT_EQ(Status(0), 0);
    Settle();
    (void)Message(15);
    Mouse(UI::MouseEvent::kLeftDown, 416, 25, UI::Modifier::kLeftButton);
    Mouse(UI::MouseEvent::kLeftUp, 416, 25, 0);
    // Makes sure the edit really is still queued. Had it been applied already, the rest of the
    // test would prove nothing about closing.
    ASSERT_EQ(Plugin().GetOutstandingCommandCount(), 1u);  // the edit waits for the audio side
    ASSERT_EQ(Status(1), 0);
    // Processing a block is what lets the audio side take the queued edit: two channels of 4096
    // samples, handed over in one call.
    std::vector<std::vector<float>> audio(2, InstanceTest::MakeVoice(44100.0f, 4096));
    ASSERT_EQ(harness.Process(created.core, audio, 0, 4096), 0);
    // The side argument is 0 here where the other reads pass 1, so this checks the audio's value
    // and not the one the editor had already shown.
    EXPECT_EQ(harness.GetValue(created.core, true, 0, kBypassIndex), 1.0f);
    EXPECT_EQ(Plugin().GetOutstandingCommandCount(), 0u);
}

// Three statuses are kept apart: 7 while no editor is open, 6 for a request whose scale or size
// does not fit, and 0 for success.
TEST_F(EditorHosting, ConsoleTextAndSnapshotsNeedAnOpenHeadlessEditor) {
    char line[] = "help";
    EXPECT_EQ(HostMessage(Host::kConsoleText, 4, line), 7);
    // Sized for the largest request below: at scale 2 the 500 by 400 editor needs 1000 by 800
    // pixels.
    std::vector<uint32_t> pixels(1000 * 800, 0);
    std::array<std::byte, Host::EditorSnapshotBlock::kSize> snapshot{};
    // Writes the fields at their offsets in a raw byte block. All four are stored again on every
    // call, so nothing is carried over from the request before.
    const auto ask = [&](float scale, uint32_t width, uint32_t height) {
        Host::Store<float>(snapshot.data(), Host::EditorSnapshotBlock::kScale, scale);
        Host::Store<uint32_t>(snapshot.data(), Host::EditorSnapshotBlock::kWidth, width);
        Host::Store<uint32_t>(snapshot.data(), Host::EditorSnapshotBlock::kHeight, height);
        Host::Store<void*>(snapshot.data(), Host::EditorSnapshotBlock::kPixels, pixels.data());
        return HostMessage(Host::kEditorSnapshot, static_cast<uint32_t>(snapshot.size()), snapshot.data());
    };
    EXPECT_EQ(ask(1, 500, 400), 7);
    ASSERT_EQ(Status(0), 0);
    EXPECT_EQ(HostMessage(Host::kConsoleText, 4, line), 0);
    EXPECT_EQ(ask(1, 400, 400), 6);  // not the editor's size
    // A size of 0 by 0 agrees with a scale of 0, so the refusal shows that a matching size alone
    // is not enough.
    EXPECT_EQ(ask(0, 0, 0), 6);
    EXPECT_EQ(ask(1, 500, 400), 0);
    // Rows are packed at the requested width, so row 10, column 250 is element 5250. The mask
    // drops the top byte and compares the colour alone. At scale 2 the same spot is row 20, column
    // 500, with 1000 pixels to a row.
    EXPECT_EQ(pixels[10 * 500 + 250] & 0xFFFFFF, 0x1E2228u);  // the header of the background
    EXPECT_EQ(ask(2, 1000, 800), 0);
    EXPECT_EQ(pixels[20 * 1000 + 500] & 0xFFFFFF, 0x1E2228u);
}

// "editpalette" opens the canvas's one palette editor; "resourcedir" over a missing folder asks Yes/No and
// only Yes creates the folder and takes it as the override.
TEST_F(EditorHosting, ConsoleOpensThePaletteEditorAndAsksBeforeMakingAResourceFolder) {
    ASSERT_EQ(Status(0), 0);
    Settle();
    const std::shared_ptr<UI::Canvas>& canvas = Plugin().GetCanvas();
    // Counts the canvas's frames whose root window is a palette editor, so sending the command
    // twice would show as 2 if a second one were made.
    const auto editors = [&] {
        int count = 0;
        for (UI::Frame* frame : canvas->GetFrames())
            count += dynamic_cast<UI::PaletteEditor*>(frame->GetRootWindow()) != nullptr;
        return count;
    };
    char palette[] = "editpalette";
    EXPECT_EQ(HostMessage(Host::kConsoleText, sizeof palette - 1, palette), 0);
    EXPECT_EQ(HostMessage(Host::kConsoleText, sizeof palette - 1, palette), 0);
    EXPECT_EQ(editors(), 1);

    Windowing::HeadlessWindowSystem* system = Plugin().GetEditorPlatform()->Headless();
    ASSERT_NE(system, nullptr);
    // No has to come before Yes: its case expects that the override does not name the folder, and
    // the Yes case leaves it set.
    const struct {
        const char* name;
        Windowing::MessageBoxAnswer answer;
        bool made;
    } cases[] = {{"No keeps the setting", Windowing::MessageBoxAnswer::No, false},
                 {"Yes makes the folder", Windowing::MessageBoxAnswer::Yes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dataHome + "/skins/";
        // The question is put only for a missing folder, so each case starts by removing it.
        std::filesystem::remove_all(folder);
        // The list of shown boxes keeps growing over the cases. The count beforehand is therefore
        // the index of the first box this command puts up: 0 if none was shown yet.
        const std::size_t shown = system->ShownMessageBoxes().size();
        // Queued before the command is sent, because the box is put up and answered inside that
        // call; the folder is checked as soon as it returns.
        system->QueueMessageBoxAnswer(c.answer);
        std::string line = "resourcedir " + folder;
        EXPECT_EQ(HostMessage(Host::kConsoleText, static_cast<uint32_t>(line.size()), line.data()), 0);
        // Stops the test here if no box came up, since the next lines index the list at that
        // place.
        ASSERT_GT(system->ShownMessageBoxes().size(), shown);
        EXPECT_EQ(system->ShownMessageBoxes()[shown].title, "Resource Directory");
        EXPECT_EQ(system->ShownMessageBoxes()[shown].buttons, Windowing::MessageBoxButtons::YesNoDefaultNo);
        EXPECT_EQ(std::filesystem::is_directory(folder), c.made);
        EXPECT_EQ(canvas->GetResourceOverridePath().GetValue().ToStdString(), c.made ? folder : "");
    }
}

// "enabledesign" and "designaid" show the canvas's design aid, which opens the tools the editor installed.
TEST_F(EditorHosting, ConsoleShowsTheDesignAidWithItsTools) {
    ASSERT_EQ(Status(0), 0);
    Settle();
    const std::shared_ptr<UI::Canvas>& canvas = Plugin().GetCanvas();
    EXPECT_EQ(canvas->GetDesignAid(), nullptr) << "made only when first asked for";
    // Taken by value because the message needs a writable pointer to the text, which a string
    // literal would not give.
    for (std::string line : {"enabledesign", "designaid"})
        EXPECT_EQ(HostMessage(Host::kConsoleText, static_cast<uint32_t>(line.size()), line.data()), 0);
    canvas->OnTick();  // the editor's frame turns live design on at the next tick
    const std::shared_ptr<UI::DesignAidLink> aid = canvas->GetDesignAid();
    ASSERT_NE(aid, nullptr);
    EXPECT_TRUE(aid->IsShown());
    aid->ShowWindowTree();
    EXPECT_TRUE(aid->HasWindowTree());
}

// The host's console line goes through the editor's console like a typed one and reaches the host parameter.
TEST_F(EditorHosting, AConsoleSetFromTheHostChangesTheHostParameter) {
    ASSERT_EQ(Status(0), 0);
    Settle();
    char line[] = "set dsp.Tessaly.AMOUNT 50";
    EXPECT_EQ(HostMessage(Host::kConsoleText, sizeof line - 1, line), 0);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, 0), 50.0f);
    // The status says that the line was delivered, not that the console accepted it. A value that
    // is no number still returns 0 and shows as an unchanged parameter.
    char bad[] = "set dsp.Tessaly.AMOUNT nan";
    EXPECT_EQ(HostMessage(Host::kConsoleText, sizeof bad - 1, bad), 0);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, 0), 50.0f);
}

// Opcode 38 acts on process-wide state and needs no open editor. The test therefore puts back what
// it changes: the drawing mode goes to 0 again and the observer is removed.
TEST_F(EditorHosting, GlobalQueriesSwitchTheRedrawVisualizerAndInstallTheTextDrawObserver) {
    HostTest::ElementQueryBlock query{};
    query.sub = 4;
    query.drawingFlag = 1;
    EXPECT_EQ(harness.Call(38, 1, created.core, &query), 0);
    EXPECT_EQ(UI::HotdrawMode.load(), 3u);
    query.drawingFlag = 0;
    EXPECT_EQ(harness.Call(38, 1, created.core, &query), 0);
    EXPECT_EQ(UI::HotdrawMode.load(), 0u);

    // Static so that the lambda can use it without a capture; a lambda with captures would not
    // convert to a plain function pointer. The counter in context shows the other way in, through
    // the user pointer.
    static int drawnBytes = 0;
    int context = 0;
    query.sub = 5;
    // The unary plus turns the lambda into a function pointer, which the cast to void* needs.
    query.presentCallback = reinterpret_cast<void*>(+[](void* c, int, int bytes) {
        *static_cast<int*>(c) += 1;
        drawnBytes += bytes;
    });
    query.presentUser = reinterpret_cast<uint64_t>(&context);
    EXPECT_EQ(harness.Call(38, 1, created.core, &query), 0);
    UI::NotifyTextDrawn(7);
    EXPECT_EQ(context, 1);
    EXPECT_EQ(drawnBytes, 7);
    // The observer still holds the address of context, a local variable. It has to be removed
    // before the test returns, or a later text draw would write to a dead stack frame.
    UI::SetTextDrawObserver(nullptr, nullptr);
}

TEST_F(EditorHosting, ServicesNameTheBuildTheLanguageAndTheLayouts) {
    EXPECT_EQ(Plugin().GetBuildDescription(), "v1.1.0.109.LINUX64.SA");
    // A known language is matched without regard to case but returned as it was stored, so "JA"
    // stays "JA". An unknown one such as "klingon" falls back to "en".
    const struct {
        const char* stored;
        const char* expected;
    } languages[] = {{"ja", "ja"}, {"JA", "JA"}, {"klingon", "en"}, {"", "en"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.stored);
        Plugin().GetSettings().SetString("Lang", l.stored);
        EXPECT_EQ(Plugin().GetUILanguage(), l.expected);
    }
    // Covers the edges of the code ranges. Codes 15 and 36 both fit "code minus 12" channels, 3
    // and 24; 37 is a gap, 38 starts the next names, and 47 and -1 lie outside. Codes 8 and 40
    // share the name "5.1", so a name does not lead back to one code.
    const struct {
        int32_t code;
        const char* name;
    } layouts[] = {{0, "Mono"}, {8, "5.1"}, {14, "7.1.2"}, {15, "3->3"}, {36, "24->24"}, {37, "?"}, {38, "LCR"},
                   {40, "5.1"}, {46, "7.0.2 FILM"}, {47, "?"}, {-1, "?"}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.code);
        EXPECT_EQ(Instance::GetChannelLayoutName(l.code), l.name);
    }
    const String folder = Plugin().GetAppDataFolder();
    EXPECT_EQ(folder.ToStdString(), dataHome + "/Velnora/TESSALY/");
    EXPECT_TRUE(std::filesystem::is_directory(folder.ToStdString()));
    EXPECT_EQ(Plugin().GetHelpFilePath(), "");  // the product names no help file
    EXPECT_FALSE(Plugin().OpenHelpFile(0));
}

}  // namespace

namespace {

// ---- the editor across a rebuild, the re-instantiation watch and the host's usage report ---------------------

// One instance with its editor open headless, the timer ticked by the test.
class OpenInstance : public ::testing::Test {
protected:
    // The members are built before this body runs, so the scratch folder already exists, and the
    // variable is set before Make creates the plugin.
    OpenInstance() { setenv("XDG_DATA_HOME", scratch.Root().c_str(), 1); }
    // Called by each test and not from a set-up step, so that a test can hand in an environment it
    // has changed. It returns with processing started and the editor open under parent 0.
    void Make(Instance::PluginEnvironment environment = Instance::MakeProductEnvironment()) {
        // Counted: a new editor may well take the freed place of the one it replaces.
        environment.makeEditor = [make = environment.makeEditor, this](auto&&... arguments) {
            // Here make is a copy of the factory taken before the assignment replaces it, so the
            // wrapper calls the original factory and not itself.
            ++editorsMade;
            return make(std::forward<decltype(arguments)>(arguments)...);
        };
        environment.clock = clock;
        // With no timer thread, OnTimer runs only when a test calls it. A thread of its own could
        // reopen the editor before a test has checked the state in between.
        environment.runTimerThread = false;
        plugin = std::make_unique<Instance::Plugin>(InstanceTest::MakeArgs(44100.0f, 1, &recorder),
                                                    std::move(environment));
        plugin->OnProcessingStart();
        ASSERT_TRUE(plugin->OpenEditor(0, 500, 400, 0, false, false));
    }
    // Reads through the same raw block a host passes: the parameter's index in bytes 0 to 3, its
    // value in bytes 4 to 7. SetSeparation fills the same layout.
    float Separation() {
        std::array<std::byte, 8> block{};
        Host::Store<uint32_t>(block.data(), 0, kSeparationIndex);
        EXPECT_EQ(plugin->GetHostParameterValue(Host::Side::UI, block.data()), Host::Status::Success);
        return Host::Load<float>(block.data(), 4);
    }
    void SetSeparation(float value) {
        std::array<std::byte, 8> block{};
        Host::Store<uint32_t>(block.data(), 0, kSeparationIndex);
        Host::Store<float>(block.data(), 4, value);
        ASSERT_EQ(plugin->SetHostParameterValue(Host::Side::UI, block.data()), Host::Status::Success);
    }

    Platform::Registry::ScratchHives hives;
    ScratchFolder scratch;
    std::shared_ptr<InstanceTest::ManualClock> clock = std::make_shared<InstanceTest::ManualClock>(100000);
    InstanceTest::HostRecorder recorder;
    int editorsMade = 0;
    // Declared last, so it is destroyed first, while the recorder it was given by address and the
    // counter its editor factory increments still exist.
    std::unique_ptr<Instance::Plugin> plugin;
};

TEST_F(OpenInstance, ARebuildOnTheEditorsThreadReopensTheEditorInItsWindowAtOnce) {
    Make();
    SetSeparation(80.0f);
    const uint64_t window = plugin->GetEditorWindowHandle();
    ASSERT_NE(window, 0u);
    // Called on the thread that opened the editor, so the editor is replaced before the call
    // returns and no timer tick is needed.
    ASSERT_TRUE(plugin->SetSampleRateAndChannelLayout(Host::Side::UI, 48000.0f, 1));
    ASSERT_TRUE(plugin->HasEditor());
    // One editor from Make and one from the rebuild.
    EXPECT_EQ(editorsMade, 2);
    EXPECT_EQ(plugin->GetEditorWindowHandle(), window);  // the same native window
    EXPECT_EQ(Separation(), 80.0f);
    // Nothing is left over for later: no old elements are held for the editor and no saved state
    // waits for a tick.
    EXPECT_EQ(plugin->GetKeptElementCount(), 0u);
    EXPECT_TRUE(plugin->GetDeferredState().empty());
}

TEST_F(OpenInstance, ARebuildFromAnotherThreadKeepsTheEditorOnTheOldElementsUntilTheTimerReopensIt) {
    Make();
    SetSeparation(80.0f);
    const uint64_t window = plugin->GetEditorWindowHandle();
    // The thread is joined at once, so nothing runs at the same time as the test. What counts is
    // that the call comes from a thread other than the editor's.
    const auto rebuild = [this](float rate) {
        std::thread([&] { ASSERT_TRUE(plugin->SetSampleRateAndChannelLayout(Host::Side::UI, rate, 1)); }).join();
    };
    rebuild(48000.0f);
    rebuild(96000.0f);  // a second one before the tick: the first saved state wins
    // The old editor is still the open one, so the elements it shows have to be kept alive, and
    // the saved state waits for the timer.
    EXPECT_EQ(editorsMade, 1);
    EXPECT_GT(plugin->GetKeptElementCount(), 0u);
    EXPECT_FALSE(plugin->GetDeferredState().empty());
    EXPECT_TRUE(plugin->IsEditorReopenPending());

    plugin->OnTimer();
    ASSERT_TRUE(plugin->HasEditor());
    // Two rebuilds lead to one reopening: the total is 2, not 3.
    EXPECT_EQ(editorsMade, 2);
    EXPECT_EQ(plugin->GetEditorWindowHandle(), window);
    EXPECT_FALSE(plugin->IsEditorReopenPending());
    EXPECT_EQ(plugin->GetKeptElementCount(), 0u);
    EXPECT_TRUE(plugin->GetDeferredState().empty());
    EXPECT_EQ(Separation(), 80.0f);
}

TEST_F(OpenInstance, TheOverrideFoldersListIsWatchedAndAChangeAsksTheHostToReinstantiate) {
    Make();
    EXPECT_EQ(plugin->GetReinstantiateWatcher(), nullptr);  // no override folder
    // The list has Windows line ends and a blank line, and still yields two paths. The second file
    // is listed but not created, and it counts all the same.
    scratch.Put("res/reinstantiate.txt", "watched.txt\r\n\r\nalso.txt\r\n");
    scratch.Put("res/watched.txt", "1");
    plugin->GetCanvas()->GetResourceOverridePath().SetValue(scratch.PathOf("res"));
    ASSERT_NE(plugin->GetReinstantiateWatcher(), nullptr);
    EXPECT_EQ(plugin->GetReinstantiateWatcher()->GetPaths().size(), 2u);
    // The recorder keeps messages of other kinds too, so the count picks out the reinstantiate
    // requests.
    const auto requests = [this] {
        std::size_t count = 0;
        for (const InstanceTest::HostCall& call : recorder.Calls(Host::HostOpcode::kMessage))
            if (call.value == Host::kReinstantiateRequest) ++count;
        return count;
    };
    // A tick with nothing changed sets the baseline: merely having a list must not lead to a
    // request.
    plugin->OnTimer();
    EXPECT_EQ(requests(), 0u);
    // The new text is also longer, two bytes for one, so the change does not show in the file's
    // time alone.
    scratch.Put("res/watched.txt", "22");
    plugin->OnTimer();  // reads the change
    plugin->OnTimer();  // quiet again: told once
    plugin->OnTimer();
    EXPECT_EQ(requests(), 1u);
    plugin->GetCanvas()->GetResourceOverridePath().SetValue(String());
    EXPECT_EQ(plugin->GetReinstantiateWatcher(), nullptr);
}

TEST_F(OpenInstance, TheHostUsageReportNamesTheRecognisedApplication) {
    Analytics::Testing::FakeTransport transport;
    Instance::PluginEnvironment environment = Instance::MakeProductEnvironment();
    environment.hostExecutableName = [] { return String("ProTools.exe"); };
    // Swaps in a manager that sends through the fake transport. The endpoint and the switch are
    // written to the settings first, because the manager is created from those same settings.
    environment.makeAnalytics = [&transport](Host::PluginCore&, Util::ConfigFile& settings) {
        settings.SetString(String(Analytics::kEndpointSetting), String("https://collect.invalid/collect"));
        (void)settings.SetBool(String("EnableAnalytics"), true);
        Analytics::AnalyticsServices services;
        services.makeHttp = transport.Factory();
        return Analytics::CreateAnalyticsManager(String("TESSALY"), String("1.1.0.109"), String("UA-1-1"),
                                                 settings, true, services);
    };
    Make(std::move(environment));
    std::vector<std::string> hostEvents;
    // Other events may be logged as well, so the bodies are filtered by their percent-encoded
    // category. The report has to be there as soon as Make returns, since no timer tick is given.
    for (const std::string& body : transport.Log().Bodies())
        if (body.find("ec=Plugin%20Host") != std::string::npos)
            hostEvents.push_back(Analytics::Testing::EventFieldsOf(body));
    ASSERT_EQ(hostEvents.size(), 1u);
    // The report carries the recognised application's name in lower case and percent-encoded, not
    // the name of the executable.
    EXPECT_NE(hostEvents[0].find("&ea=pro%20tools"), std::string::npos) << hostEvents[0];
}

}  // namespace
