#include "views/value_controls/in_place_editing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <variant>

#include "platform/raster2d/font.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/in_place_edit.h"
#include "views/core/view_window.h"
#include "views/draw/typeface_resolution.h"
#include "vnbase/util/embedded_resources.h"

namespace Plexa::Primitive {

namespace {

/// The entry's font for a typeface: its first family entry the platform can find, at its size.
UI::Native::InPlaceEditFont EntryFont(const Typeface& face) {
    UI::Native::InPlaceEditFont font;
    font.height = -static_cast<int32_t>(std::lround(face.size));
    font.weight = face.weight == FontWeight::Bold ? 700 : 400;
    font.italic = face.style == FontStyle::Italic;
    font.smooth = true;
    font.face = String(GenericFamilyName(FontType::SansSerif));
    for (const FontFamily& family : face.families) {
        if (const auto* file = std::get_if<FontResource>(&family)) {
            if (Util::EmbeddedResources::Instance().GetResource(String(file->path)).data == nullptr) continue;
            font.file = FilePath(String(file->path));
        } else if (const auto* name = std::get_if<FontName>(&family)) {
            font.face = String(name->name);
        } else if (const auto* generic = std::get_if<FontType>(&family)) {
            font.face = String(GenericFamilyName(*generic));
        }
        break;
    }
    return font;
}

}  // namespace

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
                                           const Typeface& face, std::function<void(Result&)> ended) {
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
    // Frame coordinates: the root view's backing window need not sit at the frame's corner.
    const UI::Point root = window->GetRootView()->GetBackingWindow().GetFrameOrigin();
    const PointF at = view.GetPositionInRoot();
    // The text the entry opens with, in the face it is shown in, must fit: "100.00" is wider than "100".
    const float textWidth = Raster2D::Font(ResolveTypeface(face), face.size).Measure(*entry).advance;
    const auto width = std::max(static_cast<int32_t>(std::trunc(size.width * 1.5f)),
                                static_cast<int32_t>(std::ceil(textWidth)) + kEntryTextMargin);
    const UI::Point anchor{root.x + static_cast<int32_t>(std::round(at.x + size.width / 2)),
                           root.y + static_cast<int32_t>(std::round(at.y + size.height / 2))};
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
    const UI::Native::ScopedInPlaceEditFont entryFont(EntryFont(face));
    UI::Native::Platform().BeginEditTextInPlace(*frame, anchor, String(*entry), width, String(""), aligned,
                                                std::move(finish));
    if (*result) return std::move(**result);
    return {Outcome::Open, {}};
}

}  // namespace Plexa::Primitive
