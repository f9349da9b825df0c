// Work deferred to the end of the frame (or of the next one): the delayed deleters of the
// graphics caches and the like queue an EndOfFrameCallback object, and the player loop's
// end-of-frame phase runs the current buffer and flips to the other. Any thread may queue; the
// callbacks run on the main thread.
#pragma once

#include <atomic>

struct AtomicNode;
class AtomicQueue;

class EndOfFrameCallback
{
public:
    virtual ~EndOfFrameCallback() {}
    // The deferred work; it may delete the callback object itself.
    virtual void Invoke() = 0;
};

// Two buffers of queued callbacks and the index of the current one. Nodes and queues use the
// Thread label. The process-wide queue is created when the runtime initialises; tests make their own.
class EndOfFrameCallbackQueue
{
public:
    EndOfFrameCallbackQueue();
    // Runs both buffers once more (current first), then frees the queues.
    ~EndOfFrameCallbackQueue();
    EndOfFrameCallbackQueue(const EndOfFrameCallbackQueue&) = delete;
    EndOfFrameCallbackQueue& operator=(const EndOfFrameCallbackQueue&) = delete;

    // The queue does not own the object. Null is refused with an error.
    void Queue(EndOfFrameCallback* callback, bool nextFrame);
    // Runs the current buffer's callbacks in queue order, frees their nodes and flips. Callbacks
    // queued onto that buffer while it runs wait for its next turn, so a callback that queues
    // itself again cannot keep the pass going.
    void Run();

private:
    void RunBuffer(int index);

    std::atomic<int> m_Current{0};
    AtomicQueue* m_Buffers[2];
    // One spare node per buffer marks where a pass ends.
    AtomicNode* m_EndMarkers[2];
};

// On the process-wide queue: the current frame's buffer, or the next frame's when nextFrame is
// set. Without the queue (before runtime initialisation) the callback is refused with an error.
void QueueEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame);
// The process-wide queue; null before runtime initialisation.
EndOfFrameCallbackQueue* GetEndOfFrameCallbackQueue();
// The player loop's end-of-frame phase: runs the process-wide queue's current buffer and flips.
void RunEndOfFrameCallbacks();
