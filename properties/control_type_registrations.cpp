// The first unit of the static type registry: the view toolkit's control value types (controller
// references, font, image, intervals, sprite sheet, button interaction, four enumerations) and the optional
// form of each, 28 builders filed while the module loads.

#include <optional>
#include <string>
#include <utility>

#include "properties/controller_references.h"
#include "properties/registration_codecs.h"
#include "properties/text_forms/button_interaction_text.h"
#include "properties/text_forms/float_controller_text.h"
#include "properties/text_forms/image_text.h"
#include "properties/text_forms/interval_text.h"
#include "properties/text_forms/typeface_text.h"
#include "properties/type_registry_units.h"
#include "properties/view_type_names.h"
#include "views/button_enums.h"
#include "views/flex_enums.h"
#include "views/view_enums.h"

namespace Util::Registration {
namespace {

// The key-path types write the text they were read from, whatever the parameter holds now.
template <class Scratch>
[[nodiscard]] std::optional<std::string> KeptText(const Scratch& scratch) {
    // The result is engaged even for an empty text, so writing a key-path reference does not fail
    // here.
    return scratch.text;
}

}  // namespace

// An explicit specialisation must be declared before anything instantiates PropertyCodec for the
// same type, so the codecs all stand above the registration table. This one adds nothing to
// TextCodec, which gets the two conversion functions as template arguments.
template <>
struct PropertyCodec<Plexa::Typeface>
    : TextCodec<Plexa::Typeface, &Plexa::TypefaceToText, &Plexa::TypefaceFromText> {};
template <>
struct PropertyCodec<Controller::value_range<float>>
    : TextCodec<Controller::value_range<float>, &Plexa::FloatIntervalToText, &Plexa::FloatIntervalFromText> {
};
template <>
struct PropertyCodec<Plexa::DirectionalFloatInterval>
    : TextCodec<Plexa::DirectionalFloatInterval, &Plexa::DirectionalFloatIntervalToText,
                &Plexa::DirectionalFloatIntervalFromText> {};

// An image is written back from the text it was read from, not from its pixels, so the scratch has
// to travel with the value from Read to Write.
template <>
struct PropertyCodec<Plexa::Image> {
    using Scratch = Plexa::ImagePropertyType::scratch_type;
    using Context = Plexa::ResourceLoader;
    static std::optional<std::string> Write(const Plexa::Image&, const Scratch& scratch) { return scratch; }
    static std::optional<std::pair<Plexa::Image, Scratch>> Read(const std::string& text,
                                                                const Context* loader) {
        // The loader is handed on as it came, null included; whether a text can be read without
        // one is decided by ImageFromText.
        auto read = Plexa::ImageFromText(String(text), loader);
        if (!read) return std::nullopt;
        // The image is moved out of the reading, while the scratch is built from the incoming
        // text, so a later Write returns exactly what was read.
        return std::pair(std::move(read->image), Scratch(text));
    }
};

// Same scheme as the image codec: the sheet comes from the loader, and the text is kept unchanged
// for writing.
template <>
struct PropertyCodec<Plexa::SpriteSheet> {
    using Scratch = Plexa::SpriteSheetPropertyType::scratch_type;
    using Context = Plexa::ResourceLoader;
    static std::optional<std::string> Write(const Plexa::SpriteSheet&, const Scratch& scratch) {
        return scratch;
    }
    static std::optional<std::pair<Plexa::SpriteSheet, Scratch>> Read(const std::string& text,
                                                                      const Context* loader) {
        auto read = Plexa::SpriteSheetFromText(String(text), loader);
        if (!read) return std::nullopt;
        return std::pair(std::move(read->spriteSheet), Scratch(text));
    }
};

// Unlike the image codec, this one composes its text on writing, from the kind of interaction and
// the scratch that parsing left behind.
template <>
struct PropertyCodec<Plexa::ButtonInteraction> {
    using Scratch = Plexa::ButtonInteractionPropertyType::scratch_type;
    using Context = Controller::KeyValueCoding*;
    static std::optional<std::string> Write(const Plexa::ButtonInteraction& value, const Scratch& scratch) {
        // Just the index of the active alternative is passed on, not its contents; whatever else
        // the text needs has to be in the scratch.
        const std::optional<String> text = Plexa::ButtonInteractionToString(value.index(), scratch);
        // An alternative and scratch that give no text make the write fail, rather than produce an
        // empty string.
        if (!text) return std::nullopt;
        return text->ToStdString();
    }
    static std::optional<std::pair<Plexa::ButtonInteraction, Scratch>> Read(const std::string& text,
                                                                            const Context* root) {
        // The context is a pointer to a root pointer, so there are two levels of null: no context
        // at all, or a context holding a null root. Both reach the parser as a null root.
        auto read = Plexa::ParseButtonInteraction(String(text), root != nullptr ? *root : nullptr);
        if (!read) return std::nullopt;
        return std::pair(std::move(read->interaction), std::move(read->source));
    }
};

// The value is a raw pointer and the scratch carries the text and possibly an owner. For a
// parameter that the text itself made, that owner keeps the pointer valid, so value and scratch
// must be stored and dropped together.
template <>
struct PropertyCodec<Controller::FloatParam*> {
    using Scratch = Plexa::FloatControllerPropertyType::scratch_type;
    using Context = Controller::KeyValueCoding*;
    static std::optional<std::string> Write(Controller::FloatParam* const&, const Scratch& scratch) {
        return KeptText(scratch);
    }
    static std::optional<std::pair<Controller::FloatParam*, Scratch>> Read(const std::string& text,
                                                                           const Context* root) {
        auto read = Plexa::FloatControllerFromText(String(text), root != nullptr ? *root : nullptr);
        if (!read) return std::nullopt;
        // A reading that brings its own source keeps it, owner included. Otherwise the scratch is
        // made here from the text with a null owner, as the parameter belongs to someone else.
        Scratch kept = read->source ? std::move(*read->source) : Scratch{text, nullptr};
        return std::pair(read->parameter, std::move(kept));
    }
    static bool AcceptsKeyPathValue(const std::any& value) {
        // A value holding a null KVCObject pointer is refused, because dynamic_cast of null gives
        // null.
        return Plexa::NamesParameter<Controller::FloatParam>(value);
    }
};

// The bool, enumeration and enumeration-or-float references share one shape.
template <class Value, class ScratchType, auto read, auto accepts>
struct KeyPathCodec {
    using Scratch = ScratchType;
    using Context = Controller::KeyValueCoding*;
    static std::optional<std::string> Write(const Value&, const Scratch& scratch) {
        return KeptText(scratch);
    }
    // Needs a reader whose result has a parameter and a source member, as ControllerReading does.
    // A null context and a context holding a null root are treated alike, and it is left to the
    // reader whether a text can succeed without a root.
    static std::optional<std::pair<Value, Scratch>> Read(const std::string& text, const Context* root) {
        auto reading = read(text, root != nullptr ? *root : nullptr);
        if (!reading) return std::nullopt;
        // Parameter and source are separate members, so both can be moved out of the same reading.
        // Moving the source hands over any owner without releasing the parameter in between.
        return std::pair(std::move(reading->parameter), std::move(reading->source));
    }
    // The test is fixed at compile time by the accepts argument, so each reference type admits
    // just the parameter classes it can point to.
    static bool AcceptsKeyPathValue(const std::any& value) { return accepts(value); }
};

template <>
struct PropertyCodec<Controller::BoolParam*>
    : KeyPathCodec<Controller::BoolParam*, Plexa::BoolControllerPropertyType::scratch_type,
                   &Plexa::BoolControllerFromText, &Plexa::NamesParameter<Controller::BoolParam>> {};

template <>
struct PropertyCodec<Controller::EnumParam*>
    : KeyPathCodec<Controller::EnumParam*, Plexa::EnumControllerPropertyType::scratch_type,
                   &Plexa::EnumControllerFromText, &Plexa::NamesParameter<Controller::EnumParam>> {};

// Here the value is a variant, and the scratch may own the parameter when the text was a range;
// the bool and enumeration readers leave the owner empty. The accepting function takes a float or
// an enumeration parameter.
template <>
struct PropertyCodec<Plexa::EnumOrFloatController>
    : KeyPathCodec<Plexa::EnumOrFloatController, Plexa::EnumOrFloatControllerPropertyType::scratch_type,
                   &Plexa::EnumOrFloatControllerFromText, &Plexa::NamesEnumOrFloatParameter> {};

namespace {

// In the order of the unit's table; each is filed at load, before any host call.
const PropertySerializer::TypeBuilder* const kControlRegistrations[] = {
    RegisterStatic<Controller::BoolParam*>(),
    RegisterStatic<Controller::EnumParam*>(),
    RegisterStatic<Plexa::EnumOrFloatController>(),
    RegisterStatic<Controller::FloatParam*>(),
    RegisterStatic<Plexa::Typeface>(),
    RegisterStatic<Plexa::Image>(),
    RegisterStatic<Controller::value_range<float>>(),
    RegisterStatic<Plexa::DirectionalFloatInterval>(),
    RegisterStatic<Plexa::SpriteSheet>(),
    RegisterStatic<Plexa::ButtonInteraction>(),
    RegisterStatic<Plexa::Primitive::ButtonTextPosition>(),
    RegisterStatic<Plexa::ButtonInteractionTime>(),
    RegisterStatic<Plexa::TextTruncationMode>(),
    RegisterStatic<std::optional<Plexa::TextTruncationMode>>(),
    RegisterStatic<Plexa::JustifyContent>(),
    RegisterStatic<std::optional<Controller::BoolParam*>>(),
    RegisterStatic<std::optional<Controller::EnumParam*>>(),
    RegisterStatic<std::optional<Plexa::EnumOrFloatController>>(),
    RegisterStatic<std::optional<Controller::FloatParam*>>(),
    RegisterStatic<std::optional<Plexa::Typeface>>(),
    RegisterStatic<std::optional<Plexa::Image>>(),
    RegisterStatic<std::optional<Controller::value_range<float>>>(),
    RegisterStatic<std::optional<Plexa::DirectionalFloatInterval>>(),
    RegisterStatic<std::optional<Plexa::SpriteSheet>>(),
    RegisterStatic<std::optional<Plexa::ButtonInteraction>>(),
    RegisterStatic<std::optional<Plexa::Primitive::ButtonTextPosition>>(),
    RegisterStatic<std::optional<Plexa::ButtonInteractionTime>>(),
    RegisterStatic<std::optional<Plexa::JustifyContent>>(),
};

}  // namespace

// Derived from the array, so it follows when rows are added or removed: 14 types, each plain and
// optional, give 28. The length is part of the array's type, so the value does not depend on the
// rows having been initialised.
const std::size_t kControlTypeUnitSize = std::size(kControlRegistrations);

}  // namespace Util::Registration
