#pragma once

// How an operation posted through an operation chain runs, and how a thread of the executor map drains its
// queues.

#include <cstdint>

#include "vnbase/util/smart_enum.h"

namespace OperationChain {

/// IMMEDIATE runs now (on the posting thread when source and target are the same thread); DEFERRED runs at
/// the target thread's next drain.
VN_SMART_ENUM(ExecutionType, int32_t, IMMEDIATE, DEFERRED);

/// RealtimePolling: a real-time thread that drains when it chooses and never blocks. NonRealtimePolling: a
/// non-real-time thread that drains when it chooses. NonRealtimeNotify: sleeps until its producers wake it.
VN_SMART_ENUM(ThreadMode, int32_t, RealtimePolling, NonRealtimePolling, NonRealtimeNotify);

}  // namespace OperationChain
