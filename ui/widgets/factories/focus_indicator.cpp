#include "ui/widgets/factories/focus_indicator.h"

namespace UI {

FocusIndicator::FocusIndicator(Frame* frame, Window* parent) : FocusIndicatorBase(frame, "FocusIndicator") {
    if (parent != nullptr) SetParent(parent);
}

}  // namespace UI
