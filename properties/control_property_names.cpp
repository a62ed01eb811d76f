/*
 * Builds the list of button look names from the compile-time Name template and passes scrub text
 * values to a property holder under fixed names. Both halves are stateless: the caller owns the
 * returned list and the holder.
 */
#include "properties/control_property_names.h"

#include <utility>

namespace Plexa {
namespace ButtonProperties {
namespace {

// Mode and state are template arguments, so the eight combinations are written out, not looped.
// State varies fastest: HoverPressed Active lands at offset 3 * 2 + 1 = 7 within its kind.
template <class P>
void AppendKind(std::vector<std::string>& names) {
    names.push_back(Name<P, Mode::Normal, State::Inactive>());
    names.push_back(Name<P, Mode::Normal, State::Active>());
    names.push_back(Name<P, Mode::Hover, State::Inactive>());
    names.push_back(Name<P, Mode::Hover, State::Active>());
    names.push_back(Name<P, Mode::Pressed, State::Inactive>());
    names.push_back(Name<P, Mode::Pressed, State::Active>());
    names.push_back(Name<P, Mode::HoverPressed, State::Inactive>());
    names.push_back(Name<P, Mode::HoverPressed, State::Active>());
}

}  // namespace

std::vector<std::string> LookPropertyNames() {
    std::vector<std::string> names;
    // Each call adds eight names, so the kinds start at 0, 8, 16 and 24; reordering the calls
    // shifts those indices.
    AppendKind<BackgroundColor>(names);
    AppendKind<BorderColor>(names);
    AppendKind<TextColor>(names);
    AppendKind<Image>(names);
    return names;
}

}  // namespace ButtonProperties

namespace ScrubTextProperties {

void SetTextColor(Util::PropertyHolder& holder, Color color) {
    (void)holder.SetProperty<Color>(kTextColor, color);
}

void SetFont(Util::PropertyHolder& holder, Typeface font) {
    (void)holder.SetProperty<Typeface>(kFont, std::move(font));
}

void SetReadoutDecimalPlaces(Util::PropertyHolder& holder, int places) {
    (void)holder.SetProperty<int>(kReadoutDecimalPlaces, places);
}

void SetController(Util::PropertyHolder& holder, Controller::FloatParam* controller) {
    (void)holder.SetProperty<Controller::FloatParam*>(kController, controller);
}

}  // namespace ScrubTextProperties
}  // namespace Plexa
