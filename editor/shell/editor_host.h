#pragma once

// What the editor needs of the plug-in instance that opened it: the element set, the build text, the
// host's resize and gesture callbacks, the reopen state and the settings. The instance implements it; the
// editor never sees the boundary. UI thread only.

#include <cstdint>
#include <span>
#include <utility>

#include "vnbase/util/string.h"

namespace DSP {
class DSPSetBase;
class Element;
}  // namespace DSP
namespace Util {
class ConfigFile;
}

namespace UI {

/// One DSP parameter a control shows: its element and the parameter's key.
using ControllerReference = std::pair<DSP::Element*, String>;

class EditorHost {
public:
    virtual ~EditorHost() = default;

    [[nodiscard]] virtual DSP::DSPSetBase& GetEditorDSPSet() = 0;
    /// "v<version>.<build>.<platform>.<format>".
    [[nodiscard]] virtual String GetBuildDescription() = 0;
    /// Whether the host lets the editor resize itself.
    [[nodiscard]] virtual bool IsHostFlagSet() = 0;
    virtual void RequestEditorResize(int32_t width, int32_t height) = 0;
    /// Mouse event type and flags over controls showing `controllers`; true when the host took the gesture.
    [[nodiscard]] virtual bool RequestControlGesture(int type, unsigned modifiers,
                                                     std::span<const ControllerReference> controllers) = 0;
    /// A rebuild on another thread left an editor reopen for the instance's timer.
    [[nodiscard]] virtual bool IsEditorReopenPending() const = 0;
    /// Null when the instance has no settings store.
    [[nodiscard]] virtual Util::ConfigFile* GetEditorConfigFile() = 0;
    /// The undo history's posted notice has arrived.
    virtual void ClearHistoryNotificationPending() {}
    /// Opens the help file at the topic; false when it is missing.
    [[nodiscard]] virtual bool OpenHelpFile(int32_t topic) = 0;
    /// The user's data folder of the product, ending in "/" and made when missing.
    [[nodiscard]] virtual String GetAppDataFolder() = 0;
    /// The wrapper's format code (0 "SA") and its name.
    [[nodiscard]] virtual int32_t GetHostFormatCode() const = 0;
    [[nodiscard]] virtual String GetHostFormatName() const = 0;
    /// The file name of the host's executable.
    [[nodiscard]] virtual String GetHostExecutableName() const = 0;
    /// Whether the host application recognised from that name takes editor resizes (false when none is
    /// recognised).
    [[nodiscard]] virtual bool HostApplicationResizesEditor() const = 0;
    /// The controller context's hooks around the editor's main window.
    virtual void OnMainWindowCreated() {}
    virtual void OnMainWindowDestroyed() {}
};

}  // namespace UI
