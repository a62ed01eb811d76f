#pragma once

// The list an open combo box shows: one row per item, as high as the box, the hovered row highlighted,
// optional colour swatches, keys and mouse to choose. It lives in the box's popup host window inside the box's
// popup scroll view, reports a choice only through itemChosenSignal (the box selects) and closes by asking
// its host window to close. While open and not dragged from the box, it holds its frame's mouse: a press
// outside it dismisses it, as the popup host's deactivation would where the popup can be active. UI thread.

#include <cstdint>
#include <optional>

#include "ui/core/native/host_window.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "vnbase/util/signal.h"

namespace UI {

class ComboBox;

class ComboBoxPopup : public Window, public Native::AccessibleWidget {
public:
    static constexpr Colour kBorder = 0xFF888888u;
    static constexpr Colour kBackground = 0xFF222222u;
    static constexpr Colour kHighlight = 0xFF888888u;
    static constexpr Colour kTextColour = 0xFFFFFFFFu;

    /// In the host's frame, named "%1 Popup" after the owner, without parent (the owner adopts it).
    ComboBoxPopup(Native::HostWindow* host, ComboBox* owner);
    ~ComboBoxPopup() override;

    /// (-1, -1) without items; else the widest text plus the margins (and a swatch, and the vertical bar
    /// when it shows), at least the owner's width, by one owner-high row per item.
    [[nodiscard]] virtual Size GetPreferredSize();
    /// Where the popup's top-left lies relative to the owner's: just below it.
    [[nodiscard]] virtual Point GetPopupOffset();
    [[nodiscard]] virtual std::optional<unsigned> GetHoverIndex() { return hover; }
    virtual void SetHoverIndex(std::optional<unsigned> index);
    /// Row i for accessibility: {1, W - 1 - S, i x R + 1, i x R + R}.
    [[nodiscard]] virtual Rect GetItemRect(unsigned index);
    virtual void EmitItemChosen(unsigned index) { itemChosenSignal.Emit(index); }
    /// The owner's height.
    [[nodiscard]] virtual int32_t GetRowHeight();
    /// The row under the point (x is not tested); none on or above the top border row or below the rows.
    [[nodiscard]] virtual std::optional<unsigned> ItemAt(const Point& p);
    virtual void OnHoverKeyed(unsigned /*index*/) {}
    virtual void OnOpened() {}
    virtual void OnClosed() {}

    /// Chooses the row under the point (if any) and closes.
    void ChooseAt(const Point& p);
    /// Closes without choosing; a preview made by hovering with "Select On Hover" is undone.
    void Dismiss();
    /// Called by the owner once it placed and showed the popup.
    void MarkOpen();
    [[nodiscard]] bool IsOpen() const noexcept { return open; }
    [[nodiscard]] ComboBox* GetOwner() const noexcept { return owner; }
    [[nodiscard]] Native::HostWindow* GetHost() const noexcept { return host; }
    /// The width of the owner's popup scroll view's vertical bar while it shows, else 0.
    [[nodiscard]] int32_t ScrollBarWidth() const;

    // ---- accessibility: the owner's items, the hovered row as the selection ---------------------------
    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override {
        return Native::AccessibleKind::ComboBoxPopup;
    }
    [[nodiscard]] std::vector<String> GetAccessibleItems() const override;
    [[nodiscard]] std::optional<size_t> GetAccessibleHoverIndex() const override;
    /// The row in frame coordinates.
    [[nodiscard]] Rect GetItemFrameRect(size_t index) const override;
    /// The item chosen, then the popup closes.
    void ChooseItem(size_t index) override;
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override;

    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    /// Holding the mouse, the popup gets the wheel before its scroll view: it hands it on.
    bool MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) override;

    Signal<unsigned> itemChosenSignal;
    /// A key moved the hover.
    Signal<> hoverChangedSignal;

    std::optional<uint32_t> fontId;
    Colour borderColour = kBorder;
    Colour backgroundColour = kBackground;
    Colour highlightColour = kHighlight;
    Point highlightInset;
    bool centreText = false;

private:
    void Close();
    void RefocusOwner();
    void MoveHover(bool forward);

    Native::HostWindow* host;
    ComboBox* owner;
    std::optional<unsigned> hover;
    bool open = false;
};

}  // namespace UI
