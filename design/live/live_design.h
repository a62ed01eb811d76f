#pragma once

// Live design: a designer edits the running interface in place. One LiveDesign per frame (the canvas's
// design factory builds it with the frame, see InstallLiveDesign): while the mode is on it takes every mouse
// and key event of its frame, selects windows and views, moves and sizes them, aligns, spaces and matches
// them, re-parents windows made at run time, lays guides, compares with the original geometry, undoes
// geometry changes, writes layout files, and draws its overlay after the frame painted.
//
// Every object is reached through its Tamsel::DesignInterface. The controller owns none of them; each one it
// holds is forgotten when its window dies, wherever it was deleted (window tree, layout reload, rebuild).
// UI thread only: the frame's event handlers, the canvas tick and the hover timer.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "controller/config_file.h"
#include "ui/core/window/design_aid_link.h"
#include "ui/core/geometry/geometry.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/window/design_interface.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace UI {

class Canvas;
class DrawContext;
class Frame;
class SimpleTimer;
class Window;
struct DIBits;

namespace Native {
class HostWindow;
}
namespace DesignSettings {
struct DesignGrids;
}

/// Makes every new frame of the canvas build its live design; `aid` gives the design aid when the mode
/// first turns on (none: status texts are dropped).
void InstallLiveDesign(Canvas& canvas, DesignAidProvider aid = {});

class LiveDesign : public Design {
public:
    using Object = Tamsel::DesignInterface;

    /// Handles: which edges a drag moves.
    enum Handle : int { kMove = 0, kTopLeft, kLeft, kBottomLeft, kBottom, kBottomRight, kRight, kTopRight, kTop, kNone };
    /// Prompts waiting for one more key or a click.
    enum class Prompt : int {
        AlignMin = 0, AlignMax = 1, Space = 2, SpaceX = 3, SpaceY = 4, Place = 5, Reparent = 6,
    };
    static constexpr uint32_t kHoverPeriodMs = 100;
    static constexpr uint8_t kDefaultGuideImageAlpha = 51;

    LiveDesign(Frame* frame, DesignAidProvider aidProvider);
    ~LiveDesign() override;

    // ---- the mode (live_design.cpp) ----------------------------------------------------------------------
    [[nodiscard]] bool IsActive() const override { return active; }
    [[nodiscard]] bool HasSelection() const override { return !selection.empty(); }
    /// Re-reads "PreventRuntimeDesign" and "RuntimeDesignEnable"; the next UpdateActiveState applies them.
    void ReadRuntimeDesignSettings();
    /// Re-evaluates the mode and switches it on or off when it changed (the canvas tick calls it).
    void UpdateActiveState() override;
    void OnHoverTimer();

    // ---- mouse and selection (live_design_mouse.cpp) -------------------------------------------------------
    bool HandleMouse(int type, const Point& framePoint) override;
    /// The deepest selectable object under a frame point.
    [[nodiscard]] Object* HitTest(const Point& point) const;
    [[nodiscard]] Object* HitTestWindow(const Point& point, Object* window) const;
    /// The handle of the first selected object whose frame rect holds the point.
    [[nodiscard]] std::optional<int> HitTestHandles(const Point& point) const;
    [[nodiscard]] static int GetHandleAt(const Object& window, const Point& point);
    void DragSelection(Point delta, bool shift);
    /// Applies a rect (parent coordinates, inclusive) clamped into the parent (the frame with Alt held).
    void ApplyWindowRect(Object* window, Point topLeft, Point bottomRight, int handle);
    void AddToSelection(Object* window, bool quiet);
    void ClearSelection();
    void SelectOnly(Object* window);
    void SelectionChanged();
    [[nodiscard]] static CursorSpec MakeHandleCursor(int handle);

    // ---- keys, prompts, status (live_design_keys.cpp) -------------------------------------------------------
    bool HandleKeyCommand(int type, unsigned key, bool repeat) override;
    /// Recomputes the status or prompt text; nothing while a notice is held.
    void UpdateStatus();
    void SetStatusText(const String& text);
    /// Shows a refused command's reason and holds it until the next key command or mouse button, so the
    /// pointer's moves and the hover timer do not replace it before it is read.
    void ShowNotice(const String& text);
    [[nodiscard]] bool IsNoticeHeld() const noexcept { return noticeHeld; }
    void EndPrompt();
    /// False (with a notice) when fewer than two windows are selected.
    bool BeginAlignPrompt(bool toMaximum);
    bool BeginSpacePrompt();
    void BeginReparentPrompt(std::vector<Object*> candidates);
    /// Opens the placement prompt for a window the window maker will make (type, name, parent or none).
    void BeginPlacementPrompt(String typeName, String name, Object* parent);
    void FindWindowByName();
    void DumpWindowTree();
    /// The frame's objects in pre-order with their depths (top-level windows from the last).
    [[nodiscard]] std::vector<std::pair<Object*, int>> WindowList() const;

    // ---- geometry operations (live_design_geometry.cpp) ------------------------------------------------------
    void AlignEdges(int axis, bool maxEdge, bool toMaximum);
    void AlignCentres(int axis, bool toMaximum);
    void MatchExtents(int axis, bool toMaximum);
    /// Nothing with fewer than two selected objects.
    void SpaceEvenly(int axis);
    void SpaceByValue(int axis, int32_t value);
    void AfterGeometryChange(bool clearStashes);
    void RefreshGuides();
    void PushGeometrySnapshot();
    void Undo();
    void Redo();
    void ToggleOriginalGeometry(bool all);
    void Reparent();
    [[nodiscard]] static String JoinWindowNames(const std::vector<Object*>& windows);
    void DeleteSelectedWindows();
    void DeleteSelectedGuides();
    [[nodiscard]] std::vector<int32_t> GetSelectedGuidePositions(int axis) const;
    void MoveSelectedGuides(int32_t position, int axis);
    void SetGuideImage(std::shared_ptr<DIBits> image);
    [[nodiscard]] const std::shared_ptr<DIBits>& GetGuideImage() const noexcept { return guideImage; }
    void ToggleNoSelect();
    void ClearNoSelect();
    void SaveLayout(bool nearest);
    void ReloadLayout();
    void ToggleDesignAid();
    void SelectParent();
    void SelectSibling(bool next);
    void SelectFirstChild();
    void Deselect();
    void ToggleCentreLines();
    void ToggleEdgeLines();
    void ToggleSelectionFrames();
    void ToggleCursorLines();

    // ---- drawing and invalidation (live_design_overlay.cpp) ----------------------------------------------------
    void DrawOverlay(DrawContext& dc) override;
    void InvalidateWindowDecorations(Object* window);
    void InvalidateSelection();
    void InvalidateGuides();
    void InvalidateMeasurements(bool force);
    void InvalidateCursorLines();
    void InvalidateRubberBand();
    /// The band from the start to the current point, both inclusive.
    [[nodiscard]] Rect RubberBandRect() const;

    // ---- queries ----------------------------------------------------------------------------------------------
    [[nodiscard]] const std::vector<Object*>& GetSelection() const noexcept { return selection; }
    [[nodiscard]] std::optional<Prompt> GetPrompt() const noexcept {
        return promptActive ? std::optional<Prompt>(prompt) : std::nullopt;
    }
    [[nodiscard]] Native::HostWindow* GetDesignHostWindow() const noexcept { return hostWindow.get(); }
    [[nodiscard]] Window* GetMouseProxyWindow() const noexcept { return mouseProxy; }
    [[nodiscard]] Object* GetHoverWindow() const noexcept { return hoverWindow; }
    [[nodiscard]] Object* GetAnchorWindow() const noexcept { return anchorWindow; }
    [[nodiscard]] std::size_t UndoDepth() const noexcept { return undoStack.size(); }
    [[nodiscard]] std::size_t RedoDepth() const noexcept { return redoStack.size(); }
    [[nodiscard]] bool HasHoverTimer() const noexcept { return hoverTimer != nullptr; }
    [[nodiscard]] const String& GetSearchText() const noexcept { return searchText; }

    // ---- state other tools read and write ------------------------------------------------------------------------
    /// Both axes: 0 holds the x of vertical guides, 1 the y of horizontal ones.
    std::array<std::vector<int32_t>, 2> guides;
    std::array<std::set<uint32_t>, 2> selectedGuides;
    std::vector<Object*> noSelect;
    bool showSelectionFrames = true;
    bool showCentreLines = false;
    bool showEdgeLines = false;
    bool showCursorLines = false;
    uint8_t guideImageAlpha = kDefaultGuideImageAlpha;
    /// The placement waiting for a click (kind 5).
    String placementType, placementName;
    Object* placementParent = nullptr;

private:
    struct Snapshot {
        std::map<Object*, std::pair<Rect, bool>> entries;
    };
    struct GuideDrag {
        uint32_t index = 0;
        bool dragging = false;
    };

    // live_design.cpp
    void TurnOn();
    void TurnOff(bool hidingWanted);
    /// Forgets every reference to an object whose window died.
    void Forget(Object* object);
    [[nodiscard]] DesignAidLink* Aid() const noexcept { return designAid.get(); }
    /// "DesignAidVisible", default true.
    [[nodiscard]] bool IsDesignAidVisibleSet() const;
    [[nodiscard]] int32_t FrameWidth() const;
    [[nodiscard]] int32_t FrameHeight() const;
    void Invalidate(const Rect& frameRect);
    void SetCursor(const CursorSpec& spec);

    // live_design_mouse.cpp
    void LeftDown(const Point& p);
    void LeftUp();
    void DoubleClick();
    void Move(const Point& p);
    bool PlaceNewWindow(const Point& p);
    void EndRubberBand();
    void HoverStep();
    void ReleaseProxyCapture();

    // live_design_keys.cpp
    void PromptKey(unsigned key);
    void CommandKey(unsigned key);
    void MoveByArrow(unsigned key);
    void SpaceByEnteredValue(int axis);
    void WalkWindowTree(bool prompt, bool forward, bool dump);
    [[nodiscard]] String PromptText() const;

    // live_design_geometry.cpp
    [[nodiscard]] Snapshot TakeSnapshot() const;
    void Restore(const Snapshot& snapshot);
    /// Undo (from the undo stack to the redo stack) and redo (the other way).
    void StepHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    void ReplaceSelection(Object* window);

    // live_design_overlay.cpp
    void DrawGrids(DrawContext& dc);
    void DrawSelection(DrawContext& dc);
    void DrawMeasurements(DrawContext& dc);
    void DrawRubberBand(DrawContext& dc);

    Canvas* canvas = nullptr;
    DesignAidProvider aidProvider;
    bool active = false;
    bool prevented = false;
    bool notEnabled = true;
    Window* mouseProxy = nullptr;
    std::shared_ptr<Util::ConfigFile> settings;
    std::unique_ptr<Native::HostWindow> hostWindow;
    std::shared_ptr<DesignAidLink> designAid;
    /// The design grids as the registry held them when the mode last turned on (used when the aid offers no
    /// pixel zoom of its own).
    std::unique_ptr<DesignSettings::DesignGrids> storedGrids;

    // rubber band
    Point bandStart, bandCurrent;
    bool bandActive = false, bandCurrentValid = false;
    Object* bandContainer = nullptr;

    std::vector<Object*> selection;

    // drag
    Point dragStart;
    bool dragging = false;
    int handle = kMove;
    std::map<Object*, Rect> dragStartRects;
    Object* anchorWindow = nullptr;
    bool anchorMoved = false;
    bool wasSelected = false;
    Object* hoverWindow = nullptr;
    std::unique_ptr<SimpleTimer> hoverTimer;

    Prompt prompt = Prompt::AlignMin;
    bool promptActive = false;
    bool noticeHeld = false;
    std::vector<Object*> reparentCandidates;

    std::array<Rect, 2> cursorLines{Rect{0, -1, 0, -1}, Rect{0, -1, 0, -1}};
    std::array<GuideDrag, 2> guideDrag{};

    std::map<Object*, Rect> originalGeometry;
    std::array<std::map<Object*, Rect>, 2> stashes;
    std::vector<Snapshot> undoStack, redoStack;
    String searchText{""};
    std::shared_ptr<DIBits> guideImage;
    ScopedConnection removedConnection;
};

}  // namespace UI
