// Operation queues of the framework stand-in: a queue runs the blocks added to it one at a time,
// in order, on a thread of its own (the frameworks' handlers that are given a queue run there).
// AddOperation and WaitUntilAllOperationsAreFinished may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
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
    /// How many operations of this queue may be under way at once (-1: the system decides). The
    /// queue's own blocks still run one at a time; the URL connections given this queue as their
    /// delegate queue keep at most this many transfers open.
    int MaxConcurrentOperationCount() const { return m_MaxConcurrent.load(std::memory_order_relaxed); }
    void SetMaxConcurrentOperationCount(int count) { m_MaxConcurrent.store(count, std::memory_order_relaxed); }
    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

    struct SharedState;

private:
    // Shared with the thread, so a queue released by one of its own blocks ends cleanly.
    std::shared_ptr<SharedState> m_State;
    std::thread m_Thread;
    std::thread::id m_ThreadId;
    std::atomic<int> m_MaxConcurrent{-1};
    std::string m_Name;
};
