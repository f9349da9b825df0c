// The event queue of a cloud service handler: events added on the main thread are grouped on the
// handler's worker thread into at most four open data blocks (by group tag: the configured
// format, format 2, or a raw post to a URL), each archived when it closes (or at once when an
// event asks) and handed to the listener, the dispatcher. A block closes when an event asks, when
// it is full, when the group changes, or when the flush time passes after its first event.
// State and the flush timer are read on the main thread; blocks change only on the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Modules/OndrelWebRequest/CloudWebService/DataBlock.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
class ICloudClock;
class ICloudJobScheduler;

class IDataProducerListener
{
public:
    /// The block's folder is on disk while events still join it: an archive scan must skip it.
    virtual void OnBlockStarted(DataBlock& block) = 0;
    /// The block closed and is archived; a listener that takes it sets its in-flight flag.
    virtual void OnBlockReady(DataBlock& block) = 0;
    virtual ~IDataProducerListener() = default;
};

class DataProducer
{
public:
    enum State : int32_t
    {
        kStateNone = 0,
        kStateSession = 1,
        kStateStopping = 2, // events are still taken
        kStateInitialised = 3,
    };
    static constexpr int kBlockCount = 4;

    DataProducer() = default;
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;
    ~DataProducer() { ReleaseBlocks(); }

    /// From state 0 only: the four blocks reset for the archive folder, state 3.
    bool Initialise(const core::string& archiveFolder, ICloudJobScheduler& scheduler, ICloudClock& clock);
    /// State 0. Jobs already queued still run (in state 0 they only archive); call ReleaseBlocks
    /// once the worker has stopped.
    void Shutdown();
    void ReleaseBlocks();
    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }

    // Main thread.
    bool StartSession(const core::string& header, uint32_t maxEventsPerBlock, uint32_t flushSeconds);
    bool StopSession(bool flush);
    bool CloseSession();
    /// Queues the event (a reference is taken); false in states other than 1 and 2.
    bool AddEvent(QueuedEvent* event);
    /// Queues a close of the block being filled.
    void ScheduleCloseCurrent();
    /// The flush timer: once a frame.
    void Tick();

    /// The dispatcher is done with a block it took: it is freed for reuse (worker).
    void FreeBlock(DataBlock& block);

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    /// Events dropped because all four blocks were in use.
    uint32_t GetDroppedEventCount() const { return m_Dropped.load(std::memory_order_relaxed); }
    /// The blocks, for tests (worker-owned: read only while the worker is idle).
    const DataBlock& GetBlock(int index) const { return m_Blocks[index]; }
    int32_t GetCurrentIndex() const { return m_CurrentIndex; }

private:
    struct CloseRequest
    {
        DataProducer* producer;
        uint64_t armed; // the armed block's value, or 0 for the current block
    };
    static void AddEventJob(void* data);
    static void CloseJob(void* data);
    void Add(QueuedEvent* event);
    void Close(DataBlock& block);
    static uint64_t ArmedValue(const DataBlock& block);

    std::atomic<int32_t> m_State{kStateNone};
    std::atomic<uint32_t> m_MaxEventsPerBlock{0};
    std::atomic<uint32_t> m_FlushSeconds{0};
    std::mutex m_Mutex; // block acquisition and release; the session header
    core::string m_SessionHeader{kMemCloudService};
    ICloudJobScheduler* m_Scheduler = nullptr;
    ICloudClock* m_Clock = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Blocks[kBlockCount];
    int32_t m_CurrentIndex = DataBlock::kNoIndex; // worker
    std::atomic<int32_t> m_PendingAdds{0};
    std::atomic<int32_t> m_TimerArmed{0};
    std::atomic<uint64_t> m_ArmedBlock{0}; // index, creation time and counter of the armed block
    uint64_t m_LastSeenArmed = 0; // main thread
    uint32_t m_TimerStart = 0;    // main thread, monotonic seconds
    std::atomic<uint32_t> m_Dropped{0};
};
} // namespace OndrelEngine::CloudWebService
