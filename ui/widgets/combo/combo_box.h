#pragma once

// The drop-down choice widget: a box showing the selected item's text (or a free text while nothing is
// selected) that opens its items in a popup list (UI::ComboBoxPopup) inside a top-level popup host window of
// its own ("ComboBox Popup Host Window"), placed under the box or, near the work area's bottom, above it.
// It shows an enumerated controller: item i stands for the range minimum + i, and choosing it writes that
// value. It may carry a label window beside, above or below it, which it deletes with itself, and posts the
// user's choice as undo text ("%1: %2"). SimpleComboBox is the default look with fixed arguments.
//
// Without host windows from the platform there is no popup; everything else works. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "controller/param_kinds.h"
#include "ui/core/native/host_window.h"
#include "ui/core/window/can_focus.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/param_view.h"
#include "vnbase/util/signal.h"

namespace UI::Native {
class PresentedPopupMenu;
}

namespace UI {

class ComboBoxPopup;
class Font;
class ScrollView;
class Text;

/// The index a key step moves to among count entries: the next or previous one with wrap-around, 0 from none;
/// none when there are no entries or the step lands where it started (a single entry).
[[nodiscard]] std::optional<unsigned> WrapStep(std::optional<unsigned> from, unsigned count, bool forward) noexcept;

class ComboBox : public Window, public ParamView<unsigned int>, public Tamsel::CanFocus, public Native::AccessibleWidget {
public:
    static constexpr Colour kDefaultBorder = 0xFF888888u;
    static constexpr const char* kPopupHostName = "ComboBox Popup Host Window";
    enum class PopupCreation : int32_t { FromFactory = 0, ByCreator = 1 };

    /// Live design selects it as a whole, never one of its inner windows.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    /// `controller` null: the view's own fallback controller, and no controller binding of the items.
    ComboBox(Frame* frame, Window* parent, String name, String label = String(),
             Controller::EnumParam* controller = nullptr, std::optional<Colour> border = std::nullopt,
             PopupCreation popupCreation = PopupCreation::FromFactory);
    /// Deletes the popup host (with its scroll view and popup) and the label.
    ~ComboBox() override;

    // ---- items ------------------------------------------------------------------------------------------
    // Every item operation does nothing while items and item values differ in length.
    /// Replaces the items, every value unset; clears the selection.
    void SetItems(const std::vector<String>& texts);
    void AddItem(const String& text, std::optional<float> value = std::nullopt);
    /// Taken only when there is one colour per item.
    void SetItemColors(const std::vector<Colour>& colours);
    [[nodiscard]] const std::vector<String>& GetItems() const noexcept { return items; }
    [[nodiscard]] const std::vector<std::optional<float>>& GetItemValues() const noexcept { return itemValues; }
    [[nodiscard]] const std::vector<Colour>& GetItemColors() const noexcept { return itemColours; }
    /// The colours only when there is one per item, else none.
    [[nodiscard]] bool HasItemColors() const noexcept { return !itemColours.empty() && itemColours.size() == items.size(); }

    // ---- selection --------------------------------------------------------------------------------------
    /// Ignores an index at or beyond the item count; writes the controller when its value differs.
    virtual void SetSelection(std::optional<unsigned> selection);
    [[nodiscard]] std::optional<unsigned> GetSelection() const noexcept { return selection; }
    /// The user's choice: the selection, then the user-change, item-selected and committed signals, then the
    /// undo text. Dropped while another choice is being delivered.
    void SelectItemByUser(unsigned index);
    /// The controller's default item, as the user's choice, when it is not selected already.
    void SelectDefaultItem();
    /// The first item whose value or numeric text equals the text's number; none: no selection and the
    /// text as free text. A text that is no number changes nothing.
    void SelectByText(const String& text);
    /// As SelectByText; without a match the free text is the number with `decimals` decimals.
    void SelectByNumber(float number);
    void SetText(const String& text);
    /// The selected item's text; null for a selection out of range; the free text without a selection.
    [[nodiscard]] String GetDisplayText() const;
    void EmitUndoText();
    /// Runs the in-place entry over the edit rectangle (the whole box when not editable or it is empty),
    /// starting from `startText`, else the selected item's text; the committed entry, also emitted on
    /// textEnteredSignal, or none when cancelled.
    std::optional<String> EditTextInPlace(std::optional<String> startText = std::nullopt);

    // ---- popup ------------------------------------------------------------------------------------------
    /// Attaches a popup made by the creator: a child of the popup scroll view at (0, 0), one of its items.
    void SetPopup(ComboBoxPopup* popup);
    /// Sizes and places the popup host under the box (above it near the work area's bottom), opens or moves
    /// it and gives the popup the keyboard; by mouse the box keeps the mouse until the release. Nothing
    /// without items or a popup.
    void OpenPopup(const Point& point, bool byMouse);
    [[nodiscard]] ComboBoxPopup* GetPopup() const noexcept { return popup; }
    [[nodiscard]] ScrollView* GetPopupScrollView() const noexcept { return popupScrollView; }
    [[nodiscard]] Native::HostWindow* GetPopupHost() const noexcept { return popupHost.get(); }
    [[nodiscard]] bool IsSelecting() const noexcept { return selecting; }
    [[nodiscard]] bool SelectsOnHover() const;

    // ---- look and label ---------------------------------------------------------------------------------
    void SetBorderColor(Colour colour);
    [[nodiscard]] Colour GetBorderColor() const noexcept { return borderColour; }
    /// Null until a label text is given.
    [[nodiscard]] Text* GetLabel() const noexcept { return label.get(); }
    /// The widest item text in the box's font plus twice the text inset; 0 without items.
    [[nodiscard]] virtual int32_t GetPreferredWidth();
    virtual void OnPopupOpened() {}
    virtual void OnPopupClosed() {}
    [[nodiscard]] virtual bool OpensOnUpDownKeys() { return false; }
    [[nodiscard]] virtual bool OpensOnLeftRightKeys() { return false; }
    [[nodiscard]] virtual int32_t GetMaxPopupHeight() { return 150; }
    /// Where a press starts in-place text entry; nowhere by default.
    [[nodiscard]] virtual Rect GetEditRect() { return {}; }
    /// The canvas font the box and its popup draw with, the default font 0 when unset; null without fonts.
    [[nodiscard]] Font* GetFontObject() const;
    [[nodiscard]] float DisplayScale() const;

    // ---- accessibility: its items, the selection, a choice as the user's ---------------------------------
    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::ComboBox; }
    [[nodiscard]] std::vector<String> GetAccessibleItems() const override { return items; }
    [[nodiscard]] std::optional<size_t> GetAccessibleSelection() const override;
    /// False while a choice is being delivered.
    bool SelectAccessibleItem(size_t index) override;
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override;

    // ---- window hooks -----------------------------------------------------------------------------------
    void Draw(DrawContext& dc) override;
    [[nodiscard]] String GetClassName() const override { return String("ComboBox"); }
    void OnShow() override;
    void OnHide() override;
    /// Places the label.
    void Resized() override;
    void TimerFired(uint32_t id) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;

    void SetController(Controller::EnumParam* controller) override;
    void BindControllerFromKeyPath(const String& path) override;

    // ---- signals ----------------------------------------------------------------------------------------
    Signal<> userChangeSignal;
    Signal<unsigned> itemSelectedSignal;
    Signal<> committedSignal;
    Signal<const String&> textEnteredSignal;
    Signal<> resetRequestSignal;

    // ---- state owners set and the popup reads -------------------------------------------------------------
    int32_t textInset = 4;
    int32_t textOffsetY = 0;
    bool centreText = false;
    std::optional<uint32_t> fontId;
    Point labelOffset;
    int32_t labelGap = 3;
    bool labelAbove = false, labelBelow = false, centreLabel = false;
    bool takeFocusOnClick = true;
    bool enterOpens = false;
    int32_t decimals = 1;
    /// A press inside GetEditRect starts in-place entry.
    bool editable = false;
    /// Numeric entry is on while maximum >= minimum.
    float numericMinimum = 1.0f, numericMaximum = 0.0f;
    /// Shows the items in this native menu (not owned) instead of the popup window; AddItem appends to it.
    bool useNativeMenu = false;
    Native::PresentedPopupMenu* nativeMenu = nullptr;
    /// A canvas timer of this box whose ticks show the text cursor while the pointer is over the edit
    /// rectangle of an editable box.
    std::optional<uint32_t> hoverTimerId;
    /// What runs the in-place entry; the platform's by default.
    Edit::InPlaceEditor inPlaceEditor = Edit::PlatformInPlaceEditor();
    /// Neither flipped nor clamped to the work area.
    bool popupPlacementUnconstrained = false;
    /// Replaces the popup's computed top-left (screen coordinates).
    std::optional<Point> popupPosition;
    std::optional<Point> pressPoint;
    std::optional<Point> dragStart;
    std::optional<bool> releaseChooses{false};
    std::optional<bool> hoverTracking{false};
    std::optional<unsigned> restoreIndex;
    bool pressedByMouse = false;

protected:
    void OnControllerChanged() override;
    void OnControllerValueChanged(unsigned int value) override;

private:
    void CreateLabel(const String& text);
    void ReadBorderColor();
    void ConnectPopup();
    void AttachPopup(ComboBoxPopup* made);
    [[nodiscard]] bool HoldsCapture() const;
    [[nodiscard]] bool ItemsConsistent() const noexcept { return items.size() == itemValues.size(); }
    /// Box point to screen, and screen to the popup's own coordinates.
    [[nodiscard]] Point ToScreen(const Point& local) const;
    [[nodiscard]] Point ScreenToPopup(const Point& screen) const;
    /// The first item matching the number; nothing when none does.
    [[nodiscard]] std::optional<unsigned> FindNumber(double number) const;
    void StepSelection(bool forward);
    /// The items in the native menu just below the box; its choice goes where the popup's would.
    void TrackNativeMenu();
    /// A committed entry: matched as a number with a numeric range, else as an item's text.
    void ApplyEntry(const String& entry);

    std::vector<String> items;
    std::vector<std::optional<float>> itemValues;
    std::optional<unsigned> selection;
    std::optional<uint32_t> defaultIndex;
    String freeText;
    std::unique_ptr<Text> label;
    Colour borderColour = kDefaultBorder;
    std::unique_ptr<Native::HostWindow> popupHost;
    ComboBoxPopup* popup = nullptr;
    ScrollView* popupScrollView = nullptr;
    std::vector<Colour> itemColours;
    bool hasController;
    bool selecting = false;
    bool placingLabel = false;
    ScopedConnection defaultConnection;
    ScopedConnection mainDeactivationConnection;
};

/// The default look: no controller, no border colour, its popup from the factories.
class SimpleComboBox : public ComboBox {
public:
    SimpleComboBox(Frame* frame, Window* parent, String name, String label)
        : ComboBox(frame, parent, std::move(name), std::move(label)) {}
};

}  // namespace UI
