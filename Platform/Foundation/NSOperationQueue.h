// Operation queues of the framework stand-in: a queue runs the blocks added to it one at a time,
// in order, on a thread of its own (the frameworks' handlers that are given a queue run there).
// AddOperation and WaitUntilAllOperationsAreFinished may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "Platform/Foundation/NSObject.h"

class NSOperationQueue : public NSObject
{
public:
    using Block = std::function<void()>;

    NSOperationQueue();
    /// Blocks already added still run; the queue's thread ends after them.
    ~NSOperationQueue() override;
    const char* ClassName() const override { return "NSOperationQueue"; }

    void AddOperation(Block block);
    /// Returns once every block added before the call has run (tests; shutting a source down).
    /// On the queue's own thread it returns at once.
    void WaitUntilAllOperationsAreFinished();
    /// Whether the caller is the queue's own thread.
    bool IsCurrentQueue() const { return std::this_thread::get_id() == m_ThreadId; }

    struct SharedState;

private:
    // Shared with the thread, so a queue released by one of its own blocks ends cleanly.
    std::shared_ptr<SharedState> m_State;
    std::thread m_Thread;
    std::thread::id m_ThreadId;
};
