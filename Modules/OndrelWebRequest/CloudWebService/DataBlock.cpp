/*
 * Keeps the lifetime of queued events and the contents of the blocks that group them. A block
 * holds one reference for each event in its list, taken in Append and given back in RemoveFirst,
 * which Reset also uses.
 */
#include "Modules/OndrelWebRequest/CloudWebService/DataBlock.h"

#include "Runtime/Memory/MemoryManager.h"

namespace OndrelEngine::CloudWebService
{
namespace
{
std::atomic<uint16_t> g_BlockCounter{0};
}

uint16_t NextBlockCounter()
{
    // fetch_add returns the old value, hence the + 1: the first call gives 1, and after 65535
    // comes 0.
    return static_cast<uint16_t>(g_BlockCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

QueuedEvent* QueuedEvent::Create(std::string_view text, uint32_t flags, int32_t type, std::string_view extraText)
{
    QueuedEvent* event = ONDREL_NEW(QueuedEvent, kMemCloudService)();
    event->m_Text.assign(text.data(), text.size());
    event->m_ExtraText.assign(extraText.data(), extraText.size());
    event->m_Flags = flags;
    event->m_Type = type;
    return event;
}

void QueuedEvent::Release()
{
    // The acquire-release order lets the thread that frees the event see what other threads wrote
    // before their releases.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, kMemCloudService);
}

void DataBlock::Reset()
{
    RemoveFirst(m_Events.size());
    m_FolderName.clear();
    m_GroupTag.clear();
    m_SessionHeader.clear();
    m_InUse = m_NeedsArchive = m_HeaderChanged = m_InFlight = m_TimerArmed = m_TimerExpired = false;
    m_BlockId = 0;
    m_CreationTime = 0;
    m_Counter = 0;
    for (uint8_t& value : m_DeleteDiagnostics)
        value = 0;
}

void DataBlock::Append(QueuedEvent* event)
{
    event->Retain();
    m_Events.push_back(event);
}

void DataBlock::RemoveFirst(size_t count)
{
    // Without this limit a larger count would read and erase past the end.
    if (count > m_Events.size())
        count = m_Events.size();
    for (size_t i = 0; i < count; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + count);
}
} // namespace OndrelEngine::CloudWebService
