#include "ui/core/layout/layout_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "properties/property_holder.h"
#include "properties/style_sheet.h"
#include "ui/core/geometry/geometry.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/file.h"

namespace UI {

using Tamsel::DesignInterface;

namespace LayoutFile {

namespace {

// The diagnostics go nowhere: a layout problem is never shown, only passed over.
void Diagnose(const String& /*text*/) {}

String Attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return String(value != nullptr ? value : "");
}

bool HasValue(const TiXmlElement& element, const char* name) {
    return !Attribute(element, name).IsEmpty();
}

bool IsChildElement(std::string_view name) {
    return name == "Child" || name == "NewChild";
}

// Text that does not parse counts as 0.
int64_t IntAttribute(const TiXmlElement& element, const char* name) {
    return Attribute(element, name).ToInt().value_or(0);
}

int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The files being read on this thread, outermost first: a file is never read inside itself, so a layout
// naming itself, or a cycle of layouts, ends instead of recursing.
thread_local std::vector<std::string> filesBeingRead;

class ReadGuard {
public:
    explicit ReadGuard(const String& relativePath) {
        const std::string& path = relativePath.Utf8();
        if (filesBeingRead.size() > static_cast<std::size_t>(kMaxSubLayoutDepth) ||
            std::ranges::find(filesBeingRead, path) != filesBeingRead.end())
            return;
        filesBeingRead.push_back(path);
        entered = true;
    }
    ~ReadGuard() {
        if (entered) filesBeingRead.pop_back();
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

    [[nodiscard]] bool Entered() const noexcept { return entered; }

private:
    bool entered = false;
};

// The files of one save, outermost first, each with its text once printed. A sub-layout that two windows
// read is written once, by the first of them in tree order: a later window whose text for it differs is
// refused and the save reported as failed, so that the first window's edits are not overwritten by the last.
struct FileBeingWritten {
    std::string path;
    std::optional<std::string> text;  // none while its own tree is printed
};
thread_local std::vector<FileBeingWritten> filesBeingWritten;
thread_local int saveDepth = 0;

class SaveSession {
public:
    SaveSession() { ++saveDepth; }
    ~SaveSession() {
        if (--saveDepth == 0) filesBeingWritten.clear();
    }
    SaveSession(const SaveSession&) = delete;
    SaveSession& operator=(const SaveSession&) = delete;
};

FilePath JoinPath(const FilePath& folder, const String& relativePath) {
    std::string joined = folder.Utf8();
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return FilePath::Simplified(FilePath(joined + relativePath.Utf8()));
}

Canvas* CanvasOf(Frame& frame) {
    return frame.GetCanvas();
}

std::vector<DesignInterface*> TopLevelObjects(Frame& frame) {
    std::vector<DesignInterface*> objects;
    for (Window* window : frame.GetTopLevelWindows())
        objects.push_back(window->GetDesignInterface());
    return objects;
}

void FireInOrder(std::vector<Util::PropertyChangeNotice>& notices) {
    // Failures carry -1 and so sort last as unsigned numbers; they fire nothing.
    std::ranges::stable_sort(notices, {}, [](const Util::PropertyChangeNotice& notice) {
        return static_cast<uint32_t>(notice.GetOrder());
    });
    for (Util::PropertyChangeNotice& notice : notices) {
        const Util::PropertyChangeNotice fired = std::move(notice);
    }
}

}  // namespace

String GetDocumentType() {
    return String("%1-%2").Arg("VnCanvasLayout").Arg(1);
}

String GetRelativePath(const Canvas& canvas, const String& key) {
    return canvas.GetLayoutFolder() + "/" + key + ".layout";
}

// ---- writing
// ------------------------------------------------------------------------------------------------

void WriteGeometry(const DesignInterface& object, TiXmlElement& element, SaveFlags flags) {
    const Rect rect = object.GetRect();
    if (flags.saveX) element.SetAttribute("X", String::FromInt(rect.left).CStr());
    if (flags.saveY) element.SetAttribute("Y", String::FromInt(rect.top).CStr());
    if (flags.saveWidth)
        element.SetAttribute("Width", String::FromInt(Clamped(int64_t{rect.right} - rect.left + 1)).CStr());
    if (flags.saveHeight)
        element.SetAttribute("Height", String::FromInt(Clamped(int64_t{rect.bottom} - rect.top + 1)).CStr());
}

void WriteProperties(Canvas& canvas, const DesignInterface& object, TiXmlElement& element) {
    const Util::PropertyHolder* holder = object.GetPropertyHolder();
    if (holder == nullptr) return;
    // The serializer answers the overridden properties already sorted by name, byte by byte.
    for (const auto& property : canvas.GetSerializer().SerializeProperties(*holder)) {
        if (property.name.IsEmpty() || property.typeName.IsEmpty()) continue;
        auto* written = new TiXmlElement("Property");
        written->SetAttribute("Name", property.name.CStr());
        written->SetAttribute("Type", property.typeName.CStr());
        written->SetAttribute("Value", property.valueText.CStr());
        element.LinkEndChild(written);
    }
}

TiXmlElement* WriteChildElement(Canvas& canvas, DesignInterface& object, TiXmlElement& parentElement) {
    const bool created = object.IsCreatedDynamically();
    auto* element = new TiXmlElement(created ? "NewChild" : "Child");
    element->SetAttribute("Name", object.GetLayoutName().CStr());
    parentElement.LinkEndChild(element);
    if (created) {
        const std::optional<String> type = canvas.GetWindowFactory().GetTypeName(&object);
        if (!type) {
            Diagnose(String("Child %1 did not have its type registered with the WindowFactory")
                         .Arg(object.GetLayoutName()));
            return nullptr;
        }
        element->SetAttribute("Type", type->CStr());
    }
    if (static_cast<LayoutSaveMode>(object.GetDesignRole()) != LayoutSaveMode::NoSave) {
        WriteGeometry(object, *element,
                      {object.GetSaveXPosition(), object.GetSaveYPosition(), object.GetSaveWidth(),
                       object.GetSaveHeight(), false});
    }
    if (object.GetLayoutHidden()) element->SetAttribute("Hidden", "true");
    if (object.GetSaveProperties()) WriteProperties(canvas, object, *element);
    return element;
}

bool WriteChild(const FilePath& folder, Canvas& canvas, DesignInterface& object,
                TiXmlElement& parentElement) {
    const LayoutSaveMode mode = static_cast<LayoutSaveMode>(object.GetDesignRole());
    TiXmlElement* element = nullptr;
    if (mode == LayoutSaveMode::Save || mode == LayoutSaveMode::SaveWithRootGeometry ||
        mode == LayoutSaveMode::SaveChildrenSeparately || object.IsCreatedDynamically()) {
        element = WriteChildElement(canvas, object, parentElement);
        if (element == nullptr) return true;
    } else {
        element = new TiXmlElement("Child");
        element->SetAttribute("Name", object.GetLayoutName().CStr());
        parentElement.LinkEndChild(element);
    }

    bool written = true;
    bool layoutSet = false;
    const std::optional<String> key = object.GetLayoutKey();
    const bool hasKey = key && !key->IsEmpty();
    if (hasKey) {
        Frame* frame = object.GetFrame();
        // A key that would leave the layout folder writes no file; the edits of that subtree are not saved.
        if (!IsValidLayoutKey(*key) || frame == nullptr) {
            written = false;
        } else {
            written = SaveFile(folder, GetRelativePath(canvas, *key), *frame, &object, SaveFlags{});
            if (object.RecordsLayoutKey()) {
                element->SetAttribute("Layout", key->CStr());
                layoutSet = true;
            }
        }
    } else if (mode != LayoutSaveMode::SaveChildrenSeparately && mode != LayoutSaveMode::NoSave) {
        for (DesignInterface* child : object.GetChildren()) {
            if (child != nullptr && !child->IsDialog())
                written = WriteChild(folder, canvas, *child, *element) && written;
        }
    }

    if (!HasValue(*element, "X") && !HasValue(*element, "Width") && !layoutSet &&
        std::string_view(element->Value()) != "NewChild" && element->FirstChildElement() == nullptr)
        parentElement.RemoveChild(element);
    return written;
}

PrintedLayout PrintLayout(const FilePath& folder, Frame& frame, DesignInterface* root, SaveFlags flags) {
    const SaveSession session;  // the sub-layouts it writes belong to one save
    PrintedLayout printed;
    Canvas* canvas = CanvasOf(frame);
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
    auto* rootElement = new TiXmlElement(GetDocumentType().CStr());
    document.LinkEndChild(rootElement);
    if (canvas != nullptr) {
        if (root != nullptr && static_cast<LayoutSaveMode>(root->GetDesignRole()) != LayoutSaveMode::SaveChildrenSeparately) {
            WriteGeometry(*root, *rootElement, flags);
            if (flags.saveProperties) WriteProperties(*canvas, *root, *rootElement);
        }
        // The layout this file's root named when it was read: written back, or the next save would drop it.
        if (root != nullptr)
            if (const std::optional<String> include = root->GetLayoutInclude())
                rootElement->SetAttribute("Layout", include->CStr());
        for (DesignInterface* object : root != nullptr ? root->GetChildren() : TopLevelObjects(frame)) {
            if (object != nullptr && !object->IsDialog())
                printed.subLayoutsWritten =
                    WriteChild(folder, *canvas, *object, *rootElement) && printed.subLayoutsWritten;
        }
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    document.Accept(&printer);
    // The files' Windows-made peers end their lines with CR LF. The printer's own "\n" becomes that here:
    // TinyXML escapes control characters inside values, so every "\n" is a line end (and setting the
    // printer's line break instead trips GCC 12's -O3 string warnings inside TinyXML's header).
    const std::string& lines = printer.Str();
    printed.text.reserve(lines.size() + lines.size() / 16);
    for (const char c : lines) {
        if (c == '\n') printed.text += '\r';
        printed.text += c;
    }
    return printed;
}

bool SaveFile(const FilePath& folder, const String& relativePath, Frame& frame, DesignInterface* root,
              SaveFlags flags) {
    // Without a folder the file would land wherever the host's working directory is.
    if (folder.Trim().IsEmpty() || CanvasOf(frame) == nullptr) return false;
    const FilePath path = JoinPath(folder, relativePath);
    const SaveSession session;
    const auto earlier = std::ranges::find(filesBeingWritten, path.Utf8(), &FileBeingWritten::path);
    if (earlier != filesBeingWritten.end()) {
        const auto index = static_cast<std::size_t>(earlier - filesBeingWritten.begin());
        // A file that its own tree names again can hold only one of the two.
        if (!earlier->text) {
            Diagnose(String("Layout %1 is named inside itself").Arg(path));
            return false;
        }
        const PrintedLayout printed = PrintLayout(folder, frame, root, flags);
        if (printed.text == *filesBeingWritten[index].text) return printed.subLayoutsWritten;
        Diagnose(String("Layout %1 is read by two windows that differ; the first one's is kept").Arg(path));
        return false;
    }
    filesBeingWritten.push_back({path.Utf8(), std::nullopt});
    const std::size_t index = filesBeingWritten.size() - 1;
    const PrintedLayout printed = PrintLayout(folder, frame, root, flags);
    filesBeingWritten[index].text = printed.text;
    Util::File file(path);
    if (!file.Open(Util::File::OpenMode::Write | Util::File::OpenMode::Truncate)) {
        Diagnose(String("Can't save XML file %1").Arg(path));
        return false;
    }
    const bool stored =
        file.Write(printed.text.data(), static_cast<uint32_t>(printed.text.size())).has_value();
    const bool closed = file.Close().has_value();
    return stored && closed && printed.subLayoutsWritten;
}

// ---- reading
// ------------------------------------------------------------------------------------------------

void ReadGeometry(DesignInterface& target, const TiXmlElement& element) {
    const Rect start = target.GetRect();
    // Moving keeps the size; each corner and each span is cut to the 32-bit range (a "Width" of 2147483647
    // at x = 5 ends at the range's edge rather than past it).
    int32_t left = start.left, top = start.top;
    int64_t width = int64_t{start.right} - start.left + 1, height = int64_t{start.bottom} - start.top + 1;
    if (HasValue(element, "X")) left = Clamped(IntAttribute(element, "X"));
    if (HasValue(element, "Y")) top = Clamped(IntAttribute(element, "Y"));
    // A negative size means nothing to a window: it reads as empty.
    if (HasValue(element, "Width")) width = std::max<int64_t>(IntAttribute(element, "Width"), 0);
    if (HasValue(element, "Height")) height = std::max<int64_t>(IntAttribute(element, "Height"), 0);
    const Rect rect{left, SpanEnd(left, Clamped(width)), top, SpanEnd(top, Clamped(height))};
    target.SetRect(rect);
    target.setDefaultGeometry({0, rect.right - rect.left, 0, rect.bottom - rect.top});
}

Util::PropertyChangeNotice ReadProperty(Canvas& canvas, DesignInterface& target,
                                        const TiXmlElement& element) {
    Util::PropertyHolder* holder = target.GetPropertyHolder();
    if (holder == nullptr || std::string_view(element.Value()) != "Property") return {};
    const String type = Attribute(element, "Type");
    const String name = Attribute(element, "Name");
    if (type.IsEmpty() || name.IsEmpty()) return {};
    const String value = Attribute(element, "Value");
    String resolved = value;
    if (const auto& sheet = canvas.GetStyleSheet()) {
        const checked_value<String> variable = sheet->ResolveVariables(value);
        // A variable the stylesheet does not have gives no value to set.
        if (!variable.IsValid()) return {};
        resolved = variable.Value();
    }
    Util::PropertyChangeNotice notice =
        canvas.GetSerializer().DeserializeProperty(*holder, name, type, resolved);
    if (!notice.Succeeded()) {
        Diagnose(String("Unhandled property type \"%1\"").Arg(type));
        return notice;
    }
    if (value.Utf8() != resolved.Utf8()) (void)holder->SetPropertyStyleSheetVariable(name, value);
    if (name == "Class") {
        std::vector<String> classes;
        resolved.Simplify().Split(' ', classes);
        for (const String& className : classes)
            holder->ApplyStyleSheetClass(className);
    }
    return notice;
}

bool LoadSubLayout(const FilePath& folder, Frame& frame, DesignInterface* target, const TiXmlElement& element,
                   bool isChild) {
    String key = Attribute(element, "Layout");
    const bool fromAttribute = !key.IsEmpty();
    if (target == nullptr) return false;
    if (!fromAttribute && isChild && !target->RecordsLayoutKey())
        key = target->GetLayoutKey().value_or(String(""));
    Canvas* canvas = CanvasOf(frame);
    // A key that would leave the layout folder is neither read nor kept, so no later save writes through it.
    const bool readable = !key.IsEmpty() && canvas != nullptr && IsValidLayoutKey(key);
    if (readable) (void)LoadFromResources(folder, GetRelativePath(*canvas, key), frame, target);
    if (!isChild) {
        // A root element's "Layout" names a file read into the same window along with this one: it is kept
        // (after that file's own root had its say) to be written back into this file. The window's own key
        // and save mode stay: taken as its key, it would send the next save into the other file and leave
        // this one without its reference.
        target->SetLayoutInclude(readable ? key : String(""));
    } else if (readable && fromAttribute) {
        target->SetDesignRole(static_cast<int32_t>(LayoutSaveMode::SaveChildrenSeparately));
        target->SetLayoutKey(key);
    }
    return readable;
}

DesignInterface* FindOrCreateChild(const FilePath& folder, Frame& frame, DesignInterface* parent,
                                   const TiXmlElement& element) {
    String name = Attribute(element, "Name");
    if (name.IsEmpty()) {
        const TiXmlNode* first = element.FirstChild();
        if (first == nullptr || first->ToText() == nullptr) return nullptr;
        name = String(first->Value());
    }
    DesignInterface* target = nullptr;
    if (std::string_view(element.Value()) == "Child") {
        for (DesignInterface* child : parent != nullptr ? parent->GetChildren() : TopLevelObjects(frame)) {
            if (child != nullptr && child->GetLayoutName().Utf8() == name.Utf8()) {
                target = child;
                break;
            }
        }
        if (target == nullptr) {
            Diagnose(String("Child %1 not found").Arg(name));
            return nullptr;
        }
    } else {
        const String type = Attribute(element, "Type");
        Canvas* canvas = CanvasOf(frame);
        if (type.IsEmpty() || canvas == nullptr) return nullptr;
        target = canvas->GetWindowFactory().CreateWindow(type, frame, parent, name);
        if (target == nullptr) {
            Diagnose(String("Could not create child %1 of type %2").Arg(name).Arg(type));
            return nullptr;
        }
        target->SetCreatedDynamically(true);
        target->SetDesignRole(static_cast<int32_t>(LayoutSaveMode::Save));
    }

    const String hidden = Attribute(element, "Hidden");
    const bool hide = hidden.Utf8() == "true";
    if (hide) {
        target->SetVisible(false);
        target->SetLayoutHidden(true);
    } else if (hidden.IsEmpty() && target->GetLayoutHidden()) {
        target->SetVisible(true);
        target->SetLayoutHidden(false);
    }
    if (HasValue(element, "X") || HasValue(element, "Y") || HasValue(element, "Width") ||
        HasValue(element, "Height")) {
        ReadGeometry(*target, element);
        if (hide) target->SetVisible(false);
    }
    (void)LoadSubLayout(folder, frame, target, element, true);
    return target;
}

void ReadChild(const FilePath& folder, Frame& frame, DesignInterface* parent, const TiXmlElement& element) {
    DesignInterface* target = FindOrCreateChild(folder, frame, parent, element);
    if (target == nullptr) return;
    std::vector<const TiXmlElement*> properties;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string_view name = child->Value();
        if (name == "Property")
            properties.push_back(child);
        else if (IsChildElement(name))
            ReadChild(folder, frame, target, *child);
    }
    // Every property is set before any change signal fires; they then fire in registration order.
    if (Canvas* canvas = CanvasOf(frame)) {
        std::vector<Util::PropertyChangeNotice> notices;
        for (const TiXmlElement* property : properties)
            notices.push_back(ReadProperty(*canvas, *target, *property));
        FireInOrder(notices);
    }
    target->LayoutLoaded();
}

bool ReadDocument(const FilePath& folder, const TiXmlDocument& document, Frame& frame,
                  DesignInterface* root) {
    const TiXmlElement* rootElement = document.FirstChildElement();
    if (rootElement == nullptr) return false;
    if (String(rootElement->Value()).Utf8() != GetDocumentType().Utf8()) {
        Diagnose(String("Invalid document type: %1").Arg(rootElement->Value()));
        return false;
    }
    if (root != nullptr && (HasValue(*rootElement, "X") || HasValue(*rootElement, "Width")))
        ReadGeometry(*root, *rootElement);
    (void)LoadSubLayout(folder, frame, root, *rootElement, false);
    Canvas* canvas = CanvasOf(frame);
    for (const TiXmlElement* child = rootElement->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string_view name = child->Value();
        if (IsChildElement(name)) {
            ReadChild(folder, frame, root, *child);
        } else if (name == "Property") {
            if (root != nullptr && canvas != nullptr) {
                const Util::PropertyChangeNotice fired = ReadProperty(*canvas, *root, *child);
            }
        } else {
            Diagnose(String("Unknown element \"%1\"").Arg(child->Value()));
        }
    }
    return true;
}

bool ReadText(const FilePath& folder, const std::string& text, Frame& frame, DesignInterface* root) {
    if (text.empty()) return false;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    return ReadDocument(folder, document, frame, root);
}

bool LoadFromFile(const FilePath& path, Frame& frame, DesignInterface* root) {
    if (!Util::File(path).Exists()) {
        Diagnose(String("File %1 does not exist").Arg(path));
        return false;
    }
    const auto bytes = Util::ReadWholeFile(path);
    if (!bytes || bytes->empty()) return false;
    // The sub-layouts of a file from disk are found through the resources, whose override is that folder.
    return ReadText(FilePath(), std::string(bytes->begin(), bytes->end()), frame, root);
}

bool LoadFromResources(const FilePath& folder, const String& relativePath, Frame& frame,
                       DesignInterface* root) {
    const ReadGuard guard(relativePath);
    if (!guard.Entered()) return false;
    if (!folder.Trim().IsEmpty()) {
        std::string absolute = FilePath::MakeAbsolute(folder).Utf8();
        std::ranges::replace(absolute, '\\', '/');
        while (!absolute.empty() && absolute.back() == '/')
            absolute.pop_back();
        if (LoadFromFile(FilePath(absolute + "/" + relativePath.Utf8()), frame, root)) return true;
    }
    Canvas* canvas = CanvasOf(frame);
    if (canvas == nullptr) return false;
    Util::EmbeddedResources& resources = canvas->GetResources();
    std::optional<Util::EmbeddedResources::Resource> data;
    if (HasResourceOverride(resources)) data = resources.GetOverrideResource(relativePath);
    if (!data || data->data == nullptr || data->size == 0) data = resources.GetEmbeddedResource(relativePath);
    if (!data || data->data == nullptr || data->size == 0) {
        Diagnose(String("Can't load media layout [%1]. This is case-sensitive.").Arg(relativePath));
        return false;
    }
    return ReadText(folder, std::string(reinterpret_cast<const char*>(data->data), data->size), frame, root);
}

bool LoadFile(const FilePath& folder, const String& relativePath, Frame& frame, DesignInterface* root) {
    const bool loaded = LoadFromResources(folder, relativePath, frame, root);
    if (loaded && root != nullptr) root->LayoutLoaded();
    return loaded;
}

}  // namespace LayoutFile
}  // namespace UI
