#pragma once

// What a styled button drives: a bool parameter it toggles, one it holds true while pressed, one value of
// an enumeration parameter it selects (through an adapter), or a function it calls. The parameters and the
// function belong to whoever registered them; the value only points at them. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "controller/enum_to_bool.h"
#include "controller/param_kinds.h"

namespace Plexa {
namespace ButtonInteractionKinds {

struct Toggle {
    Controller::BoolParam* parameter = nullptr;
};

struct Momentary {
    Controller::BoolParam* parameter = nullptr;
};

/// The adapter made for the selected value; the property's kept source owns it.
struct Radio {
    Controller::BoolParam* parameter = nullptr;
};

struct PushButton {
    std::function<void()> action;
};

}  // namespace ButtonInteractionKinds

/// Index order matters to stored texts: 0 toggle, 1 momentary, 2 radio, 3 push.
struct ButtonInteraction : std::variant<ButtonInteractionKinds::Toggle, ButtonInteractionKinds::Momentary,
                                        ButtonInteractionKinds::Radio, ButtonInteractionKinds::PushButton> {
    using Toggle = ButtonInteractionKinds::Toggle;
    using Momentary = ButtonInteractionKinds::Momentary;
    using Radio = ButtonInteractionKinds::Radio;
    using PushButton = ButtonInteractionKinds::PushButton;
    using variant::variant;
};

struct ButtonInteractionPropertyType {
    /// The key path as read (without its prefix) and, for a radio button, the selected value and the
    /// adapter, which lives as long as a copy of this source does.
    struct scratch_type {
        struct RadioPart {
            uint32_t value = 0;
            std::shared_ptr<Controller::EnumToBool> owner;
        };
        std::string text;
        std::optional<RadioPart> radio;
    };
};

}  // namespace Plexa
