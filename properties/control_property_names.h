#pragma once

// The look properties of the view toolkit's styled controls: the names of the button's per-mode,
// per-state properties (mode word, blank, state word, kind suffix: "HoverPressed Active Text Color"), and
// the typed setters through which code sets them and the scrub text's properties on a control's property
// holder. A setter ignores whether the write succeeded (a missing property or one of another type only
// gives false in the holder). UI thread only.

#include <optional>
#include <string>

#include "controller/param_kinds.h"
#include "properties/property_holder.h"
#include "properties/text_forms/color.h"
#include "properties/text_forms/image.h"
#include "properties/text_forms/typeface.h"

namespace Plexa::ButtonProperties {

/// The pointer situation of a button.
enum class Mode { Normal, Hover, Pressed, HoverPressed };
/// The activity of a button.
enum class State { Inactive, Active };

[[nodiscard]] constexpr const char* ModeWord(Mode mode) noexcept {
    switch (mode) {
        case Mode::Normal:
            return "Normal";
        case Mode::Hover:
            return "Hover";
        case Mode::Pressed:
            return "Pressed";
        case Mode::HoverPressed:
            return "HoverPressed";
    }
    return "";
}

[[nodiscard]] constexpr const char* StateWord(State state) noexcept {
    switch (state) {
        case State::Inactive:
            return "Inactive";
        case State::Active:
            return "Active";
    }
    return "";
}

// The four kinds of look property, each with its name suffix and value type.
struct BackgroundColor {
    static constexpr const char* kSuffix = " Background Color";
    using Value = std::optional<Color>;
};
struct BorderColor {
    static constexpr const char* kSuffix = " Border Color";
    using Value = std::optional<Color>;
};
struct TextColor {
    static constexpr const char* kSuffix = " Text Color";
    using Value = std::optional<Color>;
};
struct Image {
    static constexpr const char* kSuffix = " Image";
    using Value = std::optional<Plexa::Image>;
};

/// The property name of kind P in mode M and state S, built anew on every call.
template <class P, Mode M, State S>
[[nodiscard]] std::string Name() {
    return std::string(ModeWord(M)) + " " + StateWord(S) + P::kSuffix;
}

/// The 32 look property names in the button's list order: every background colour, then every border
/// colour, text colour and image; within a kind Normal, Hover, Pressed, HoverPressed, each Inactive first.
[[nodiscard]] std::vector<std::string> LookPropertyNames();

/// The setters of the look matrix (a Plexa::Button calls them on its own holder).
template <Mode M, State S>
void SetBackgroundColor(Util::PropertyHolder& holder, std::optional<Color> color) {
    (void)holder.SetProperty<std::optional<Color>>(String(Name<BackgroundColor, M, S>()), color);
}

template <Mode M, State S>
void SetImage(Util::PropertyHolder& holder, std::optional<Plexa::Image> image) {
    (void)holder.SetProperty<std::optional<Plexa::Image>>(String(Name<Image, M, S>()), std::move(image));
}

}  // namespace Plexa::ButtonProperties

namespace Plexa::ScrubTextProperties {

inline constexpr const char* kTextColor = "Label Text Color";
inline constexpr const char* kFont = "Label Font";
inline constexpr const char* kReadoutDecimalPlaces = "Readout Decimal Places";
inline constexpr const char* kController = "Controller";

/// The setters of a scrub text's properties (a Plexa::ScrubText calls them on its own holder).
void SetTextColor(Util::PropertyHolder& holder, Color color);
void SetFont(Util::PropertyHolder& holder, Typeface font);
void SetReadoutDecimalPlaces(Util::PropertyHolder& holder, int places);
void SetController(Util::PropertyHolder& holder, Controller::FloatParam* controller);

}  // namespace Plexa::ScrubTextProperties
