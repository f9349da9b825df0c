#include "Modules/OndrelWebRequest/CloudWebService/DataProducer.h"

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/CloudJobScheduler.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace OndrelEngine::CloudWebService
{
bool DataProducer::Initialise(const core::string& archiveFolder, ICloudJobScheduler& scheduler, ICloudClock& clock)
{
    if (GetState() != kStateNone)
        return false;
    m_Scheduler = &scheduler;
    m_Clock = &clock;
    for (int i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].m_Index = i;
        m_Blocks[i].m_ArchiveFolder = archiveFolder;
    }
    m_CurrentIndex = DataBlock::kNoIndex;
    m_State.store(kStateInitialised, std::memory_order_release);
    return true;
}

void DataProducer::Shutdown()
{
    m_State.store(kStateNone, std::memory_order_release);
    m_TimerArmed.store(0, std::memory_order_release);
}

void DataProducer::ReleaseBlocks()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (DataBlock& block : m_Blocks)
        block.Reset();
    m_CurrentIndex = DataBlock::kNoIndex;
}

bool DataProducer::StartSession(const core::string& header, uint32_t maxEventsPerBlock, uint32_t flushSeconds)
{
    const int32_t state = GetState();
    if (state == kStateNone)
        return false;
    if (state == kStateSession)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_SessionHeader = header;
    }
    m_MaxEventsPerBlock.store(maxEventsPerBlock, std::memory_order_relaxed);
    m_FlushSeconds.store(flushSeconds, std::memory_order_relaxed);
    m_TimerArmed.store(0, std::memory_order_release);
    m_ArmedBlock.store(0, std::memory_order_release);
    m_LastSeenArmed = 0;
    m_TimerStart = 0;
    m_State.store(kStateSession, std::memory_order_release);
    return true;
}

bool DataProducer::StopSession(bool flush)
{
    if (GetState() != kStateSession)
        return false;
    m_State.store(kStateStopping, std::memory_order_release);
    if (flush)
        ScheduleCloseCurrent();
    return true;
}

bool DataProducer::CloseSession()
{
    const int32_t state = GetState();
    if (state != kStateSession && state != kStateStopping)
        return false;
    m_State.store(kStateInitialised, std::memory_order_release);
    m_TimerArmed.store(0, std::memory_order_release);
    // Queued behind any add still pending, which sees the new state and closes the block itself.
    ScheduleCloseCurrent();
    return true;
}

bool DataProducer::AddEvent(QueuedEvent* event)
{
    const int32_t state = GetState();
    if (event == nullptr || (state != kStateSession && state != kStateStopping))
        return false;
    m_PendingAdds.fetch_add(1, std::memory_order_acq_rel);
    event->m_Producer = this;
    event->Retain();
    if (!m_Scheduler->Schedule(&AddEventJob, event))
    {
        event->Release();
        m_PendingAdds.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return true;
}

void DataProducer::AddEventJob(void* data)
{
    QueuedEvent* event = static_cast<QueuedEvent*>(data);
    DataProducer* producer = event->m_Producer;
    producer->Add(event);
    event->Release();
    producer->m_PendingAdds.fetch_sub(1, std::memory_order_acq_rel);
}

void DataProducer::ScheduleCloseCurrent()
{
    CloseRequest* request = ONDREL_NEW(CloseRequest, kMemCloudService)(CloseRequest{this, 0});
    if (m_Scheduler == nullptr || !m_Scheduler->Schedule(&CloseJob, request))
        ONDREL_DELETE(request, kMemCloudService);
}

void DataProducer::CloseJob(void* data)
{
    CloseRequest* request = static_cast<CloseRequest*>(data);
    DataProducer& producer = *request->producer;
    const uint64_t armed = request->armed;
    ONDREL_DELETE(request, kMemCloudService);
    if (producer.m_CurrentIndex == DataBlock::kNoIndex)
        return;
    DataBlock& block = producer.m_Blocks[producer.m_CurrentIndex];
    if (armed != 0)
    {
        // The flush timer's close: only for the block it was armed for, while the session runs.
        if (producer.GetState() != kStateSession || !block.m_TimerArmed || ArmedValue(block) != armed)
            return;
        block.m_TimerExpired = true;
    }
    producer.Close(block);
}

uint64_t DataProducer::ArmedValue(const DataBlock& block)
{
    return (static_cast<uint64_t>(block.m_CreationTime) << 32) | (static_cast<uint64_t>(block.m_Counter) << 8) |
           static_cast<uint64_t>(block.m_Index + 1);
}

void DataProducer::Tick()
{
    if (GetState() != kStateSession || m_TimerArmed.load(std::memory_order_acquire) == 0)
        return;
    const uint64_t armed = m_ArmedBlock.load(std::memory_order_acquire);
    const uint32_t now = m_Clock->MonotonicSeconds();
    if (armed != m_LastSeenArmed)
    {
        m_LastSeenArmed = armed;
        m_TimerStart = now;
    }
    if (now - m_TimerStart < m_FlushSeconds.load(std::memory_order_relaxed))
        return;
    int32_t expected = 1;
    if (!m_TimerArmed.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        return;
    CloseRequest* request = ONDREL_NEW(CloseRequest, kMemCloudService)(CloseRequest{this, armed});
    if (!m_Scheduler->Schedule(&CloseJob, request))
        ONDREL_DELETE(request, kMemCloudService);
}

void DataProducer::Add(QueuedEvent* event)
{
    core::string tag(kMemCloudService);
    if (event->m_Type == QueuedEvent::kTypeRawPost)
        tag = Format("%u|%s", 3u, event->m_ExtraText.c_str());
    else if (event->m_Type == QueuedEvent::kTypeFormat2)
        tag.assign("2");

    for (;;)
    {
        if (m_CurrentIndex == DataBlock::kNoIndex)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (int i = 0; i < kBlockCount && m_CurrentIndex == DataBlock::kNoIndex; ++i)
            {
                DataBlock& candidate = m_Blocks[i];
                if (candidate.m_InUse)
                    continue;
                candidate.m_InUse = true;
                candidate.m_SessionHeader = m_SessionHeader;
                candidate.m_HeaderChanged = true;
                m_CurrentIndex = i;
            }
            if (m_CurrentIndex == DataBlock::kNoIndex)
            {
                m_Dropped.fetch_add(1, std::memory_order_relaxed);
                return; // all four blocks are being sent: the event is lost
            }
        }
        DataBlock& block = m_Blocks[m_CurrentIndex];
        if (!tag.empty() || !block.m_GroupTag.empty())
        {
            if (block.m_Events.empty())
            {
                block.m_GroupTag = tag;
                block.m_HeaderChanged = true;
            }
            else if (tag != block.m_GroupTag || event->m_Type == QueuedEvent::kTypeRawPost)
            {
                Close(block);
                continue;
            }
        }
        break;
    }

    DataBlock& block = m_Blocks[m_CurrentIndex];
    block.Append(event);
    const bool first = block.m_Events.size() == 1;
    if (first)
    {
        block.m_CreationTime = m_Clock->WallSeconds();
        block.m_Counter = NextBlockCounter();
        block.m_BlockId = MakeBlockId(block.m_CreationTime, block.m_Counter);
    }
    block.m_NeedsArchive = true;
    const size_t count = block.m_Events.size();
    const size_t maximum = m_MaxEventsPerBlock.load(std::memory_order_relaxed);
    const int32_t state = GetState();
    if (state == kStateSession || state == kStateStopping)
    {
        if ((event->m_Flags & QueuedEvent::kFlagCloseBlock) != 0 || count >= maximum)
        {
            Close(block);
            return;
        }
        if ((event->m_Flags & QueuedEvent::kFlagArchiveBlock) != 0)
        {
            if (!EventArchive::WriteBlock(block, *m_Clock))
                ErrorString(Format("Online services: the event block %s could not be archived", block.m_FolderName.c_str()));
            if (first && m_Listener != nullptr)
                m_Listener->OnBlockStarted(block);
        }
        if (!block.m_TimerArmed)
        {
            block.m_TimerArmed = true;
            m_ArmedBlock.store(ArmedValue(block), std::memory_order_release);
            m_TimerArmed.store(1, std::memory_order_release);
        }
        return;
    }
    if (count < maximum && m_PendingAdds.load(std::memory_order_acquire) > 1)
        return;
    Close(block);
}

void DataProducer::Close(DataBlock& block)
{
    m_TimerArmed.store(0, std::memory_order_release);
    if (m_CurrentIndex == block.m_Index)
        m_CurrentIndex = DataBlock::kNoIndex;
    block.m_TimerArmed = false;
    block.m_TimerExpired = false;
    if (block.m_NeedsArchive && !EventArchive::WriteBlock(block, *m_Clock))
        ErrorString(Format("Online services: the event block %s could not be archived", block.m_FolderName.c_str()));
    const int32_t state = GetState();
    if ((state == kStateSession || state == kStateStopping) && m_Listener != nullptr)
        m_Listener->OnBlockReady(block);
    if (!block.m_InFlight)
        FreeBlock(block);
}

void DataProducer::FreeBlock(DataBlock& block)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    block.Reset();
}
} // namespace OndrelEngine::CloudWebService
