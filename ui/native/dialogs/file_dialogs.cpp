/*
 * Builds a request from each public dialog call, runs it with the owner handed to a modal window
 * disabler, and turns the answer into simplified paths, a null path standing for a cancel. The
 * request goes to the installed provider or, when there is none, to a chooser program that prints
 * the chosen paths one a line. The installed provider is the state all calls share; it is not
 * owned here, so it has to stay alive until it is replaced.
 */
#include "ui/native/dialogs/file_dialogs.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/shell/run_program.h"
#include "ui/core/helpers/window_system.h"

namespace UI::Native {
namespace {

std::atomic<FileDialogProvider*> installedProvider{nullptr};

// Built on first use, so a change to the environment setting after that has no effect.
FileDialogProvider& DefaultProvider() {
    static ChooserFileDialogProvider chooser(DefaultChooserProgram());
    return chooser;
}

// The trailing slash is needed because Arguments() joins folder and file name without a separator:
// "/home/u/" and "a.wav" give "/home/u/a.wav".
FilePath InitialFolder(const FilePath& folder) {
    if (folder.IsNull() || folder.IsEmpty()) return FilePath();
    return FilePath::WithTrailingSlash(FilePath::MakeAbsolute(folder));
}

std::optional<FileDialogAnswer> RunDialog(const FileDialogRequest& request) {
    // A named local, so that it lives until Run() has returned; an unnamed temporary would be gone
    // before the dialog starts.
    const ModalWindowDisabler disabler(request.owner);
    return FileDialogProvider::Instance().Run(request);
}

// A cancel, an answer without paths and an empty first path all give a null path.
FilePath FirstPath(const std::optional<FileDialogAnswer>& answer) {
    if (!answer || answer->paths.empty() || answer->paths.front().IsEmpty()) return FilePath();
    return FilePath::Simplified(answer->paths.front());
}

FilePath ShowOneFileDialog(FileDialogRequest::Kind kind, const FilePath& initialFolder, const String& defaultFileName,
                           const String& filterNames, const String& filterPatterns, const String& title,
                           NativeWindow owner) {
    FileDialogRequest request;
    request.kind = kind;
    request.initialFolder = InitialFolder(initialFolder);
    request.defaultFileName = defaultFileName;
    request.filters = ParseFileFilters(filterNames, filterPatterns);
    request.title = title;
    request.owner = owner;
    return FirstPath(RunDialog(request));
}

}  // namespace

std::vector<FileFilter> ParseFileFilters(const String& names, const String& patterns) {
    const std::vector<String> nameItems = String::SplitList('\n', names);
    const std::vector<String> patternItems = String::SplitList('\n', patterns);
    std::vector<FileFilter> filters;
    // The names decide the count: a name without a pattern gets an empty one, and surplus patterns
    // are dropped.
    for (size_t i = 0; i < nameItems.size(); ++i)
        filters.push_back({nameItems[i], i < patternItems.size() ? patternItems[i] : String("")});
    return filters;
}

std::string FilterList(const std::vector<FileFilter>& filters) {
    // No filters give an empty string, not a lone terminating NUL.
    if (filters.empty()) return {};
    std::string list;
    for (const auto& filter : filters) {
        list += filter.name.Utf8();
        list += '\0';
        list += filter.pattern.Utf8();
        list += '\0';
    }
    list += '\0';
    return list;
}

FileDialogProvider& FileDialogProvider::Instance() noexcept {
    FileDialogProvider* provider = installedProvider.load();
    return provider != nullptr ? *provider : DefaultProvider();
}

// Returns the former provider so that the caller can put it back; null brings back the default
// chooser.
FileDialogProvider* FileDialogProvider::SetInstance(FileDialogProvider* provider) noexcept {
    return installedProvider.exchange(provider);
}

std::string DefaultChooserProgram() {
    const char* setting = std::getenv("VN_FILE_CHOOSER");
    // A variable that is set but empty is kept as an empty name, which makes Run() answer nullopt
    // without starting a program.
    return setting != nullptr ? std::string(setting) : std::string("zenity");
}

std::vector<std::string> ChooserFileDialogProvider::Arguments(const FileDialogRequest& request) const {
    using Kind = FileDialogRequest::Kind;
    std::vector<std::string> argv{program, "--file-selection"};
    switch (request.kind) {
        case Kind::Save: argv.emplace_back("--save"); break;
        case Kind::OpenOne: break;
        case Kind::OpenMany:
            argv.emplace_back("--multiple");
            argv.emplace_back("--separator=\n");  // one path a line: names may hold "|", zenity's default
            break;
        case Kind::Folder: argv.emplace_back("--directory"); break;
    }
    if (!request.title.IsEmpty()) argv.push_back("--title=" + request.title.Utf8());
    if (!request.initialFolder.IsEmpty() || !request.defaultFileName.IsEmpty())
        argv.push_back("--filename=" + request.initialFolder.Utf8() + request.defaultFileName.Utf8());
    // zenity offers the first filter first; the initial one goes first, the others keep their order.
    std::vector<FileFilter> filters = request.filters;
    // Index 0 is in front already, and -1 or an index past the end leaves the order alone. With A,
    // B, C and index 2 the rotation gives C, A, B.
    if (request.initialFilter > 0 && static_cast<size_t>(request.initialFilter) < filters.size())
        std::rotate(filters.begin(), filters.begin() + request.initialFilter,
                    filters.begin() + request.initialFilter + 1);
    for (const auto& filter : filters)
        argv.push_back("--file-filter=" + filter.name.Utf8() + " | " + filter.pattern.ReplaceChar(';', ' ').Utf8());
    return argv;
}

std::optional<FileDialogAnswer> ChooserFileDialogProvider::Run(const FileDialogRequest& request) {
    if (program.empty()) return std::nullopt;
    const std::optional<std::string> output = Platform::Shell::RunAndReadOutput(Arguments(request));
    if (!output) return std::nullopt;
    FileDialogAnswer answer;
    // The line break after the last path yields an empty item, which is skipped.
    for (const String& line : String::SplitList('\n', String(*output)))
        if (!line.IsEmpty()) answer.paths.emplace_back(line);
    if (answer.paths.empty()) return std::nullopt;
    // Runs after the check for no paths, so it can only shrink the list and never adds an empty
    // path.
    if (request.kind != FileDialogRequest::Kind::OpenMany) answer.paths.resize(1);
    return answer;
}

FilePath ShowSaveFileDialog(const FilePath& initialFolder, const String& defaultFileName, const String& filterNames,
                            const String& filterPatterns, const String& title, NativeWindow owner) {
    return ShowOneFileDialog(FileDialogRequest::Kind::Save, initialFolder, defaultFileName, filterNames,
                             filterPatterns, title, owner);
}

FilePath ShowOpenFileDialog(const FilePath& initialFolder, const String& defaultFileName, const String& filterNames,
                            const String& filterPatterns, const String& title, NativeWindow owner) {
    return ShowOneFileDialog(FileDialogRequest::Kind::OpenOne, initialFolder, defaultFileName, filterNames,
                             filterPatterns, title, owner);
}

FilePath ShowOpenFilesDialog(const OpenFileDialogOptions& options) {
    FileDialogRequest request;
    request.kind = options.selectedFiles != nullptr ? FileDialogRequest::Kind::OpenMany : FileDialogRequest::Kind::OpenOne;
    request.initialFolder = InitialFolder(options.initialFolder);
    request.defaultFileName = options.defaultFileName;
    request.filters = ParseFileFilters(options.filterNames, options.filterPatterns);
    // Without filters the index is -1, whatever the options ask for.
    request.initialFilter = request.filters.empty() ? -1 : options.initialFilterIndex;
    request.title = options.title;
    request.owner = options.owner;
    // Written before the dialog runs, so after a cancel, or an answer that names no filter, the
    // caller reads the initial index.
    if (options.selectedFilterIndex != nullptr) *options.selectedFilterIndex = request.initialFilter;
    const std::optional<FileDialogAnswer> answer = RunDialog(request);
    if (answer && answer->filterIndex && options.selectedFilterIndex != nullptr)
        *options.selectedFilterIndex = *answer->filterIndex;
    if (options.selectedFiles == nullptr) return FirstPath(answer);
    // Cleared before the check for a cancel, so that files from an earlier call are not taken for
    // a new choice.
    options.selectedFiles->clear();
    if (!answer) return FilePath();
    for (const FilePath& path : answer->paths) {
        // Counts the paths stored, so empty ones do not use up the limit; paths beyond it are
        // dropped without notice.
        if (options.selectedFiles->size() >= kMaxChosenFiles) break;
        if (!path.IsEmpty()) options.selectedFiles->push_back(FilePath::Simplified(path));
    }
    return FilePath();
}

FilePath ShowBrowseForFolderDialog(const FilePath& initialFolder, const String& title, NativeWindow owner) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.initialFolder = InitialFolder(initialFolder);
    request.title = title;
    request.owner = owner;
    const FilePath chosen = FirstPath(RunDialog(request));
    // A null path is returned as it is, so that a cancel stays recognisable by IsNull().
    return chosen.IsNull() ? chosen : FilePath::WithTrailingSlash(chosen);
}

}  // namespace UI::Native
