// IphoneNewLabelAllocator: the system heap behind the global operator new ("IOS new_delete").
// It keeps no statistics; ownership comes from the platform's block registry, which never
// reads foreign memory. Thread-safe.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name = "IOS new_delete") : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
};
