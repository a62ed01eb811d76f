// An assistive tool for tests: a separate process that reads an application over AT-SPI 2 with libatspi,
// as a screen reader would, and prints what it found, one "key=value" line each.
//
//   vn_atspi_probe APP find NAME ROLE        the object's role name, states, value and actions
//   vn_atspi_probe APP act NAME ROLE         runs the object's first action; "done=1" when it did
//   vn_atspi_probe APP tree                  every object, "depth role name" a line
//   vn_atspi_probe APP walk                  walks the tree again and again until killed ("walking" first)
//   vn_atspi_probe APP listen                prints focus, state and value events until killed
//                                            ("event=TYPE NAME DETAIL1" each, "listening" first)
//
// The application is looked for among the desktop's children for up to a minute. Exit code 0 when what
// was asked for was found, 2 when not, 3 without the application.

#include <atspi/atspi.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

std::string Text(gchar* text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

AtspiAccessible* FindApplication(const std::string& name) {
    // The tests' one generous bound; this program builds on its own, without the project's headers.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        const gint count = atspi_accessible_get_child_count(desktop, nullptr);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (app == nullptr) continue;
            if (Text(atspi_accessible_get_name(app, nullptr)) == name) {
                g_object_unref(desktop);
                return app;
            }
            g_object_unref(app);
        }
        g_object_unref(desktop);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// Depth first; `visit` answers true to stop. Bounded, so a broken tree cannot keep the probe forever.
bool Walk(AtspiAccessible* object, int depth, const std::function<bool(AtspiAccessible*, int)>& visit, int& budget) {
    if (--budget < 0 || depth > 32) return false;
    if (visit(object, depth)) return true;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (child == nullptr) continue;
        const bool stop = Walk(child, depth + 1, visit, budget);
        g_object_unref(child);
        if (stop) return true;
    }
    return false;
}

AtspiAccessible* Find(AtspiAccessible* app, const std::string& name, const std::string& role) {
    AtspiAccessible* found = nullptr;
    int budget = 5000;
    (void)Walk(app, 0, [&](AtspiAccessible* object, int) {
        if (Text(atspi_accessible_get_name(object, nullptr)) != name) return false;
        if (Text(atspi_accessible_get_role_name(object, nullptr)) != role) return false;
        found = static_cast<AtspiAccessible*>(g_object_ref(object));
        return true;
    }, budget);
    return found;
}

void Describe(AtspiAccessible* object) {
    std::printf("role=%s\n", Text(atspi_accessible_get_role_name(object, nullptr)).c_str());
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    GArray* list = atspi_state_set_get_states(states);
    std::string names;
    for (guint i = 0; i < list->len; ++i) {
        const AtspiStateType state = g_array_index(list, AtspiStateType, i);
        GEnumClass* type = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
        GEnumValue* value = g_enum_get_value(type, state);
        names += std::string(names.empty() ? "" : ",") + (value != nullptr ? value->value_nick : "?");
        g_type_class_unref(type);
    }
    g_array_free(list, TRUE);
    g_object_unref(states);
    std::printf("states=%s\n", names.c_str());
    std::printf("description=%s\n", Text(atspi_accessible_get_description(object, nullptr)).c_str());
    if (AtspiValue* value = atspi_accessible_get_value_iface(object)) {
        std::printf("value=%g\n", atspi_value_get_current_value(value, nullptr));
        std::printf("minimum=%g\n", atspi_value_get_minimum_value(value, nullptr));
        std::printf("maximum=%g\n", atspi_value_get_maximum_value(value, nullptr));
        g_object_unref(value);
    }
    if (AtspiAction* action = atspi_accessible_get_action_iface(object)) {
        const gint count = atspi_action_get_n_actions(action, nullptr);
        for (gint i = 0; i < count; ++i) {
            std::printf("action=%s\n", Text(atspi_action_get_action_name(action, i, nullptr)).c_str());
            std::printf("keybinding=%s\n", Text(atspi_action_get_key_binding(action, i, nullptr)).c_str());
        }
        g_object_unref(action);
    }
    AtspiAccessible* parent = atspi_accessible_get_parent(object, nullptr);
    if (parent != nullptr) {
        std::printf("parent=%s\n", Text(atspi_accessible_get_role_name(parent, nullptr)).c_str());
        g_object_unref(parent);
    }
}

void OnEvent(AtspiEvent* event, void*) {
    const std::string name = event->source != nullptr ? Text(atspi_accessible_get_name(event->source, nullptr)) : "";
    std::printf("event=%s %s %d\n", event->type != nullptr ? event->type : "", name.c_str(), event->detail1);
    std::fflush(stdout);
    g_boxed_free(ATSPI_TYPE_EVENT, event);  // the callback owns it
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s APP find|act NAME ROLE | tree | walk\n", argv[0]);
        return 1;
    }
    if (atspi_init() < 0) return 3;
    AtspiAccessible* app = FindApplication(argv[1]);
    if (app == nullptr) {
        std::printf("application=missing\n");
        return 3;
    }
    std::printf("application=%s\n", argv[1]);
    std::fflush(stdout);
    const std::string command = argv[2];
    int result = 0;
    if ((command == "find" || command == "act") && argc >= 5) {
        AtspiAccessible* object = Find(app, argv[3], argv[4]);
        if (object == nullptr) {
            std::printf("found=0\n");
            result = 2;
        } else {
            std::printf("found=1\n");
            if (command == "act") {
                AtspiAction* action = atspi_accessible_get_action_iface(object);
                GError* error = nullptr;
                const gboolean done = action != nullptr && atspi_action_do_action(action, 0, &error);
                std::printf("done=%d\n", done ? 1 : 0);
                if (error != nullptr) g_error_free(error);
                if (action != nullptr) g_object_unref(action);
            } else {
                Describe(object);
            }
            g_object_unref(object);
        }
    } else if (command == "tree") {
        int budget = 5000;
        (void)Walk(app, 0, [](AtspiAccessible* object, int depth) {
            std::printf("%d %s %s\n", depth, Text(atspi_accessible_get_role_name(object, nullptr)).c_str(),
                        Text(atspi_accessible_get_name(object, nullptr)).c_str());
            return false;
        }, budget);
    } else if (command == "walk") {
        std::printf("walking\n");
        std::fflush(stdout);
        for (;;) {
            int budget = 5000;
            (void)Walk(app, 0, [](AtspiAccessible*, int) { return false; }, budget);
        }
    } else if (command == "listen") {
        AtspiEventListener* listener = atspi_event_listener_new(OnEvent, nullptr, nullptr);
        for (const char* type : {"focus:", "object:state-changed:pressed", "object:state-changed:focused",
                                 "object:property-change:accessible-value", "object:children-changed"})
            atspi_event_listener_register(listener, type, nullptr);
        std::printf("listening\n");
        std::fflush(stdout);
        atspi_event_main();
    } else {
        result = 1;
    }
    std::fflush(stdout);
    g_object_unref(app);
    // Straight out: the test's bus goes with the test, and libatspi's own teardown is no part of it.
    _exit(result);
}
