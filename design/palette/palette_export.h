#pragma once

// The palette as a block of source code, one Set... call per entry, for a developer to paste into code that
// sets the same entries. Nothing reads it back: names go out unescaped.

#include "ui/core/window/palette.h"
#include "vnbase/util/string.h"

namespace UI {

/// Banners around four sections (colours, alphas, bools, integers), each entry in name order, every line
/// ending in CR LF. An empty section still has its header and its "\t" line.
[[nodiscard]] String PaletteExportText(const Palette& palette);

/// The "Save" button's right click: only while Ctrl, Shift and Alt are all held, puts the export text alone
/// on the clipboard (owner: the editor's native window). True when it did.
bool CopyPaletteAsCode(const Palette& palette, const void* owner);

}  // namespace UI
