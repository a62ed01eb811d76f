#pragma once

// Test support: the font list of the tests' own fontconfig configuration (the font packages of
// scripts/install-deps.sh and resources/UI/Roboto-Regular.ttf), so that no test depends on what the user
// has installed or configured.

#include <memory>

#include "platform/fonts/font_list.h"

namespace Platform::Fonts {

/// The tests' list, loaded once per process; aborts the test program when the configuration does not load.
[[nodiscard]] std::shared_ptr<const FontList> TestFontList();

/// Makes TestFontList the process's font list (ProcessFontList), for code that finds faces by itself.
void UseTestFontList();

}  // namespace Platform::Fonts
