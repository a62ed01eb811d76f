/*
 * Writes a palette as text for pasting into source code and puts it on the clipboard when three
 * modifier keys are held. PaletteExportText builds the block with plain line feeds, as a banner,
 * four sections and a closing banner, and converts the line ends in one final pass.
 * CopyPaletteAsCode checks the keys before it builds anything, so a refused call leaves the
 * clipboard alone.
 */
#include "design/palette/palette_export.h"

#include <fmt/format.h>
#include <string>

#include "ui/core/native/platform_support.h"
#include "vnbase/util/clipboard.h"

namespace UI {

namespace {

// A tab, "//- ", 73 dashes and ";": 79 characters.
const std::string kRule = "\t//- " + std::string(73, '-') + ";\n";

std::string Banner(const char* title) { return kRule + "\t//\t" + title + " pasted code from palette editor\n" + kRule; }

template <class Map, class Line>
void AppendSection(std::string& text, const char* header, const Map& entries, Line line) {
    text += fmt::format("\t// {}\n", header);
    for (const auto& [name, value] : entries) text += line(name.Utf8(), value);
    text += "\t\n";
}

}  // namespace

String PaletteExportText(const Palette& palette) {
    std::string text = Banner("Begin");
    AppendSection(text, "Colors", palette.colours, [](const std::string& name, Colour c) {
        // For 0x050A0B0C the shifts give 0x0A, 0x0B and 0x0C, and a decimal alpha of 5.
        return fmt::format("\tSetColor( \"{}\", MakePixel(0x{:02X},0x{:02X},0x{:02X},{}) );\n", name, (c >> 16) & 0xFF,
                           (c >> 8) & 0xFF, c & 0xFF, c >> 24);
    });
    AppendSection(text, "Alphas", palette.alphas, [](const std::string& name, uint8_t alpha) {
        return fmt::format("\tSetAlpha( \"{}\", {} );\n", name, unsigned(alpha));
    });
    AppendSection(text, "Bools", palette.bools, [](const std::string& name, bool value) {
        return fmt::format("\tSetBool( \"{}\", {} );\n", name, value);
    });
    AppendSection(text, "Ints", palette.integers, [](const std::string& name, int32_t value) {
        return fmt::format("\tSetInt( \"{}\", {} );\n", name, value);
    });
    text += Banner("End");

    std::string crlf;
    // Leaves room for one added CR per 16 characters; the string still grows if there are more
    // line ends.
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // The CR goes in ahead of its LF, which is then copied like any other character.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return String(crlf);
}

bool CopyPaletteAsCode(const Palette& palette, const void* owner) {
    auto& platform = Native::Platform();
    // A deliberate chord, so a stray right click never replaces what the user copied.
    if (!platform.IsControlKeyDown() || !platform.IsShiftKeyDown() || !platform.IsAltKeyDown()) return false;
    Util::Clipboard::SetData(owner, std::nullopt, {}, PaletteExportText(palette));
    return true;
}

}  // namespace UI
