#pragma once

// Stand-ins for the view toolkit's button, label, scrub text and knob, which land separately: each is the
// least the product editor needs of its control (its pictures, its text, its bound parameter, its input),
// behind the names the editor builds it by, so the real control replaces it in one place
// (EditorControls in main_window.cpp). UI thread only.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "controller/param_kinds.h"
#include "properties/text_forms/image.h"
#include "views/core/flex.h"
#include "views/core/view.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"
#include "vnbase/util/trackable.h"

namespace UI::Seams {

/// The fonts of the editor: the product's face first, then the one the platform maps Arial to.
[[nodiscard]] Plexa::Typeface EditorTypeface(float size);

/// The pixel size of a one-line text in the typeface (advance × line height), rounded up.
[[nodiscard]] Plexa::Size MeasureLine(const Plexa::Typeface& font, const std::string& text);

/// A vertical drag on a float parameter: one unit of its range per pixel upwards from the press. The
/// pressed view captures the mouse, so its moves are the drag.
class VerticalDrag {
public:
    void Press(Controller::FloatParam* param, Plexa::Event& event);
    void Drag(Plexa::Event& event);
    void Release() { from.reset(); }

private:
    Controller::FloatParam* param = nullptr;
    std::optional<float> from;
    float valueAtPress = 0;
};

/// A button of pictures: a toggle of a bool parameter or a push action. Its picture is chosen by mode
/// (normal, pressed, hover, hover while pressed) and state (active while the parameter is on).
class ImageButton : public Plexa::View, public Plexa::MouseListener, public Plexa::CanDisable, public Trackable {
public:
    enum Mode { kNormal = 0, kPressed = 1, kHover = 2, kHoverPressed = 3 };
    /// Index: mode × 2 + (active ? 0 : 1).
    using Pictures = std::array<std::optional<Plexa::Image>, 8>;

    explicit ImageButton(Pictures pictures) : pictures(std::move(pictures)) {}

    /// A toggle of `param` (null: no interaction).
    void BindToggle(Controller::BoolParam* param);
    void SetPushAction(std::function<void()> action) { push = std::move(action); }

    void Draw(const Plexa::RectF& bounds, Plexa::DrawContext& dc) override;
    void MouseDown(Plexa::Event& event) override;
    void MouseUp(Plexa::Event& event) override;
    void MouseEnter(Plexa::Event& event) override;
    void MouseLeave(Plexa::Event& event) override;

    [[nodiscard]] bool IsActive() const { return toggle != nullptr && toggle->GetValue(); }
    [[nodiscard]] Mode GetMode() const noexcept { return static_cast<Mode>((pressed ? 1 : 0) + (hovered ? 2 : 0)); }

private:
    Pictures pictures;
    Controller::BoolParam* toggle = nullptr;
    std::function<void()> push;
    bool pressed = false;
    bool hovered = false;
};

/// One line of text in one colour, as large as the text.
class TextLabel : public Plexa::View, public Plexa::HasIntrinsicSize<TextLabel> {
public:
    TextLabel(std::string text, Plexa::Typeface font, Plexa::Color colour);
    void SetText(std::string value);
    void Draw(const Plexa::RectF& bounds, Plexa::DrawContext& dc) override;
    [[nodiscard]] const std::string& GetText() const noexcept { return text; }

private:
    std::string text;
    Plexa::Typeface font;
    Plexa::Color colour;
};

/// A float parameter's value as whole numbers with its unit; follows the parameter. Vertical drags change
/// it (one unit a pixel), like the scrub text it stands for.
class ValueReadout : public TextLabel, public Plexa::MouseListener, public Plexa::CanDisable, public Trackable {
public:
    ValueReadout(Plexa::Typeface font, Plexa::Color colour) : TextLabel("0", std::move(font), colour) {}
    /// Null leaves it showing 0.
    void Bind(Controller::FloatParam* param);
    void MouseDown(Plexa::Event& event) override;
    void MouseMove(Plexa::Event& event) override;
    void MouseUp(Plexa::Event& event) override;

private:
    void Show();
    Controller::FloatParam* param = nullptr;
    VerticalDrag drag;
};

/// A dial drawn from a sprite sheet (frame by normalised value) under its caption; vertical drags change the
/// value. The value readout under the dial comes with the toolkit's knob.
class SpriteKnob : public Plexa::View, public Plexa::MouseListener, public Plexa::CanDisable, public Trackable {
public:
    static constexpr int32_t kFrames = 129;
    static constexpr int32_t kColumns = 11;
    static constexpr float kCell = 43;

    SpriteKnob(std::optional<Plexa::Image> sheet, std::string caption, Plexa::Typeface captionFont,
               Plexa::Color colour);
    void Bind(Controller::FloatParam* param);
    void Draw(const Plexa::RectF& bounds, Plexa::DrawContext& dc) override;
    void MouseDown(Plexa::Event& event) override;
    void MouseMove(Plexa::Event& event) override;
    void MouseUp(Plexa::Event& event) override;
    /// The sheet's frame for the parameter's value: 0 at the minimum, 128 at the maximum.
    [[nodiscard]] int32_t GetFrameIndex() const;

private:
    std::optional<Plexa::Image> sheet;
    std::string caption;
    Plexa::Typeface font;
    Plexa::Color colour;
    Controller::FloatParam* param = nullptr;
    VerticalDrag drag;
};

}  // namespace UI::Seams
