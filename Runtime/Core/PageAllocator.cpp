#include "Runtime/Core/PageAllocator.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

// The page table is left unset: every slot below the count is written by the allocation that
// took it before anything reads it, and a queue made per camera render would otherwise clear
// 64 KB each time.
PageAllocator::PageAllocator(const char* name, MemLabelId label) : m_Label(label), m_Name(name, label), m_PageCount(0)
{
}

void* PageAllocator::AllocatePage(size_t size)
{
    const int32_t index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kMaxPages)
    {
        ReportLogMessage(Format("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name.c_str(),
            FormatBytes(kMaximumMemory).c_str()), 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    void* page = AllocateMemory(size, 64, m_Label, 0, __FILE__, __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::FreeAllPages()
{
    int32_t count = m_PageCount.load(std::memory_order_relaxed);
    if (count > kMaxPages)
        count = kMaxPages; // refused requests push the count past the table
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_Pages[i] != nullptr)
            FreeMemory(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0, std::memory_order_relaxed);
}

void PagedBuffer::NextPage(uint32_t size)
{
    m_Page = static_cast<uint8_t*>(m_Allocator->AllocatePage(size));
    m_PageSize = m_Page != nullptr ? size : 0;
    m_Used = 0;
}

void* LinearBlockBuffer::AllocateFromNewPage(size_t n)
{
    if (n > UINT32_MAX - 8)
        return nullptr;
    const uint32_t size = static_cast<uint32_t>((n + 7) & ~size_t(7));
    if (m_Page == nullptr || size > m_PageSize - m_Used)
    {
        NextPage(size > kDefaultPageSize ? size : kDefaultPageSize);
        if (m_Page == nullptr)
            return nullptr;
    }
    void* result = m_Page + m_Used;
    m_Used += size;
    return result;
}
