// TaskUtil: null-tolerant tests and stop of tasks. Main thread.
#pragma once

#include "Game/Tasks/Task.h"

namespace Brelloq
{
class TaskUtil : public mr::Object
{
    MR_CLASS(TaskUtil, mr::Object)
public:
    // False for null, else the task's Running.
    static bool IsRunning(mr::Ref<Task> task) { return task && task->get_Running(); }
    // Present, running and not paused (a live task, as opposed to a paused one).
    static bool IsRunningState(mr::Ref<Task> task) { return task && task->get_Running() && !task->get_Paused(); }
    // Stops a running task and answers true; false (and nothing) for null or a task not running.
    static bool StopIfRunning(mr::Ref<Task> task)
    {
        if (!IsRunning(task))
            return false;
        task->Stop();
        return true;
    }
};
} // namespace Brelloq
