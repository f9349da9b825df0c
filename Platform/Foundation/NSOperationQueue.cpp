/*
 * Runs queued blocks in order on one worker thread, which shares the mutex, deque and flags with
 * the queue object through a shared pointer. Adding a block wakes the worker; destruction sets the
 * stop flag, and the worker leaves once the deque is empty.
 */
#include "Platform/Foundation/NSOperationQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct NSOperationQueue::SharedState
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Block> blocks;
    // A running block has already left the deque, so an empty deque alone does not mean idle.
    bool running = false; // a block is being run
    bool stopping = false;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return stopping || !blocks.empty(); });
            if (blocks.empty())
                return; // stopping, and nothing left to run
            Block block = std::move(blocks.front());
            blocks.pop_front();
            running = true;
            lock.unlock();
            block();
            // Destroys the captures while unlocked and before idle is reported; releasing them may
            // run code that takes this mutex, such as the queue's own destructor.
            block = nullptr;
            lock.lock();
            running = false;
            if (blocks.empty())
                idle.notify_all();
        }
    }
};

NSOperationQueue::NSOperationQueue() : m_State(std::make_shared<SharedState>())
{
    // The thread captures this pointer rather than the queue, which may be destroyed first.
    std::shared_ptr<SharedState> state = m_State;
    m_Thread = std::thread([state] { state->Run(); });
    m_ThreadId = m_Thread.get_id();
}

NSOperationQueue::~NSOperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->stopping = true;
    }
    m_State->wake.notify_all();
    // A thread cannot join itself, which happens when a block drops the last reference to its
    // queue.
    if (IsCurrentQueue())
        m_Thread.detach(); // the thread keeps the state alive and ends after this block
    else
        m_Thread.join();
}

void NSOperationQueue::AddOperation(Block block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->blocks.push_back(std::move(block));
    }
    m_State->wake.notify_one();
}

void NSOperationQueue::WaitUntilAllOperationsAreFinished()
{
    if (IsCurrentQueue())
        return; // waiting for itself would never end
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->idle.wait(lock, [this] { return m_State->blocks.empty() && !m_State->running; });
}
