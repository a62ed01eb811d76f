#pragma once

// The handle to a work queue on a system thread pool that each plug-in instance owns. Nothing in the program
// creates the pool environment or submits work, so the holder stays empty and destroying it does nothing
// else.

#include <memory>

namespace Util {

class TaskQueue {
public:
    TaskQueue();
    virtual ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

private:
    struct Environment;  // the pool environment and its cleanup group; never created
    struct Holder {
        std::unique_ptr<Environment> environment;
    };

    bool started = false;
    std::unique_ptr<Holder> holder;
};

}  // namespace Util
