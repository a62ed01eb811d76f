// The palette editor in its own host window on the headless window system: the window it opens in, Find
// over another window of a known colour, and the 250 ms announcement on the loop's manual clock.

#include "design/palette/palette_editor_window.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "design/palette/palette_editor.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/colour/colour_picker.h"
#include "ui/widgets/lists/list_box.h"
#include "ui/widgets/lists/list_box_item.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

constexpr Colour kProbeColour = 0xFF102030u;

// Counts the announcements that reach it, as a window of the canvas's main frame.
class Listener : public Box {
public:
    Listener(Frame* frame) : Box(frame, nullptr, "Listener", 0, kProbeColour) {}
    void PaletteChanged() override { ++announcements; }
    int announcements = 0;
};

class PaletteEditorWindowTest : public ::testing::Test {
protected:
    PaletteEditorWindowTest() {
        canvas->GetPalette().colours["TextColor"] = 0x80102030u;  // Find ignores alpha
        canvas->GetPalette().colours["SliderColor"] = 0xFFBBBBBBu;
        // A window of a known colour to point the eyedropper at, 20 x 20 at (600, 300) on the screen.
        probe.reset(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Probe"), nullptr, nullptr).release()));
        probe->GetFrame()->paintEnabled = true;
        probe->Open(nullptr, nullptr, String("Probe"), {600, 619, 300, 319}, true,
                    Native::HostWindowOptions{.popup = true}, false);
        listener = new Listener(probe->GetFrame());
        probe->GetFrame()->SetRootWindow(listener);
        Dispatch();
    }
    ~PaletteEditorWindowTest() override {
        window.reset();
        probe.reset();
        canvas.reset();
    }

    void Dispatch() { session.Dispatch(); }
    PaletteEditor* Editor() { return GetPaletteEditor(window.get()); }
    Windowing::WindowId EditorId() {
        return static_cast<Native::LayerHostWindow*>(window.get())->WindowId();
    }
    // A mouse event at a screen point, sent to the editor's window (which holds the capture during a gesture).
    void Mouse(Windowing::EventType type, Windowing::Point screen) {
        system.SetPointer(screen);
        const Windowing::Point origin = system.ClientToScreen(EditorId(), {});
        system.InjectMouse(EditorId(), type, {screen.x - origin.x, screen.y - origin.y});
        Dispatch();
    }

    ScratchFolder scratch;
    Native::Testing::HeadlessHostSession session{scratch.Root()};
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("Palette");
    std::unique_ptr<Native::LayerHostWindow> probe;
    Listener* listener = nullptr;
    std::unique_ptr<Native::HostWindowBase> window;
};

TEST_F(PaletteEditorWindowTest, OpensAToolWindowOnceAndAgainAfterItWasClosed) {
    ShowPaletteEditor(*canvas, window);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(system.GetTitle(EditorId()), "Palette Editor");
    // 410 x 400 at (100, 100), widened until the client area reaches its minimum width of 410.
    const Rect placed = window->GetGeometry();
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.top, 100);
    EXPECT_EQ(UI::Height(placed), 400);
    EXPECT_EQ(UI::Width(window->GetFrame()->GetFrameRect()), 410);
    EXPECT_EQ(system.SizeLimitsOf(EditorId()).minWidth, 410);
    EXPECT_EQ(system.SizeLimitsOf(EditorId()).minHeight, 250);
    EXPECT_TRUE(window->GetFrame()->toolFrame);
    EXPECT_EQ(Editor()->GetRect(), window->GetFrame()->GetFrameRect());  // the editor fills the client area

    PaletteEditor* first = Editor();
    window->Hide();
    ShowPaletteEditor(*canvas, window);
    EXPECT_EQ(Editor(), first);  // still open: the same editor, shown again
    EXPECT_TRUE(window->IsShown());

    canvas->GetPalette().colours["Added"] = 0xFF010101u;
    window->Destroy();
    ShowPaletteEditor(*canvas, window);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetEntries().front().name, "Added");  // a new editor over today's palette
}

TEST_F(PaletteEditorWindowTest, TheCanvasOpensItsOneEditorOnceInstalled) {
    auto other = std::make_shared<Canvas>("Other");
    other->ShowPaletteEditor();  // nothing installed: nothing opens
    const auto editors = [&] {
        int count = 0;
        for (Frame* frame : other->GetFrames()) count += dynamic_cast<PaletteEditor*>(frame->GetRootWindow()) != nullptr;
        return count;
    };
    EXPECT_EQ(editors(), 0);
    InstallPaletteEditor(*other);
    other->ShowPaletteEditor();
    other->ShowPaletteEditor();
    EXPECT_EQ(editors(), 1);
    other.reset();  // the editor's window goes first, while the canvas can still take its frame back
}

TEST_F(PaletteEditorWindowTest, FindOverAWindowOfAKnownColourSelectsItsEntry) {
    ShowPaletteEditor(*canvas, window);
    ASSERT_NE(Editor(), nullptr);
    system.Activate(EditorId());
    Dispatch();
    const Rect find = Editor()->FindChild("Color Find PushButton")->GetFrameRect();
    const Windowing::Point origin = system.ClientToScreen(EditorId(), {});
    Mouse(Windowing::EventType::LButtonDown, {origin.x + find.left + 5, origin.y + find.top + 5});
    EXPECT_EQ(Editor()->GetEyedropperMode(), PaletteEditor::EyedropperMode::Find);

    Mouse(Windowing::EventType::MouseMove, {610, 310});
    EXPECT_TRUE(Editor()->IsEntrySelected("TextColor"));
    EXPECT_FALSE(Editor()->IsEntrySelected("SliderColor"));
    EXPECT_EQ(Editor()->FindChild("Eyedropper Swatch")->GetColor(), kProbeColour);

    Mouse(Windowing::EventType::LButtonUp, {610, 310});
    EXPECT_EQ(Editor()->GetEyedropperMode(), PaletteEditor::EyedropperMode::None);

    // Outside every window the screen reads black, which no entry has: nothing is selected.
    Editor()->OnFindColor();
    Mouse(Windowing::EventType::MouseMove, {3000, 3000});
    EXPECT_FALSE(Editor()->IsEntrySelected("TextColor"));
    Mouse(Windowing::EventType::LButtonUp, {3000, 3000});
}

TEST_F(PaletteEditorWindowTest, ThePickerEditsTheSelectionAndCancelRestoresIt) {
    canvas->GetPalette().colours["KnobColor"] = 0xFF405060u;
    ShowPaletteEditor(*canvas, window);
    PaletteEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ColorPicker* picker = editor->GetColorPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(editor->GetColorPickerWindow()->IsShown());

    // Two colours selected: the picker takes the last one's, and neither entry changes by it.
    editor->SetEntrySelected("KnobColor", true);
    editor->SetEntrySelected("TextColor", true);
    editor->UpdateSelection();
    EXPECT_EQ(picker->GetColor(), 0x80102030u);
    EXPECT_EQ(canvas->GetPalette().colours.at("KnobColor"), 0xFF405060u);

    // "Set color" opens it at the first selected colour.
    dynamic_cast<Button*>(editor->FindChild("Color Set PushButton"))->Click();
    EXPECT_TRUE(editor->GetColorPickerWindow()->IsShown());
    EXPECT_EQ(picker->GetColor(), 0xFF405060u);

    // A drag in the picker paints both; Cancel puts back the colours of the selection.
    for (const Colour step : {0xFF111111u, 0xFF222222u}) picker->ApplyColor(step, true);
    EXPECT_EQ(canvas->GetPalette().colours.at("KnobColor"), 0xFF222222u);
    EXPECT_EQ(canvas->GetPalette().colours.at("TextColor"), 0xFF222222u);
    picker->CancelButton().Click();
    EXPECT_EQ(canvas->GetPalette().colours.at("KnobColor"), 0xFF405060u);
    EXPECT_EQ(canvas->GetPalette().colours.at("TextColor"), 0x80102030u);

    // Accept keeps the new colour: a later Cancel has nothing to put back.
    editor->OpenColorPicker();
    picker->ApplyColor(0xFF333333u, true);
    picker->AcceptButton().Click();
    picker->CancelButton().Click();
    EXPECT_EQ(canvas->GetPalette().colours.at("TextColor"), 0xFF333333u);
    EXPECT_TRUE(editor->HasPendingChange());
}

TEST_F(PaletteEditorWindowTest, ADoubleClickOnARowOpensThePickerAtItsColour) {
    ShowPaletteEditor(*canvas, window);
    PaletteEditor* editor = Editor();
    ASSERT_NE(editor, nullptr);
    auto* list = dynamic_cast<ListBox*>(editor->FindChild("Color ListBox"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(editor->GetColorPickerWindow(), nullptr);
    ASSERT_TRUE(list->ClickItem(1));  // rows: SliderColor, TextColor
    EXPECT_TRUE(editor->IsEntrySelected("TextColor"));
    EXPECT_FALSE(editor->GetColorPickerWindow()->IsShown());
    const Rect row = list->items[1]->GetFrameRect();
    const Rect whole = list->GetFrameRect();
    EXPECT_TRUE(list->MouseDoubleClick({(row.left + row.right) / 2 - whole.left, (row.top + row.bottom) / 2 - whole.top}, 1));
    EXPECT_TRUE(editor->GetColorPickerWindow()->IsShown());
    EXPECT_EQ(editor->GetColorPicker()->GetColor(), 0x80102030u);
}

TEST_F(PaletteEditorWindowTest, EditsReachTheWindowsOnTheNextQuarterSecondTick) {
    ShowPaletteEditor(*canvas, window);
    ASSERT_NE(Editor(), nullptr);
    Editor()->SetEntrySelected("SliderColor", true);
    Editor()->UpdateSelection();
    Dispatch();
    const int before = listener->announcements;
    for (const Colour step : {0xFF010101u, 0xFF020202u, 0xFF030303u}) Editor()->ApplyColorToSelection(step);
    system.Clock().Advance(100);
    Dispatch();
    system.Clock().Advance(100);
    Dispatch();
    const int early = listener->announcements;
    system.Clock().Advance(300);
    Dispatch();
    system.Clock().Advance(300);
    Dispatch();
    // One announcement for the three edits at the 250 ms tick; none at the next, with nothing changed.
    EXPECT_EQ(early, before);  // 200 ms after the edits: not yet
    EXPECT_EQ(listener->announcements, before + 1);
    EXPECT_EQ(canvas->GetPalette().colours.at("SliderColor"), 0xFF030303u);
}

}  // namespace
}  // namespace UI
