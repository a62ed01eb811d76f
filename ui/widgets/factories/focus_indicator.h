#pragma once

// The frame's default focus indicator: an invisible marker window without children whose place and
// visibility the frame manages through UI::FocusIndicatorBase (jump on a kind change or when immediate,
// otherwise a 125 ms glide). The design tools' live picking skips it. UI thread only.

#include "ui/core/window/focus_indicator_base.h"

namespace UI {

class FocusIndicator : public FocusIndicatorBase {
public:
    /// What live design mode's window picking skips.
    static constexpr int32_t kDesignSelectability = 4;

    FocusIndicator(Frame* frame, Window* parent);

    [[nodiscard]] int32_t GetDesignSelectability() const noexcept { return kDesignSelectability; }
};

}  // namespace UI
