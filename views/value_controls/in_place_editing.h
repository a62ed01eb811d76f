#pragma once

// The editing half of an edit text: which press arms it (a single or a double press), and one run of the
// platform's in-place entry over a view, pre-filled by the owner's callback or with the view's text. The
// entry does not hold the editor up: Run opens it and returns, and its outcome comes when the user accepts
// or cancels (at once where entries can only wait). UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "views/core/view.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"

namespace Plexa::Primitive {

struct EditCallbacks {
    /// The text the entry opens with; none (or an empty function) falls back to the view's text.
    std::function<std::optional<std::string>()> getEditText;
    /// The accepted text when it is not empty.
    std::function<void(std::string&)> commitEditText;
    /// An edit that began but ends without a commit: cancelled, or accepted empty. Owners that changed
    /// their display when it began put it back here.
    std::function<void()> editDropped;
};

class InPlaceEditing {
public:
    /// editTrigger value for which only the second press of a double click arms.
    static constexpr int32_t kDoubleClickTrigger = 1;

    enum class Outcome : int32_t {
        NotOpened = 0,  ///< the view is in no window with a frame (or the entry could not open)
        Cancelled = 1,
        Committed = 2,  ///< the commit callback took the text
        Dropped = 3,    ///< callbacks set, but the accepted text was empty or nobody takes it
        SetText = 4,    ///< no callbacks: the owner shows the accepted text
        Open = 5,       ///< still open: the outcome comes later
    };
    struct Result {
        Outcome outcome = Outcome::NotOpened;
        std::string text;
    };

    /// Replaces earlier callbacks; none removes them.
    void SetEditCallbacks(std::optional<EditCallbacks> callbacks);
    [[nodiscard]] bool HasEditCallbacks() const noexcept { return callbacks.has_value(); }

    /// A left press: armed when its click count is 2 for the double-click trigger, 1 for any other.
    void Press(const Event& event) noexcept;
    /// A release: true, disarming, when the press before armed.
    [[nodiscard]] bool TakeArmed() noexcept;

    /// One edit over `view` in the view's own face: 1.5 times its width, or wider when the text it opens with
    /// needs more, centred on it (frame coordinates, rounded half away from zero), aligned as `alignment`.
    /// `viewText` is offered when the callbacks give no text. `ended` gets the result once the entry ended,
    /// unless the view is gone by then; the answer is that result when the entry ended before Run returned,
    /// else Open.
    Result Run(View& view, const std::string& viewText, TextAlignment alignment, const Typeface& face,
               std::function<void(Result&)> ended = {});

    /// Room the entry leaves around its text: its border, margins and the caret.
    static constexpr int32_t kEntryTextMargin = 8;

    int32_t editTrigger = 0;
    bool armed = false;

private:
    std::optional<EditCallbacks> callbacks;
};

}  // namespace Plexa::Primitive
