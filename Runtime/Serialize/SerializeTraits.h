#pragma once
// How each C++ type is transferred: its type name, whether it is a basic value, the least
// number of bytes one value takes in binary form, and the routine that transfers it. Classes
// and structures provide `template<class TransferFunction> void Transfer(TransferFunction&)`
// and `static const char* GetTypeString()`; basic values, strings and containers are here.
// Compile-time descriptions only: any thread.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/String.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Core/DynamicArray.h"

typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;

/// Reverses the bytes of a 2-, 4- or 8-byte value in place (1-byte values are left alone).
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(&value, &v, 8);
    }
}

/// Composite types: a class or structure with its own transfer routine.
template<class T>
struct SerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 0;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define ONDREL_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                   \
    template<>                                                      \
    struct SerializeTraits<TYPE>                                    \
    {                                                               \
        static constexpr bool kIsBasicType = true;                  \
        static constexpr bool kIsContainer = false;                 \
        static constexpr size_t kMinimalByteSize = sizeof(TYPE);    \
        static const char* GetTypeString() { return NAME; }         \
        template<class TransferFunction>                            \
        static void Transfer(TYPE& data, TransferFunction& transfer) \
        {                                                           \
            transfer.TransferBasicData(data);                       \
        }                                                           \
    };

ONDREL_BASIC_SERIALIZE_TRAITS(bool, CommonString::k_bool)
ONDREL_BASIC_SERIALIZE_TRAITS(char, CommonString::k_char)
ONDREL_BASIC_SERIALIZE_TRAITS(SInt8, CommonString::k_SInt8)
ONDREL_BASIC_SERIALIZE_TRAITS(UInt8, CommonString::k_UInt8)
ONDREL_BASIC_SERIALIZE_TRAITS(SInt16, CommonString::k_SInt16)
ONDREL_BASIC_SERIALIZE_TRAITS(UInt16, CommonString::k_UInt16)
ONDREL_BASIC_SERIALIZE_TRAITS(SInt32, CommonString::k_int)
ONDREL_BASIC_SERIALIZE_TRAITS(UInt32, CommonString::k_unsigned_int)
ONDREL_BASIC_SERIALIZE_TRAITS(SInt64, CommonString::k_SInt64)
ONDREL_BASIC_SERIALIZE_TRAITS(UInt64, CommonString::k_UInt64)
ONDREL_BASIC_SERIALIZE_TRAITS(float, CommonString::k_float)
ONDREL_BASIC_SERIALIZE_TRAITS(double, CommonString::k_double)
#undef ONDREL_BASIC_SERIALIZE_TRAITS

/// Engine and standard strings: an "Array" of "char" inside a "string" node, aligned after.
template<class TString>
struct StringSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_string; }
    template<class TransferFunction>
    static void Transfer(TString& data, TransferFunction& transfer)
    {
        transfer.TransferStringField(data);
    }
};

template<>
struct SerializeTraits<std::string> : StringSerializeTraits<std::string>
{
};

template<class TChar, class TStorage>
struct SerializeTraits<core::basic_string<TChar, TStorage>> : StringSerializeTraits<core::basic_string<TChar, TStorage>>
{
};

/// Growable arrays: an "Array" of elements inside a "vector" node.
template<class TContainer>
struct ArraySerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_vector; }
    template<class TransferFunction>
    static void Transfer(TContainer& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template<class T, class TAllocator>
struct SerializeTraits<std::vector<T, TAllocator>> : ArraySerializeTraits<std::vector<T, TAllocator>>
{
};

template<class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>> : ArraySerializeTraits<dynamic_array<T, Align>>
{
};

template<class TFirst, class TSecond>
struct SerializeTraits<std::pair<TFirst, TSecond>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = SerializeTraits<TFirst>::kMinimalByteSize + SerializeTraits<TSecond>::kMinimalByteSize;
    static const char* GetTypeString() { return CommonString::k_pair; }
    template<class TransferFunction>
    static void Transfer(std::pair<TFirst, TSecond>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, CommonString::k_first);
        transfer.Transfer(data.second, CommonString::k_second);
    }
};

/// Maps: an "Array" of "pair" elements inside a "map" node.
template<class TKey, class TValue, class TCompare, class TAllocator>
struct SerializeTraits<std::map<TKey, TValue, TCompare, TAllocator>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_map; }
    template<class TransferFunction>
    static void Transfer(std::map<TKey, TValue, TCompare, TAllocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

/// The least number of bytes one stored element can take; never 0, so that a stored count can
/// be checked against the bytes that remain.
template<class T>
constexpr size_t MinimalStoredElementSize()
{
    return SerializeTraits<T>::kMinimalByteSize == 0 ? 1 : SerializeTraits<T>::kMinimalByteSize;
}

/// The least number of bytes one element takes in the streamed binary form, where every field
/// is present: what a composite type declares as `kMinimalStreamedByteSize`, else as above.
template<class T>
constexpr size_t MinimalStreamedElementSize()
{
    if constexpr (requires { T::kMinimalStreamedByteSize; })
        return T::kMinimalStreamedByteSize == 0 ? 1 : T::kMinimalStreamedByteSize;
    else
        return MinimalStoredElementSize<T>();
}

/// Whether a streamed element count is plausible for the bytes that remain.
template<class T>
inline bool IsStoredCountPlausible(SInt32 count, size_t bytesLeft)
{
    return count >= 0 && static_cast<size_t>(count) <= bytesLeft / MinimalStreamedElementSize<T>();
}

template<class T>
class PPtr;

/// Whether T is an object reference: the plain binary transfers move arrays of them a block's
/// run at a time when no reference is remapped.
template<class T>
struct IsObjectReference
{
    static constexpr bool value = false;
};
template<class T>
struct IsObjectReference<PPtr<T>>
{
    static constexpr bool value = true;
};
