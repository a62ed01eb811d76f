/*
 * Turns an executable's file name into a small host code and, from that code, into the name used
 * in the usage report. ClassifyHostExecutable walks kHostRules from the top and the first rule
 * that fits decides. DetectHostApplication feeds it the running process's name, while
 * ReportHostApplication uses the resulting code to pick a row of kTable. Both tables are constant
 * and no result is cached, so calls do not depend on each other.
 */
#include "plugin/host/host_detection.h"

#include <initializer_list>
#include <string_view>

#include "vnbase/util/system_info.h"

namespace Host {

namespace {

// A row's position has to equal its code, because ReportHostApplication indexes with the code
// directly. The length is fixed at 40, so dropping a row would still compile and leave a last row
// with a null name. The flags after the name are furtherFlag1, furtherFlag2, versionWithheld and
// canResizeEditor, in that order.
constexpr std::array<HostApplication, 40> kTable{{
    {0, "Digital Performer", true, true, false, true},
    {1, "Pro Tools", false, true, false, true},
    {2, "Pro Tools", false, true, false, true},
    {3, "Media Composer 7", false, true, false, false},
    {4, "Media Composer 8", false, true, false, false},
    {5, "Cubase", false, false, false, true},
    {6, "Nuendo", false, false, false, true},
    {7, "Peak", false, false, false, true},
    {8, "Sample Editor", false, false, false, true},
    {9, "Wave Editor", false, false, false, true},
    {10, "SONAR", false, false, false, true},
    {11, "Wavelab", false, false, false, true},
    {12, "Sound Forge", false, false, false, true},
    {13, "Vegas", true, true, false, true},
    {14, "Audition", false, false, false, false},
    {15, "Premiere Pro", true, true, false, false},
    {16, "Soundtrack Pro", false, false, false, true},
    {17, "Logic Pro", true, true, false, true},
    {18, "Logic Express", false, false, false, true},
    {19, "Final Cut Pro", true, true, false, false},
    {20, "Live", true, true, false, true},
    {21, "Tracktion", false, false, false, true},
    {22, "Garageband", false, false, false, true},
    {23, "DSP Quattro", false, false, false, true},
    {24, "Reaper", true, true, false, true},
    {25, "Samplitude", false, true, false, true},
    {26, "Sequoia", false, true, false, true},
    {27, "Pyramix", false, true, false, true},
    {28, "Renoise", false, true, false, true},
    {29, "DaVinci Resolve", true, true, false, false},
    {30, "auval", false, true, false, true},
    {31, "SA Hook", false, true, false, true},
    {32, "VST Bridge 32", false, true, false, true},
    {33, "VST Bridge 64", false, true, false, true},
    {34, "gtest (unit tests)", false, true, false, true},
    {35, "QE", false, true, false, true},
    {36, "FL Studio", true, true, false, true},
    {37, "Reason", false, true, false, false},
    {38, "Studio One", false, true, false, false},
    {39, "Unknown", false, true, false, false},
}};

// One row of the match: every fragment of `all` and at least one of `any` (when given).
struct HostRule {
    // Has to be a valid row index of kTable, since it is used there without a range check.
    int32_t code;
    // Fragments are looked up in a lower-cased name, so one written with a capital could not
    // match. The list only refers to its array, which here lives as long as kHostRules.
    std::initializer_list<const char*> all;
    std::initializer_list<const char*> any;
};

// Tested in this order; codes 1 and 3 are never returned.
const HostRule kHostRules[] = {
    {0, {}, {"dp", "digital performer"}},
    {2, {"pro", "tools"}, {}},
    {4, {}, {"dsm_server", "mediacomposer"}},
    {5, {"cubase"}, {}},
    {6, {"nuendo"}, {}},
    {7, {"peak"}, {}},
    {8, {"sample", "editor"}, {}},
    {9, {"wave", "editor"}, {}},
    {10, {"sonar"}, {}},
    {11, {"wavelab"}, {}},
    {12, {"forge"}, {}},
    {13, {"vegas"}, {}},
    {14, {"audition"}, {}},
    {15, {"premiere", "pro"}, {}},
    {16, {"soundtrack", "pro"}, {}},
    {17, {"logic", "pro"}, {}},
    {18, {"logic", "express"}, {}},
    {19, {"final", "cut"}, {}},
    {20, {"live"}, {}},
    {21, {"tracktion"}, {}},
    {22, {"garageband"}, {}},
    {23, {"quattro"}, {}},
    {24, {"reaper"}, {}},
    {25, {"sam"}, {}},
    {26, {"sequoia"}, {}},
    {27, {"pyramix"}, {}},
    {28, {"renoise"}, {}},
    {29, {"resolve"}, {}},
    {30, {"auval"}, {}},
    {31, {}, {"pluginhookssa", "sahook"}},
    {32, {"vstbridge32"}, {}},
    {33, {"vstbridge64"}, {}},
    {34, {}, {"otest", "unit tests", "xctest"}},
    {35, {"qe"}, {}},
    {36, {"fl"}, {}},
    {37, {"reason"}, {}},
    {38, {"studio"}, {"one", "app"}},
};

}  // namespace

const std::array<HostApplication, 40>& HostApplicationTable() {
    return kTable;
}

int32_t ClassifyHostExecutable(const String& executableName) {
    const String lower = executableName.ToLower();
    // The view points into lower, which therefore has to outlive the loop.
    const std::string_view name(lower.CStr(), lower.Length());
    auto has = [&](const char* fragment) { return name.find(fragment) != std::string_view::npos; };
    // Order settles names that fit several rules: "Sample Editor.exe" gets 8, although "sam"
    // further down would give 25.
    for (const HostRule& rule : kHostRules) {
        bool matches = true;
        for (const char* fragment : rule.all)
            matches = matches && has(fragment);
        // An empty any list asks for nothing more; without this test anyMatch would stay false and
        // reject rules such as the one for "cubase". With an empty all list, matches is still true
        // here and any decides alone.
        if (rule.any.size() > 0) {
            bool anyMatch = false;
            for (const char* fragment : rule.any)
                anyMatch = anyMatch || has(fragment);
            matches = matches && anyMatch;
        }
        if (matches) return rule.code;
    }
    // An empty name ends here too, since each rule needs at least one non-empty fragment.
    return kUnknownHostApplication;
}

int32_t DetectHostApplication() {
    return ClassifyHostExecutable(Util::GetHostExecutableName());
}

HostReport ReportHostApplication(const String& executableName) {
    const int32_t code = ClassifyHostExecutable(executableName);
    // Returning before the lookup keeps the executable's own spelling; the table's "Unknown" is
    // not reported.
    if (code == kUnknownHostApplication) return {executableName, false};
    // "REAPER.exe" gives code 24, whose row supplies the name "Reaper".
    const HostApplication& entry = kTable[static_cast<std::size_t>(code)];
    return {String(entry.displayName), entry.versionWithheld};
}

}  // namespace Host
