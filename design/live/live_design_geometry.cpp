// Live design's geometry operations: align, match and space; A/B against the original geometry; undo and
// redo; re-parenting; deleting windows and guides; no-select; layout files; navigation and display toggles.

#include <algorithm>
#include <limits>

#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "ui/native/draw/dib_bits.h"

namespace UI {

namespace {

using Object = Tamsel::DesignInterface;

// Works on a copy, so the selection keeps its own order, on which the commands that use its first
// entry depend. Objects with equal edges stay in selection order.
std::vector<Object*> OrderedByMinEdge(std::vector<Object*> windows, int axis) {
    std::stable_sort(windows.begin(), windows.end(),
                     [axis](Object* a, Object* b) { return a->GetMinEdge(axis) < b->GetMinEdge(axis); });
    return windows;
}

// Shows the wait cursor while it lives and the arrow again afterwards.
class WaitCursor {
public:
    WaitCursor() { Native::Platform().SetCursor(CursorSpec(Cursor::CursorShape::Hourglass).GetNativeCursor()); }
    ~WaitCursor() { Native::Platform().SetCursor(CursorSpec().GetNativeCursor()); }
    // A copy's destructor would bring the arrow back while the work still runs.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// ---- align, match, space ---------------------------------------------------------------------------------------

void LiveDesign::AlignEdges(int axis, bool maxEdge, bool toMaximum) {
    if (selection.empty()) return;
    // Starts at the opposite end of the range so that the first edge replaces it. Edges 40, 10 and
    // 25 give 10, or 40 with toMaximum. The target is complete before the first window moves.
    int32_t target = toMaximum ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    for (Object* w : selection) {
        const int32_t edge = maxEdge ? w->GetMaxEdge(axis) : w->GetMinEdge(axis);
        target = toMaximum ? std::max(target, edge) : std::min(target, edge);
    }
    for (Object* w : selection) {
        if (maxEdge) w->SetMaxEdge(axis, target);
        else w->SetMinEdge(axis, target);
    }
    AfterGeometryChange(true);
}

void LiveDesign::AlignCentres(int axis, bool toMaximum) {
    if (selection.empty()) return;
    // The half is rounded down here and again when placing, so a window already on the target
    // stays put. An extent of 5 at 10 has its centre at 12; aligned to 20 it starts at 18.
    const auto centre = [axis](Object* w) { return w->GetMinEdge(axis) + w->GetExtent(axis) / 2; };
    int32_t target = centre(selection.front());
    for (Object* w : selection) target = toMaximum ? std::max(target, centre(w)) : std::min(target, centre(w));
    for (Object* w : selection) w->SetMinEdge(axis, target - w->GetExtent(axis) / 2);
    AfterGeometryChange(true);
}

void LiveDesign::MatchExtents(int axis, bool toMaximum) {
    if (selection.empty()) return;
    // Extents of 80, 100 and 60 all become 60, or 100 with toMaximum.
    int32_t target = selection.front()->GetExtent(axis);
    for (Object* w : selection)
        target = toMaximum ? std::max(target, w->GetExtent(axis)) : std::min(target, w->GetExtent(axis));
    for (Object* w : selection) w->SetExtent(axis, target);
    AfterGeometryChange(true);
}

void LiveDesign::SpaceEvenly(int axis) {
    // The design aid's buttons call this directly: with one window there is no gap to share (n - 1 = 0).
    if (selection.size() < 2) return;
    int32_t low = std::numeric_limits<int32_t>::max(), high = std::numeric_limits<int32_t>::min();
    // Summed in 64 bits, like the span below, so that large extents cannot overflow.
    int64_t total = 0;
    for (Object* w : selection) {
        low = std::min(low, w->GetMinEdge(axis));
        high = std::max(high, w->GetMaxEdge(axis));
        total += w->GetExtent(axis);
    }
    // Edges are inclusive, hence the + 1. Extents of 20, 30 and 10 within 0..99 leave 40 pixels
    // for two gaps, 20 each, and the windows start at 0, 40 and 90. The division drops a
    // remainder, so a few pixels may stay over at the far end. When the extents add up to more
    // than the span, the gap is negative and the windows overlap.
    const auto gap = static_cast<int32_t>((int64_t{high} - low + 1 - total) / static_cast<int64_t>(selection.size() - 1));
    int32_t p = low;
    for (Object* w : OrderedByMinEdge(selection, axis)) {
        w->SetMinEdge(axis, p);
        p += w->GetExtent(axis) + gap;
    }
    AfterGeometryChange(true);
}

void LiveDesign::SpaceByValue(int axis, int32_t value) {
    if (selection.empty()) return;
    const std::vector<Object*> ordered = OrderedByMinEdge(selection, axis);
    // The window with the lowest edge is the starting point, and the others follow in order of
    // their edges, whatever order they were selected in.
    int32_t p = ordered.front()->GetMinEdge(axis);
    for (Object* w : ordered) {
        const int32_t extent = w->GetExtent(axis);
        const Object* parent = w->GetParent();
        const int32_t lo = parent != nullptr ? parent->GetMinEdge(axis) : 0;
        const int32_t hi = parent != nullptr ? parent->GetMaxEdge(axis) - extent
                                             : (axis == 0 ? FrameWidth() : FrameHeight()) - extent;
        // A window larger than its parent has hi below lo. These two tests still give a defined
        // result there, which std::clamp would not.
        if (p < lo) p = lo;
        else if (p > hi) p = hi;
        w->SetMinEdge(axis, p);
        // Continues from the position after the limits were applied, so the next window keeps its
        // distance from where this one really is. From 10, with a value of 8 and extents of 20 and
        // 30, the next two start at 38 and 76. A negative value makes them overlap.
        p += extent + value;
    }
    AfterGeometryChange(true);
}

void LiveDesign::AfterGeometryChange(bool clearStashes) {
    // A stash holds the rects from before a switch to the original geometry. After an edit,
    // switching back would overwrite that edit, so the stashes go. ToggleOriginalGeometry passes
    // false because it has just filled or emptied one itself.
    if (clearStashes)
        for (auto& stash : stashes) stash.clear();
    if (Aid() != nullptr) Aid()->RefreshSelectionInfo();
    InvalidateMeasurements(false);
    InvalidateSelection();
    UpdateStatus();
}

void LiveDesign::RefreshGuides() {
    if (Aid() != nullptr) Aid()->RefreshSelectionInfo();
    InvalidateGuides();
}

// ---- snapshots, undo, A/B --------------------------------------------------------------------------------------

LiveDesign::Snapshot LiveDesign::TakeSnapshot() const {
    Snapshot s;
    // Covers each object with a recorded original rect, selected or not; one missing from that map
    // is not reached by undo.
    for (const auto& [window, rect] : originalGeometry) {
        (void)rect;
        const bool selected = std::find(selection.begin(), selection.end(), window) != selection.end();
        s.entries.emplace(window, std::pair{window->GetRect(), selected});
    }
    return s;
}

// Kept, as the design tools always did: both stacks grow without a bound over a session.
void LiveDesign::PushGeometrySnapshot() {
    // Has to run before the change it is meant to undo, since it records the rects as they are
    // now. The align, match and space methods do not call it themselves, so their caller must. A
    // new step also ends the redo history, whose states followed from geometry that is now being
    // left.
    undoStack.push_back(TakeSnapshot());
    redoStack.clear();
}

void LiveDesign::Restore(const Snapshot& snapshot) {
    InvalidateSelection();
    // The selection is rebuilt from the stored flags in the map's order, by address, so its first
    // window may be a different one afterwards.
    selection.clear();
    for (const auto& [window, entry] : snapshot.entries) {
        InvalidateWindowDecorations(window);
        window->SetRect(entry.first);
        if (entry.second) AddToSelection(window, false);
    }
}

void LiveDesign::StepHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
    if (from.empty()) return;
    // The present state is saved on the other stack first, so the opposite command can return to
    // it. With A and B on the undo stack and C on screen, undo shows B, leaves A and puts C on the
    // redo stack.
    to.push_back(TakeSnapshot());
    const Snapshot last = std::move(from.back());
    from.pop_back();
    Restore(last);
}

void LiveDesign::Undo() {
    StepHistory(undoStack, redoStack);
}

void LiveDesign::Redo() {
    StepHistory(redoStack, undoStack);
}

void LiveDesign::ToggleOriginalGeometry(bool all) {
    // Taken first, so that the switch itself can be undone.
    PushGeometrySnapshot();
    std::vector<Object*> concerned;
    if (all)
        for (const auto& entry : originalGeometry) concerned.push_back(entry.first);
    else
        concerned = selection;
    InvalidateSelection();
    // Stash 0 serves the selection, stash 1 all windows. Whether it is empty decides the
    // direction: empty means the edited rects are stored in it and the originals applied, filled
    // means the stored rects come back.
    std::map<Object*, Rect>& stash = stashes[all ? 1 : 0];
    if (!stash.empty()) {
        // The selection may have changed since the first switch. Windows without a stored rect are
        // passed over, and clearing the stash makes the next call go to the original geometry
        // again.
        for (Object* w : concerned)
            if (const auto found = stash.find(w); found != stash.end()) w->SetRect(found->second);
        stash.clear();
    } else {
        for (Object* w : concerned) {
            const auto original = originalGeometry.find(w);
            // Without a recorded original there is nothing to compare with, so the window is
            // neither stashed nor moved.
            if (original == originalGeometry.end()) continue;
            stash[w] = w->GetRect();
            w->SetRect(original->second);
        }
    }
    AfterGeometryChange(false);
}

// ---- re-parenting -----------------------------------------------------------------------------------------------

String LiveDesign::JoinWindowNames(const std::vector<Object*>& windows) {
    std::string joined;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i > 0) {
            // Two names give "A and B", three give "A, B, and C"; an empty list gives an empty
            // text.
            if (windows.size() == 2) joined += " and ";
            else joined += i + 1 == windows.size() ? ", and " : ", ";
        }
        joined += windows[i]->GetName().Utf8();
    }
    return String(joined);
}

void LiveDesign::Reparent() {
    // The one selected window becomes the new parent of the candidates. With none or several
    // selected the prompt stays open.
    if (selection.size() != 1) return;
    Object* newParent = selection.front();
    InvalidateSelection();
    bool any = false;
    // A copy, because Forget erases from the member list when a window dies, and the names are
    // still needed after EndPrompt.
    const std::vector<Object*> candidates = reparentCandidates;
    for (Object* candidate : candidates) {
        // Only windows made at run time can change their parent; others are passed over without a
        // message.
        if (!candidate->IsCreatedDynamically()) continue;
        // A parent inside the candidate's own subtree would make the tree a cycle: refused.
        bool inside = false;
        for (const Object* p = newParent->GetParent(); p != nullptr && !inside; p = p->GetParent())
            inside = p == candidate;
        if (inside) continue;
        newParent->AdoptChild(candidate);
        const Rect r = candidate->GetRect();
        // Applies the rect the window has after the move once more, so that it is clamped into its
        // new parent.
        ApplyWindowRect(candidate, {r.left, r.top}, {r.right, r.bottom}, kMove);
        any = true;
    }
    EndPrompt();
    if (any) {
        SetStatusText(String("Reparented ") + JoinWindowNames(candidates));
        if (Aid() != nullptr) Aid()->HierarchyChanged();
    }
}

// ---- deleting ---------------------------------------------------------------------------------------------------

void LiveDesign::DeleteSelectedWindows() {
    InvalidateSelection();
    // Listed beforehand because Forget shortens the selection while the loop runs. An entry may
    // already be dead when its turn comes, so the loop compares the pointer with the selection
    // before it uses it.
    const std::vector<Object*> doomed = [this] {
        std::vector<Object*> list;
        for (Object* w : selection)
            if (w->IsCreatedDynamically()) list.push_back(w);
        return list;
    }();
    for (Object* w : doomed) {
        // A deleted one's descendants may be selected too: each is forgotten as its window dies.
        if (std::find(selection.begin(), selection.end(), w) == selection.end()) continue;
        // Dropped from the lists while the object still exists, so nothing that runs during its
        // deletion finds it there.
        Forget(w);
        w->DeleteObject();
        // Emptied even if no snapshot held the window: geometry history does not reach back across
        // a deletion.
        undoStack.clear();
        redoStack.clear();
    }
    // Forget sends no notice, so the change is announced once, after the last deletion.
    if (!doomed.empty()) SelectionChanged();
}

void LiveDesign::DeleteSelectedGuides() {
    InvalidateGuides();
    for (int axis = 0; axis < 2; ++axis) {
        // Goes from the highest index down. With 1 and 3 selected, erasing 1 first would move
        // guide 3 to index 2 and the wrong one would go next.
        for (auto it = selectedGuides[axis].rbegin(); it != selectedGuides[axis].rend(); ++it)
            if (*it < guides[axis].size()) guides[axis].erase(guides[axis].begin() + *it);
        selectedGuides[axis].clear();
    }
    // A guide drag refers to its guide by index, which no longer fits the shortened lists.
    guideDrag = {};
    RefreshGuides();
}

// ---- guides by value, guide image, no-select ---------------------------------------------------------------------

std::vector<int32_t> LiveDesign::GetSelectedGuidePositions(int axis) const {
    std::vector<int32_t> positions;
    for (uint32_t index : selectedGuides[axis])
        if (index < guides[axis].size()) positions.push_back(guides[axis][index]);
    // The indices follow the order in the guide list, not the position. MoveSelectedGuides relies
    // on the first entry being the smallest.
    std::sort(positions.begin(), positions.end());
    return positions;
}

void LiveDesign::MoveSelectedGuides(int32_t position, int axis) {
    const std::vector<int32_t> positions = GetSelectedGuidePositions(axis);
    if (positions.empty()) return;
    InvalidateGuides();
    // The lowest selected guide lands on the position and the others keep their distance: 40 and
    // 100 moved to 60 become 60 and 120. Each is then clamped to the frame on its own, so guides
    // pushed against an edge can close up.
    const int32_t delta = position - positions.front();
    const int32_t limit = axis == 0 ? FrameWidth() : FrameHeight();
    for (uint32_t index : selectedGuides[axis])
        if (index < guides[axis].size()) guides[axis][index] = std::clamp(guides[axis][index] + delta, 0, limit);
    RefreshGuides();
}

void LiveDesign::SetGuideImage(std::shared_ptr<DIBits> image) {
    const auto area = [](const std::shared_ptr<DIBits>& i) {
        // No image gives an empty rect, which Invalidate drops.
        return i ? Rect::FromXYWH(0, 0, i->size.width, i->size.height) : Rect{0, -1, 0, -1};
    };
    // Both areas are worked out before the move, which leaves the parameter empty. The old area
    // must be repainted too, as the new image may be smaller.
    const Rect before = area(guideImage), after = area(image);
    guideImage = std::move(image);
    Invalidate(before);
    Invalidate(after);
}

void LiveDesign::ToggleNoSelect() {
    for (Object* w : selection) {
        // Each window is switched on its own, so in a mixed selection the marked ones become
        // selectable and the others do not.
        const auto found = std::find(noSelect.begin(), noSelect.end(), w);
        if (found != noSelect.end()) noSelect.erase(found);
        else noSelect.push_back(w);
    }
    ClearSelection();
    SetStatusText(String("Toggled no-select state for selected windows"));
}

void LiveDesign::ClearNoSelect() {
    noSelect.clear();
    SetStatusText(String("Cleared no-select state for all windows"));
}

// ---- layout files -----------------------------------------------------------------------------------------------

void LiveDesign::SaveLayout(bool nearest) {
    // Starts from the first selected window, or from the root window when nothing is selected.
    Object* start = !selection.empty() ? selection.front()
                    : frame->GetRootWindow() != nullptr ? frame->GetRootWindow()->GetDesignInterface()
                                                         : nullptr;
    Object* target = nullptr;
    for (Object* w = start; w != nullptr; w = w->GetParent()) {
        if (!w->GetLayoutKey()) continue;
        target = w;
        // Without nearest the walk goes on to the top and the last match wins. If a dialog and the
        // root above it both have a layout key, nearest saves the dialog's layout, otherwise the
        // root's is saved.
        if (nearest) break;
    }
    // Lives to the end of the method, so the frame's own save below is covered as well.
    WaitCursor wait;
    if (target != nullptr) {
        // The root's own attributes stay out of the file unless a modal window shows; this frame keeps none.
        const bool ok = target->SaveLayout(true);
        SetStatusText(ok ? String("Saved layout to '%1.layout'").Arg(target->GetLayoutKey().value_or(String("[Unknown layout file]")))
                         : String("SaveLayout failed"));
        return;
    }
    // Reached when nothing on the way up has a layout key; the frame then saves under its own.
    if (frame->layoutKey.IsNull() || frame->layoutKey.IsEmpty()) {
        SetStatusText(String("SaveLayout failed - frame has no layout key"));
        return;
    }
    SetStatusText(frame->SaveLayout() ? String("Saved layout to %1.layout").Arg(frame->layoutKey)
                                      : String("SaveLayout failed"));
}

void LiveDesign::ReloadLayout() {
    // Done before loading, because the selected windows may be gone afterwards and their areas
    // with them.
    InvalidateSelection();
    Window* root = frame->GetRootWindow();
    bool loaded = false;
    String key("");
    if (root != nullptr) {
        // The windows this destroys are forgotten as they die (the frame's removal notice).
        Object* d = root->GetDesignInterface();
        // Counts as loaded only if the root has a layout key as well.
        loaded = d->ReloadLayout() && d->GetLayoutKey().has_value();
        key = d->GetLayoutKey().value_or(String(""));
    } else {
        loaded = frame->LoadLayout();
        key = frame->layoutKey;
    }
    if (!loaded) {
        SetStatusText(String("LoadLayout failed"));
        return;
    }
    SetStatusText(String("Loaded layout from %1.layout").Arg(key));
    if (Aid() != nullptr) Aid()->LayoutReloaded();
    InvalidateSelection();
}

void LiveDesign::ToggleDesignAid() {
    // Flips the stored setting, not the window's present state, so the choice also holds for other
    // frames and the next start. The aid is shown at once only while the mode is on.
    const bool visible = !IsDesignAidVisibleSet();
    (void)settings->SetBool(String(DesignSettings::kDesignAidVisible), visible);
    if (visible && active && Aid() != nullptr) {
        Aid()->Show();
        SetStatusText(String("Design Aid shown"));
        return;
    }
    if (Aid() != nullptr && Aid()->IsShown()) Aid()->Hide();
    SetStatusText(String("Design Aid hidden (press H to show)"));
}

// ---- navigation and toggles ---------------------------------------------------------------------------------------

void LiveDesign::ReplaceSelection(Object* window) {
    // Repaints the old selection while its windows are still listed.
    InvalidateSelection();
    selection.clear();
    AddToSelection(window, false);
    changeSignal.Emit();
}

void LiveDesign::SelectParent() {
    // Does nothing at a top-level window, which keeps the selection.
    if (selection.empty() || selection.front()->GetParent() == nullptr) return;
    ReplaceSelection(selection.front()->GetParent());
}

void LiveDesign::SelectSibling(bool next) {
    std::vector<Object*> siblings;
    Object* first = selection.empty() ? nullptr : selection.front();
    if (first != nullptr && first->GetParent() != nullptr) {
        // A window with a parent moves among that parent's children, one without among the frame's
        // top-level windows.
        siblings = first->GetParent()->GetChildren();
    } else {
        for (Window* w : frame->GetTopLevelWindows())
            if (w != nullptr) siblings.push_back(w->GetDesignInterface());
    }
    if (siblings.empty()) return;
    const std::size_t n = siblings.size();
    const auto found = std::find(siblings.begin(), siblings.end(), first);
    const std::size_t position = found != siblings.end() ? static_cast<std::size_t>(found - siblings.begin()) : n;
    // Wraps at both ends: of four siblings, next from 3 gives 0 and previous from 0 gives 3.
    // Position 0 has its own case because the index is unsigned and 0 - 1 would become a huge
    // number.
    const std::size_t index = next ? (position + 1) % n : (position == 0 ? n - 1 : (position - 1) % n);
    ReplaceSelection(siblings[index]);
}

void LiveDesign::SelectFirstChild() {
    Object* target = nullptr;
    if (!selection.empty()) {
        const std::vector<Object*> children = selection.front()->GetChildren();
        if (!children.empty()) target = children.front();
    } else {
        // With nothing selected, the first top-level window gives the navigation a place to start.
        for (Window* w : frame->GetTopLevelWindows())
            if (w != nullptr) {
                target = w->GetDesignInterface();
                break;
            }
    }
    if (target != nullptr) ReplaceSelection(target);
}

void LiveDesign::Deselect() {
    // Guides are invalidated here while still marked as selected, and again below once the marks
    // are gone.
    InvalidateGuides();
    InvalidateSelection();
    selection.clear();
    SelectionChanged();
    for (auto& set : selectedGuides) set.clear();
    if (Aid() != nullptr) Aid()->RefreshSelectionInfo();
    InvalidateGuides();
    UpdateStatus();
}

void LiveDesign::ToggleCentreLines() {
    // The first call covers what was drawn under the old flag, the second what is drawn under the
    // new one.
    InvalidateSelection();
    showCentreLines = !showCentreLines;
    InvalidateSelection();
}

void LiveDesign::ToggleEdgeLines() {
    InvalidateSelection();
    showEdgeLines = !showEdgeLines;
    InvalidateSelection();
}

void LiveDesign::ToggleSelectionFrames() {
    showSelectionFrames = !showSelectionFrames;
    InvalidateSelection();
}

void LiveDesign::ToggleCursorLines() {
    // Invalidates the lines at their last place before they are replaced.
    InvalidateCursorLines();
    showCursorLines = !showCursorLines;
    // Taken from the present pointer position, so lines just switched on appear there without
    // waiting for a mouse move.
    const Point p = Native::Platform().GetCursorPosInFrame(*frame);
    cursorLines = {Rect::FromXYWH(p.x, 0, 1, FrameHeight()), Rect::FromXYWH(0, p.y, FrameWidth(), 1)};
    InvalidateCursorLines();
}

}  // namespace UI
