/*
 * Checks family matching, the face list, the alias table, failed loads and the process-wide list
 * against a fixed set of fonts from TestFontList. Most matching cases are rows of kMatchCases, run
 * through one loop that compares the file, face index and bold flag found. Synthetic italic has
 * its own test, since the loop expects it to be off. The load test writes its own broken
 * configuration to a temporary folder and removes it at the end.
 */
#include "platform/fonts/font_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fonts/test_fonts_test_support.h"

namespace Platform::Fonts {
namespace {

constexpr FaceStyle kRegular{};
constexpr FaceStyle kBold{.weight = 700};
constexpr FaceStyle kItalic{.italic = true};
constexpr FaceStyle kBoldItalic{.weight = 700, .italic = true};

// One query and the face it should find. When file is null the loop checks only that nothing
// matched, so faceIndex and syntheticBold go unread.
struct MatchCase {
    const char* name;
    const char* family;
    FaceStyle style;
    const char* file;  // file name of the face found; nullptr: none
    int faceIndex;
    bool syntheticBold;
};

// Fonts of the tests' configuration only: the machine may hold more DejaVu faces (fonts-dejavu-extra)
// than CI, so no row depends on a DejaVu italic or condensed face.
const MatchCase kMatchCases[] = {
    {"arial", "Arial", kRegular, "LiberationSans-Regular.ttf", 0, false},
    {"arial bold, any case", "aRIAL", kBold, "LiberationSans-Bold.ttf", 0, false},
    {"arial bold italic", "Arial", kBoldItalic, "LiberationSans-BoldItalic.ttf", 0, false},
    {"times new roman", "Times New Roman", kRegular, "LiberationSerif-Regular.ttf", 0, false},
    {"courier italic", "Courier", kItalic, "LiberationMono-Italic.ttf", 0, false},
    {"arial unicode ms", "Arial Unicode MS", kRegular, "DejaVuSans.ttf", 0, false},
    {"ms shell dlg", "MS Shell Dlg", kRegular, "DejaVuSans.ttf", 0, false},
    {"tahoma bold", "Tahoma", kBold, "DejaVuSans-Bold.ttf", 0, false},
    {"new gulim", "New Gulim", kRegular, "wqy-microhei.ttc", 0, false},
    {"microsoft jhenghei", "Microsoft JhengHei", kBold, "wqy-microhei.ttc", 0, true},
    {"second face of a collection", "WenQuanYi Micro Hei Mono", kRegular, "wqy-microhei.ttc", 1, false},
    {"installed family by its own name", "Liberation Serif", kBold, "LiberationSerif-Bold.ttf", 0, false},
    {"family in another language", "文泉驿微米黑", kRegular, "wqy-microhei.ttc", 0, false},
    // Only a regular Roboto is installed: the bold is the regular face, made bold by the renderer.
    {"roboto bold", "Roboto", kBold, "Roboto-Regular.ttf", 0, true},
    // fontconfig always offers its best face; these must not take it, so the callers' fallbacks go on.
    {"neither installed nor aliased", "Segoe UI", kRegular, nullptr, 0, false},
    {"a system alias is not ours", "Helvetica", kRegular, nullptr, 0, false},
    {"prefix of an alias", "Aria", kRegular, nullptr, 0, false},
    {"empty name", "", kRegular, nullptr, 0, false},
};

TEST(FontList, MatchesInstalledAndAliasedFamiliesOnly) {
    const auto list = TestFontList();
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.name);
        const std::optional<FaceMatch> match = list->Match(c.family, c.style);
        if (c.file == nullptr) {
            // The path is read only when the expectation fails, which is when match holds a face.
            EXPECT_FALSE(match.has_value()) << match->face.file.path;
            continue;
        }
        // A failure here ends the whole test, so the rows after it do not run; the trace names the
        // row.
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(std::filesystem::path(match->face.file.path).filename(), c.file);
        EXPECT_TRUE(std::filesystem::exists(match->face.file.path));
        // Tells apart the faces of one collection: both WenQuanYi families come from
        // wqy-microhei.ttc, the plain one at index 0 and the Mono one at index 1.
        EXPECT_EQ(match->face.file.faceIndex, c.faceIndex);
        EXPECT_EQ(match->syntheticBold, c.syntheticBold);
        // Holds for the italic rows as well, because they resolve to Liberation files that are
        // italic themselves.
        EXPECT_FALSE(match->syntheticItalic);
    }
}

// Only the slant is made up: the weight asked for is the default 400, below the 600 at which
// BestMatch starts to consider synthetic bold.
TEST(FontList, ItalicAskedOfAnUprightFamilyIsSynthesised) {
    const auto match = TestFontList()->Match("Roboto", kItalic);
    ASSERT_TRUE(match.has_value());
    EXPECT_TRUE(match->syntheticItalic);
    EXPECT_FALSE(match->syntheticBold);
}

TEST(FontList, ListsEveryInstalledFaceWithItsStyle) {
    const auto list = TestFontList();
    // Looks a face up by file name and index, since the folder differs between machines. The
    // pointer leads into the list's own vector, so it holds only as long as list does.
    const auto find = [&](const std::string& fileName, int faceIndex) -> const InstalledFace* {
        const auto& faces = list->Installed();
        const auto it = std::find_if(faces.begin(), faces.end(), [&](const InstalledFace& face) {
            return std::filesystem::path(face.file.path).filename() == fileName &&
                   face.file.faceIndex == faceIndex;
        });
        return it == faces.end() ? nullptr : &*it;
    };

    const InstalledFace* boldItalic = find("LiberationSans-BoldItalic.ttf", 0);
    ASSERT_NE(boldItalic, nullptr);
    EXPECT_EQ(boldItalic->family, "Liberation Sans");
    // Shows the weight on the OpenType scale; fontconfig's own number for bold is 200.
    EXPECT_EQ(boldItalic->weight, 700);
    EXPECT_TRUE(boldItalic->italic);

    const InstalledFace* roboto = find("Roboto-Regular.ttf", 0);
    ASSERT_NE(roboto, nullptr);
    EXPECT_EQ(roboto->family, "Roboto");
    EXPECT_EQ(roboto->weight, 400);
    EXPECT_FALSE(roboto->italic);

    const InstalledFace* mono = find("wqy-microhei.ttc", 1);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->family, "WenQuanYi Micro Hei Mono");
    EXPECT_GE(mono->families.size(), 2u);  // and its Chinese names

    // Only the configuration's folders: the system's other fonts stay out.
    for (const InstalledFace& face : list->Installed()) {
        EXPECT_EQ(face.file.path.find("/usr/share/fonts/truetype/roboto"), std::string::npos)
            << face.file.path;
    }
    EXPECT_TRUE(list->HasFamily("liberation mono"));
    // Match would find Arial through its alias, but HasFamily looks only at the names the faces
    // carry.
    EXPECT_FALSE(list->HasFamily("Arial"));  // an alias is no installed family
}

TEST(FontList, AliasTableNamesTheStandIns) {
    EXPECT_EQ(AliasedFamily("times new roman"), "Liberation Serif");
    EXPECT_EQ(AliasedFamily("Tahoma"), "DejaVu Sans");
    EXPECT_EQ(AliasedFamily("Microsoft JhengHei"), "WenQuanYi Micro Hei");
    EXPECT_EQ(AliasedFamily("Liberation Sans"), std::nullopt);
}

TEST(FontList, ConfigurationThatDoesNotLoadGivesNoList) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("vn-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto broken = folder / "broken.conf";
    // The dir element is never closed, so the XML does not parse. The stream is a temporary,
    // closed at the end of this statement, so the text is on disk before the load.
    std::ofstream(broken) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>unclosed</fontconfig>\n";

    // Both checks are EXPECT, so a failure still reaches the removal of the folder.
    EXPECT_EQ(FontList::LoadConfigFile((folder / "missing.conf").string()), nullptr);
    EXPECT_EQ(FontList::LoadConfigFile(broken.string()), nullptr);
    std::filesystem::remove_all(folder);
}

TEST(FontList, ProcessListIsTheOneSet) {
    UseTestFontList();
    // Compares the pointers, so a second list with the same faces would not pass.
    EXPECT_EQ(ProcessFontList(), TestFontList());
}

}  // namespace
}  // namespace Platform::Fonts
