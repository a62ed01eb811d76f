#pragma once

// The window types a layout file may create by name: one factory per canvas, filled by whoever defines the
// window classes. It names a window's type by its run-time class when the window is written back. UI thread.

#include <functional>
#include <map>
#include <optional>
#include <typeindex>
#include <utility>

#include "ui/core/window/design_interface.h"
#include "vnbase/util/string.h"

namespace UI {

class Frame;

class WindowFactory {
public:
    /// Makes a window in the frame under the parent (none: top level) and answers its design interface, or
    /// none.
    using Creator = std::function<Tamsel::DesignInterface*(Frame& frame, Tamsel::DesignInterface* parent,
                                                           const String& name)>;
    using TypeMap = std::map<String, Creator>;

    /// Registers a type name with its creator and the run-time class it makes. False, and nothing changes,
    /// for an empty creator or a name or class registered before (the first registration stays).
    bool Register(const String& typeName, Creator creator, std::type_index type);

    /// The new window's design interface, marked created from a layout and attached last under the parent
    /// when the creator left it without one; none for an unknown name or when the creator made nothing.
    [[nodiscard]] Tamsel::DesignInterface* CreateWindow(const String& typeName, Frame& frame,
                                                        Tamsel::DesignInterface* parent, const String& name);
    /// The name registered for the object's run-time class; none for none.
    [[nodiscard]] std::optional<String> GetTypeName(const Tamsel::DesignInterface* object) const;
    /// The registered names in byte order (what the design tools' window maker lists).
    [[nodiscard]] std::pair<TypeMap::const_iterator, TypeMap::const_iterator> GetTypes() const {
        return {creators.begin(), creators.end()};
    }

private:
    TypeMap creators;
    std::map<std::type_index, String> typeNames;
};

}  // namespace UI
