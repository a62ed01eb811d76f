#include "ui/native/atspi/dbus_api.h"

#include "platform/kernel/loaded_library.h"

namespace UI::Native::Atspi {

namespace {

DbusApi LoadDbus() noexcept {
    // Never closed: a connection's state and libdbus's threads live until the process ends.
    const auto library = Platform::LoadedLibrary::Open(VN_DBUS_SONAME);
    DbusApi api;
    bool all = true;
#define VN_DBUS_FIND(name) all = library.Find(api.name, "dbus_" #name) && all;
    VN_DBUS_FUNCTIONS(VN_DBUS_FIND)
#undef VN_DBUS_FIND
    // A partial table would fail somewhere in the middle of a conversation: all or nothing.
    if (!all) return DbusApi{};
    api.loaded = true;
    return api;
}

}  // namespace

const DbusApi& Dbus() noexcept {
    static const DbusApi api = LoadDbus();
    return api;
}

}  // namespace UI::Native::Atspi
