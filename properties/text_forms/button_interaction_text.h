#pragma once

// Text form of a button interaction: "toggle: " PATH, "momentary: " PATH, "radio: " N "@" PATH or
// "push: " PATH, PATH being a key path resolved against the key-value root when the text is read, and N
// the decimal enumeration value. Literals are case-sensitive and include their blank; the path is the rest
// of the text, blanks included. UI thread; nothing throws, a text that does not read gives no value.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "controller/key_value_coding.h"
#include "properties/text_forms/button_interaction.h"
#include "vnbase/util/string.h"

namespace Plexa {

struct ButtonInteractionReading {
    ButtonInteractionPropertyType::scratch_type source;
    ButtonInteraction interaction;
};

/// None without a context, for an unknown prefix, or when the path names nothing of the required type.
[[nodiscard]] std::optional<ButtonInteractionReading> ParseButtonInteraction(
    const String& text, Controller::KeyValueCoding* context);

/// A bool parameter at the path.
[[nodiscard]] std::optional<ButtonInteractionReading> MakeToggleInteraction(
    Controller::KeyValueCoding* context, const String& keyPath);
[[nodiscard]] std::optional<ButtonInteractionReading> MakeMomentaryInteraction(
    Controller::KeyValueCoding* context, const String& keyPath);
/// An enumeration parameter at the path; a new adapter true while it holds `value` (writing false does
/// nothing).
[[nodiscard]] std::optional<ButtonInteractionReading> MakeRadioInteraction(
    Controller::KeyValueCoding* context, const String& keyPath, uint32_t value);
/// A value holding exactly a std::function<void()>* at the path; the action calls that function each time,
/// and does nothing while the function is empty.
[[nodiscard]] std::optional<ButtonInteractionReading> MakePushInteraction(Controller::KeyValueCoding* context,
                                                                          const String& keyPath);

/// The text of an interaction of kind `kind` (its variant index) from its kept source; none for a radio
/// source without its radio part, or an unknown kind.
[[nodiscard]] std::optional<String> ButtonInteractionToString(
    std::size_t kind, const ButtonInteractionPropertyType::scratch_type& source);

}  // namespace Plexa
