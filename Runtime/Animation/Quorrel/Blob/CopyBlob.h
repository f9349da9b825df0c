#pragma once
// Packs a runtime-state record with everything it reaches into one 16-aligned block from a
// quorrel allocator, and checks such a block before it is taken back in. One thread per call.
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"

namespace quorrel
{
namespace detail
{
/// The field-by-field packer: each field of a record with offset pointers written on its own.
/// Used for records the per-type map cannot describe; the map's copy gives the same bytes.
template<class T>
void* CopyBlobByFields(T& root, memory::Allocator& allocator, size_t& outSize)
{
    outSize = 0;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Flags 0 (no swap) and the running player's 64-bit offsets.
    BlobWriter writer(buffer, kNoTransferInstructionFlags, -2);
    BlobWrite transfer(writer);
    transfer.Transfer(root, "Base");
    void* block = allocator.Allocate(buffer.size(), 16);
    if (block == nullptr)
        return nullptr;
    if ((reinterpret_cast<uintptr_t>(block) & 15) != 0)
    {
        allocator.Deallocate(block);
        return nullptr;
    }
    std::memcpy(block, buffer.data(), buffer.size());
    outSize = buffer.size();
    return block;
}
}

/// Returns the new block (null when the allocator cannot supply a 16-aligned one) and its length.
template<class T>
void* CopyBlob(T& root, memory::Allocator& allocator, size_t& outSize)
{
    outSize = 0;
    // Sized first, then packed straight into the block: plain runs copied whole, offsets patched.
    const BlobLayout& layout = GetBlobLayout<T>();
    const size_t size = MeasureBlob(layout, &root);
    if (size == 0)
        return detail::CopyBlobByFields(root, allocator, outSize);
    void* block = allocator.Allocate(size, 16);
    if (block == nullptr)
        return nullptr;
    if ((reinterpret_cast<uintptr_t>(block) & 15) != 0)
    {
        allocator.Deallocate(block);
        return nullptr;
    }
    WriteBlob(layout, &root, block, size);
    outSize = size;
    return block;
}

/// Whether block holds a well-formed packed T: see BlobValidate.
template<class T>
bool ValidateBlob(const void* block, size_t size)
{
    BlobValidate check(block, size);
    if (block == nullptr || !check.BeginRoot(sizeof(T), alignof(T)))
        return false;
    T& root = *static_cast<T*>(const_cast<void*>(block));
    root.Transfer(check);
    return !check.Failed();
}
}
