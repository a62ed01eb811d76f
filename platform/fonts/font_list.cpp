/*
 * Lists the installed faces through fontconfig and finds the face for a family and style. The
 * FontList constructor copies each listed pattern into an InstalledFace through FaceOf, and
 * Installed and HasFamily read only that copy. Match goes back to fontconfig: BestMatch builds a
 * pattern and takes whatever face comes back, and Match then accepts it only if one of its family
 * names is the one asked for or its alias. Queries on one list share its configuration under
 * queryMutex. The process-wide list sits in a slot with its own mutex and is loaded when first
 * asked for.
 */
#include "platform/fonts/font_list.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fontconfig/fontconfig.h>

namespace Platform::Fonts {
namespace {

struct Alias {
    std::string_view windowsName;
    std::string_view family;
};

// The Windows names the toolkit asks for, and the metric-compatible or widest-coverage faces that stand in.
constexpr std::array<Alias, 8> kAliases{{
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier", "Liberation Mono"},
    {"Arial Unicode MS", "DejaVu Sans"},
    {"MS Shell Dlg", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"New Gulim", "WenQuanYi Micro Hei"},
    {"Microsoft JhengHei", "WenQuanYi Micro Hei"},
}};

// Bytes outside A to Z compare exactly, so a Chinese family name in UTF-8 matches only byte for
// byte. The sizes are compared first because std::equal reads as many bytes of b as a has.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// fontconfig's width scale against OpenType's classes 1 (ultra-condensed) to 9 (ultra-expanded).
constexpr std::array<int, 9> kFcWidths{
    FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
    FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
    FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};

struct PatternDeleter {
    void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Copies what the list keeps out of a pattern, whose strings belong to the pattern and go with it.
// Gives none when the pattern has no file or no family name, as such a face could be neither
// opened nor asked for.
std::optional<InstalledFace> FaceOf(FcPattern* pattern) {
    InstalledFace face;
    FcChar8* text = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &text) == FcResultMatch; ++i) {
        face.families.emplace_back(reinterpret_cast<const char*>(text));
    }
    if (FcPatternGetString(pattern, FC_FILE, 0, &text) != FcResultMatch || face.families.empty()) {
        return std::nullopt;
    }
    // The path is copied before the style is read, because both reads use the same text pointer.
    face.file.path = reinterpret_cast<const char*>(text);
    face.family = face.families.front();
    if (FcPatternGetString(pattern, FC_STYLE, 0, &text) == FcResultMatch) {
        face.style = reinterpret_cast<const char*>(text);
    }
    int value = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &value) == FcResultMatch) face.file.faceIndex = value;
    double weight = FC_WEIGHT_REGULAR;
    // A weight that reads neither as a double nor as an integer stays at fontconfig's regular,
    // which converts to 400.
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &value) == FcResultMatch) weight = value;
    }
    face.weight = static_cast<int>(FcWeightToOpenTypeDouble(weight) + 0.5);
    // Any slant but roman counts, so an oblique face is italic too and gets no synthetic slant.
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &value) == FcResultMatch)
        face.italic = value != FC_SLANT_ROMAN;
    return face;
}

}  // namespace

// The view returned points at a string literal of the table, so it outlives any list.
std::optional<std::string_view> AliasedFamily(std::string_view name) noexcept {
    for (const Alias& alias : kAliases) {
        if (EqualsIgnoringAsciiCase(alias.windowsName, name)) return alias.family;
    }
    return std::nullopt;
}

// Takes ownership of config, which the destructor destroys. A null config leaves an empty list
// whose Match finds nothing.
FontList::FontList(FcConfig* config) : config(config) {
    if (config == nullptr) return;
    const Pattern all(FcPatternCreate());
    // Names the properties FaceOf reads; one left out here would be absent from the listed
    // patterns. The terminator is cast because a variable argument list needs a real null pointer.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                                            static_cast<char*>(nullptr));
    FcFontSet* set = all && objects ? FcFontList(config, all.get(), objects) : nullptr;
    if (objects) FcObjectSetDestroy(objects);
    if (set == nullptr) return;
    for (int i = 0; i < set->nfont; ++i) {
        if (auto face = FaceOf(set->fonts[i])) faces.push_back(std::move(*face));
    }
    FcFontSetDestroy(set);
}

FontList::~FontList() {
    if (config) FcConfigDestroy(config);
}

// The constructor is private, so std::make_shared could not reach it.
std::shared_ptr<FontList> FontList::LoadSystem() {
    return std::shared_ptr<FontList>(new FontList(FcInitLoadConfigAndFonts()));
}

std::shared_ptr<FontList> FontList::LoadConfigFile(const std::string& configPath) {
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    // FcTrue makes a missing file a failure instead of an empty configuration. Until a FontList
    // owns the configuration, it has to be destroyed here.
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configPath.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return std::shared_ptr<FontList>(new FontList(config));
}

bool FontList::HasFamily(std::string_view family) const noexcept {
    return std::any_of(faces.begin(), faces.end(), [&](const InstalledFace& face) {
        return std::any_of(face.families.begin(), face.families.end(),
                           [&](const std::string& name) { return EqualsIgnoringAsciiCase(name, family); });
    });
}

// Gives fontconfig's nearest face whatever its family; Match does the checking.
std::optional<FaceMatch> FontList::BestMatch(std::string_view family, const FaceStyle& style) const {
    // fontconfig reads a null configuration as the current one, which would answer from fonts this
    // list does not hold.
    if (config == nullptr) return std::nullopt;
    const Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    // A view need not end in a zero byte, which fontconfig's string needs.
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddDouble(pattern.get(), FC_WEIGHT,
                       FcWeightFromOpenTypeDouble(std::clamp(style.weight, 1, 1000)));
    // The clamp keeps the index within 0 to 8: width 5 takes entry 4, normal, and width 0 takes
    // entry 0.
    FcPatternAddInteger(pattern.get(), FC_WIDTH,
                        kFcWidths[static_cast<size_t>(std::clamp(style.width, 1, 9) - 1)]);
    FcPatternAddInteger(pattern.get(), FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);

    std::optional<InstalledFace> face;
    {
        const std::lock_guard lock(queryMutex);
        // FcFontMatch expects the configuration's rules applied first and the defaults filled in
        // after them.
        FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        const Pattern found(FcFontMatch(config, pattern.get(), &result));
        // FaceOf copies the strings before found is destroyed at the end of this block, still
        // under the lock.
        if (found && result == FcResultMatch) face = FaceOf(found.get());
    }
    if (!face) return std::nullopt;
    FaceMatch match{std::move(*face)};
    // Bold 700 on a 400 face is synthesised; on a 600 face it is not, nor is a request for 500.
    match.syntheticBold = style.weight >= 600 && match.face.weight < 600;
    match.syntheticItalic = style.italic && !match.face.italic;
    return match;
}

std::optional<FaceMatch> FontList::Match(std::string_view family, const FaceStyle& style) const {
    if (family.empty()) return std::nullopt;
    const std::optional<std::string_view> alias = AliasedFamily(family);
    // fontconfig always offers some face; it counts only when it is the family asked for or its stand-in.
    const auto isOneOf = [&](const FaceMatch& match, std::string_view wanted) {
        return std::any_of(match.face.families.begin(), match.face.families.end(),
                           [&](const std::string& name) { return EqualsIgnoringAsciiCase(name, wanted); });
    };
    if (auto match = BestMatch(family, style)) {
        if (isOneOf(*match, family) || (alias && isOneOf(*match, *alias))) return match;
    }
    // The first query may have ended at an unrelated face if the configuration has no rule for the
    // Windows name. Tahoma is then asked for again as DejaVu Sans.
    if (alias) {
        if (auto match = BestMatch(*alias, style); match && isOneOf(*match, *alias)) return match;
    }
    return std::nullopt;
}

namespace {

struct ProcessListSlot {
    std::mutex mutex;
    std::shared_ptr<const FontList> list;
};

// Made on the first call, so statics of other files can use it during their own initialisation.
ProcessListSlot& Slot() {
    static ProcessListSlot slot;
    return slot;
}

}  // namespace

std::shared_ptr<const FontList> ProcessFontList() {
    ProcessListSlot& slot = Slot();
    // Held while loading, so threads that arrive together get one list and do not each load their
    // own.
    const std::lock_guard lock(slot.mutex);
    if (!slot.list) slot.list = FontList::LoadSystem();
    return slot.list;
}

void SetProcessFontList(std::shared_ptr<const FontList> list) {
    ProcessListSlot& slot = Slot();
    const std::lock_guard lock(slot.mutex);
    slot.list = std::move(list);
}

}  // namespace Platform::Fonts
