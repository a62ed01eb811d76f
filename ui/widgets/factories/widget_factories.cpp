/*
 * Fills a table of factory functions with the default-look widgets, so that callers create them
 * through the table's entries. One function fills whatever table it is given; the other applies it
 * a single time to the static table. The static table has to be filled before a canvas copies it,
 * as a copy taken earlier does not see the entries.
 */
#include "ui/widgets/factories/widget_factories.h"

#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/factories/focus_indicator.h"
#include "ui/widgets/factories/tool_tip.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/splitter.h"

namespace UI {

void FillStandardWidgetFactories(WidgetFactories& table) {
    // Each factory returns a new window that the window tree it joins owns; a throwing constructor frees
    // the memory and the exception passes on.
    table.focusIndicator = &MakeFocusIndicator;
    table.toolTip = [](Frame* frame, Window* parent) -> ToolTip* { return new SimpleToolTip(frame, parent); };
    // Name, caption and label are all Strings, so a swapped pair would still compile; keep the
    // order the constructor expects.
    table.pushButton = [](Frame* frame, Window* parent, const String& name, const String& caption,
                          const String& label) -> PushButton* {
        return new SimplePushButton(frame, parent, name, caption, label);
    };
    table.scrollBar = [](Frame* frame, Window* parent, const String& name, int32_t orientation) -> ScrollBar* {
        return new SimpleScrollBar(frame, parent, name, orientation);
    };
    table.comboBox = [](Frame* frame, Window* parent, const String& name, const String& label,
                        Controller::EnumParam* controller) -> ComboBox* {
        return new ComboBox(frame, parent, name, label, controller);
    };
    // Unlike its neighbours, the popup is made from a host window and its owning combo box, not
    // from a frame and a parent.
    table.comboBoxPopup = [](Native::HostWindow* host, ComboBox* owner) -> ComboBoxPopup* {
        return new ComboBoxPopup(host, owner);
    };
    table.checkBox = [](Frame* frame, Window* parent, const String& name, const String& label) -> CheckBox* {
        return new SimpleCheckBox(frame, parent, name, label);
    };
    table.splitter = [](Frame* frame, Window* parent, const String& name, int32_t orientation,
                        bool liveUpdate) -> Splitter* {
        return new SimpleSplitter(frame, parent, name, orientation, liveUpdate);
    };
    table.sliderGroup = &CreateSimpleSliderGroup;
}

void InstallStandardWidgetFactories() {
    // The static's initialiser runs on the first call only, so entries replaced after that survive
    // later calls. If the fill throws, the static stays uninitialised and the next call tries
    // again.
    static const bool filled = [] {
        FillStandardWidgetFactories(Canvas::StaticWidgetFactories());
        return true;
    }();
    (void)filled;
}

}  // namespace UI
