#include <string>

#include <gtest/gtest.h>

#include "design/palette/palette_announcer.h"
#include "design/palette/palette_entries.h"
#include "design/palette/palette_export.h"
#include "ui/core/window/window_test_support.h"
#include "vnbase/util/clipboard.h"

namespace UI {
namespace {

// ---- export text ---------------------------------------------------------------------------------------

const std::string kRule = "\t//- " + std::string(73, '-') + ";\r\n";
const std::string kBegin = kRule + "\t//\tBegin pasted code from palette editor\r\n" + kRule;
const std::string kEnd = kRule + "\t//\tEnd pasted code from palette editor\r\n" + kRule;

struct ExportCase {
    const char* name;
    Palette palette;
    std::string colours, alphas, bools, ints;  // the lines of each section
};

TEST(PaletteExportText, WritesEverySectionWithCrLf) {
    const auto palette = [](auto fill) {
        Palette p;
        fill(p);
        return p;
    };
    const ExportCase cases[] = {
        {"empty palette: banners and four headers", Palette{}, "", "", "", ""},
        {"opaque colour",
         palette([](Palette& p) { p.colours["SliderColor"] = 0xFFBBBBBBu; }),
         "\tSetColor( \"SliderColor\", MakePixel(0xBB,0xBB,0xBB,255) );\r\n", "", "", ""},
        // Two upper-case digits per channel, never "0xa"; the alpha in decimal without leading zeros.
        {"small channels", palette([](Palette& p) { p.colours["Red"] = 0x050A0B0Cu; }),
         "\tSetColor( \"Red\", MakePixel(0x0A,0x0B,0x0C,5) );\r\n", "", "", ""},
        {"every kind in name order", palette([](Palette& p) {
             p.alphas["b"] = 0;
             p.alphas["A"] = 255;
             p.bools["Off"] = false;
             p.bools["On"] = true;
             p.integers["Minus"] = -1;
             p.integers["Max"] = 2147483647;
             p.colours["Fill"] = 0x00000000u;
         }),
         "\tSetColor( \"Fill\", MakePixel(0x00,0x00,0x00,0) );\r\n",
         "\tSetAlpha( \"A\", 255 );\r\n\tSetAlpha( \"b\", 0 );\r\n",
         "\tSetBool( \"Off\", false );\r\n\tSetBool( \"On\", true );\r\n",
         "\tSetInt( \"Max\", 2147483647 );\r\n\tSetInt( \"Minus\", -1 );\r\n"},
        // The text goes only to the clipboard: names are written as they are.
        {"unescaped name", palette([](Palette& p) { p.integers["a\"b\\c"] = 3; }), "", "", "",
         "\tSetInt( \"a\"b\\c\", 3 );\r\n"},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = kBegin + "\t// Colors\r\n" + c.colours + "\t\r\n" + "\t// Alphas\r\n" + c.alphas +
                                     "\t\r\n" + "\t// Bools\r\n" + c.bools + "\t\r\n" + "\t// Ints\r\n" + c.ints +
                                     "\t\r\n" + kEnd;
        EXPECT_EQ(PaletteExportText(c.palette).Utf8(), expected);
    }
    EXPECT_EQ(kRule.size(), 79u + 2u);
}

TEST(PaletteExportText, GoesToTheClipboardOnlyWithCtrlShiftAndAlt) {
    Native::ScriptedPlatform platform;
    Palette palette;
    palette.bools["Flat"] = false;
    struct Case { const char* name; bool ctrl, shift, alt, copied; };
    const Case cases[] = {
        {"ctrl and shift only", true, true, false, false},
        {"shift and alt only", false, true, true, false},
        {"no key", false, false, false, false},
        {"all three", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("before"));
        platform.ctrl = c.ctrl, platform.shift = c.shift, platform.alt = c.alt;
        EXPECT_EQ(CopyPaletteAsCode(palette, nullptr), c.copied);
        EXPECT_EQ(Util::Clipboard::GetText(nullptr, 100000),
                  c.copied ? PaletteExportText(palette) : String("before"));
    }
}

// ---- entries -------------------------------------------------------------------------------------------

Palette SamplePalette() {
    Palette p;
    p.colours["SliderColor"] = 0xFFBBBBBBu;
    p.colours["SliderHandleColor"] = 0xFFBBBBBBu;
    p.colours["KnobColor"] = 0x80BBBBBBu;  // the same red, green and blue, another alpha
    p.colours["TextColor"] = 0xFF102030u;
    p.colours["Both"] = 0xFF000001u;
    p.integers["Both"] = 4;  // a name that is a colour too: only the colour is listed
    p.alphas["Fade"] = 200;
    p.bools["Flat"] = true;
    p.integers["Radius"] = -3;
    return p;
}

std::vector<String> Names(const std::vector<PaletteEntry>& entries) {
    std::vector<String> names;
    for (const PaletteEntry& e : entries) names.push_back(e.name);
    return names;
}

TEST(PaletteEntries, OneEntryPerNameSortedWithTheControllerOfItsKind) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    EXPECT_EQ(Names(entries), (std::vector<String>{"Both", "Fade", "Flat", "KnobColor", "Radius", "SliderColor",
                                                   "SliderHandleColor", "TextColor"}));
    EXPECT_EQ(entries[0].kind, PaletteEntryKind::Color);
    EXPECT_TRUE(entries[0].hasColor);
    EXPECT_FALSE(entries[0].hasInt);
    EXPECT_EQ(entries[0].valueController, nullptr);
    ASSERT_NE(entries[1].valueController, nullptr);  // Fade
    EXPECT_EQ(entries[1].valueController->GetValue(), 200.0f);
    EXPECT_EQ(entries[1].valueController->GetDefault(), 200.0f);
    ASSERT_NE(entries[2].boolController, nullptr);  // Flat
    EXPECT_TRUE(entries[2].boolController->GetDefault());
    ASSERT_NE(entries[4].valueController, nullptr);  // Radius
    EXPECT_EQ(entries[4].valueController->GetValue(), -3.0f);
    EXPECT_EQ(entries[4].valueController->GetRange().min, -8388607.0f);
    EXPECT_TRUE(BuildPaletteEntries(Palette{}).empty());
}

TEST(PaletteEntries, SearchIsAsciiCaseBlindContainment) {
    struct Case { const char* search; std::vector<String> names; };
    const Case cases[] = {
        {"slider", {"SliderColor", "SliderHandleColor"}},
        {"", {"Both", "Fade", "Flat", "KnobColor", "Radius", "SliderColor", "SliderHandleColor", "TextColor"}},
        {"HANDLE", {"SliderHandleColor"}},
        {"zz", {}},
    };
    const auto entries = BuildPaletteEntries(SamplePalette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<String> found;
        for (const PaletteEntry& e : entries)
            if (MatchesPaletteSearch(e.name, String(c.search))) found.push_back(e.name);
        EXPECT_EQ(found, c.names);
    }
}

TEST(PaletteEntries, ControllerValuesRoundHalfAwayFromZeroIntoThePalette) {
    struct Case { const char* name; PaletteEntryKind kind; float value; int32_t stored; };
    const Case cases[] = {
        {"alpha above the range", PaletteEntryKind::Alpha, 255.6f, 255},
        {"alpha below the range", PaletteEntryKind::Alpha, -0.6f, 0},
        {"alpha half", PaletteEntryKind::Alpha, 127.5f, 128},
        {"int half up", PaletteEntryKind::Int, 2.5f, 3},
        {"int half down", PaletteEntryKind::Int, -2.5f, -3},
        {"int below half", PaletteEntryKind::Int, 2.4f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette palette;
        PaletteEntry entry{.kind = c.kind, .name = "N"};
        entry.CreateControllers();
        entry.valueController->SetValue(c.value);
        EXPECT_TRUE(StoreControllerValue(entry, palette));
        if (c.kind == PaletteEntryKind::Alpha) {
            EXPECT_EQ(entry.alpha, c.stored);
            EXPECT_EQ(palette.alphas.at("N"), c.stored);
        } else {
            EXPECT_EQ(entry.intValue, c.stored);
            EXPECT_EQ(palette.integers.at("N"), c.stored);
        }
    }
    Palette palette;
    PaletteEntry flag{.kind = PaletteEntryKind::Bool, .name = "B", .boolValue = true, .hasBool = true};
    flag.CreateControllers();
    flag.boolController->SetValue(false);
    EXPECT_TRUE(StoreControllerValue(flag, palette));
    EXPECT_EQ(palette.bools.at("B"), false);
    PaletteEntry colour{.kind = PaletteEntryKind::Color, .name = "C", .color = 1, .hasColor = true};
    EXPECT_FALSE(StoreControllerValue(colour, palette));
    EXPECT_TRUE(palette.colours.empty());
}

// Selection flags by name over the sample entries.
std::vector<bool> Flags(const std::vector<PaletteEntry>& entries, std::initializer_list<const char*> names) {
    std::vector<bool> flags(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i)
        for (const char* name : names)
            if (entries[i].name == name) flags[i] = true;
    return flags;
}

TEST(PaletteEntries, IdenticalColoursJoinTheSelectionAndAreCounted) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    const std::vector<bool> all(entries.size(), true);
    const auto selected = SelectIdenticalColours(entries, Flags(entries, {"SliderColor"}), all);
    // Every exact 0xFFBBBBBB, not the 0x80BBBBBB knob.
    EXPECT_EQ(selected, Flags(entries, {"SliderColor", "SliderHandleColor"}));
    // A matching entry without a row stays unselected.
    EXPECT_EQ(SelectIdenticalColours(entries, Flags(entries, {"SliderColor"}), Flags(entries, {"SliderColor"})),
              Flags(entries, {"SliderColor"}));

    const auto two = SummariseSelection(entries, Flags(entries, {"SliderColor", "TextColor", "Fade"}));
    EXPECT_EQ(two.selectedCount, 3u);
    EXPECT_EQ(two.colourCount, 2u);
    EXPECT_EQ(SelectedColoursText(two.colourCount), "2 colors selected");
    EXPECT_EQ(SelectedColoursText(1), "");
    EXPECT_EQ(SelectedColoursText(0), "");
    EXPECT_EQ(EyedropperColourText(0x000A0B0Cu), "0x0A0B0C");
}

TEST(PaletteEntries, PickerEditsApplyToTheSelectionAndCancelRestoresIt) {
    Palette palette = SamplePalette();
    const Palette defaults = palette;
    auto entries = BuildPaletteEntries(palette);
    const auto selected = Flags(entries, {"SliderColor", "TextColor", "Fade"});
    const auto taken = SummariseSelection(entries, selected);

    // A drag in the picker: every step lands in entries and palette; the alpha entry has no colour.
    for (const Colour step : {0xFF111111u, 0x40222222u}) {
        const auto changed = ApplyColourToSelection(entries, selected, step, palette);
        EXPECT_EQ(changed.size(), 2u);
    }
    EXPECT_EQ(palette.colours.at("SliderColor"), 0x40222222u);
    EXPECT_EQ(palette.colours.at("TextColor"), 0x40222222u);
    EXPECT_EQ(palette.colours.at("SliderHandleColor"), 0xFFBBBBBBu);
    EXPECT_FALSE(palette.colours.contains("Fade"));

    RestoreColours(entries, taken.colours, palette);
    EXPECT_EQ(palette.colours, defaults.colours);
    EXPECT_EQ(entries[Names(entries).size() - 1].color, 0xFF102030u);  // TextColor

    // A reset returns a colour to the defaults; a name the defaults lack gets 0 and no colour.
    palette.colours["SliderColor"] = 0xFF000000u;
    PaletteEntry added{.kind = PaletteEntryKind::Color, .name = "New", .color = 5, .hasColor = true};
    for (PaletteEntry* entry : {&entries[5], &added}) ResetColourEntry(*entry, defaults, palette);
    EXPECT_EQ(palette.colours.at("SliderColor"), 0xFFBBBBBBu);
    EXPECT_EQ(added.color, 0u);
    EXPECT_FALSE(added.hasColor);
    EXPECT_EQ(palette.colours.at("New"), 0u);
}

TEST(PaletteEntries, SwatchColoursComeMostUsedFirst) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    EXPECT_EQ(SwatchColoursByUse(entries),
              (std::vector<Colour>{0xFFBBBBBBu, 0x80BBBBBBu, 0xFF000001u, 0xFF102030u}));
}

// ---- find --------------------------------------------------------------------------------------------------

TEST(PaletteEntries, FindSelectsTheFirstSampleWithAShownMatch) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    const std::vector<bool> all(entries.size(), true);
    struct Case {
        const char* name;
        std::map<std::pair<int, int>, Colour> screen;  // pixels at offsets from (10, 20); the rest 0x777777
        std::vector<bool> shown;
        std::vector<bool> selected;
        const char* shownEntry;  // null: none
        Colour colour;
    };
    const Case cases[] = {
        {"under the cursor, alpha ignored", {{{0, 0}, 0x00BBBBBBu}}, all,
         Flags(entries, {"SliderColor", "SliderHandleColor", "KnobColor"}), "KnobColor", 0xFFBBBBBBu},
        {"first neighbour in column order wins", {{{1, 1}, 0x00102030u}, {{-1, 0}, 0x00000001u}}, all,
         Flags(entries, {"Both"}), "Both", 0xFF000001u},
        {"a match without a row is passed over", {{{0, 0}, 0x00102030u}, {{1, 1}, 0x00000001u}},
         Flags(entries, {"Both"}), Flags(entries, {"Both"}), "Both", 0xFF000001u},
        {"nothing matches", {}, all, std::vector<bool>(entries.size(), false), nullptr, 0xFF777777u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixel = [&](int32_t x, int32_t y) {
            const auto found = c.screen.find({x - 10, y - 20});
            return found == c.screen.end() ? 0x00777777u : found->second;
        };
        const FindResult found = FindEntriesByColour(entries, c.shown, 10, 20, pixel);
        EXPECT_EQ(found.selected, c.selected);
        EXPECT_EQ(found.shownEntry.has_value(), c.shownEntry != nullptr);
        if (found.shownEntry && c.shownEntry) {
            EXPECT_EQ(entries[*found.shownEntry].name, c.shownEntry);
        }
        EXPECT_EQ(found.colour, c.colour);
    }
}

// ---- announcement ----------------------------------------------------------------------------------------

// Counts the palette announcements it gets and re-reads its named colour, as a window does.
class PaletteReader : public Window {
public:
    PaletteReader(Frame* frame, Window* parent) : Window(frame, parent, "Reader") {}
    void PaletteChanged() override {
        ++announcements;
        seen = GetFrame()->GetCanvas()->GetPalette().GetEntry("SliderColor").value_or(0);
    }
    int announcements = 0;
    Colour seen = 0;
};

TEST(PaletteAnnouncer, OneAnnouncementPerTickReachesEveryFrame) {
    Testing::FrameFixture fixture;
    Frame second(fixture.canvas.get(), Point{0, 0}, Rect{0, 9, 0, 9});
    auto* top = new PaletteReader(fixture.frame.get(), nullptr);
    auto* child = new PaletteReader(fixture.frame.get(), top);
    auto* other = new PaletteReader(&second, nullptr);
    const std::vector<PaletteReader*> readers{top, child, other};
    PaletteAnnouncer announcer(*fixture.canvas);

    announcer.Tick();  // nothing marked
    for (const Colour edit : {0xFF010101u, 0xFF020202u, 0xFF030303u}) {
        fixture.canvas->GetPalette().colours["SliderColor"] = edit;
        announcer.MarkChanged();
    }
    for (const PaletteReader* r : readers) EXPECT_EQ(r->announcements, 0);  // the edit itself announces nothing
    announcer.Tick();
    announcer.Tick();
    for (const PaletteReader* r : readers) {
        EXPECT_EQ(r->announcements, 1);
        EXPECT_EQ(r->seen, 0xFF030303u);
    }
    announcer.AnnounceNow();  // a load announces at once, marked or not
    for (const PaletteReader* r : readers) EXPECT_EQ(r->announcements, 2);
    EXPECT_FALSE(announcer.HasPendingChange());
}

}  // namespace
}  // namespace UI
