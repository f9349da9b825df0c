// The physics kit's tasks: the work a scene step hands to the application's CPU dispatcher, light
// tasks that run when their reference count falls to zero, and the task manager of a scene that
// counts references and submits tasks. Tasks are submitted from the thread that drops the last
// reference and run on whatever thread the dispatcher chooses.
#pragma once

#include <atomic>
#include <cstdint>

namespace PhysicsKit
{
class TaskManager;

class BaseTask
{
public:
    virtual ~BaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Called by the dispatcher after run.
    virtual void release() = 0;
    TaskManager* getTaskManager() const { return m_TaskManager; }

protected:
    TaskManager* m_TaskManager = nullptr;
};

// A task that the task manager submits once its reference count reaches zero; after it ran,
// release drops one reference of its continuation, if it has one.
class LightCpuTask : public BaseTask
{
public:
    // Binds the task to a manager with one reference and an optional continuation (which gains a
    // reference until this task is released).
    void setContinuation(TaskManager& manager, BaseTask* continuation);
    virtual void addReference();
    virtual void removeReference();
    virtual int32_t getReference() const { return m_RefCount.load(std::memory_order_acquire); }
    void release() override;
    BaseTask* getContinuation() const { return m_Continuation; }

protected:
    friend class TaskManager;
    BaseTask* m_Continuation = nullptr;
    std::atomic<int32_t> m_RefCount{0};
};

// The application's threads as the kit sees them. submitTask must eventually call task.run()
// and then task.release() exactly once, on any thread.
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() {}
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

// Counts references of light tasks and submits them to its dispatcher at zero.
class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    CpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void addReference(LightCpuTask& task);
    // Submits the task when its count reaches zero.
    void decrReference(LightCpuTask& task);
    void submit(BaseTask& task);

private:
    CpuDispatcher* m_Dispatcher;
};
} // namespace PhysicsKit
