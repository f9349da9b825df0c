/*
 * Stores events by value in raw 64-slot blocks, where m_Head and m_Count mark the run of live
 * slots. Pushing constructs an event in place; popping, erasing and clearing run destructors by
 * hand, so slots outside the run must not be read.
 */
#include "Runtime/Input/GUIEventManager.h"

#include <new>
#include <utility>

#include "Runtime/Utilities/RegisteredStatic.h"

namespace GUIEventManagerDetail
{
RegisteredStatic<GUIEventManager> g_GUIEventManager(kMemInput);

struct GUIEventManagerRegistration
{
    GUIEventManagerRegistration() { g_GUIEventManager.Init("GUIEventManager", "", kRegisteredStaticCreateAtInitialize, 0); }
} g_GUIEventManagerRegistration;
} // namespace GUIEventManagerDetail

GUIEventManager::GUIEventManager() : m_Blocks(kMemInput)
{
}

GUIEventManager::~GUIEventManager()
{
    // The blocks are raw memory and freeing them runs no destructors, so the events must be
    // destroyed first.
    Clear();
    for (GUIInputEvent* block : m_Blocks)
        ONDREL_FREE(kMemInput, block);
}

GUIInputEvent& GUIEventManager::Slot(size_t position)
{
    // Position 130, for example, is slot 2 of block 2.
    return m_Blocks[position / kBlockSize][position % kBlockSize];
}

void GUIEventManager::PushBack(const GUIInputEvent& event)
{
    const size_t end = m_Head + m_Count;
    // True when the last block is full, and also for a queue without blocks, where both sides are
    // 0.
    if (end == m_Blocks.size() * kBlockSize)
    {
        if (m_Head >= kBlockSize)
        {
            // The front block holds no event any more: it becomes the back one.
            GUIInputEvent* front = m_Blocks[0];
            for (size_t i = 1; i < m_Blocks.size(); ++i)
                m_Blocks[i - 1] = m_Blocks[i];
            m_Blocks[m_Blocks.size() - 1] = front;
            // Positions drop by one block: head 70 and end 128 become head 6 and end 64, the first
            // slot of the recycled block.
            m_Head -= kBlockSize;
        }
        else
        {
            void* memory = ONDREL_MALLOC_ALIGNED(kMemInput, sizeof(GUIInputEvent) * kBlockSize, alignof(GUIInputEvent) > 16 ? alignof(GUIInputEvent) : 16);
            m_Blocks.push_back(static_cast<GUIInputEvent*>(memory));
        }
    }
    new (&Slot(m_Head + m_Count)) GUIInputEvent(event);
    ++m_Count;
}

bool GUIEventManager::PopFront(GUIInputEvent& out)
{
    if (m_Count == 0)
        return false;
    GUIInputEvent& front = Slot(m_Head);
    out = std::move(front);
    front.~GUIInputEvent();
    ++m_Head;
    if (--m_Count == 0)
        m_Head = 0;
    return true;
}

void GUIEventManager::Clear()
{
    for (size_t i = 0; i < m_Count; ++i)
        Slot(m_Head + i).~GUIInputEvent();
    m_Head = 0;
    m_Count = 0;
}

GUIInputEvent& GUIEventManager::At(int index)
{
    return Slot(m_Head + static_cast<size_t>(index));
}

void GUIEventManager::Erase(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Count)
        return;
    // Later events move down one place to keep their order, which leaves a moved-from last slot to
    // destroy.
    for (size_t i = static_cast<size_t>(index); i + 1 < m_Count; ++i)
        Slot(m_Head + i) = std::move(Slot(m_Head + i + 1));
    Slot(m_Head + m_Count - 1).~GUIInputEvent();
    if (--m_Count == 0)
        m_Head = 0;
}

GUIInputEvent* GUIEventManager::FindLastForDisplay(int displayIndex)
{
    for (size_t i = m_Count; i > 0; --i)
    {
        GUIInputEvent& event = Slot(m_Head + i - 1);
        if (event.m_DisplayIndex == displayIndex)
            return &event;
    }
    return nullptr;
}

GUIEventManager* GetGUIEventManager()
{
    return GUIEventManagerDetail::g_GUIEventManager.Get();
}
