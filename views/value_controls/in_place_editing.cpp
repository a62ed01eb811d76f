#include "views/value_controls/in_place_editing.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

InPlaceEditing::Result InPlaceEditing::Run(View& view, const std::string& viewText, TextAlignment alignment,
                                           std::function<void(Result&)> ended) {
    std::optional<std::string> entry;
    const bool began = callbacks && callbacks->getEditText;
    if (began) entry = callbacks->getEditText();
    const std::shared_ptr<Window> window = view.GetWindow();
    UI::Frame* frame = window != nullptr ? window->GetFrame() : nullptr;
    if (frame == nullptr) {
        // The owner changed its display when the edit began (the knob shows its readout): it puts it back.
        if (began && callbacks && callbacks->editDropped) {
            const auto dropped = callbacks->editDropped;
            dropped();
        }
        return {};
    }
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

    // The entry outlives this call: the view is held weakly, and the callbacks as they were at its end.
    auto result = std::make_shared<std::optional<Result>>();
    const std::weak_ptr<View> alive = view.weak_from_this();
    const bool held = !alive.expired();
    auto finish = [this, alive, held, result, ended = std::move(ended)](std::optional<String> typed) {
        if (held && alive.expired()) return;
        std::string taken = typed ? typed->Utf8() : std::string();
        taken.resize(std::min(taken.size(), taken.find('\0')));
        const std::optional<EditCallbacks> current = callbacks;
        Result r;
        if (!current) {
            r = typed ? Result{Outcome::SetText, std::move(taken)} : Result{Outcome::Cancelled, {}};
        } else if (typed && !taken.empty() && current->commitEditText) {
            current->commitEditText(taken);
            r = {Outcome::Committed, std::move(taken)};
        } else {
            if (current->editDropped) current->editDropped();
            r = {typed ? Outcome::Dropped : Outcome::Cancelled, {}};
        }
        if (ended) ended(r);
        *result = std::move(r);
    };
    UI::Native::Platform().BeginEditTextInPlace(*frame, anchor, String(*entry), width, String(""), aligned,
                                                std::move(finish));
    if (*result) return std::move(**result);
    return {Outcome::Open, {}};
}

}  // namespace Plexa::Primitive
