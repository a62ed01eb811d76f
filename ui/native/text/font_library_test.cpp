// Font identity, finding font files and the face cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "platform/fonts/freetype.h"
#include "ui/native/text/font_description.h"
#include "ui/native/text/font_files.h"
#include "ui/native/text/freetype_library.h"
#include "vnbase/util/crc16.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using UI::FontDescription;

// Tests run in this folder; the product's own font is the fixture face.
constexpr const char* kRobotoRelative = "../../../resources/UI/Roboto-Regular.ttf";

// Pins the exact bytes behind the hash, so reordering, widening or dropping a field shows up here.
// The 29 bytes are 4 for the absent face index, 5 for the name with no terminator, 4 for the size,
// 12 for the three ints and 4 flags.
TEST(FontDescription, HashIsTheCrcOfTheIdentityBytesInTheHighHalf) {
    FontDescription description(String("Arial"), 12.0f);
    // Bold is the one flag set, so the single 1 among the trailing flag bytes also fixes their
    // order: autohint before it, italic and underline after it.
    description.bold = true;
    // No file; no face index; "Arial"; 12.0f little-endian; three zero ints; autohint, bold, italic,
    // underline.
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 'A', 'r', 'i', 'a', 'l', 0x00, 0x00, 0x40, 0x41, 0, 0,
                             0,    0,    0,    0,    0,   0,   0,   0,   0,   0,    0,    1,    0,    0};
    const uint32_t crc = Util::ComputeCrc16(bytes, sizeof bytes);
    // The 16-bit CRC moves to the upper half and leaves the lower 16 bits zero, for instance
    // 0x1234 becomes 0x12340000.
    EXPECT_EQ(description.Hash(), crc << 16);
}

// Each case changes a fresh copy of the base and states whether the hash may move. A field that
// alters glyphs but is left out of the hash would let two different fonts share one identity.
TEST(FontDescription, HashTakesOnlyWhatChangesTheGlyphs) {
    const FontDescription base(String("Arial"), 12.0f);
    struct Case {
        const char* name;
        void (*change)(FontDescription&);
        bool sameHash;
    };
    // The first four rows must leave the hash alone and the rest must change it. Face index 0
    // differs from an absent one because absence is hashed as four 0xFF bytes.
    const Case cases[] = {
        {"fallback face", [](FontDescription& d) { d.fallbackFaceName = "Tahoma"; }, true},
        {"kerning", [](FontDescription& d) { d.kerning = false; }, true},
        {"agg values",
         [](FontDescription& d) { d.weight = 0.5f, d.slant = 1, d.letterSpacing = 2, d.stretch = 3; }, true},
        {"reserved flag", [](FontDescription& d) { d.reservedFlag = true; }, true},
        {"face index 0 is not an absent one", [](FontDescription& d) { d.faceIndex = 0; }, false},
        {"file", [](FontDescription& d) { d.fontFile = "/fonts/a.ttf"; }, false},
        {"size", [](FontDescription& d) { d.size = 13.0f; }, false},
        {"renderer kind", [](FontDescription& d) { d.rendererKind = 2; }, false},
        {"underline", [](FontDescription& d) { d.underline = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontDescription changed = base;
        c.change(changed);
        EXPECT_EQ(changed.Hash() == base.Hash(), c.sameHash);
        // The low half must stay zero for every description, not just for the one whose bytes are
        // spelled out above.
        EXPECT_EQ(changed.Hash() & 0xFFFF, 0u);
    }
}

// The expected value is an index into the name list, or none. Pass 1 looks for the exact face
// name, and a looser name counts only when that pass finds nothing.
TEST(SystemFontNames, TwoPassMatch) {
    struct Case {
        const char* name;
        std::vector<String> names;
        const char* face;
        bool bold, italic;
        std::optional<size_t> expected;
    };
    // The order matters: the styles and Arial Narrow stand before plain Arial, so a matcher that
    // took the first name beginning with "Arial" would answer 0 or 3 instead of 4 for a regular
    // request.
    const std::vector<String> arialFamily = {"Arial Bold (TrueType)", "Arial Italic (TrueType)",
                                             "Arial Bold Italic (TrueType)", "Arial Narrow (TrueType)",
                                             "Arial (TrueType)"};
    const Case cases[] = {
        {"regular takes the exact name, never a style", arialFamily, "Arial", false, false, 4},
        {"regular takes a near name only in pass 2",
         {"Arial Bold (TrueType)", "Arial Narrow (TrueType)"},
         "Arial",
         false,
         false,
         1},
        {"opentype counts as exact",
         {"Arial Narrow (TrueType)", "ARIAL (OpenType)"},
         "arial",
         false,
         false,
         1},
        {"bold", arialFamily, "Arial", true, false, 0},
        {"bold takes bold italic when it comes first",
         {"Arial Bold Italic (TrueType)", "Arial Bold (TrueType)"},
         "Arial",
         true,
         false,
         0},
        {"italic", arialFamily, "Arial", false, true, 1},
        {"bold italic", arialFamily, "Arial", true, true, 2},
        {"only styles: a regular request finds nothing",
         {"Arial Bold (TrueType)"},
         "Arial",
         false,
         false,
         {}},
        {"another family", arialFamily, "Tahoma", false, false, {}},
        {"empty list", {}, "Arial", false, false, {}},
        {"a name shorter than the request", {"Ari"}, "Arial", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::MatchSystemFontName(c.names, c.face, c.bold, c.italic), c.expected);
    }
}

// Covers two lookups: one goes from a listed system font name to its file, the other builds a file
// name from the face and style and looks for it in the folders.
TEST(SystemFontNames, FileIsFoundInTheFontFoldersOrByItsAbsolutePath) {
    ScratchFolder folder;
    folder.Put("fonts/Tahomabd.ttf", "x");
    folder.Put("fonts/arial.ttf", "x");
    folder.Put("elsewhere/Sans.ttf", "x");
    const std::vector<FilePath> folders = {folder.PathOf("fonts")};
    // One entry has a bare file name to be joined to a font folder, one an absolute path outside
    // the folders, and one a file that was never created.
    const std::vector<UI::SystemFontName> fonts = {
        {"Tahoma Bold (TrueType)", "Tahomabd.ttf"},
        {"Sans (TrueType)", folder.PathOf("elsewhere/Sans.ttf")},
        {"Gone (TrueType)", "gone.ttf"},
    };
    EXPECT_EQ(UI::FindSystemFontFile(fonts, "Tahoma", true, false, folders),
              folder.PathOf("fonts/Tahomabd.ttf"));
    EXPECT_EQ(UI::FindSystemFontFile(fonts, "Sans", false, false, folders),
              folder.PathOf("elsewhere/Sans.ttf"));
    // A matching name is not enough: the file must exist, or the result is null. The next check
    // fails earlier, since the list has just a bold Tahoma and a regular one was asked for.
    EXPECT_TRUE(UI::FindSystemFontFile(fonts, "Gone", false, false, folders).IsNull());
    EXPECT_TRUE(UI::FindSystemFontFile(fonts, "Tahoma", false, false, folders).IsNull());

    struct Case {
        const char* name;
        const char* face;
        bool bold, italic;
        const char* expected;  // relative to the scratch folder, null for none
    };
    // The last row names a file that does exist in the scratch folder, so its null result shows
    // that the path is refused and not merely missing.
    const Case cases[] = {
        {"bold suffix", "Tahoma", true, false, "fonts/Tahomabd.ttf"},
        {"lower case tried second", "Arial", false, false, "fonts/arial.ttf"},
        {"italic suffix, missing", "Tahoma", false, true, nullptr},
        {"a name that leaves the folder", "../elsewhere/Sans", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilePath found = UI::FindFontFolderFile(c.face, c.bold, c.italic, folders);
        if (c.expected == nullptr) {
            EXPECT_TRUE(found.IsNull());
        } else {
            EXPECT_EQ(found, folder.PathOf(c.expected));
        }
    }
}

// Two spellings of one path must give the same face object, so the cache has to compare normalised
// paths and not the strings it is handed.
TEST(FreeTypeFontFaceCache, OneFacePerFileWhileHeldAndReopenedAfter) {
    UI::FreeTypeFontFaceCache cache;
    const FilePath absolute(std::filesystem::absolute(kRobotoRelative).lexically_normal().string());
    UI::SharedFace first = cache.GetFace(FilePath(kRobotoRelative), 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.GetFace(absolute, 0), first);
    EXPECT_NE(cache.GetFace(absolute, 1), first);  // Roboto has one face: index 1 opens nothing
    // Case matters on this file system: another spelling names another (missing) file.
    EXPECT_FALSE(cache.GetFace(FilePath(absolute.ToUpper()), 0));

    // A weak pointer watches the face without holding it, so resetting the one strong reference
    // shows whether the cache holds another.
    const std::weak_ptr<UI::FreeTypeFace> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());  // the cache keeps no face alive
    const UI::SharedFace again = cache.GetFace(absolute, 0);
    ASSERT_TRUE(again);
    // The FT_Face is shared state, so even reading its family name is done under the FreeType
    // lock.
    const Atomic::ScopedLock lock(UI::GetFreeTypeLock());
    EXPECT_STREQ(again->Get()->family_name, "Roboto");
}

TEST(FreeTypeFontFaceCache, WhatIsNoFaceGivesNone) {
    ScratchFolder folder;
    folder.Put("broken.ttf", "not a font at all");
    UI::FreeTypeFontFaceCache cache;
    for (const FilePath& path : {folder.PathOf("broken.ttf"), folder.PathOf("missing.ttf"), FilePath("")}) {
        SCOPED_TRACE(path.Utf8());
        EXPECT_FALSE(cache.GetFace(path, 0));
    }
    // The file is a good font here, so the negative index alone must cause the failure.
    EXPECT_FALSE(cache.GetFace(FilePath(kRobotoRelative), -1));
}

// The classic widgets and the 2-D library's typefaces share one library; a lock of each side's own would let
// two threads into FreeType at once.
TEST(FreeTypeLibrary, BothTextStacksShareTheLibraryAndTheLock) {
    {
        const UI::FreeTypeLibraryHandle handle;
        ASSERT_NE(handle.Get(), nullptr);
        EXPECT_EQ(handle.Get(), Platform::Fonts::FreeType::Library());
    }
    Kernel::CriticalSection& platform = Platform::Fonts::FreeType::Lock();
    Kernel::CriticalSection& widgets = UI::GetFreeTypeLock().Section();
    struct Case {
        const char* name;
        Kernel::CriticalSection& held;
        Kernel::CriticalSection& tried;
    };
    const Case cases[] = {{"widgets' lock held", widgets, platform}, {"platform's lock held", platform, widgets}};
    // The attempt runs on a second thread because the section can be entered again by the thread
    // that already holds it, which would hide the fact that it is held. Joining before the result
    // is read makes the plain bool enough.
    const auto enteredElsewhere = [](Kernel::CriticalSection& section) {
        bool entered = false;
        std::thread other([&] {
            entered = section.TryEnter();
            // The thread that entered must also leave, or the section would stay held after that
            // thread ends.
            if (entered) section.Leave();
        });
        other.join();
        return entered;
    };
    // Holding through one reference and trying through the other, in both directions, fails unless
    // both name the same section. The second attempt, after Leave, shows that the first was
    // refused because the section was held.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.held.Enter();
        EXPECT_FALSE(enteredElsewhere(c.tried));
        c.held.Leave();
        EXPECT_TRUE(enteredElsewhere(c.tried));
    }
}

}  // namespace
