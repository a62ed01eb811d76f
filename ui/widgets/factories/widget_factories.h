#pragma once

// The standard widget factories: the table every canvas copies (UI::Canvas::StaticWidgetFactories) filled
// with the default-look classes, so generic code (the frame's focus indicator, a scroll view's bars, a combo
// box's popup) makes its sub-widgets without naming them. Slots 7 and 9 stay empty; slot 10 (the slider
// group) is left to whoever defines it, through the same table. UI thread only.

#include "ui/core/window/canvas.h"

namespace UI {

/// Fills slots 0 to 6 and 8 of the table with the default looks; the other slots are left as they are.
void FillStandardWidgetFactories(WidgetFactories& table);
/// Fills the static table once; what module load and tests call before the first canvas is made.
void InstallStandardWidgetFactories();

}  // namespace UI
