// Live design's mouse: selection, hit tests, handles, the rubber band, guides by mouse, dragging with
// snapping, placement of a window the window maker makes, and the one clamp every geometry change goes
// through (ApplyWindowRect).

#include <algorithm>
#include <cstdlib>

#include "design/live/live_design.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

namespace {

// All four edges belong to the rect, in line with the inclusive corners used below: a rect from 10
// to 19 is 10 pixels wide and contains both 10 and 19.
bool Inside(const Rect& r, const Point& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
// Tells ApplyWindowRect which of two crossed edges was being dragged and so has to give way.
bool MovesLeft(int h) { return h == LiveDesign::kTopLeft || h == LiveDesign::kLeft || h == LiveDesign::kBottomLeft; }
bool MovesTop(int h) { return h == LiveDesign::kTopLeft || h == LiveDesign::kTopRight || h == LiveDesign::kTop; }

// Whether `ancestor` is the window or one of its parents.
bool IsWithin(const Tamsel::DesignInterface* window, const Tamsel::DesignInterface* ancestor) {
    // Starts with the window itself, so a window counts as lying within itself.
    for (const Tamsel::DesignInterface* w = window; w != nullptr; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}

}  // namespace

// ---- selection ------------------------------------------------------------------------------------------

void LiveDesign::AddToSelection(Object* window, bool quiet) {
    if (window == nullptr || std::find(selection.begin(), selection.end(), window) != selection.end()) return;
    selection.push_back(window);
    // try_emplace keeps an existing entry, so selecting a window again after moving it does not
    // overwrite the geometry first recorded.
    originalGeometry.try_emplace(window, window->GetRect());
    if (!quiet) SelectionChanged();
}

void LiveDesign::SelectionChanged() {
    // This is where a reparent prompt gets its answer. A plain click first clears the selection,
    // which arrives here with no windows and is passed over, and then adds the pressed window,
    // which makes the size 1.
    if (selection.size() == 1 && promptActive && prompt == Prompt::Reparent) Reparent();
    if (Aid() != nullptr) Aid()->SetSelection(selection);
    InvalidateSelection();
}

void LiveDesign::ClearSelection() {
    // Invalidates while the windows are still listed; once the list is empty their old markings
    // could no longer be found.
    InvalidateSelection();
    selection.clear();
    SelectionChanged();
}

void LiveDesign::SelectOnly(Object* window) {
    InvalidateSelection();
    // Clears the list directly rather than through ClearSelection, so the aid is told once, with
    // the final selection, and not of an empty one in between.
    selection.clear();
    AddToSelection(window, false);
    changeSignal.Emit();
}

// ---- hit tests and handles --------------------------------------------------------------------------------

LiveDesign::Object* LiveDesign::HitTest(const Point& point) const {
    const std::vector<Window*>& top = frame->GetTopLevelWindows();
    std::size_t count = top.size();
    // The focus indicator, when there is one, is the last top-level window and never selectable.
    if (count > 0 && frame->GetFocusIndicatorWindow() != nullptr && top.back() == frame->GetFocusIndicatorWindow())
        --count;
    // Runs from the last top-level window to the first and stops at the first hit. Testing i
    // before lowering it lets the unsigned index end correctly at 0 and skips the loop for an
    // empty list.
    for (std::size_t i = count; i-- > 0;) {
        Object* window = top[i] != nullptr ? top[i]->GetDesignInterface() : nullptr;
        if (window == nullptr || !window->IsVisible()) continue;
        if (Object* hit = HitTestWindow(point, window)) return hit;
    }
    return nullptr;
}

// Finds the deepest window at a point by descending through visible children, last child first. A
// point outside a window's frame rect rules out its whole subtree, and if no child takes the point
// the window itself is the answer.
LiveDesign::Object* LiveDesign::HitTestWindow(const Point& point, Object* window) const {
    if (!Inside(window->GetFrameRect(), point)) return nullptr;
    // A no-select window hides its children from the test too, so the search goes on with whatever
    // lies behind it.
    if (std::find(noSelect.begin(), noSelect.end(), window) != noSelect.end()) return nullptr;
    // A designable window is taken as one unit: its children are not looked at.
    if (window->IsDesignable()) return window;
    const std::vector<Object*> children = window->GetChildren();
    for (std::size_t i = children.size(); i-- > 0;) {
        if (!children[i]->IsVisible()) continue;
        if (Object* hit = HitTestWindow(point, children[i])) return hit;
    }
    return window;
}

// Maps a point inside a window's frame rect to the edge or corner it would drag. Corners are
// tested before edges and the rest of the window means a move; what the window has fixed removes
// some of these answers.
int LiveDesign::GetHandleAt(const Object& window, const Point& p) {
    const Rect r = window.GetFrameRect();
    const bool fixedPosition = window.HasFixedPosition();
    const bool fixedWidth = window.HasFixedWidth();
    const bool fixedHeight = window.HasFixedHeight();
    if (fixedPosition && fixedWidth && fixedHeight) return kNone;
    const auto in = [](int32_t v, int32_t from, int32_t to) { return v >= from && v <= to; };
    // Each grip is 5 pixels deep and lies inside the rect: with edges at 100 and 199 the left grip
    // is 100 to 104 and the right one 195 to 199. In a window too narrow for both, the left one
    // wins because it is tested first.
    const bool nearLeft = in(p.x, r.left, r.left + 4), nearRight = in(p.x, r.right - 4, r.right);
    const bool nearTop = in(p.y, r.top, r.top + 4), nearBottom = in(p.y, r.bottom - 4, r.bottom);
    if (nearLeft && nearTop) return kTopLeft;
    if (nearLeft && nearBottom) return kBottomLeft;
    // One free dimension is enough for this corner. With width and height both fixed, the point
    // falls through and the corner moves the window.
    if (nearRight && nearBottom && (!fixedWidth || !fixedHeight)) return kBottomRight;
    if (nearRight && nearTop) return kTopRight;
    if (nearLeft && in(p.y, r.top, r.bottom + 1) && !fixedWidth && !fixedPosition) return kLeft;
    if (nearRight && in(p.y, r.top, r.bottom + 1) && !fixedWidth) return kRight;
    if (nearTop && in(p.x, r.left, r.right + 1) && !fixedHeight && !fixedPosition) return kTop;
    if (nearBottom && in(p.x, r.left, r.right + 1) && !fixedHeight) return kBottom;
    // Reached inside the window and also at an edge that may not be dragged, so such an edge moves
    // the window unless its position is fixed.
    return fixedPosition ? kNone : kMove;
}

// The first selected window that contains the point decides, in order of selection. No value means
// that the point is outside them all, while kNone means that a window was hit but cannot be
// dragged there.
std::optional<int> LiveDesign::HitTestHandles(const Point& point) const {
    for (Object* window : selection)
        if (Inside(window->GetFrameRect(), point)) return GetHandleAt(*window, point);
    return std::nullopt;
}

CursorSpec LiveDesign::MakeHandleCursor(int h) {
    using Cursor::CursorShape;
    switch (h) {
        case kMove: return CursorSpec(CursorShape::ArrowAll);
        case kTopLeft:
        case kBottomRight: return CursorSpec(CursorShape::ArrowNwSe);
        case kLeft:
        case kRight: return CursorSpec(CursorShape::ArrowWE);
        case kBottomLeft:
        case kTopRight: return CursorSpec(CursorShape::ArrowNeSw);
        case kBottom:
        case kTop: return CursorSpec(CursorShape::ArrowNS);
        default: return CursorSpec(CursorShape::Arrow);
    }
}

// ---- events -------------------------------------------------------------------------------------------------

bool LiveDesign::HandleMouse(int type, const Point& p) {
    // A button lets a held notice go; moves leave it.
    const MouseEventKind kind = ToMouseEventKind(type);
    if (kind == MouseEventKind::LeftDown || kind == MouseEventKind::RightDown ||
        kind == MouseEventKind::LeftDoubleClick)
        noticeHeld = false;
    switch (kind) {
        case MouseEventKind::LeftDown:
            LeftDown(p);
            // Returns past the common status update, because LeftDown sets the status itself and
            // keeps it unchanged when a placement fails.
            return true;
        case MouseEventKind::LeftUp: LeftUp(); break;
        case MouseEventKind::LeftDoubleClick: DoubleClick(); break;
        case MouseEventKind::RightDown:
            ClearSelection();
            // The right button cancels whichever prompt is running. The selection is cleared
            // first, and being empty it cannot answer a reparent prompt.
            if (promptActive) EndPrompt();
            break;
        case MouseEventKind::Move:
            Move(p);
            return true;
        case MouseEventKind::CursorUpdate: return true;
        case MouseEventKind::RightUp:
        case MouseEventKind::RightDoubleClick:
        case MouseEventKind::Wheel: break;
    }
    UpdateStatus();
    return true;
}

// Creates the window chosen earlier at the clicked point. If the factory refuses the wanted
// parent, the root window is tried instead; if that fails too, false is returned and the prompt
// stays up for another click.
bool LiveDesign::PlaceNewWindow(const Point& p) {
    WindowFactory& factory = canvas->GetWindowFactory();
    Object* made = factory.CreateWindow(placementType, *frame, placementParent, placementName);
    Object* parent = placementParent;
    if (made == nullptr) {
        Window* root = frame->GetRootWindow();
        if (root == nullptr) return false;
        parent = root->GetDesignInterface();
        made = factory.CreateWindow(placementType, *frame, parent, placementName);
        if (made == nullptr) return false;
    }
    Point topLeft = p;
    // Turns the click into the parent's coordinates, using the parent that was really used: a
    // click at 150,90 in a parent at 100,50 gives 50,40.
    if (parent != nullptr) topLeft = topLeft - parent->GetFrameOrigin();
    const Rect r = made->GetRect();
    // The differences of inclusive edges are added unchanged, so the size stays as made: edges 20
    // and 119 differ by 99, and a left edge of 50 gives a right edge of 149.
    ApplyWindowRect(made, topLeft, {topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)}, kMove);
    SelectOnly(made);
    made->DesignGeometryChanged();
    EndPrompt();
    UpdateStatus();
    return true;
}

// Decides what a press starts, in fixed order: placing a window, a rubber band with Alt, a guide,
// a resize grip of a selected window, then the window under the pointer. The drag state set here
// is used by Move and dropped by LeftUp.
void LiveDesign::LeftDown(const Point& p) {
    if (promptActive && prompt == Prompt::Place) {
        (void)PlaceNewWindow(p);
        return;  // a failed placement keeps its prompt and shows nothing new
    }
    // A reparent prompt has to survive the press, because the window selected by it is the answer.
    if (promptActive && prompt != Prompt::Reparent) EndPrompt();
    const bool ctrl = IsControlKeyDown(), shift = IsShiftKeyDown();

    if (IsAltKeyDown()) {
        bandStart = bandCurrent = p;
        bandActive = bandCurrentValid = true;
        // The band selects among the children of one container. A press on a window without
        // children climbs to the nearest ancestor that has some; if there is none, the band works
        // on the top-level windows.
        bandContainer = HitTest(p);
        while (bandContainer != nullptr && bandContainer->GetChildren().empty()) bandContainer = bandContainer->GetParent();
        InvalidateRubberBand();
        if (mouseProxy != nullptr) frame->CaptureMouse(mouseProxy);
        UpdateStatus();
        return;
    }

    bool guideHit = false;
    for (int axis = 0; axis < 2; ++axis) {
        const int32_t at = axis == 0 ? p.x : p.y;
        const auto& list = guides[axis];
        // A guide is caught from up to 4 pixels away on either side, and ahead of any window
        // beneath it.
        const auto found = std::find_if(list.begin(), list.end(), [at](int32_t g) { return std::abs(g - at) < 5; });
        if (found == list.end()) continue;
        guideHit = true;
        const auto index = static_cast<uint32_t>(found - list.begin());
        if (!shift && !ctrl) {
            ClearSelection();
            for (auto& set : selectedGuides) set.clear();
        }
        if (ctrl) {
            // Ctrl toggles the guide: erase returns 0 when it was not selected, and then it is
            // inserted. A toggle starts no drag, unlike a plain press or one with Shift.
            if (!selectedGuides[axis].erase(index)) selectedGuides[axis].insert(index);
        } else {
            selectedGuides[axis].insert(index);
            guideDrag[axis] = {index, true};
        }
        RefreshGuides();
    }
    if (guideHit) {
        UpdateStatus();
        return;
    }

    if (!shift && !ctrl) {
        for (auto& set : selectedGuides) set.clear();
        InvalidateGuides();
    }
    Object* pressed = nullptr;
    const std::optional<int> onHandle = HitTestHandles(p);
    // A resize grip of a selected window goes ahead of the hit test, so it works even where
    // another window lies in front. A move does not, so a press in the middle can still pick a
    // child.
    if (onHandle && *onHandle != kMove && *onHandle != kNone) {
        for (Object* window : selection)
            if (Inside(window->GetFrameRect(), p)) pressed = window;
    }
    if (pressed == nullptr) pressed = HitTest(p);
    if (pressed == nullptr) {
        // A press on empty space drops the selection, but with Ctrl held it is kept.
        if (!ctrl) ClearSelection();
        UpdateStatus();
        return;
    }
    // A window that was not selected before can only be moved by this press; its grips count from
    // the next press on. wasSelected records the difference for LeftUp.
    int pressHandle = kMove;
    if (std::find(selection.begin(), selection.end(), pressed) == selection.end()) {
        if (!ctrl && !shift) ClearSelection();
        AddToSelection(pressed, false);
        wasSelected = false;
    } else {
        wasSelected = true;
        const std::optional<int> h = HitTestHandles(p);
        if (!h) {
            if (mouseProxy != nullptr) frame->CaptureMouse(mouseProxy);
            UpdateStatus();
            return;
        }
        pressHandle = *h;
    }
    // Runs before the drag changes any rect, and once per press rather than at each move.
    PushGeometrySnapshot();
    // With Ctrl only the pressed window will be dragged. The rest of the selection stays in place
    // and serves as snapping targets in DragSelection.
    if (ctrl) {
        anchorWindow = pressed;
        anchorMoved = false;
        InvalidateMeasurements(false);
    }
    // Keeps the rects as they were at the press, in frame coordinates. Each move is worked out
    // from these, so snapping and clamping never add up over a drag.
    dragStartRects.clear();
    for (Object* window : selection) dragStartRects[window] = window->GetFrameRect();
    dragStart = p;
    dragging = true;
    handle = pressHandle;
    if (mouseProxy != nullptr) frame->CaptureMouse(mouseProxy);
    UpdateStatus();
}

void LiveDesign::ReleaseProxyCapture() {
    // Releases the mouse only if the proxy still holds it, so a capture taken by another window is
    // left alone.
    if (mouseProxy != nullptr && frame->GetCaptureWindow() == mouseProxy) frame->ReleaseMouse();
}

void LiveDesign::EndRubberBand() {
    // Needs the old band points to find the area to redraw, so it runs before they are reset.
    InvalidateRubberBand();
    bandStart = bandCurrent = {};
    bandActive = bandCurrentValid = false;
}

void LiveDesign::LeftUp() {
    guideDrag = {};
    if (bandActive) EndRubberBand();
    dragStart = {};
    dragging = false;
    handle = kMove;
    InvalidateMeasurements(false);
    // Completes a Ctrl+click on a selected window: if it was not dragged, it leaves the selection.
    // A window that this same press has just selected stays, because wasSelected is false.
    if (anchorWindow != nullptr && wasSelected && !anchorMoved) {
        InvalidateWindowDecorations(anchorWindow);
        std::erase(selection, anchorWindow);
        SelectionChanged();
    }
    anchorWindow = nullptr;
    ReleaseProxyCapture();
}

// Adds a guide at the pointer and selects it: a vertical one at x, or with Alt a horizontal one at
// y. Shift keeps the guides and windows that were selected before.
void LiveDesign::DoubleClick() {
    if (!IsShiftKeyDown()) {
        for (auto& set : selectedGuides) set.clear();
        ClearSelection();
    }
    const Point at = Native::Platform().GetCursorPosInFrame(*frame);
    const int axis = IsAltKeyDown() ? 1 : 0;
    guides[axis].push_back(axis == 0 ? at.x : at.y);
    selectedGuides[axis].insert(static_cast<uint32_t>(guides[axis].size() - 1));
    RefreshGuides();
}

void LiveDesign::Move(const Point& p) {
    if (showCursorLines) {
        // Once for the old lines and once more after the change, so that both places are redrawn.
        InvalidateCursorLines();
        cursorLines = {Rect::FromXYWH(p.x, 0, 1, FrameHeight()), Rect::FromXYWH(0, p.y, FrameWidth(), 1)};
        InvalidateCursorLines();
    }
    for (int axis = 0; axis < 2; ++axis) {
        if (!guideDrag[axis].dragging || guideDrag[axis].index >= guides[axis].size()) continue;
        InvalidateGuides();
        int32_t at = axis == 0 ? p.x : p.y;
        if (Aid() != nullptr && Aid()->SnapToGuides()) {
            for (Object* window : selection) {
                const int32_t lo = window->GetMinEdge(axis);
                // Half the extent is rounded up: an edge at 100 and an extent of 51 give 126.
                const int32_t centre = lo + (window->GetExtent(axis) + 1) / 2;
                const int32_t hi = window->GetMaxEdge(axis);
                if (std::abs(lo - at) < 5) at = lo;
                else if (std::abs(centre - at) < 5) at = centre;
                else if (std::abs(hi - at) < 5) at = hi;
            }
        }
        // The limit is applied after snapping, so a window edge outside the frame cannot pull the
        // guide out with it.
        guides[axis][guideDrag[axis].index] = std::clamp(at, 0, (axis == 0 ? FrameWidth() : FrameHeight()) - 1);
        RefreshGuides();
        break;
    }
    if (!bandActive) {
        if (dragging) {
            InvalidateSelection();
            // Passes the whole way since the press, not the step since the last move, to match the
            // stored start rects.
            DragSelection(p - dragStart, IsShiftKeyDown());
            InvalidateSelection();
        } else if (promptActive && prompt == Prompt::Place) {
            SetCursor(CursorSpec(Cursor::CursorShape::Hand));
        } else {
            HoverStep();
            const std::optional<int> h = HitTestHandles(p);
            if (h) handle = *h;
            SetCursor(h ? MakeHandleCursor(*h) : CursorSpec());
        }
        return;
    }
    InvalidateRubberBand();
    bandCurrent = p;
    bandCurrentValid = true;
    InvalidateRubberBand();
    // With Shift the band is drawn on, but the selection stays as it is.
    if (IsShiftKeyDown()) return;
    // The selection is rebuilt at each move, so a window drops out again when the band shrinks
    // away from it. Only direct children of the container are tried, not deeper ones.
    ClearSelection();
    const Rect band = RubberBandRect();
    std::vector<Object*> candidates;
    if (bandContainer != nullptr) {
        candidates = bandContainer->GetChildren();
    } else {
        for (Window* w : frame->GetTopLevelWindows())
            if (w != nullptr) candidates.push_back(w->GetDesignInterface());
    }
    // Hidden windows and no-select ones are taken too; auxiliary windows never are.
    for (Object* window : candidates)
        if (window->GetDesignRole() != 4 && Overlap(window->GetFrameRect(), band)) AddToSelection(window, false);
    InvalidateSelection();
}

// ---- dragging -------------------------------------------------------------------------------------------------

void LiveDesign::DragSelection(Point delta, bool shift) {
    // The start rects belong to the selection at the press; if the number of windows differs now,
    // nothing is dragged.
    if (dragStartRects.size() != selection.size()) return;
    int32_t dx = delta.x, dy = delta.y;
    // Shift holds a move to its larger direction, so 12,5 becomes 12,0. At a tie the horizontal
    // part is kept.
    if (shift && handle == kMove) {
        if (std::abs(dx) < std::abs(dy)) dx = 0;
        else dy = 0;
    }
    std::vector<Object*> dragged = anchorWindow != nullptr ? std::vector<Object*>{anchorWindow} : selection;
    if (anchorWindow != nullptr) {
        // Tells LeftUp that this was a drag and not a click, so the window stays selected.
        anchorMoved = true;
        InvalidateMeasurements(false);
    }
    // All four are true for a move. For kTop and kBottom the left and right flags are true as
    // well, which has no effect since the switch below ignores ddx there; the same holds for ddy
    // with kLeft and kRight.
    const bool leftMoves = handle != kBottomRight && handle != kRight && handle != kTopRight;
    const bool rightMoves = handle != kTopLeft && handle != kLeft && handle != kBottomLeft;
    const bool topMoves = handle != kBottomLeft && handle != kBottom && handle != kBottomRight;
    const bool bottomMoves = handle != kTopLeft && handle != kTopRight && handle != kTop;
    const bool snap = Aid() != nullptr && Aid()->SnapToGuides();

    for (Object* window : dragged) {
        const auto found = dragStartRects.find(window);
        if (found == dragStartRects.end()) continue;
        const Rect s = found->second;
        const Object* parent = window->GetParent();
        const Point po = parent != nullptr ? parent->GetFrameOrigin() : Point{};
        // Changes the start rect from frame to parent coordinates for ApplyWindowRect. Snapping
        // goes on using the frame values in s, because it compares them with guides.
        const int32_t l = s.left - po.x, r = s.right - po.x, t = s.top - po.y, b = s.bottom - po.y;
        int32_t ddx = dx, ddy = dy;
        if (snap) {
            for (int axis = 0; axis < 2; ++axis) {
                int32_t& d = axis == 0 ? ddx : ddy;
                // One list each for the near edge, the centre and the far edge; guides attract all
                // three.
                std::array<std::vector<int32_t>, 3> targets{guides[axis], guides[axis], guides[axis]};
                if (anchorWindow != nullptr) {
                    for (Object* other : selection) {
                        // Windows inside the dragged one travel with it, so snapping to them would
                        // mean chasing its own movement.
                        if (other == anchorWindow || IsWithin(other, anchorWindow)) continue;
                        targets[0].push_back(other->GetMinEdge(axis));
                        targets[1].push_back(other->GetMinEdge(axis) + other->GetExtent(axis) / 2);
                        targets[2].push_back(other->GetMaxEdge(axis));
                    }
                }
                // A resize shifts the centre by only half of what the edge moves, hence the factor
                // 2. With the centre at 150, a target at 153 and a delta of 4, 2 * (150 - 153) + 4
                // is -2, which is within 5, so the delta becomes 6 and the centre lands on 153.
                const int k = handle != kMove ? 2 : 1;
                const int32_t start = axis == 0 ? s.left : s.top, end = axis == 0 ? s.right : s.bottom;
                const int32_t c = start + (end - start + 1) / 2;
                // Centres come first, then the far edge, then the near one. Each test uses the
                // delta as the earlier ones left it, so a near edge that matches wins.
                for (int32_t v : targets[1])
                    if (std::abs(k * (c - v) + d) <= 5) d = k * (v - c);
                if (axis == 0 ? rightMoves : bottomMoves)
                    for (int32_t v : targets[2])
                        if (std::abs(end + d - v) <= 5) d = v - end;
                if (axis == 0 ? leftMoves : topMoves)
                    for (int32_t v : targets[0])
                        if (std::abs(start + d - v) <= 5) d = v - start;
            }
        }
        // Rounds after snapping and so overrides it. Dragging the right edge of a window 47 wide
        // by 6 gives (47 + 6 + 5) / 10 * 10 = 50, so the delta becomes 3 and the width 50.
        if (handle != kMove && shift) {
            const int32_t h = b - t + 1, w = r - l + 1;
            if (handle == kTop || handle == kBottom || handle == kTopLeft || handle == kTopRight ||
                handle == kBottomLeft || handle == kBottomRight)
                ddy = ((h + ddy + 5) / 10) * 10 - h;
            if (handle == kLeft || handle == kRight || handle == kTopLeft || handle == kTopRight ||
                handle == kBottomLeft || handle == kBottomRight)
                ddx = ((w + ddx + 5) / 10) * 10 - w;
        }
        Point tl{l, t}, br{r, b};
        switch (handle) {
            case kMove: tl = {l + ddx, t + ddy}; br = {r + ddx, b + ddy}; break;
            case kTopLeft: tl = {l + ddx, t + ddy}; break;
            case kLeft: tl = {l + ddx, t}; break;
            case kBottomLeft: tl = {l + ddx, t}; br = {r, b + ddy}; break;
            case kBottom: br = {r, b + ddy}; break;
            case kBottomRight: br = {r + ddx, b + ddy}; break;
            case kRight: br = {r + ddx, b}; break;
            case kTopRight: tl = {l, t + ddy}; br = {r + ddx, b}; break;
            case kTop: tl = {l, t + ddy}; break;
            // kNone ends up here, so a press on a fixed window drags nothing.
            default: continue;
        }
        ApplyWindowRect(window, tl, br, handle);
    }
}

// Takes inclusive corners relative to the parent, limits them and sets the rect. The handle
// matters twice: it decides which edge yields when two have crossed, and whether position or size
// is given up at a limit.
void LiveDesign::ApplyWindowRect(Object* window, Point topLeft, Point bottomRight, int h) {
    InvalidateWindowDecorations(window);
    int32_t left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y;
    // The dragged edge stops at the opposite one instead of passing it. A left edge pulled to 250
    // past a right edge of 199 becomes 199, which leaves a width of 1.
    if (right < left) {
        if (MovesLeft(h)) left = right;
        else right = left;
    }
    if (bottom < top) {
        if (MovesTop(h)) top = bottom;
        else bottom = top;
    }
    const bool alt = IsAltKeyDown();
    const Object* parent = window->GetParent();
    int32_t limitW = FrameWidth(), limitH = FrameHeight();
    // Without Alt the parent's size is the limit; with Alt, or without a parent, it is the
    // frame's.
    if (!alt && parent != nullptr) {
        const Rect pr = parent->GetRect();
        limitW = UI::Width(pr);
        limitH = UI::Height(pr);
    }
    const Point po = parent != nullptr ? parent->GetFrameOrigin() : Point{};
    // This is the frame's left and top edge in the parent's coordinates: -100 for a parent at 100.
    // Without Alt the minimum is raised to at least 0, so the window cannot start before its
    // parent.
    int32_t minX = -po.x, minY = -po.y;
    if (!alt) {
        minX = std::max(minX, 0);
        minY = std::max(minY, 0);
    }
    const int32_t w = right - left + 1, hgt = bottom - top + 1;
    int32_t nl, nt, nw, nh;
    if (h == kMove) {
        // A move settles the size first and then shifts the window back until it fits: with a
        // limit of 400, a window 100 wide dropped at 350 goes to 300.
        nw = w <= 0 ? 1 : std::min(w, limitW);
        nh = hgt <= 0 ? 1 : std::min(hgt, limitH);
        nl = left < minX ? minX : std::min(left, limitW - nw);
        nt = top < minY ? minY : std::min(top, limitH - nh);
    } else {
        // A resize keeps the position and cuts the size instead: with a limit of 400, a left edge
        // at 350 and a width of 100, the width becomes 50. Stopping at the limit less 1 leaves
        // room for one pixel.
        nl = left < minX ? minX : std::min(left, limitW - 1);
        nt = top < minY ? minY : std::min(top, limitH - 1);
        nw = w <= 0 ? 1 : std::min(w, limitW - nl);
        nh = hgt <= 0 ? 1 : std::min(hgt, limitH - nt);
    }
    // A child of a Flex parent keeps its rect, whatever was asked for. The steps after this run in
    // either case.
    if (parent == nullptr || parent->GetFrameworkKind() != Tamsel::FrameworkKind::Flex)
        window->SetRect(Rect::FromXYWH(nl, nt, nw, nh));
    for (auto& stash : stashes) stash.clear();
    if (Aid() != nullptr) Aid()->RefreshSelectionInfo();
    InvalidateMeasurements(false);
    InvalidateSelection();
    UpdateStatus();
}

}  // namespace UI
