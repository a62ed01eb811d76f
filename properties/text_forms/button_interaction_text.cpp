/*
 * Turns texts such as "toggle: path" into button interactions bound to live objects, and turns
 * them back. The parser picks a kind by its prefix and hands the rest, the key path, to the
 * matching Make function, which looks it up in the context. Each reading pairs a source, from
 * which the text can be written again, with a value that points at the object found. A null
 * context, an unknown prefix or a path without a fitting object gives no reading.
 */
#include "properties/text_forms/button_interaction_text.h"

#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "properties/text_forms/number_text.h"

namespace Plexa {
namespace {

using Source = ButtonInteractionPropertyType::scratch_type;

// One or more decimal digits that fit 32 bits; no sign.
std::optional<uint32_t> ScanUnsigned(std::string_view text, std::size_t& position) {
    std::size_t at = position;
    uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        // Checked after each digit, so value is below 2^32 before the next multiplication and the
        // 64-bit sum cannot overflow: 4294967295 passes, 4294967296 does not.
        if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        ++at;
    }
    // No digit was read. The caller's position moves only on success.
    if (at == position) return std::nullopt;
    position = at;
    return static_cast<uint32_t>(value);
}

// Toggle and momentary buttons both drive the bool parameter at the path.
template <class Kind>
std::optional<ButtonInteractionReading> MakeBoolInteraction(Controller::KeyValueCoding* context,
                                                            const String& keyPath) {
    if (context == nullptr) return std::nullopt;
    auto* parameter =
        Controller::KeyValueCoding::GetObjectForKeyPath<Controller::BoolParam>(*context, keyPath);
    if (parameter == nullptr) return std::nullopt;
    return ButtonInteractionReading{Source{keyPath.ToStdString(), std::nullopt}, Kind{parameter}};
}

String Rest(std::string_view text, std::size_t position) {
    return String(text.substr(position));
}

}  // namespace

std::optional<ButtonInteractionReading> ParseButtonInteraction(const String& text,
                                                               Controller::KeyValueCoding* context) {
    if (context == nullptr) return std::nullopt;
    const std::string_view bytes = text.Utf8();
    std::size_t position = 0;
    // The attempts share one position, so a prefix that does not match must leave it at 0 for the
    // next one.
    if (ScanLiteral(bytes, position, "toggle: "))
        return MakeToggleInteraction(context, Rest(bytes, position));
    if (ScanLiteral(bytes, position, "momentary: "))
        return MakeMomentaryInteraction(context, Rest(bytes, position));
    if (ScanLiteral(bytes, position, "radio: ")) {
        const std::optional<uint32_t> value = ScanUnsigned(bytes, position);
        if (!value || !ScanLiteral(bytes, position, "@")) return std::nullopt;
        return MakeRadioInteraction(context, Rest(bytes, position), *value);
    }
    if (ScanLiteral(bytes, position, "push: ")) return MakePushInteraction(context, Rest(bytes, position));
    return std::nullopt;
}

std::optional<ButtonInteractionReading> MakeToggleInteraction(Controller::KeyValueCoding* context,
                                                              const String& keyPath) {
    return MakeBoolInteraction<ButtonInteraction::Toggle>(context, keyPath);
}

std::optional<ButtonInteractionReading> MakeMomentaryInteraction(Controller::KeyValueCoding* context,
                                                                 const String& keyPath) {
    return MakeBoolInteraction<ButtonInteraction::Momentary>(context, keyPath);
}

std::optional<ButtonInteractionReading> MakeRadioInteraction(Controller::KeyValueCoding* context,
                                                             const String& keyPath, uint32_t value) {
    if (context == nullptr) return std::nullopt;
    auto* parameter =
        Controller::KeyValueCoding::GetObjectForKeyPath<Controller::EnumParam>(*context, keyPath);
    if (parameter == nullptr) return std::nullopt;
    // A button drives a bool, so the enumeration parameter is wrapped in an adapter for this one
    // value.
    auto adapter = std::make_shared<Controller::EnumToBool>(parameter, value, std::nullopt);
    // Taken before the move below, which leaves adapter null. The Radio value holds only this raw
    // pointer, so a copy of the source must be kept for as long as the value is used.
    Controller::BoolParam* const raw = adapter.get();
    return ButtonInteractionReading{
        Source{keyPath.ToStdString(), Source::RadioPart{value, std::move(adapter)}},
        ButtonInteraction::Radio{raw}};
}

std::optional<ButtonInteractionReading> MakePushInteraction(Controller::KeyValueCoding* context,
                                                            const String& keyPath) {
    if (context == nullptr) return std::nullopt;
    auto* function = Controller::HeldPointer<std::function<void()>>(context->ValueForKeyPath(keyPath));
    if (function == nullptr) return std::nullopt;
    // Calling an empty function would throw out of a mouse event: an empty one does nothing.
    auto action = [function] {
        if (*function) (*function)();
    };
    return ButtonInteractionReading{Source{keyPath.ToStdString(), std::nullopt},
                                    ButtonInteraction::PushButton{std::move(action)}};
}

// The kind is the index of the variant's alternative, and the words must stay equal to the
// prefixes that ParseButtonInteraction reads.
std::optional<String> ButtonInteractionToString(std::size_t kind, const Source& source) {
    switch (kind) {
        case 0:
            return String::Format("toggle: {}", source.text);
        case 1:
            return String::Format("momentary: {}", source.text);
        case 2:
            // A radio text needs the selected value, so a source made for another kind gives no
            // text.
            if (!source.radio) return std::nullopt;
            return String::Format("radio: {}@{}", source.radio->value, source.text);
        case 3:
            return String::Format("push: {}", source.text);
        default:
            return std::nullopt;
    }
}

}  // namespace Plexa
