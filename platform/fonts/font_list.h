#pragma once

// The installed font faces, from fontconfig, and the names by which the toolkit asks for them. A family is
// found when fontconfig's best match for it is that family or the family its Windows name maps to
// (AliasedFamily): a family that is neither installed nor aliased gives no face, so the callers' fallback
// chains go on. A FontList is immutable once made; any thread may query it (queries are serialised).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _FcConfig;

namespace Platform::Fonts {

/// The style asked for, in OpenType terms: weight 100 to 900 (400 regular, 700 bold), width 1 to 9
/// (5 normal), upright or italic.
struct FaceStyle {
    int weight = 400;
    int width = 5;
    bool italic = false;

    friend bool operator==(const FaceStyle&, const FaceStyle&) = default;
};

/// One face in a font file: what FreeType opens (FT_New_Face(library, path, faceIndex, ...)).
struct FaceFile {
    std::string path;
    int faceIndex = 0;

    friend bool operator==(const FaceFile&, const FaceFile&) = default;
};

/// An installed face. `family` is the face's first family name; `families` holds all of them (a CJK face
/// also carries its family in Chinese).
struct InstalledFace {
    std::string family;
    std::vector<std::string> families;
    std::string style;  // "Regular", "Bold Italic", "Book"
    FaceFile file;
    int weight = 400;  // OpenType scale
    bool italic = false;
};

/// A face found for a family and style. The face may lack the style asked for (a family without an italic
/// face); the two flags say what the renderer has to synthesise.
struct FaceMatch {
    InstalledFace face;
    bool syntheticBold = false;    // bold asked for, the face is lighter than semibold
    bool syntheticItalic = false;  // italic asked for, the face is upright
};

/// The family a Windows font name stands for ("Arial" gives "Liberation Sans"), compared without regard to
/// ASCII case; none for any other name.
[[nodiscard]] std::optional<std::string_view> AliasedFamily(std::string_view name) noexcept;

class FontList {
public:
    /// The faces of the system's fontconfig configuration (FONTCONFIG_FILE and the user's files included).
    /// Empty when fontconfig has no configuration.
    [[nodiscard]] static std::shared_ptr<FontList> LoadSystem();

    /// The faces of one fontconfig configuration file only: its folders, its cache folder; nothing of the
    /// user's or the system's configuration. Null when the file does not load.
    [[nodiscard]] static std::shared_ptr<FontList> LoadConfigFile(const std::string& configPath);

    ~FontList();
    FontList(const FontList&) = delete;  // owns the fontconfig configuration
    FontList& operator=(const FontList&) = delete;

    /// Every installed face, in fontconfig's order.
    [[nodiscard]] const std::vector<InstalledFace>& Installed() const noexcept { return faces; }

    /// The face for a family name (or a Windows name of the alias table) in a style; none when the family is
    /// neither installed nor aliased to an installed family, or the name is empty.
    [[nodiscard]] std::optional<FaceMatch> Match(std::string_view family, const FaceStyle& style) const;

    /// Whether a face of the family (compared without regard to ASCII case) is installed.
    [[nodiscard]] bool HasFamily(std::string_view family) const noexcept;

private:
    explicit FontList(_FcConfig* config);

    [[nodiscard]] std::optional<FaceMatch> BestMatch(std::string_view family, const FaceStyle& style) const;

    _FcConfig* config = nullptr;
    std::vector<InstalledFace> faces;
    mutable std::mutex queryMutex;  // fontconfig's pattern matching on one configuration
};

/// The list the process's typefaces come from: the one given to SetProcessFontList, else the system's,
/// loaded on first use. Never null.
[[nodiscard]] std::shared_ptr<const FontList> ProcessFontList();

/// Replaces the process's list (tests load their own configuration); null goes back to the system's.
/// Callers that already hold the old list keep it.
void SetProcessFontList(std::shared_ptr<const FontList> list);

}  // namespace Platform::Fonts
