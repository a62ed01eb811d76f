#pragma once

// File and folder dialogs. The functions build one request (kind, initial folder, default name, filters,
// title, owner) and hand it to the installed FileDialogProvider while the owner's sibling windows are
// disabled; cancel and failure both give a null path. The default provider runs a chooser program in
// zenity's command-line form (see ChooserFileDialogProvider); tests install a scripted one. UI thread only;
// each call blocks until the dialog ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/native/platform_support.h"
#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace UI::Native {

struct FileFilter {
    String name;
    String pattern;  ///< ";"-separated patterns, as "*.png;*.jpg"
    bool operator==(const FileFilter&) const = default;
};

/// Names and patterns are each cut at "\n"; pairs are taken while names remain, a missing pattern empty.
[[nodiscard]] std::vector<FileFilter> ParseFileFilters(const String& names, const String& patterns);
/// The filters as one list: name, NUL, pattern, NUL for each, then a final NUL; empty without filters.
[[nodiscard]] std::string FilterList(const std::vector<FileFilter>& filters);

struct FileDialogRequest {
    enum class Kind { Save, OpenOne, OpenMany, Folder };
    Kind kind = Kind::OpenOne;
    FilePath initialFolder;  ///< absolute with a trailing "/", or empty
    String defaultFileName;
    std::vector<FileFilter> filters;
    int32_t initialFilter = 0;  ///< 0-based
    String title;
    NativeWindow owner = nullptr;
};

/// The chosen paths in the dialog's order (one for all kinds but OpenMany); nothing when cancelled.
struct FileDialogAnswer {
    std::vector<FilePath> paths;
    std::optional<int32_t> filterIndex;  ///< the 0-based filter last chosen, when the dialog tells
};

class FileDialogProvider {
public:
    virtual ~FileDialogProvider() = default;
    [[nodiscard]] virtual std::optional<FileDialogAnswer> Run(const FileDialogRequest& request) = 0;

    /// The installed provider: the chooser program unless one was installed. Never null; not owned.
    [[nodiscard]] static FileDialogProvider& Instance() noexcept;
    /// Installs `provider` (null: the chooser program again) and answers the one it replaces (null for the
    /// chooser).
    static FileDialogProvider* SetInstance(FileDialogProvider* provider) noexcept;
};

/// Runs a chooser program with zenity's arguments (--file-selection, --save, --multiple, --directory,
/// --file-filter, --filename, --title) as an argument vector and reads one path a line from its output. No
/// program, a program that fails, or one that prints nothing: cancel.
class ChooserFileDialogProvider final : public FileDialogProvider {
public:
    /// `program` is a name looked up in PATH or a path; empty means none.
    explicit ChooserFileDialogProvider(std::string program) : program(std::move(program)) {}
    std::optional<FileDialogAnswer> Run(const FileDialogRequest& request) override;
    /// The argument vector Run starts.
    [[nodiscard]] std::vector<std::string> Arguments(const FileDialogRequest& request) const;

private:
    std::string program;
};

/// The chooser of the default provider: $VN_FILE_CHOOSER when set (an empty value means none), else "zenity".
[[nodiscard]] std::string DefaultChooserProgram();

/// Upper bound of the files one multiple choice gives; further paths are dropped.
inline constexpr size_t kMaxChosenFiles = 100000;

struct OpenFileDialogOptions {
    FilePath initialFolder;
    String defaultFileName;
    String filterNames;     ///< "\n"-separated
    String filterPatterns;  ///< "\n"-separated, paired with the names
    int32_t initialFilterIndex = 0;
    String title;
    NativeWindow owner = nullptr;
    /// Receives the 0-based filter index before the dialog (-1 without filters) and the one chosen.
    int32_t* selectedFilterIndex = nullptr;
    /// When set, several files may be chosen and all go here; the function then answers null.
    std::vector<FilePath>* selectedFiles = nullptr;
};

[[nodiscard]] FilePath ShowSaveFileDialog(const FilePath& initialFolder, const String& defaultFileName,
                                          const String& filterNames, const String& filterPatterns,
                                          const String& title, NativeWindow owner);
[[nodiscard]] FilePath ShowOpenFileDialog(const FilePath& initialFolder, const String& defaultFileName,
                                          const String& filterNames, const String& filterPatterns,
                                          const String& title, NativeWindow owner);
FilePath ShowOpenFilesDialog(const OpenFileDialogOptions& options);
/// The chosen folder ending in "/"; null when cancelled.
[[nodiscard]] FilePath ShowBrowseForFolderDialog(const FilePath& initialFolder, const String& title,
                                                 NativeWindow owner);

}  // namespace UI::Native
