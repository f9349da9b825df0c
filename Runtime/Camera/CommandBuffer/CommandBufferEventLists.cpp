/*
 * Keeps, for each event, two parallel arrays: the attached command buffers and their masks, where
 * entry i of one belongs to entry i of the other. Each attachment owns one reference, taken in Add
 * and given back by Remove, by the removal functions or by the destructor through them. Execution
 * works on temporary copies of both arrays, so the lists may change while a buffer runs. Event
 * numbers are checked against the count fixed at construction.
 */
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"

#include <algorithm>

#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"

// The clamp keeps every later loop over m_EventCount inside the fixed arrays: 30 becomes 25 and -1
// becomes 0, a list for which no event is valid.
CommandBufferEventLists::CommandBufferEventLists(int eventCount) : m_EventCount(std::clamp(eventCount, 0, kMaxCommandBufferEvents))
{
    for (int i = 0; i < kMaxCommandBufferEvents; ++i)
    {
        m_Buffers[i].set_memory_label(kMemRenderer);
        m_Masks[i].set_memory_label(kMemRenderer);
    }
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    RemoveAllCommandBuffers(*this);
}

CommandBufferEventLists::CommandBufferEventLists(CommandBufferEventLists& source) : CommandBufferEventLists(source.m_EventCount)
{
    for (int e = 0; e < m_EventCount; ++e)
    {
        // Only pointers are copied here, so no reference count changes. A buffer attached twice to
        // an event becomes two separate copies in the source.
        m_Masks[e] = source.m_Masks[e];
        m_Buffers[e] = source.m_Buffers[e];
        // The new lists take over the source's references; the source holds fresh copies.
        for (RenderingCommandBuffer*& buffer : source.m_Buffers[e])
            if (buffer != nullptr)
                buffer = RenderingCommandBuffer::CopyFrom(buffer->GetMemoryLabel(), *buffer);
    }
}

bool CommandBufferEventLists::Add(int event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (!IsValidEvent(event) || buffer == nullptr)
        return false;
    buffer->AddRef();
    m_Buffers[event].push_back(buffer);
    m_Masks[event].push_back(mask);
    return true;
}

int CommandBufferEventLists::Remove(int event, RenderingCommandBuffer* buffer)
{
    if (!IsValidEvent(event) || buffer == nullptr)
        return 0;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[event];
    dynamic_array<uint32_t>& masks = m_Masks[event];
    int removed = 0;
    size_t kept = 0;
    // Compacts both arrays in place and keeps the order. Removing A from [A, B, A, C] moves B to 0
    // and C to 1, leaving kept = 2 and removed = 2.
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        if (buffers[i] == buffer)
        {
            ++removed;
            continue;
        }
        buffers[kept] = buffers[i];
        masks[kept] = masks[i];
        ++kept;
    }
    buffers.resize_uninitialized(kept);
    masks.resize_uninitialized(kept);
    // One release per dropped attachment, made only after the arrays no longer hold the pointer,
    // since the last one may destroy the buffer.
    for (int i = 0; i < removed; ++i)
        buffer->Release();
    return removed;
}

void ExecuteCommandBuffersAtEvent(CommandBufferEventLists& lists, int event, uint32_t mask, ShaderPassContext& passContext,
    RenderNodeQueue& queue)
{
    if (!lists.IsValidEvent(event))
        return;
    // A buffer may detach itself while it runs (a plug-in event): walk a counted copy.
    dynamic_array<RenderingCommandBuffer*> buffers(lists.GetBuffers(event), kMemTempAlloc);
    dynamic_array<uint32_t> masks(lists.GetMasks(event), kMemTempAlloc);
    // All references are taken before the first buffer runs, so a buffer detached by an earlier
    // one still exists when its turn comes.
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->AddRef();
    for (size_t i = 0; i < buffers.size(); ++i)
        if ((masks[i] & mask) != 0)
            buffers[i]->Execute(passContext, queue, false, nullptr, kCommandBufferGraphicsQueue, nullptr);
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

void RemoveAllCommandBuffersAtEvent(CommandBufferEventLists& lists, int event)
{
    if (!lists.IsValidEvent(event))
        return;
    // The event is emptied before any release, so code reached from Release finds no half-removed
    // entries.
    dynamic_array<RenderingCommandBuffer*> buffers(kMemTempAlloc);
    buffers.swap(lists.m_Buffers[event]);
    lists.m_Masks[event].clear_and_free();
    lists.m_Buffers[event].clear_and_free();
    for (RenderingCommandBuffer* buffer : buffers)
        if (buffer != nullptr)
            buffer->Release();
}

void RemoveAllCommandBuffers(CommandBufferEventLists& lists)
{
    for (int e = 0; e < lists.GetEventCount(); ++e)
        RemoveAllCommandBuffersAtEvent(lists, e);
}

int CountCommandBuffers(const CommandBufferEventLists& lists)
{
    int count = 0;
    for (int e = 0; e < lists.GetEventCount(); ++e)
        count += static_cast<int>(lists.GetBuffers(e).size());
    return count;
}

void ReleaseAllExecutionResources(CommandBufferEventLists& lists)
{
    for (int e = 0; e < lists.GetEventCount(); ++e)
        for (RenderingCommandBuffer* buffer : lists.GetBuffers(e))
            if (buffer != nullptr)
                buffer->ReleaseExecutionResources();
}
