// "resourcedir": the folder whose files replace the embedded resources, made and filled on request.

#include <expected>

#include "diagnostics/console/console_command.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/file.h"
#include "vnbase/util/file_error.h"
#include "vnbase/util/file_path.h"

namespace ConsoleCommand {

// Switches the delegate between the embedded resources and a folder on disk, as the console line
// asks. ChangeResourceDirectory reads the line and, for a folder that does not exist yet, asks
// first, then creates it and has WriteEmbeddedResources write one file per resource name. The
// first error ends the dump and travels back as a Util::FileError for the message box. The
// delegate learns of a new folder only after the whole dump has succeeded.
std::expected<void, Util::FileError> WriteEmbeddedResource(Util::EmbeddedResources& resources, const FilePath& folder,
                                                       const String& name) {
    // Plain concatenation, so the folder must already end in a separator; ChangeResourceDirectory
    // sees to that.
    const FilePath path = FilePath::Simplified(FilePath(folder + name));
    // A name with ".." or a leading "/" would leave the folder: refused, nothing written.
    const FilePath normal = FilePath::LexicallyNormal(path);
    if (!normal.StartsWith(FilePath::LexicallyNormal(folder)))
        return std::unexpected(Util::FileError(Util::FileError::kOpen, "Error opening file", normal));
    // A name may hold subfolders of its own, which have to exist before the file can be opened.
    const FilePath parent = FilePath::WithTrailingSeparator(FilePath::GetParent(path));
    if (!FilePath::IsDirectory(parent))
        if (auto made = FilePath::CreateDirectory(parent, true); !made) return std::unexpected(made.error());
    Util::File file(path);
    if (auto opened = file.Open(Util::File::OpenMode::Write | Util::File::OpenMode::Truncate); !opened)
        return std::unexpected(opened.error());
    // A resource that is missing or has no bytes leaves an empty file and counts as success.
    const auto resource = resources.GetEmbeddedResource(name);
    if (resource && resource->size > 0)
        if (auto written = file.Write(resource->data, resource->size); !written) return std::unexpected(written.error());
    // Closed explicitly so that an error on closing reaches the caller.
    if (auto closed = file.Close(); !closed) return std::unexpected(closed.error());
    return {};
}

std::expected<void, Util::FileError> WriteEmbeddedResources(Util::EmbeddedResources& resources, const FilePath& folder) {
    for (const String& name : resources.GetResourceNames())
        if (auto written = WriteEmbeddedResource(resources, folder, name); !written) return written;
    return {};
}

void Manager::ChangeResourceDirectory(const String& line) {
    if (line == "resourcedir") {
        delegate.SetResourceDirectory(std::nullopt);
        return;
    }
    // The command word has 11 characters and the blank after it makes 12, so "resourcedir C:\res"
    // yields "C:\res"; a line of 12 characters or fewer yields an empty argument.
    const String argument = line.Length() > 12 ? line.Mid(12) : String("");
    const FilePath folder = FilePath::WithTrailingSeparator(FilePath(argument));
    if (folder.IsNull() || folder.IsEmpty()) return;  // only blanks: no folder to make, nothing changes
    const String display =
        FilePath::WithTrailingSlash(FilePath::MakeAbsolute(folder)).ReplaceChar('/', '\\');
    // An existing folder is taken as it stands: no question, and nothing is written into it.
    if (FilePath::IsDirectory(folder)) {
        delegate.SetResourceDirectory(String(folder));
        return;
    }
    if (!question(String("Resource Directory"),
                  String("The resource directory \"%1\" does not exist. Create it and dump all resource files to it?")
                      .Arg(display))) {
        ShowBox(String("Resource Directory"),
                String("Because the directory \"%1\" was not created, the resources will not be overridden.")
                    .Arg(display),
                4);
        return;
    }
    // Without a canvas the shared instance supplies the resources.
    UI::Canvas* canvas = GetCanvas();
    Util::EmbeddedResources& resources = canvas != nullptr ? canvas->GetResources() : Util::EmbeddedResources::Instance();
    std::expected<void, Util::FileError> result;
    if (auto made = FilePath::CreateDirectory(folder, true); !made)
        result = std::unexpected(made.error());
    else
        result = WriteEmbeddedResources(resources, folder);
    if (!result) {
        ShowBox(String("Error!"),
                String("Could not create resource directory \"%1\". As a result, the resources will not be "
                       "overridden. Exception: \"%2\"")
                    .Arg(display)
                    .Arg(result.error().GetMessage()),
                1);
        return;
    }
    delegate.SetResourceDirectory(String(folder));
}

}  // namespace ConsoleCommand
