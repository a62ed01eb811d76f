// GoogleTest and our headers come before Xlib, whose macros (None, Bool, Cursor) would break them.
#include <gtest/gtest.h>

#include <memory>

#include "controller/memory_params.h"
#include "views/controls/button.h"
#include "views/core/flex.h"

#include "views/core/view_window_x11_test_support.h"

namespace Plexa {
namespace {

// A styled toggle in a real host window on a private X server: a click injected into the server flips its
// memory parameter, and the server shows the Active background.
TEST(StyledButtonOnX11, AClickTogglesTheBoundParameter) {
    Testing::X11ViewSession session;
    ASSERT_TRUE(session.error.empty()) << session.error;
    ASSERT_TRUE(session.Open(RectF{{100, 100}, {200, 100}}));
    Controller::BoolParamMemory bypass(false);
    {
        const auto root = session.window->GetRootView();
        root->GetFlex().SetPadding(FlexEdge::All, 10);
        auto button = View::Make<Button>();
        button->GetFlex().SetFlexGrow(1);
        EXPECT_TRUE(button->GetPropertyHolder().SetProperty("Text", std::optional<std::string>("Bypass")));
        button->SetInteraction(ButtonInteraction::Toggle{&bypass});
        root->AddChild(button);

        // The button fills (10, 10) to (190, 90); its corners are rounded by 3, the text sits in the middle.
        session.ExpectPixels({{{5, 5}, 0}, {{20, 50}, 0x566068}, {{180, 20}, 0x566068}, {{195, 50}, 0}}, 200, 100,
                             "views_controls_x11_button_off");
        session.Click({25, 50});
        ASSERT_TRUE(session.WaitFor([&] { return bypass.GetValue(); }));
        session.ExpectPixels({{{5, 5}, 0}, {{20, 50}, 0x1BAED8}, {{180, 20}, 0x1BAED8}}, 200, 100,
                             "views_controls_x11_button_on");
        session.Click({25, 50});
        ASSERT_TRUE(session.WaitFor([&] { return !bypass.GetValue(); }));
        session.ExpectPixels({{{20, 50}, 0x566068}}, 200, 100, "views_controls_x11_button_off_again");
    }
}

}  // namespace
}  // namespace Plexa
