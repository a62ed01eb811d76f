/*
 * Defines Environment before the destructor, because unique_ptr needs the full type to delete it.
 */
#include "vnbase/util/task_queue.h"

namespace Util {

struct TaskQueue::Environment {};

TaskQueue::TaskQueue() : holder(std::make_unique<Holder>()) {}

TaskQueue::~TaskQueue() = default;

}  // namespace Util
