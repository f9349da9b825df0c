#pragma once
// Counted arrays of blob records: a 32-bit count member followed by an OffsetPtr to count
// consecutive elements (null when the count is 0). This holds what each element type needs:
// its storage alignment, its initial content, its least streamed size and how it is read.
// Compile-time descriptions and allocation through the caller's allocator; one thread.
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"
#include "Runtime/Animation/Quorrel/Blob/OffsetPtr.h"
#include "Runtime/Animation/Quorrel/Memory/Allocator.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace quorrel
{
template<class E>
struct BlobElement
{
    static constexpr size_t kAlign = alignof(E);
    /// Scalars, bools, two-float vectors and float4 are stored exactly as they lie in memory.
    static constexpr bool kIsRawBlock = std::is_arithmetic_v<E> || std::is_same_v<E, float4> || std::is_same_v<E, Vector2f> || std::is_same_v<E, float2>;
    static constexpr TransferMetaFlags kElementMetaFlags =
        (std::is_same_v<E, float3> || std::is_same_v<E, float4> || std::is_same_v<E, Vector2f> || std::is_same_v<E, float2>) ? kMetaVectorValue : kNoTransferMetaFlags;
    /// Whether a stored count is plausible for the bytes left in the stream.
    static bool IsCountPlausible(SInt32 count, size_t bytesLeft)
    {
        if constexpr (IsOffsetPtr<E>::value)
            return IsStoredCountPlausible<typename E::value_type>(count, bytesLeft);
        else
            return IsStoredCountPlausible<E>(count, bytesLeft);
    }
};

/// Allocates count elements with their initial content; null for 0 or when memory is short.
template<class E>
E* AllocateBlobElements(memory::Allocator* allocator, uint64_t count)
{
    if (count == 0 || allocator == nullptr || count > UINT64_MAX / sizeof(E))
        return nullptr;
    void* memory = allocator->Allocate(count * sizeof(E), BlobElement<E>::kAlign);
    if (memory == nullptr)
        return nullptr;
    E* elements = static_cast<E*>(memory);
    for (uint64_t i = 0; i < count; ++i)
        new (elements + i) E();
    return elements;
}

/// Constructs one record with its construction values; null when memory is short.
template<class T>
T* AllocateBlobRecord(memory::Allocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    void* memory = allocator->Allocate(sizeof(T), alignof(T));
    return memory == nullptr ? nullptr : new (memory) T();
}
}
