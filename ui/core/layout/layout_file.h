#pragma once

// Layout files: where the windows of a tree sit, which are hidden, which were created in it and which named
// properties differ from their defaults, as XML ("VnCanvasLayout-1"). A window may keep part of its subtree
// in a file of its own (a sub-layout) named by its layout key. Files are written only into the resources'
// override folder, with CR LF line ends, and read from there first, then from the embedded archive.
//
// Windows are reached only through their design interfaces. Every failure passes over one element and goes
// on; a partial read stays applied. UI thread only.

#include <tinyxml.h>

#include "properties/property_serializer.h"
#include "ui/core/window/design_interface.h"
#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace UI {

class Canvas;
class Frame;

namespace LayoutFile {

/// Sub-layouts deeper than this are not read, so that no chain of files can exhaust the stack.
inline constexpr int kMaxSubLayoutDepth = 32;

/// Which attributes of the root element the writer sets.
struct SaveFlags {
    bool saveX = false;
    bool saveY = false;
    bool saveWidth = false;
    bool saveHeight = false;
    bool saveProperties = false;
};

/// "VnCanvasLayout-1": the root element's name.
[[nodiscard]] String GetDocumentType();
/// "<layout folder>/<key>.layout"; the key is not checked.
[[nodiscard]] String GetRelativePath(const Canvas& canvas, const String& key);

// ---- writing ----------------------------------------------------------------------------------------------

/// Writes folder + relativePath (missing folders are not created). No root: the frame's top-level windows.
/// False when the file cannot be written or any sub-layout file of the tree failed.
bool SaveFile(const FilePath& folder, const String& relativePath, Frame& frame, Tamsel::DesignInterface* root,
              SaveFlags flags);
/// The document as SaveFile prints it, with CR LF line ends, and whether every sub-layout was written.
struct PrintedLayout {
    std::string text;
    bool subLayoutsWritten = true;
};
[[nodiscard]] PrintedLayout PrintLayout(const FilePath& folder, Frame& frame, Tamsel::DesignInterface* root,
                                        SaveFlags flags);
/// Appends the object's element (or its name alone) and its subtree; false when a sub-layout failed.
bool WriteChild(const FilePath& folder, Canvas& canvas, Tamsel::DesignInterface& object,
                TiXmlElement& parentElement);
/// The full "Child" or "NewChild" element; none for a created window whose type has no registered name.
TiXmlElement* WriteChildElement(Canvas& canvas, Tamsel::DesignInterface& object, TiXmlElement& parentElement);
void WriteGeometry(const Tamsel::DesignInterface& object, TiXmlElement& element, SaveFlags flags);
/// The overridden properties, by name in byte order.
void WriteProperties(Canvas& canvas, const Tamsel::DesignInterface& object, TiXmlElement& element);

// ---- reading ----------------------------------------------------------------------------------------------

/// LoadFromResources, then the root's LayoutLoaded on success.
bool LoadFile(const FilePath& folder, const String& relativePath, Frame& frame,
              Tamsel::DesignInterface* root);
/// The folder's file when the folder is given and reads, else the override folder's or the archive's copy.
/// False for a file that is on the chain of files being read or past kMaxSubLayoutDepth.
bool LoadFromResources(const FilePath& folder, const String& relativePath, Frame& frame,
                       Tamsel::DesignInterface* root);
bool LoadFromFile(const FilePath& path, Frame& frame, Tamsel::DesignInterface* root);
/// Parses the bytes and reads them; false for no bytes, malformed XML or another root element.
bool ReadText(const FilePath& folder, const std::string& text, Frame& frame, Tamsel::DesignInterface* root);
bool ReadDocument(const FilePath& folder, const TiXmlDocument& document, Frame& frame,
                  Tamsel::DesignInterface* root);
void ReadChild(const FilePath& folder, Frame& frame, Tamsel::DesignInterface* parent,
               const TiXmlElement& element);
[[nodiscard]] Tamsel::DesignInterface* FindOrCreateChild(const FilePath& folder, Frame& frame,
                                                         Tamsel::DesignInterface* parent,
                                                         const TiXmlElement& element);
void ReadGeometry(Tamsel::DesignInterface& target, const TiXmlElement& element);
/// Sets one property; the notice fires its change signal when it is destroyed (order -1: nothing was set).
[[nodiscard]] Util::PropertyChangeNotice ReadProperty(Canvas& canvas, Tamsel::DesignInterface& target,
                                                      const TiXmlElement& element);
bool LoadSubLayout(const FilePath& folder, Frame& frame, Tamsel::DesignInterface* target,
                   const TiXmlElement& element, bool isChild);

}  // namespace LayoutFile
}  // namespace UI
