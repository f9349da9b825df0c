// Page allocator and paged bump buffers for per-frame data: pages are taken one by one (from any
// thread) and given back all at once. A PagedBuffer itself belongs to one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Memory/MemoryManager.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    /// The limit the out-of-memory message names.
    static constexpr int64_t kMaximumMemory = 256ll * 1024 * 1024;

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator() { FreeAllPages(); }
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    /// A 64-aligned page of `size` bytes, or null (with an error) once kMaxPages are in use.
    void* AllocatePage(size_t size);
    /// Frees every recorded page and resets the count.
    void FreeAllPages();
    int GetPageCount() const { return m_PageCount.load(std::memory_order_relaxed); }

private:
    MemLabelId m_Label;
    core::string m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount;
};

class PagedBuffer
{
public:
    static constexpr uint32_t kDefaultPageSize = 32 * 1024;

    /// Starts with a page of kDefaultPageSize bytes.
    explicit PagedBuffer(PageAllocator& allocator) : m_Page(nullptr), m_Used(0), m_PageSize(0), m_Allocator(&allocator)
    {
        NextPage(kDefaultPageSize);
    }

    /// Starts a new page of `size` bytes and resets the used count.
    void NextPage(uint32_t size);
    uint8_t* GetPage() const { return m_Page; }
    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetPageSize() const { return m_PageSize; }

protected:
    uint8_t* m_Page;
    uint32_t m_Used;
    uint32_t m_PageSize;
    PageAllocator* m_Allocator;
};

class LinearBlockBuffer : public PagedBuffer
{
public:
    explicit LinearBlockBuffer(PageAllocator& allocator) : PagedBuffer(allocator) {}
    /// n rounded up to 8 bytes from the current page, or from a new page of max(n, 32 KiB).
    /// Inline: render-node walks carve a few small records per node.
    void* Allocate(size_t n)
    {
        if (m_Page != nullptr && n <= m_PageSize - m_Used)
        {
            const uint32_t size = static_cast<uint32_t>((n + 7) & ~size_t(7));
            if (size <= m_PageSize - m_Used)
            {
                void* result = m_Page + m_Used;
                m_Used += size;
                return result;
            }
        }
        return AllocateFromNewPage(n);
    }

private:
    void* AllocateFromNewPage(size_t n);
};
