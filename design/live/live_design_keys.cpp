// Live design's keys: the dispatch, the key table, the prompts waiting for one more key or a click, the
// status line, and the find and dump walks over the window tree.

#include <algorithm>
#include <cstdio>

#include "design/live/live_design.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

namespace Vk {
// Letters and digits need no names here, because their key codes equal the characters 'A' to 'Z'
// and '0' to '9'. The arrow codes run without a gap from 0x25 to 0x28, and HandleKeyCommand relies
// on that to test them as one range.
inline constexpr unsigned kBack = 0x08, kTab = 0x09, kShift = 0x10, kControl = 0x11, kMenu = 0x12, kEscape = 0x1B,
                          kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kDelete = 0x2E, kOemPlus = 0xBB,
                          kOemMinus = 0xBD, kOem2 = 0xBF, kOem4 = 0xDB, kOem6 = 0xDD;
}

// The subsequence test of the find command: blanks never count, A to Z match either case.
bool MatchesSearch(const std::string& text, const std::string& name) {
    // Folds only the ASCII letters, so bytes of a multi-byte UTF-8 character pass unchanged and
    // have to match exactly.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // The position in the name only moves forward, so the letters must appear in order but may
    // have gaps. "ok" matches "Btn Ok", while "ko" does not, because nothing is left after the k.
    // A text that is empty or all blanks matches every name.
    std::size_t at = 0;
    for (char c : text) {
        if (c == ' ') continue;
        while (at < name.size() && (name[at] == ' ' || fold(name[at]) != fold(c))) ++at;
        if (at == name.size()) return false;
        // Steps past the matched character, so a letter typed twice needs two places in the name.
        ++at;
    }
    return true;
}

String WithoutBlanks(const String& text) {
    // Erasing single bytes keeps the UTF-8 valid, since the byte of a blank never occurs inside a
    // multi-byte character. Tabs and other white space stay.
    std::string s = text.Utf8();
    std::erase(s, ' ');
    return String(s);
}

// Where the in-place fields of the prompts open: 100 from the left, 50 above the bottom, 200 wide.
constexpr int32_t kFieldLeft = 100, kFieldAboveBottom = 50, kFieldWidth = 200;

}  // namespace

// ---- status -----------------------------------------------------------------------------------------------

void LiveDesign::SetStatusText(const String& text) {
    if (Aid() != nullptr) Aid()->SetStatusText(text);
}

// Shows a text that outlives the status updates that follow it. UpdateStatus does nothing while
// noticeHeld is set; the next key press other than a modifier, or a press of a mouse button,
// clears the flag.
void LiveDesign::ShowNotice(const String& text) {
    SetStatusText(text);
    noticeHeld = true;
}

// Builds the text from the prompt field alone and does not look at promptActive. That field keeps
// its last value after a prompt has ended, so callers have to know that a prompt is running.
String LiveDesign::PromptText() const {
    switch (prompt) {
        case Prompt::AlignMin:
            return String("Align to minimum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical center, "
                          "or horizontal (C)enter?");
        case Prompt::AlignMax:
            return String("Align to maximum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical center, "
                          "or horizontal (C)enter?");
        case Prompt::Space:
            return String("Space windows evenly (H)orizontally, evenly (V)ertically, by a specific (X) value, or by a "
                          "specific (Y) value?");
        case Prompt::SpaceX: return String("Enter the desired horizontal space between windows.");
        case Prompt::SpaceY: return String("Enter the desired vertical space between windows.");
        case Prompt::Place: return String("Click to place the new %1 '%2'").Arg(placementType).Arg(placementName);
        case Prompt::Reparent:
            return String("Select a window to use as the new parent of %1").Arg(JoinWindowNames(reparentCandidates));
    }
    return String("");
}

// Picks the status by priority: a held notice, then the running prompt, then the hovered window,
// then the selection. A hovered window is described even when several others are selected.
void LiveDesign::UpdateStatus() {
    if (noticeHeld) return;
    if (promptActive) {
        SetStatusText(PromptText());
        return;
    }
    if (selection.empty() && hoverWindow == nullptr) {
        SetStatusText(String("No windows selected"));
        return;
    }
    if (hoverWindow != nullptr || selection.size() == 1) {
        Object* w = hoverWindow != nullptr ? hoverWindow : selection.front();
        const Rect r = w->GetRect();
        SetStatusText(String("%1 [%2,%3 %4x%5]").Arg(w->GetName()).Arg(r.left).Arg(r.top).Arg(UI::Width(r)).Arg(UI::Height(r)));
        return;
    }
    // Starting from the first frame rect rather than an empty one keeps the point 0,0 from being
    // drawn into the bounds.
    Rect bounds = selection.front()->GetFrameRect();
    for (Object* w : selection) bounds = Bounds(bounds, w->GetFrameRect());
    // The nearest strict ancestor of every selected window gives the origin.
    Point origin;
    // Climbs from the first window's parent, so the first ancestor that passes is also the
    // nearest. With no common ancestor the origin keeps its default value. For bounds starting at
    // frame x 130 and an ancestor at 100, the status shows 30.
    for (Object* a = selection.front()->GetParent(); a != nullptr; a = a->GetParent()) {
        const bool common = std::all_of(selection.begin(), selection.end(), [a](Object* w) {
            // The search begins at the parent, so a window never counts as its own ancestor. When
            // a window and its child are both selected, the origin therefore comes from above the
            // outer one.
            for (Object* p = w->GetParent(); p != nullptr; p = p->GetParent())
                if (p == a) return true;
            return false;
        });
        if (common) {
            origin = a->GetFrameOrigin();
            break;
        }
    }
    SetStatusText(String("%1 windows [%2,%3 %4x%5]")
                      .Arg(static_cast<int>(selection.size()))
                      .Arg(bounds.left - origin.x)
                      .Arg(bounds.top - origin.y)
                      .Arg(UI::Width(bounds))
                      .Arg(UI::Height(bounds)));
}

// ---- prompts ------------------------------------------------------------------------------------------------

void LiveDesign::EndPrompt() {
    // The aid hears of the end only when a placement was really running. Both tests are needed, as
    // prompt still says Place after such a prompt is over, and they have to come before the flag
    // is cleared.
    if (promptActive && prompt == Prompt::Place && Aid() != nullptr) Aid()->PlacementEnded();
    promptActive = false;
}

// Starts the wait for the align letter that PromptKey handles. A false result means that too few
// windows are selected and a notice is up, and CommandKey then leaves without its usual status
// update.
bool LiveDesign::BeginAlignPrompt(bool toMaximum) {
    if (selection.size() < 2) {
        ShowNotice(String("Select two or more windows to align them"));
        return false;
    }
    prompt = toMaximum ? Prompt::AlignMax : Prompt::AlignMin;
    promptActive = true;
    // Has to follow the two assignments above, since the status update reads them to find the
    // prompt's text.
    UpdateStatus();
    return true;
}

bool LiveDesign::BeginSpacePrompt() {
    if (selection.size() < 2) {
        ShowNotice(String("Select two or more windows to space them evenly"));
        return false;
    }
    prompt = Prompt::Space;
    promptActive = true;
    UpdateStatus();
    return true;
}

// Takes its own copy of the windows to move, because choosing the new parent replaces the
// selection they came from. The prompt is answered in SelectionChanged, as soon as the selection
// holds exactly one window. An empty list starts nothing.
void LiveDesign::BeginReparentPrompt(std::vector<Object*> candidates) {
    if (candidates.empty()) return;
    reparentCandidates = std::move(candidates);
    prompt = Prompt::Reparent;
    promptActive = true;
    UpdateStatus();
}

// Only stores what to make and where; the window itself is created by PlaceNewWindow at the next
// left press. The parent is kept as a plain pointer until then.
void LiveDesign::BeginPlacementPrompt(String typeName, String name, Object* parent) {
    placementType = std::move(typeName);
    placementName = std::move(name);
    placementParent = parent;
    prompt = Prompt::Place;
    promptActive = true;
    UpdateStatus();
}

// ---- dispatch ---------------------------------------------------------------------------------------------------

bool LiveDesign::HandleKeyCommand(int type, unsigned key, bool repeat) {
    // Key releases and bare modifier keys are swallowed before the notice is let go, so pressing
    // Shift for the next command does not wipe a message. The result is true on every path.
    if (ToKeyEventKind(type) != KeyEventKind::Down) return true;
    if (key == Vk::kShift || key == Vk::kControl || key == Vk::kMenu) return true;
    noticeHeld = false;
    // Arrows are handled ahead of the repeat filter and the prompts, so a held arrow keeps moving
    // things and an arrow never answers a prompt.
    if (key >= Vk::kLeft && key <= Vk::kDown) {
        MoveByArrow(key);
        return true;
    }
    // Escape clears the selection and goes on: it never ends a prompt by itself.
    if (key == Vk::kEscape) ClearSelection();
    // A held key acts once, except for those that step through something: Tab, 0, 9, F and Z.
    // Without this filter a held toggle such as G would flip back and forth.
    if (repeat && key != Vk::kTab && key != '0' && key != '9' && key != 'F' && key != 'Z') return true;
    // While a prompt runs, each remaining key goes to it and no command can start.
    if (promptActive) {
        PromptKey(key);
        return true;
    }
    CommandKey(key);
    return true;
}

// Moves the selected guides and the selected windows together, by 1 pixel or by 10 with Shift.
// With Ctrl the windows are resized at their right and bottom edges instead, so Ctrl+Right makes a
// window 100 wide 101 wide; the guides move in either case.
void LiveDesign::MoveByArrow(unsigned key) {
    const int32_t step = IsShiftKeyDown() ? 10 : 1;
    const int32_t dx = key == Vk::kLeft ? -step : key == Vk::kRight ? step : 0;
    const int32_t dy = key == Vk::kUp ? -step : key == Vk::kDown ? step : 0;
    InvalidateGuides();
    for (int axis = 0; axis < 2; ++axis) {
        // The last pixel inside the frame. In a frame 800 wide, a guide at 795 moved by 10 stops
        // at 799.
        const int32_t limit = (axis == 0 ? FrameWidth() : FrameHeight()) - 1;
        for (uint32_t index : selectedGuides[axis])
            if (index < guides[axis].size())
                guides[axis][index] = std::clamp(guides[axis][index] + (axis == 0 ? dx : dy), 0, limit);
    }
    RefreshGuides();
    const bool ctrl = IsControlKeyDown();
    // The loop runs over a copy, so it does not depend on the selection staying untouched while
    // ApplyWindowRect refreshes the aid and the display.
    const std::vector<Object*> moving = selection;
    for (Object* w : moving) {
        // GetRect is relative to the parent, which is the form ApplyWindowRect takes, so no origin
        // is subtracted here as it is in DragSelection.
        const Rect r = w->GetRect();
        if (ctrl)
            ApplyWindowRect(w, {r.left, r.top}, {r.right + dx, r.bottom + dy}, kBottomRight);
        else
            ApplyWindowRect(w, {r.left + dx, r.top + dy}, {r.right + dx, r.bottom + dy}, kMove);
    }
    UpdateStatus();
}

// Every answer shows its own text; no answer runs the status update.
void LiveDesign::PromptKey(unsigned key) {
    switch (prompt) {
        case Prompt::AlignMin:
        case Prompt::AlignMax: {
            // Escape can empty the selection while the prompt is still up. The key is then ignored
            // and the prompt stays, since there is nothing to align.
            if (selection.size() < 2) return;
            const bool toMax = prompt == Prompt::AlignMax;
            const char* done = nullptr;
            // Marks the old places for redrawing, so it has to run before any window moves.
            InvalidateSelection();
            // The first argument is the axis, 0 for horizontal and 1 for vertical. For the edges
            // the second one picks the far side, right or bottom. H means heights here, but
            // horizontally in the space prompt.
            switch (key) {
                case 'L': AlignEdges(0, false, toMax); done = "Aligned left"; break;
                case 'R': AlignEdges(0, true, toMax); done = "Aligned right"; break;
                case 'T': AlignEdges(1, false, toMax); done = "Aligned top"; break;
                case 'B': AlignEdges(1, true, toMax); done = "Aligned bottom"; break;
                case 'C': AlignCentres(0, toMax); done = "Aligned horizontal centers"; break;
                case 'V': AlignCentres(1, toMax); done = "Aligned vertical centers"; break;
                case 'W': MatchExtents(0, toMax); done = "Matched widths"; break;
                case 'H': MatchExtents(1, toMax); done = "Matched heights"; break;
                default: break;
            }
            // An unknown key ends the prompt as well, so a wrong letter means starting again from
            // the command.
            EndPrompt();
            SetStatusText(String(done != nullptr ? done : "Unknown key"));
            return;
        }
        case Prompt::Space: {
            if (selection.size() < 2) return;
            // X and Y do not finish the prompt here; SpaceByEnteredValue changes it to the
            // matching value prompt and ends it itself.
            if (key == 'X' || key == 'Y') {
                SpaceByEnteredValue(key == 'X' ? 0 : 1);
                return;
            }
            InvalidateSelection();
            const char* done = nullptr;
            if (key == 'H') {
                SpaceEvenly(0);
                done = "Spaced windows evenly horizontally";
            } else if (key == 'V') {
                SpaceEvenly(1);
                done = "Spaced windows evenly vertically";
            }
            EndPrompt();
            SetStatusText(String(done != nullptr ? done : "Unknown key"));
            return;
        }
        case Prompt::SpaceX:
        case Prompt::SpaceY:
        case Prompt::Place:
        // Keys do nothing in these states, which wait for the text field or for a click.
        case Prompt::Reparent: return;
    }
}

// Turns the space prompt into its second step, a number typed into a field in the frame. Each way
// out ends the prompt: a cancelled field returns to the usual status, and a number spaces the
// windows and reports it.
void LiveDesign::SpaceByEnteredValue(int axis) {
    prompt = axis == 0 ? Prompt::SpaceX : Prompt::SpaceY;
    SetStatusText(PromptText());
    String text("");
    const bool committed = Native::Platform().EditTextInPlace(
        *frame, {kFieldLeft, FrameHeight() - kFieldAboveBottom}, text, kFieldWidth, String(""), 0);
    if (!committed) {
        // The prompt has to end first, or the status update would show its text again.
        EndPrompt();
        UpdateStatus();
        return;
    }
    const std::optional<int32_t> value = text.ToInt();
    if (!value) {
        EndPrompt();  // not a number: nothing changes and nothing is said
        return;
    }
    InvalidateSelection();
    SpaceByValue(axis, *value);
    EndPrompt();
    SetStatusText(String("Spaced windows %1 by %2 pixels").Arg(axis == 0 ? "horizontally" : "vertically").Arg(*value));
}

// Runs one command per key. A case that breaks reaches the status update at the end; a case that
// returns keeps the text it has shown, or leaves the status alone.
void LiveDesign::CommandKey(unsigned key) {
    const bool ctrl = IsControlKeyDown(), shift = IsShiftKeyDown(), alt = IsAltKeyDown();
    DesignAidLink* aid = Aid();
    switch (key) {
        case Vk::kBack:
        case Vk::kDelete:
            DeleteSelectedWindows();
            // Windows and guides have separate selections, and one key press deletes both.
            DeleteSelectedGuides();
            break;
        case Vk::kTab:
        case 'N': SelectSibling(!shift); break;
        case '0':
        case '9':
            if (aid != nullptr && aid->HasWindowTree()) aid->SelectInWindowTree(key == '0');
            break;
        case '1':
            ToggleNoSelect();
            return;
        case '2':
            ClearNoSelect();
            return;
        case 'A':
            if (!BeginAlignPrompt(shift)) return;  // the notice stays instead of the usual status
            break;
        case 'B': ToggleOriginalGeometry(ctrl); break;
        case 'C': SelectFirstChild(); break;
        case 'D':
            // Ctrl+D drops the selection, while D alone switches forced design, and only while the
            // aid is shown.
            if (ctrl) Deselect();
            else if (aid != nullptr && aid->IsShown()) aid->SetForceDesign(!aid->ForceDesign());
            break;
        case 'E':
            if (aid != nullptr) aid->TogglePropertyEditor();
            break;
        case 'F':
            if (alt) {
                if (aid != nullptr) aid->TogglePixelZoomFreeze();
                break;
            }
            FindWindowByName();
            return;
        case 'G':
            if (aid != nullptr) {
                aid->SetSnapToGuides(!aid->SnapToGuides());
                // The aid is asked again after the change, so the text names the new state.
                SetStatusText(String(aid->SnapToGuides() ? "Snap to guides turned on" : "Snap to guides turned off"));
            }
            return;
        case 'H': ToggleDesignAid(); return;
        case 'I': ToggleCursorLines(); return;
        case 'J': DumpWindowTree(); return;
        case 'L':
            if (!ctrl) return;
            ReloadLayout();
            return;
        case 'M':
            if (aid != nullptr) aid->ShowWindowMaker();
            break;
        case 'P': SelectParent(); break;
        case 'R': {
            // The test for an empty selection is needed because all_of is true for an empty range,
            // which would start a reparent with nothing to move.
            const bool allDynamic = !selection.empty() && std::all_of(selection.begin(), selection.end(), [](Object* w) {
                return w->IsCreatedDynamically();
            });
            if (allDynamic) BeginReparentPrompt(selection);
            else SetStatusText(String("Select one or more dynamically created windows to allow reparenting"));
            return;
        }
        case 'S':
            // S alone asks how to space the windows, and Shift+S saves the layout. Alt only
            // matters for saving, where it turns the argument to false.
            if (!shift) {
                if (!BeginSpacePrompt()) return;
                break;
            }
            SaveLayout(!alt);
            return;
        case 'T':
            if (aid != nullptr) aid->ShowWindowTree();
            break;
        case 'Z':
            // Ctrl+Z undoes and Ctrl+Shift+Z redoes; Z without Ctrl only refreshes the status.
            if (ctrl && !shift) Undo();
            else if (ctrl) Redo();
            break;
        case Vk::kOemPlus:
        case Vk::kOemMinus:
            if (aid != nullptr && aid->HasWindowTree()) aid->ShowChildrenInWindowTree(key == Vk::kOemPlus);
            break;
        case Vk::kOem2: ToggleSelectionFrames(); return;
        case Vk::kOem4: ToggleCentreLines(); break;
        case Vk::kOem6: ToggleEdgeLines(); break;
        default: break;
    }
    UpdateStatus();
}

// ---- find and dump ------------------------------------------------------------------------------------------

std::vector<std::pair<LiveDesign::Object*, int>> LiveDesign::WindowList() const {
    std::vector<std::pair<Object*, int>> list;
    const std::vector<Window*>& top = frame->GetTopLevelWindows();
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if (*it != nullptr) list.emplace_back((*it)->GetDesignInterface(), 0);
    // Each window's children go right after it, so each is followed by its whole subtree.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The pair is copied, not referenced, because the insert below may move the list's
        // storage.
        const auto [window, depth] = list[i];
        const std::vector<Object*> children = window->GetChildren();
        std::vector<std::pair<Object*, int>> inserted;
        inserted.reserve(children.size());
        for (Object* child : children) inserted.emplace_back(child, depth + 1);
        // Inserting behind the current entry makes the loop reach the children next. With A and B
        // at the top and a1 and a2 under A, the list becomes A, a1, a2, B, and the children of a1
        // then go between a1 and a2.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, inserted.begin(), inserted.end());
    }
    return list;
}

void LiveDesign::FindWindowByName() {
    SetStatusText(String("Enter search text to find a window by name"));
    WalkWindowTree(true, true, false);
}

void LiveDesign::DumpWindowTree() {
    WalkWindowTree(false, false, true);
    SetStatusText(String("Window tree dumped to debug console"));
}

// Serves both commands: with dump it prints the list and stops, otherwise it selects the next
// window whose name matches searchText. A search without a match leaves the selection as it was.
void LiveDesign::WalkWindowTree(bool askForText, bool forward, bool dump) {
    if (askForText) {
        // The field opens with the last search text, so repeating a search takes only a
        // confirmation. Cancelling returns before searchText is changed.
        String text = searchText;
        if (!Native::Platform().EditTextInPlace(*frame, {kFieldLeft, FrameHeight() - kFieldAboveBottom}, text,
                                                kFieldWidth, String(""), 0))
            return;
        searchText = WithoutBlanks(text);
    }
    const auto list = WindowList();
    if (dump) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A line is the index, one tab more than the depth, and the name, so entry 4 at depth
            // 2 is printed as 4, three tabs and its name.
            const std::string line = String("%1").Arg(static_cast<int>(i)).Utf8() +
                                     std::string(static_cast<std::size_t>(list[i].second) + 1, '\t') +
                                     String("%3\n").Arg(list[i].first->GetName()).Utf8();
            std::fputs(line.c_str(), stderr);
        }
        return;
    }
    if (list.empty()) return;
    std::size_t start = 0;
    if (!selection.empty()) {
        const auto found = std::find_if(list.begin(), list.end(), [this](const auto& e) { return e.first == selection.front(); });
        if (found != list.end()) start = static_cast<std::size_t>(found - list.begin());
    }
    const std::size_t n = list.size();
    const std::string text = searchText.Utf8();
    // Goes once round the list from the entry after the start and tests the start itself last.
    // With 5 entries and start 3 the order is 4, 0, 1, 2, 3 forward and 2, 1, 0, 4, 3 backward.
    // Repeating the same search thus steps through the matches.
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t index = forward ? (start + step) % n : (start + n - step % n) % n;
        Object* candidate = list[index].first;
        if (!MatchesSearch(text, candidate->GetName().Utf8())) continue;
        ClearSelection();
        AddToSelection(candidate, false);
        return;
    }
}

}  // namespace UI
