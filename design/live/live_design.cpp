/*
 * Runs the live-design mode of one frame: when it is on, what is set up and torn down with it, and
 * what is dropped when a window dies. UpdateActiveState combines the registry flags, the canvas's
 * switches and the host window's state, and on a change resets selection, band, drag and prompt
 * before it calls TurnOn or TurnOff. While the mode is on, a timer drives HoverStep. The
 * window-removed signal drives Forget, which keeps dead windows out of the lists. The design aid
 * is kept once obtained; the design host window and the timer are made anew each time.
 */
#include "design/live/live_design.h"

#include <algorithm>

#include "design/live/design_settings.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "ui/native/host/simple_timer.h"

namespace UI {

namespace {
// Used both to open the window and to work out its outer size from the client size; the two must
// agree on the borders.
constexpr Native::HostWindowOptions kDesignHostOptions{.toolWindow = true};
}  // namespace

void InstallLiveDesign(Canvas& canvas, DesignAidProvider aid) {
    // The factory runs once per frame, so the lambda keeps the provider and hands each LiveDesign
    // a copy.
    canvas.design.factory = [aid = std::move(aid)](Frame* frame) -> std::unique_ptr<Design> {
        return std::make_unique<LiveDesign>(frame, aid);
    };
}

LiveDesign::LiveDesign(Frame* frame, DesignAidProvider aidProvider)
    : Design(frame),
      canvas(frame->GetCanvas()),
      aidProvider(std::move(aidProvider)),
      settings(std::make_shared<Util::ConfigFile>(String(DesignSettings::kKey))) {
    // The frame owns the proxy: it only holds the mouse capture during drags and rubber bands.
    mouseProxy = new Window(frame, nullptr, String("Runtime Design Mouse Proxy Window"));
    mouseProxy->GetDesignInterface()->SetDesignRole(4);
    mouseProxy->Hide();
    removedConnection = windowRemovedSignal.Connect(*this, [this](Window* window) {
        // The frame deletes the proxy, so the pointer is cleared here as it dies and its users
        // test it for null.
        if (window == mouseProxy && window->IsDying()) mouseProxy = nullptr;
        // Moving a window also passes through here; only a dying one is forgotten.
        if (window->IsDying()) Forget(window->GetDesignInterface());
    });
    // Must come before UpdateActiveState: notEnabled starts as true, so without this read the mode
    // would stay off.
    ReadRuntimeDesignSettings();
    UpdateActiveState();
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full definitions.
LiveDesign::~LiveDesign() = default;

// Read and written in the registry itself: a parameter per frame would hold a copy that another frame's
// toggle makes stale, and each would write its copy back when its frame goes.
bool LiveDesign::IsDesignAidVisibleSet() const {
    return settings->GetBool(String(DesignSettings::kDesignAidVisible), true);
}

void LiveDesign::ReadRuntimeDesignSettings() {
    // With neither value stored the mode is off: not prevented, but not enabled either. Prevention
    // wins when both are set.
    prevented = settings->GetBool(String(DesignSettings::kPreventRuntimeDesign), false);
    notEnabled = !settings->GetBool(String(DesignSettings::kRuntimeDesignEnable), false);
}

int32_t LiveDesign::FrameWidth() const {
    return UI::Width(frame->GetFrameRect());
}
int32_t LiveDesign::FrameHeight() const {
    return UI::Height(frame->GetFrameRect());
}

void LiveDesign::Invalidate(const Rect& frameRect) {
    // Rects are inclusive: one pixel has right equal to left and passes, an empty rect has right
    // below left and is dropped.
    if (frameRect.right < frameRect.left || frameRect.bottom < frameRect.top) return;
    frame->Invalidate(nullptr, frameRect, true);
}

void LiveDesign::SetCursor(const CursorSpec& spec) {
    Native::Platform().SetCursor(spec.GetNativeCursor());
}

void LiveDesign::UpdateActiveState() {
    const bool permitted = !suppressed && !prevented && !notEnabled;
    const bool allowed = canvas != nullptr && canvas->design.allowed;
    // The design aid can keep the mode on without the canvas's toggle, but it exists only after a
    // first TurnOn, so the first start needs the toggle.
    const bool toggled =
        canvas != nullptr && (canvas->design.toggled || (designAid != nullptr && designAid->ForceDesign()));
    Native::HostWindow* host = frame->GetHostWindow();
    const bool hosted = host != nullptr && frame->GetNativeWindow() != nullptr && host->IsShown();
    const bool wanted = permitted && allowed && toggled && hosted;
    // The aid is hidden only when a canvas switch turned the mode off. If just the host window is
    // hidden, or the settings forbid the mode, the aid is left as it is.
    const bool hidingWanted = permitted && (!allowed || !toggled);
    if (wanted == active) return;
    active = wanted;

    InvalidateRubberBand();
    bandStart = bandCurrent = {};
    bandActive = bandCurrentValid = false;
    bandContainer = nullptr;
    InvalidateSelection();
    selection.clear();
    SelectionChanged();
    dragStart = {};
    dragging = false;
    handle = kMove;
    if (promptActive) EndPrompt();
    promptActive = false;

    if (active)
        TurnOn();
    else
        TurnOff(hidingWanted);

    // A drag cut short by the mode going off would leave the proxy holding the mouse. Another
    // window's capture is left alone.
    if (!active && mouseProxy != nullptr && frame->GetCaptureWindow() == mouseProxy) frame->ReleaseMouse();
    InvalidateSelection();
    InvalidateGuides();
    InvalidateMeasurements(true);
    InvalidateCursorLines();
    if (guideImage) Invalidate(Rect::FromXYWH(0, 0, guideImage->size.width, guideImage->size.height));
    Invalidate(Rect::FromXYWH(0, 0, FrameWidth(), FrameHeight()));
}

void LiveDesign::TurnOn() {
    const bool wasAllowed = canvas->design.allowed;
    // The design host's frame is built on the same canvas and gets a live design too. With the
    // mode disallowed meanwhile, that one cannot turn on and open a host window of its own in
    // turn.
    canvas->design.allowed = false;
    hostWindow.reset();
    hostWindow = Native::Platform().CreateHostWindow(canvas, String("Runtime Design Host Window"), nullptr, nullptr);
    if (hostWindow != nullptr) {
        if (hostWindow->GetFrame() != nullptr && hostWindow->GetNativeWindow() == nullptr)
            hostWindow->Open(nullptr, nullptr, String("Dynamic Layout"), ClampRectToWorkArea({1, 1, 1, 1}), false,
                             kDesignHostOptions, true);
        if (Frame* toolFrame = hostWindow->GetFrame()) {
            // The design host's own frame never enters the mode.
            toolFrame->toolFrame = true;
            toolFrame->GetDesign().suppressed = true;
            toolFrame->GetDesign().UpdateActiveState();
        }
    }
    canvas->design.allowed = wasAllowed;
    if (hostWindow != nullptr) {
        const Point origin = Native::Platform().GetFrameScreenOrigin(*frame);
        // The window keeps its size, but never less than its borders around one client pixel (nothing is
        // put into it, and a window system may have refused the 1 x 1 rect it was opened with).
        const Rect client = hostWindow->GetClientRect();
        const Rect window = Native::ClientToWindowRect(
            Rect::FromXYWH(0, 0, std::max(1, UI::Width(client)), std::max(1, UI::Height(client))), false,
            kDesignHostOptions);
        // Placed directly below the frame: a frame at 100, 50 on the screen and 600 high puts the
        // window at 100, 650.
        hostWindow->SetGeometry(origin.x, origin.y + FrameHeight(), UI::Width(window), UI::Height(window));
        hostWindow->BringToFront(true, false);
        hostWindow->SetAlwaysOnTop(true, true);
    }
    UpdateStatus();
    // Once there is an aid this block is skipped, so the repaint handlers are connected a single
    // time however often the mode is switched. A provider that returned none is asked again at the
    // next start.
    if (designAid == nullptr && aidProvider) {
        designAid = aidProvider(*canvas);
        if (DesignSettings::PixelZoomSettings* zoom = designAid != nullptr ? designAid->GetPixelZoom() : nullptr) {
            // The grids cover the whole frame: any change of theirs repaints all of it.
            const auto repaint = [this](const auto&) {
                Invalidate(Rect::FromXYWH(0, 0, FrameWidth(), FrameHeight()));
            };
            zoom->showGridsOnWindow.GetChangedSignal().Connect(*this, repaint);
            zoom->gridOpacity.GetChangedSignal().Connect(*this, repaint);
            for (int grid = 0; grid < DesignSettings::kGridCount; ++grid) {
                zoom->showDesignGrid[grid]->GetChangedSignal().Connect(*this, repaint);
                for (auto& size : zoom->gridSize[grid]) size->GetChangedSignal().Connect(*this, repaint);
            }
        }
    }
    if (designAid != nullptr) {
        designAid->SetFrame(frame);
        if (IsDesignAidVisibleSet())
            designAid->Show();
        else if (designAid->IsShown())
            designAid->Hide();
    }
    // Read again at each start, as this copy does not follow later changes in the registry.
    storedGrids = std::make_unique<DesignSettings::DesignGrids>(DesignSettings::ReadDesignGrids(*settings));
    // Polling lets a press or release of Ctrl take effect even while the mouse rests.
    hoverTimer = std::make_unique<SimpleTimer>([this] { OnHoverTimer(); }, kHoverPeriodMs, false, canvas->ownerToken);
}

void LiveDesign::TurnOff(bool hidingWanted) {
    hostWindow.reset();
    if (hidingWanted && designAid != nullptr) {
        if (designAid->IsShown()) designAid->Hide();
        designAid->HideTools();
    }
    hoverTimer.reset();
    SetCursor(CursorSpec());
}

void LiveDesign::OnHoverTimer() {
    if (!active) return;
    HoverStep();
}

void LiveDesign::HoverStep() {
    // With Ctrl held and the pointer inside, the object under it becomes the hover window;
    // otherwise there is none. The invalidations stand on both sides of the assignment so that the
    // old and the new decorations are repainted. Either object may be null, and
    // InvalidateWindowDecorations is then called with null.
    if (IsControlKeyDown() && frame->pointerInside) {
        Object* under = HitTest(Native::Platform().GetCursorPosInFrame(*frame));
        if (under == hoverWindow) return;
        InvalidateWindowDecorations(hoverWindow);
        InvalidateMeasurements(false);
        hoverWindow = under;
        InvalidateWindowDecorations(hoverWindow);
        InvalidateMeasurements(false);
        UpdateStatus();
    } else if (hoverWindow != nullptr) {
        InvalidateWindowDecorations(hoverWindow);
        InvalidateMeasurements(false);
        hoverWindow = nullptr;
        UpdateStatus();
    }
}

void LiveDesign::Forget(Object* object) {
    // Uses the pointer only as a key and never looks into the object, which may be dying. A new
    // member that holds objects must be cleared here too, or it would keep a dangling pointer. No
    // change notice is sent; callers that need one send it themselves.
    if (object == nullptr) return;
    const auto drop = [object](std::vector<Object*>& list) { std::erase(list, object); };
    drop(selection);
    drop(noSelect);
    drop(reparentCandidates);
    const bool known = originalGeometry.erase(object) > 0;
    for (auto& stash : stashes) stash.erase(object);
    dragStartRects.erase(object);
    // As for a deletion through the controller: geometry history that knew the window goes.
    const auto holds = [object](const Snapshot& s) { return s.entries.contains(object); };
    if (known || std::any_of(undoStack.begin(), undoStack.end(), holds) ||
        std::any_of(redoStack.begin(), redoStack.end(), holds)) {
        undoStack.clear();
        redoStack.clear();
    }
    if (anchorWindow == object) anchorWindow = nullptr;
    if (hoverWindow == object) hoverWindow = nullptr;
    if (bandContainer == object) bandContainer = nullptr;
    if (placementParent == object) placementParent = nullptr;
}

}  // namespace UI
