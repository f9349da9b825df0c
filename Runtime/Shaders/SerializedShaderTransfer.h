// Transfer helpers the records of the parsed shader share: vectors aligned after their "Array",
// one-byte enumerations, and string-keyed pair lists where the first of a repeated key stays.
// Compile-time helpers; they run on the thread of the transfer that calls them.
#pragma once

#include <cstring>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace SerializedShaderTransfer
{
template<class TransferFunction>
inline constexpr bool kIsTypeTreeBuild = std::is_same_v<TransferFunction, TypeTreeBuildTransfer>;
template<class TransferFunction>
inline constexpr bool kIsCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;

template<class T>
void FitCapacity(std::vector<T>& data)
{
    if (data.capacity() != data.size())
        data.shrink_to_fit();
}
template<class T, size_t Align>
void FitCapacity(dynamic_array<T, Align>&)
{
    // A dynamic_array keeps its buffer; it grew to the stored count when it was empty.
}

/// A vector field followed by alignment; the type tree carries the align flag on its "Array".
/// Readers leave a std::vector with capacity equal to its size.
template<class TransferFunction, class TContainer>
void TransferAlignedArray(TransferFunction& transfer, TContainer& data, const char* name)
{
    if constexpr (kIsTypeTreeBuild<TransferFunction>)
    {
        transfer.BeginTransfer(name, CommonString::k_vector, &data, kNoTransferMetaFlags);
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
        transfer.EndTransfer();
    }
    else
    {
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        {
            // Most of a sub-program's lists are stored empty: a count of 0 read where it lies.
            BlockCacheReader& cache = transfer.GetCache();
            if (const uint8_t* at = cache.PeekContiguous(sizeof(SInt32)))
            {
                SInt32 count = 0;
                std::memcpy(&count, at, sizeof count);
                if (count == 0)
                {
                    data.clear();
                    cache.Skip(sizeof count);
                    cache.Align4();
                    FitCapacity(data);
                    return;
                }
            }
        }
        transfer.Transfer(data, name);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            FitCapacity(data);
    }
}

/// A 32-bit enumeration stored as one signed byte ("SInt8"): moved through a byte that starts
/// as the member's low byte; readers store it sign-extended, also when the field is missing.
template<class TransferFunction>
void TransferEnumAsSInt8(TransferFunction& transfer, int32_t& value, const char* name)
{
    SInt8 stored = static_cast<SInt8>(value);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
        value = stored;
}

/// A "map" of string keys moved as a list of pairs: readers keep the first pair of a repeated
/// key. Returns whether a reader found the field (writers and the builder answer true).
template<class TransferFunction, class TValue>
bool TransferStringKeyedPairs(TransferFunction& transfer, std::vector<std::pair<core::string, TValue>>& pairs, const char* name)
{
    transfer.TransferWithTypeString(pairs, name, CommonString::k_map);
    if constexpr (kIsCheckedRead<TransferFunction>)
        return transfer.DidReadLastProperty();
    return true;
}

/// The pairs of a list in a map, the first of a repeated key staying.
template<class TValue, class TMap>
void InsertFirstPairs(const std::vector<std::pair<core::string, TValue>>& pairs, TMap& map)
{
    for (const auto& pair : pairs)
        map.emplace(pair.first, pair.second);
}
} // namespace SerializedShaderTransfer
