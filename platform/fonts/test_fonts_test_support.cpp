#include "platform/fonts/test_fonts_test_support.h"

#include <cstdio>
#include <cstdlib>

namespace Platform::Fonts {

std::shared_ptr<const FontList> TestFontList() {
    static const std::shared_ptr<const FontList> list = [] {
        auto loaded = FontList::LoadConfigFile(VN_TEST_FONTS_CONF);
        // Without it a test would see the machine's fonts and pass or fail by accident: stop instead.
        if (!loaded || loaded->Installed().empty()) {
            std::fprintf(stderr, "TestFontList: %s gives no fonts\n", VN_TEST_FONTS_CONF);
            std::abort();
        }
        return std::shared_ptr<const FontList>(std::move(loaded));
    }();
    return list;
}

void UseTestFontList() {
    SetProcessFontList(TestFontList());
}

}  // namespace Platform::Fonts
