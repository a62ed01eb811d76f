#pragma once

// The calling thread's last system error, standing in for GetLastError / SetLastError: it is errno.

namespace Kernel {

/// The errno value the last failing system call of this thread left.
[[nodiscard]] int GetLastError() noexcept;
void SetLastError(int error) noexcept;

}  // namespace Kernel
