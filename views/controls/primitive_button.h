#pragma once

// Plexa::Primitive::Button: the interactive core of every button of the toolkit. It draws a rounded
// background and border, lays out an optional image and an optional text label inside itself, follows
// hover and press, and reports presses through three callbacks (press, click, release). Its look comes from
// a 4 x 2 matrix: the mode (from hover and pressed) by the state (from the active flag its owner sets), one
// optional entry per cell for background, border, text colour and image, with a fallback rule for empty
// cells. It knows nothing of parameters or properties: the styled button drives it. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "properties/text_forms/color.h"
#include "properties/text_forms/geometry.h"
#include "properties/text_forms/image.h"
#include "views/button_enums.h"
#include "views/content/image_view.h"
#include "views/content/label.h"
#include "views/core/view.h"
#include "views/core/view_controls.h"
#include "views/core/view_events.h"

namespace Plexa::Primitive {

class Button : public View, public ViewHierarchyListener, public KeyboardListener, public MouseListener, public UIControl {
public:
    enum class Mode : int32_t { Normal = 0, Hover = 1, Pressed = 2, HoverPressed = 3 };
    enum class State : int32_t { Active = 0, Inactive = 1 };

    /// Run by presses; an empty one is skipped.
    struct Actions {
        std::function<void()> onPress;
        std::function<void()> onClick;
        std::function<void()> onRelease;
    };

    /// The numeric keypad's Enter, the only key that presses the button.
    static constexpr int32_t kKeypadEnter = 4096;

    /// The look of a new button: background (86, 96, 104) inactive and (27, 174, 216) active or when
    /// pressed over; no border; text (235, 235, 235); corner radius 3, border width 1, padding 10.
    explicit Button(const RectF& initialFrame = {});
    ~Button() override;

    void Initialize() override;

    // ---- configuration by the owner -------------------------------------------------------------------
    /// None removes the callbacks; nothing is redrawn.
    void SetActions(std::optional<Actions> actions);
    void SetCornerRadius(Float4Dim radius);
    /// Shown at the next paint: nothing is invalidated.
    void SetBackgroundColor(std::optional<Color> color, Mode mode, State state);
    void SetBorderColor(std::optional<Color> color, Mode mode, State state);
    void SetTextColor(std::optional<Color> color, Mode mode, State state);
    void SetImage(std::optional<Image> image, Mode mode, State state);
    void SetText(std::optional<std::string> text);
    void SetTextPosition(ButtonTextPosition position);
    void SetTextImageSpacing(float spacing);
    void SetBorderWidth(float width);
    /// Also repaints.
    void SetActive(bool active);
    /// Each repaints only on a change.
    void SetHover(bool hover);
    void SetPressed(bool pressed);
    /// Label text and colour, image, arrangement of image and text; then a repaint.
    void UpdateAppearance();

    [[nodiscard]] Mode CurrentMode() const noexcept;
    [[nodiscard]] State CurrentState() const noexcept;
    [[nodiscard]] bool IsActive() const noexcept;
    [[nodiscard]] bool IsPressed() const noexcept;
    [[nodiscard]] bool IsHovered() const noexcept;
    /// The cell of the current mode and state after the fallback rule; may be empty.
    [[nodiscard]] std::optional<Color> CurrentBackgroundColor() const;
    [[nodiscard]] std::optional<Color> CurrentBorderColor() const;
    [[nodiscard]] const std::shared_ptr<Label>& GetLabel() const noexcept { return label; }
    [[nodiscard]] const std::shared_ptr<ImageView>& GetImageView() const noexcept { return imageView; }

    // ---- view and input -------------------------------------------------------------------------------
    void Draw(const RectF& bounds, DrawContext& dc) override;
    void WillMoveToWindow(const std::shared_ptr<Window>& window) override;
    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseEnter(Event& event) override;
    void MouseLeave(Event& event) override;
    int32_t KeyDown(Event& event) override;
    int32_t KeyUp(Event& event) override;

private:
    struct Record;
    /// Click when the point (frame coordinates) lies on the button or the press came from the key, then
    /// release; the button is no longer pressed.
    void Release(PointF point);

    std::unique_ptr<Record> d;
    std::shared_ptr<ImageView> imageView;
    std::shared_ptr<Label> label;
};

}  // namespace Plexa::Primitive
