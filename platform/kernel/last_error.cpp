/*
 * Forwards both calls to errno, which is separate for each thread.
 */
#include "platform/kernel/last_error.h"

#include <cerrno>

namespace Kernel {

int GetLastError() noexcept {
    return errno;
}

void SetLastError(int error) noexcept {
    errno = error;
}

}  // namespace Kernel
