// An allocator for tests of allocation failure: it grants a budget of blocks, then refuses every
// request, and records the blocks it gave out and took back.
#pragma once

#include <cstdlib>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"

class BlockBudgetAllocator final : public BaseAllocator
{
public:
    explicit BlockBudgetAllocator(const char* name) : BaseAllocator(name) {}
    void* Allocate(size_t size, size_t align) override
    {
        if (budget <= 0)
            return nullptr;
        --budget;
        void* p = std::aligned_alloc(align < 16 ? 16 : align, (size + 15) & ~size_t(15));
        taken.push_back(p);
        return p;
    }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void* p) override
    {
        if (p == nullptr)
            return;
        given.push_back(p);
        std::free(p);
    }
    bool Contains(const void* p) const override
    {
        for (void* t : taken)
            if (t == p)
                return true;
        return false;
    }
    size_t GetPtrSize(const void*) const override { return 0; }
    // Blocks given out and not yet taken back.
    size_t Live() const { return taken.size() - given.size(); }

    int budget = 0;
    std::vector<void*> taken;
    std::vector<void*> given;
};
