#include "views/value_controls/in_place_editing.h"

#include <cmath>
#include <utility>

#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "views/core/view_window.h"

namespace Plexa::Primitive {

void InPlaceEditing::SetEditCallbacks(std::optional<EditCallbacks> set) { callbacks = std::move(set); }

void InPlaceEditing::Press(const Event& event) noexcept {
    armed = false;
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (mouse == nullptr) return;
    armed = mouse->clickCount == (editTrigger == kDoubleClickTrigger ? 2 : 1);
}

bool InPlaceEditing::TakeArmed() noexcept {
    const bool was = armed;
    armed = false;
    return was;
}

InPlaceEditing::Result InPlaceEditing::Run(View& view, const std::string& viewText, TextAlignment alignment) {
    std::optional<std::string> entry;
    if (callbacks && callbacks->getEditText) entry = callbacks->getEditText();
    const std::shared_ptr<Window> window = view.GetWindow();
    UI::Frame* frame = window != nullptr ? window->GetFrame() : nullptr;
    if (frame == nullptr) return {};
    if (!entry) entry = viewText;
    // A view that joined the tree inside getEditText (the knob's readout) gets its frame before the entry
    // is placed over it.
    if (const std::shared_ptr<View> parent = view.GetParent().lock()) parent->Layout();

    const Geometry::SizeType<float> size = view.GetBounds().size;
    const PointF at = view.GetPositionInRoot();
    const auto width = static_cast<int32_t>(std::trunc(size.width * 1.5f));
    const UI::Point anchor{static_cast<int32_t>(std::round(at.x + size.width / 2)),
                           static_cast<int32_t>(std::round(at.y + size.height / 2))};
    const int32_t aligned = alignment == TextAlignment::Center ? 1 : alignment == TextAlignment::Right ? 2 : 0;

    String text(*entry);
    const bool accepted = UI::Native::Platform().EditTextInPlace(*frame, anchor, text, width, String(""), aligned);
    std::string taken = text.Utf8();
    taken.resize(std::min(taken.size(), taken.find('\0')));

    // Copies: a callback may replace the callbacks, or end the owner's interest in this edit.
    const std::optional<EditCallbacks> current = callbacks;
    if (!current) {
        if (!accepted) return {Outcome::Cancelled, {}};
        return {Outcome::SetText, std::move(taken)};
    }
    if (accepted && !taken.empty() && current->commitEditText) {
        current->commitEditText(taken);
        return {Outcome::Committed, std::move(taken)};
    }
    if (current->editDropped) current->editDropped();
    return {accepted ? Outcome::Dropped : Outcome::Cancelled, {}};
}

}  // namespace Plexa::Primitive
