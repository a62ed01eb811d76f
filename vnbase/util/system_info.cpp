/*
 * Answers questions about the machine and the process by asking the kernel at each call, through
 * uname, the affinity mask, sysinfo and the /proc/self/exe link. Parsing, formatting and rounding
 * sit in Detail functions that take plain values, so they can be run on fixed input. Failures come
 * back as ordinary values such as 0, 1, (0, 0) or a null String. The state shared between calls is
 * the desktop provider: SetDesktopSizeProvider stores it, GetDesktopSize calls it, and a mutex
 * guards the pointer but not the call.
 */
#include "vnbase/util/system_info.h"

#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Util {
namespace Detail {
namespace {

// Leading decimal digits of `text` from `pos`, or nothing when there are none (or too many to be a version).
std::optional<uint32_t> ReadNumber(std::string_view text, std::size_t& pos) {
    uint32_t value = 0;
    const std::size_t start = pos;
    // Nine digits at most keep the value within 999999999, which fits in 32 bits; a tenth digit
    // stays unread at `pos`.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) {
        value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return value;
}

}  // namespace

ProcessorWidth WidthOfMachine(std::string_view machine) {
    if (machine == "x86_64") return ProcessorWidth::k64;
    // The size is tested first, so the indexing stays in range. "i686" matches; "i786" fails on
    // its digit.
    if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' &&
        machine.substr(2) == "86") {
        return ProcessorWidth::k32;
    }
    return ProcessorWidth::kUnknown;
}

String FormatOSVersion(std::string_view systemName, std::string_view release, ProcessorWidth width) {
    std::string text(systemName);
    std::size_t pos = 0;
    // For "6.10.3-arch1" the major number is 6, the minor is 10 and the rest is ignored. A release
    // with no leading digit adds nothing, which gives "Linux|64".
    if (const auto major = ReadNumber(release, pos)) {
        text += std::to_string(*major);
        if (pos < release.size() && release[pos] == '.') {
            ++pos;
            if (const auto minor = ReadNumber(release, pos); minor && *minor != 0) {
                text += '.';
                text += std::to_string(*minor);
            }
        }
    }
    switch (width) {
        case ProcessorWidth::k64:
            text += "|64";
            break;
        case ProcessorWidth::k32:
            text += "|32";
            break;
        case ProcessorWidth::kUnknown:
            text += "|32/64?";
            break;
    }
    return String(std::move(text));
}

int64_t MegabytesOf(uint64_t bytes) {
    // A float holds 24 significant bits, so the byte count is rounded before the division:
    // 100499999 becomes 100500000, gives 100.5 and ends as 101. With double the result would be
    // 100.
    return static_cast<int64_t>(std::round(static_cast<float>(bytes) / 1000000.0f));
}

}  // namespace Detail

namespace {

// Fixed at compile time. A build that defines both __x86_64__ and __ILP32__ counts as kUnknown.
constexpr Detail::ProcessorWidth kProcessWidth =
#if defined(__x86_64__) && !defined(__ILP32__)
    Detail::ProcessorWidth::k64;
#elif defined(__i386__)
    Detail::ProcessorWidth::k32;
#else
    Detail::ProcessorWidth::kUnknown;
#endif

struct DesktopSource {
    std::mutex mutex;
    std::shared_ptr<const DesktopSizeProvider> provider;
};

DesktopSource& Desktop() {
    // Built on the first call, so a provider can be set even while other static objects are still
    // being constructed.
    static DesktopSource source;
    return source;
}

}  // namespace

String GetOSVersionString(bool native) {
    utsname names{};
    // Without uname there is no machine name either, so this text uses the process width even when
    // `native` is set.
    if (uname(&names) != 0) return Detail::FormatOSVersion("Linux", "", kProcessWidth);
    const Detail::ProcessorWidth width = native ? Detail::WidthOfMachine(names.machine) : kProcessWidth;
    return Detail::FormatOSVersion(names.sysname, names.release, width);
}

uint32_t GetProcessorCount() {
    // The mask may be wider than the configured count suggests; grow until the kernel's mask fits.
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // Doubles the mask only after EINVAL, the kernel's answer to a mask smaller than its own. A
    // failed sysconf gives -1 and so also starts at 1024.
    for (std::size_t cpus = configured > 1024 ? static_cast<std::size_t>(configured) : 1024;
         cpus <= (1u << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) return 1;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        // Saved at once, because later library calls may overwrite errno.
        const int error = errno;
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0) return count > 0 ? static_cast<uint32_t>(count) : 1;
        if (error != EINVAL) return 1;
    }
    return 1;
}

int64_t GetPhysicalMemoryMB() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes; widening it first keeps the product from wrapping
    // where unsigned long has 32 bits.
    return Detail::MegabytesOf(static_cast<uint64_t>(info.totalram) * info.mem_unit);
}

std::pair<int32_t, int32_t> GetDesktopSize() {
    std::shared_ptr<const DesktopSizeProvider> provider;
    {
        DesktopSource& source = Desktop();
        const std::lock_guard lock(source.mutex);
        // The copy keeps the provider alive during the call below, even if another thread replaces
        // it. As the lock is already released by then, a provider may call SetDesktopSizeProvider
        // itself, but an old provider can still be running after it was replaced.
        provider = source.provider;
    }
    if (!provider) return {0, 0};
    const auto size = (*provider)();
    if (!size || size->first < 0 || size->second < 0) return {0, 0};
    return *size;
}

void SetDesktopSizeProvider(DesktopSizeProvider provider) {
    // An empty function becomes a null pointer, which is what GetDesktopSize tests for.
    auto shared = provider ? std::make_shared<const DesktopSizeProvider>(std::move(provider)) : nullptr;
    DesktopSource& source = Desktop();
    const std::lock_guard lock(source.mutex);
    source.provider = std::move(shared);
}

String GetHostExecutableName() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long path silently and adds no NUL, so only a length below the buffer
        // size proves the path complete.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            const std::string_view path(buffer.data(), static_cast<std::size_t>(length));
            const std::size_t slash = path.rfind('/');
            const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
            if (name.empty()) return {};
            return String(name);
        }
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);  // the path may have been cut short
    }
}

String GetHostVersionInfo(const String& /*name*/) {
    return {};
}

String GetHostApplicationName() {
    const String description = GetHostVersionInfo("FileDescription");
    if (!description.IsEmpty()) return description;
    return GetHostExecutableName();
}

String GetHostVersion() {
    return {};
}

}  // namespace Util
