// A test allocator on its own custom label: it records every block it hands out, so tests can see
// exactly which allocations a label received.
#pragma once

#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

// Takes its memory from posix_memalign and notes each block in a fixed table that the lookups scan
// linearly. The label is valid only while this object lives, so whatever allocates through it must
// be gone first.
class CountingAllocator : public BaseAllocator
{
public:
    // Bounds the blocks that can be noted at the same time; slots of freed blocks are used again.
    static constexpr int kMaxBlocks = 256;
    struct Block
    {
        void* ptr;
        size_t size;
        size_t align;
    };

    CountingAllocator() : BaseAllocator("TestCounting") { m_Label = GetMemoryManager().AddCustomAllocator(this); }
    ~CountingAllocator() override { GetMemoryManager().RemoveCustomAllocator(m_Label); }

    MemLabelId Label() const { return m_Label; }
    int Live() const { return m_Live; }
    int TotalAllocations() const { return m_Total; }
    int TotalFrees() const { return m_Frees; }
    const Block& LastAllocation() const { return m_Last; }

    void* Allocate(size_t size, size_t align) override
    {
        void* p = nullptr;
        // posix_memalign needs an alignment of at least a pointer's size, so smaller ones are
        // raised. A size of 0 asks for one byte, while the records below keep the requested
        // values.
        if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size ? size : 1) != 0)
            return nullptr;
        for (Block& b : m_Blocks)
            if (!b.ptr)
            {
                b = {p, size, align};
                break;
            }
        m_Last = {p, size, align};
        ++m_Live;
        ++m_Total;
        RegisterAllocation(size, 0);
        return p;
    }
    // Does nothing and reports failure, so no block can be resized in place.
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void* ptr) override
    {
        for (Block& b : m_Blocks)
            if (b.ptr == ptr)
            {
                RegisterDeallocation(b.size, 0);
                // Only ptr marks a slot as free; size and align keep their old values until the
                // slot is reused.
                b.ptr = nullptr;
                --m_Live;
                ++m_Frees;
                std::free(ptr);
                return;
            }
    }
    bool Contains(const void* ptr) const override
    {
        for (const Block& b : m_Blocks)
            if (b.ptr == ptr)
                return true;
        return false;
    }
    // Gives the requested size. A block of size 0 and an unknown pointer both give 0; Contains
    // tells them apart.
    size_t GetPtrSize(const void* ptr) const override
    {
        for (const Block& b : m_Blocks)
            if (b.ptr == ptr)
                return b.size;
        return 0;
    }

private:
    MemLabelId m_Label;
    Block m_Blocks[kMaxBlocks] = {};
    Block m_Last = {};
    // Equals m_Total minus m_Frees at all times.
    int m_Live = 0;
    int m_Total = 0;
    int m_Frees = 0;
};
