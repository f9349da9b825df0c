#pragma once
// How blob records travel through every transfer kind: offset pointers, counted arrays, static
// vectors and the blob root with its size member, for the type-tree build, the checked read,
// the streamed read and write and the reference remap, plus the blob copy kinds (BlobSize,
// BlobWrite, and BlobLayoutRecorder for the per-type copy map) and the check of a copied block
// (BlobValidate). Records call the Transfer* helpers
// below from their own `Transfer` routine. Reading allocates through the quorrel allocator the
// owner installs as the transfer's user data and never frees. One transfer, one thread.
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/Quorrel/Blob/BlobArray.h"
#include "Runtime/Animation/Quorrel/Blob/BlobLayout.h"
#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"
#include "Runtime/Animation/Quorrel/Blob/OffsetPtr.h"
#include "Runtime/Animation/Quorrel/Blob/StaticVector.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace quorrel
{
inline memory::Allocator* GetBlobAllocator(const TransferBase& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}
inline void SetBlobAllocator(TransferBase& transfer, memory::Allocator* allocator)
{
    transfer.SetUserData(allocator);
}

/// Collects the first fault of one blob read (a refused count, memory that ran out) and logs it
/// once, naming the owner. Installed per thread by the blob root transfer.
class BlobReadScope
{
public:
    explicit BlobReadScope(const char* ownerName);
    ~BlobReadScope();
    BlobReadScope(const BlobReadScope&) = delete;
    BlobReadScope& operator=(const BlobReadScope&) = delete;

    bool Failed() const { return m_Failed; }

    /// A stored count or size that cannot fit the bytes left.
    static void ReportCount(const char* field, uint64_t count, uint64_t bytesLeft);
    /// The blob allocator could not supply a record or an array.
    static void ReportNoMemory(const char* field);
    /// Stored data that no writer produces, described by what.
    static void ReportFault(const char* what);

private:
    void Fail(const core::string& message);

    const char* m_OwnerName;
    BlobReadScope* m_Previous;
    bool m_Failed = false;
};

/// Blob size of one record without following its pointers: each field rounded up to its
/// alignment, the whole rounded up to the largest alignment met.
class BlobSize : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }

    void AddField(size_t size, size_t align)
    {
        m_Size = (m_Size + align - 1) & ~(align - 1);
        m_Size += size;
        if (align > m_Align)
            m_Align = align;
    }
    void AlignTo(size_t align)
    {
        m_Size = (m_Size + align - 1) & ~(align - 1);
        if (align > m_Align)
            m_Align = align;
    }
    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferMetaFlags)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, float3> || std::is_same_v<T, float4> || std::is_same_v<T, xform>)
        {
            AddField(sizeof(T), alignof(T));
        }
        else
        {
            AlignTo(alignof(T));
            data.Transfer(*this);
            AlignTo(alignof(T));
        }
    }
    size_t GetSize() const { return (m_Size + m_Align - 1) & ~(m_Align - 1); }
    /// Stream alignment has no place in a blob copy.
    void Align() {}

private:
    size_t m_Size = 0;
    size_t m_Align = 1;
};

template<class T>
size_t ComputeBlobSize(T& record)
{
    BlobSize size;
    record.Transfer(size);
    size.AlignTo(alignof(T));
    return size.GetSize();
}

/// Packs a record and everything it reaches into one byte buffer over a BlobWriter: blocks in
/// depth-first pre-order, each at its alignment, zero gaps, offsets valid inside the buffer.
class BlobWrite : public TransferBase
{
public:
    explicit BlobWrite(BlobWriter& writer) : TransferBase(writer.GetFlags()), m_Writer(writer) {}

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferMetaFlags)
    {
        // A record without offset pointers lies in the blob exactly as in memory: one copy.
        constexpr bool kCopiedWhole = std::is_trivially_copyable_v<T>;
        if (m_Writer.IsFrameOpen())
        {
            // The target of the pointer just written: its block opens where the pointer said.
            // A record's blob size is its memory size (the layouts are the same by design).
            m_Writer.Push(sizeof(T), &data, alignof(T));
            if constexpr (kCopiedWhole)
            {
                WriteBytes(&data, sizeof(T), alignof(T));
            }
            else
            {
                data.Transfer(*this);
            }
            m_Writer.Pop();
        }
        else if constexpr (kCopiedWhole)
        {
            WriteBytes(&data, sizeof(T), alignof(T));
        }
        else
        {
            AlignCursor(alignof(T));
            data.Transfer(*this);
            AlignCursor(alignof(T));
        }
    }

    /// Writes one field's bytes at the top block's next position aligned for it.
    void WriteBytes(const void* bytes, size_t size, size_t align)
    {
        if (m_Writer.GetFrames().empty())
            return;
        AlignCursor(align);
        BlobWriter::Frame& frame = m_Writer.GetFrames().back();
        const size_t at = frame.base + frame.cursor;
        dynamic_array<uint8_t>& output = m_Writer.GetOutput();
        // Blocks are sized before they are written, so this only guards a field past its block.
        if (at + size > output.size())
            GrowOutput(at + size);
        std::memcpy(output.data() + at, bytes, size);
        frame.cursor += size;
    }
    /// Writes an offset pointer to a target that is placed next (0 for none).
    void WritePointer(bool hasTarget, size_t targetAlign);
    /// Opens the block of an array payload and copies elements whose bytes are their content.
    void OpenPayload(const void* elements, size_t size, size_t align, bool copyBytes);
    void ClosePayload() { m_Writer.Pop(); }
    /// Moves the top block's cursor to the next multiple of align (a power of two).
    void AlignCursor(size_t align)
    {
        BlobWriter::Frame& frame = m_Writer.GetFrames().back();
        frame.cursor = ((frame.base + frame.cursor + align - 1) & ~(align - 1)) - frame.base;
    }
    /// Stream alignment has no place in a blob copy.
    void Align() {}

private:
    void GrowOutput(size_t size);

    BlobWriter& m_Writer;
};

/// Checks a block that BlobWrite produced before it is used: every offset resolves inside the
/// block, aligned for its target, each target starts after everything visited before it (the
/// pre-order layout, which also rules out cycles), payloads end inside, and bools hold 0 or 1.
class BlobValidate : public TransferBase
{
public:
    BlobValidate(const void* block, size_t size) : m_Base(reinterpret_cast<uintptr_t>(block)), m_Size(size) {}

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferMetaFlags)
    {
        if (m_Failed)
            return;
        if constexpr (std::is_same_v<T, bool>)
            CheckBools(&data, 1);
        else if constexpr (!std::is_arithmetic_v<T> && !std::is_same_v<T, float3> && !std::is_same_v<T, float4> && !std::is_same_v<T, xform>)
            data.Transfer(*this);
    }

    /// Starts the walk at the root record, which must fill the block's front.
    bool BeginRoot(size_t rootSize, size_t rootAlign);
    /// Checks and claims the span of a pointer's target (count elements of size and align);
    /// false for a null pointer and for a bad one, which fails the whole check.
    bool ClaimTarget(const void* pointerField, int64_t offset, uint64_t count, size_t size, size_t align);
    void CheckBools(const void* bytes, size_t count);
    void Fail() { m_Failed = true; }
    /// Stream alignment has no place in a blob copy.
    void Align() {}
    bool Failed() const { return m_Failed; }

private:
    uintptr_t m_Base;
    size_t m_Size;
    size_t m_Frontier = 0;
    bool m_Failed = false;
};

namespace detail
{
template<class T>
struct IsStreamedRead
{
    static constexpr bool value = false;
};
template<bool kSwap>
struct IsStreamedRead<StreamedBinaryReadTransfer<kSwap>>
{
    static constexpr bool value = true;
};
template<class T>
struct SwapsBytes
{
    static constexpr bool value = false;
};
template<bool kSwap>
struct SwapsBytes<StreamedBinaryReadTransfer<kSwap>>
{
    static constexpr bool value = kSwap;
};
template<class E>
constexpr bool kIsBlobScalar = std::is_arithmetic_v<E>;

inline size_t CheckedBytesLeft(TypeTreeCheckedReadTransfer& transfer)
{
    const size_t position = transfer.CurrentBytePosition();
    const size_t end = transfer.GetCache().GetRangeEnd();
    return position < end ? end - position : 0;
}

/// The type-tree node of one element: "data" of the element's type, or a record element as
/// "data" of type "OffsetPtr" holding the record.
template<class E>
void BuildBlobElement(TypeTreeBuildTransfer& transfer);

template<class E, class TTransfer>
void StreamBlobElements(E* elements, uint64_t count, TTransfer& transfer);

template<class E>
void ReadCheckedElements(E* elements, uint64_t count, TypeTreeCheckedReadTransfer& transfer);
}

/// An offset pointer field named name whose target is a T.
template<class T, class TTransfer>
void TransferOffsetPtr(OffsetPtr<T>& pointer, const char* name, TTransfer& transfer)
{
    if constexpr (std::is_same_v<TTransfer, TypeTreeBuildTransfer>)
    {
        // Describes a construction-value temporary: nothing is allocated, the pointer is not followed.
        transfer.BeginTransfer(name, OffsetPtr<T>::GetTypeString(), &pointer, kNoTransferMetaFlags);
        T temporary{};
        transfer.Transfer(temporary, CommonString::k_data);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BinaryWriteTransfer>)
    {
        // A stream never encodes null: a null pointer first gets a construction-value target.
        if (pointer.IsNull())
            pointer.Set(AllocateBlobRecord<T>(GetBlobAllocator(transfer)));
        if (pointer.IsNull())
        {
            T temporary{};
            transfer.Transfer(temporary, CommonString::k_data);
        }
        else
        {
            transfer.Transfer(*pointer, CommonString::k_data);
        }
    }
    else if constexpr (detail::IsStreamedRead<TTransfer>::value)
    {
        if (pointer.IsNull())
        {
            pointer.Set(AllocateBlobRecord<T>(GetBlobAllocator(transfer)));
            if (pointer.IsNull())
                BlobReadScope::ReportNoMemory(name);
        }
        if (pointer.IsNull())
        {
            // Keep the stream in step; the owner drops the blob.
            T temporary{};
            transfer.Transfer(temporary, CommonString::k_data);
        }
        else
        {
            transfer.Transfer(*pointer, CommonString::k_data);
        }
    }
    else if constexpr (std::is_same_v<TTransfer, TypeTreeCheckedReadTransfer>)
    {
        if (transfer.BeginTransfer(name, OffsetPtr<T>::GetTypeString(), nullptr, true) == 0)
            return;
        if (pointer.IsNull())
        {
            pointer.Set(AllocateBlobRecord<T>(GetBlobAllocator(transfer)));
            if (pointer.IsNull())
                BlobReadScope::ReportNoMemory(name);
        }
        if (!pointer.IsNull())
            transfer.Transfer(*pointer, CommonString::k_data);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BlobSize>)
    {
        transfer.AddField(sizeof(OffsetPtr<T>), alignof(OffsetPtr<T>));
    }
    else if constexpr (std::is_same_v<TTransfer, BlobWrite>)
    {
        T* target = pointer.Get();
        transfer.WritePointer(target != nullptr, alignof(T));
        if (target != nullptr)
            transfer.Transfer(*target, name);
    }
    else if constexpr (std::is_same_v<TTransfer, BlobLayoutRecorder>)
    {
        transfer.AddLink(BlobLayout::LinkKind::kRecord, &pointer, nullptr, sizeof(T), alignof(T), &GetBlobLayout<T>);
    }
    else if constexpr (std::is_same_v<TTransfer, BlobValidate>)
    {
        if (transfer.ClaimTarget(&pointer, pointer.GetOffset(), 1, sizeof(T), alignof(T)))
            transfer.Transfer(*pointer.Get(), name);
    }
    // Reference remap: blob records hold no object references.
}

/// A counted array: count member, then the pointer to count elements; one field named name.
template<class E, class TTransfer>
void TransferBlobArray(OffsetPtr<E>& data, UInt32& count, const char* name, TTransfer& transfer)
{
    if constexpr (std::is_same_v<TTransfer, TypeTreeBuildTransfer>)
    {
        transfer.BeginTransfer(name, CommonString::k_vector, &data, kNoTransferMetaFlags);
        SInt32 size = 0;
        transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kNoTransferMetaFlags);
        detail::BuildBlobElement<E>(transfer);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BinaryWriteTransfer>)
    {
        SInt32 stored = data.IsNull() ? 0 : static_cast<SInt32>(count);
        transfer.TransferBasicData(stored);
        detail::StreamBlobElements(data.Get(), static_cast<uint64_t>(stored), transfer);
    }
    else if constexpr (detail::IsStreamedRead<TTransfer>::value)
    {
        SInt32 stored = 0;
        transfer.TransferBasicData(stored);
        const size_t left = transfer.GetCache().GetBytesLeftInRange();
        count = 0;
        data.Set(nullptr);
        if (!BlobElement<E>::IsCountPlausible(stored, left))
        {
            BlobReadScope::ReportCount(name, static_cast<UInt32>(stored), left);
            transfer.GetCache().ReportOutOfBounds();
            return;
        }
        if (stored == 0)
            return;
        E* elements = AllocateBlobElements<E>(GetBlobAllocator(transfer), static_cast<uint64_t>(stored));
        if (elements == nullptr)
        {
            BlobReadScope::ReportNoMemory(name);
            transfer.GetCache().ReportOutOfBounds();
            return;
        }
        count = static_cast<UInt32>(stored);
        data.Set(elements);
        detail::StreamBlobElements(elements, count, transfer);
    }
    else if constexpr (std::is_same_v<TTransfer, TypeTreeCheckedReadTransfer>)
    {
        if (transfer.BeginTransfer(name, CommonString::k_vector, nullptr, true) == 0)
            return;
        SInt32 stored = 0;
        if (transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, stored))
        {
            const size_t left = detail::CheckedBytesLeft(transfer);
            // Storage held before stays in the arena, unreferenced.
            count = 0;
            data.Set(nullptr);
            // A stored element of fixed size takes exactly that many bytes; others at least one.
            const TypeTreeCursor storedElement = transfer.CurrentNode().Children().IsNull() ? TypeTreeCursor() : transfer.CurrentNode().Children().Next();
            const int32_t storedSize = storedElement.IsNull() ? -1 : storedElement.GetNode().m_ByteSize;
            const size_t minimalSize = storedSize > 0 ? static_cast<size_t>(storedSize) : MinimalStoredElementSize<E>();
            if (stored < 0 || static_cast<uint64_t>(stored) > left / minimalSize)
            {
                BlobReadScope::ReportCount(name, static_cast<UInt32>(stored), left);
                transfer.GetCache().ReportOutOfBounds();
            }
            else if (stored > 0)
            {
                E* elements = AllocateBlobElements<E>(GetBlobAllocator(transfer), static_cast<uint64_t>(stored));
                if (elements == nullptr)
                {
                    BlobReadScope::ReportNoMemory(name);
                }
                else
                {
                    count = static_cast<UInt32>(stored);
                    data.Set(elements);
                    detail::ReadCheckedElements(elements, count, transfer);
                }
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BlobSize>)
    {
        transfer.AddField(sizeof(UInt32), alignof(UInt32));
        transfer.AddField(sizeof(OffsetPtr<E>), alignof(OffsetPtr<E>));
    }
    else if constexpr (std::is_same_v<TTransfer, BlobWrite>)
    {
        transfer.Transfer(count, name);
        // A count of 0 is a null array whatever the pointer holds.
        E* elements = count == 0 ? nullptr : data.Get();
        transfer.WritePointer(elements != nullptr, BlobElement<E>::kAlign);
        if (elements == nullptr)
            return;
        constexpr bool kBytesAreContent = std::is_trivially_copyable_v<E>;
        transfer.OpenPayload(elements, static_cast<size_t>(count) * sizeof(E), BlobElement<E>::kAlign, kBytesAreContent);
        if constexpr (!kBytesAreContent)
        {
            for (UInt32 i = 0; i < count; ++i)
            {
                if constexpr (IsOffsetPtr<E>::value)
                    TransferOffsetPtr(elements[i], CommonString::k_data, transfer);
                else
                    transfer.Transfer(elements[i], CommonString::k_data);
            }
        }
        transfer.ClosePayload();
    }
    else if constexpr (std::is_same_v<TTransfer, BlobLayoutRecorder>)
    {
        transfer.Transfer(count, name);
        if constexpr (std::is_trivially_copyable_v<E>)
            transfer.AddLink(BlobLayout::LinkKind::kBytes, &data, &count, sizeof(E), BlobElement<E>::kAlign, nullptr);
        else if constexpr (IsOffsetPtr<E>::value)
            transfer.AddLink(BlobLayout::LinkKind::kPointers, &data, &count, sizeof(E), BlobElement<E>::kAlign, &GetBlobLayout<typename E::value_type>);
        else
            transfer.AddLink(BlobLayout::LinkKind::kRecords, &data, &count, sizeof(E), BlobElement<E>::kAlign, &GetBlobLayout<E>);
    }
    else if constexpr (std::is_same_v<TTransfer, BlobValidate>)
    {
        if (count == 0)
            return;
        if (data.IsNull())
        {
            transfer.Fail();
            return;
        }
        if (!transfer.ClaimTarget(&data, data.GetOffset(), count, sizeof(E), BlobElement<E>::kAlign))
            return;
        E* elements = data.Get();
        if constexpr (std::is_same_v<E, bool>)
        {
            transfer.CheckBools(elements, count);
        }
        else if constexpr (!std::is_trivially_copyable_v<E>)
        {
            for (UInt32 i = 0; i < count && !transfer.Failed(); ++i)
            {
                if constexpr (IsOffsetPtr<E>::value)
                    TransferOffsetPtr(elements[i], CommonString::k_data, transfer);
                else
                    transfer.Transfer(elements[i], CommonString::k_data);
            }
        }
    }
}

/// An inline array of N scalars serialized as "staticvector". A reader that passes storedCount
/// learns how many elements the stored form held (-1 when it held none of the field).
template<class E, size_t N, class TTransfer>
void TransferStaticVector(StaticVector<E, N>& data, const char* name, TTransfer& transfer, SInt32* storedCount = nullptr)
{
    if (storedCount != nullptr)
        *storedCount = -1;
    static_assert(std::is_arithmetic_v<E>, "static vectors hold scalars");
    if constexpr (std::is_same_v<TTransfer, TypeTreeBuildTransfer>)
    {
        transfer.BeginTransfer(name, "staticvector", &data, kNoTransferMetaFlags);
        SInt32 size = 0;
        transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kNoTransferMetaFlags);
        detail::BuildBlobElement<E>(transfer);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BinaryWriteTransfer>)
    {
        SInt32 stored = static_cast<SInt32>(N);
        transfer.TransferBasicData(stored);
        detail::StreamBlobElements(data.data(), N, transfer);
    }
    else if constexpr (detail::IsStreamedRead<TTransfer>::value)
    {
        SInt32 stored = 0;
        transfer.TransferBasicData(stored);
        const size_t left = transfer.GetCache().GetBytesLeftInRange();
        if (!BlobElement<E>::IsCountPlausible(stored, left))
        {
            BlobReadScope::ReportCount(name, static_cast<UInt32>(stored), left);
            transfer.GetCache().ReportOutOfBounds();
            return;
        }
        if (storedCount != nullptr)
            *storedCount = stored;
        // At most N are kept; the excess is stepped over so the stream stays in step.
        const uint64_t kept = static_cast<uint64_t>(stored) < N ? static_cast<uint64_t>(stored) : N;
        detail::StreamBlobElements(data.data(), kept, transfer);
        if (static_cast<uint64_t>(stored) > kept)
            transfer.GetCache().Skip(static_cast<size_t>((static_cast<uint64_t>(stored) - kept) * sizeof(E)));
    }
    else if constexpr (std::is_same_v<TTransfer, TypeTreeCheckedReadTransfer>)
    {
        if (transfer.BeginTransfer(name, "staticvector", nullptr, true) == 0)
            return;
        SInt32 stored = 0;
        if (transfer.BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, stored))
        {
            if (storedCount != nullptr)
                *storedCount = stored;
            const uint64_t n = static_cast<UInt32>(stored);
            detail::ReadCheckedElements(data.data(), n < N ? n : N, transfer);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TTransfer, BlobSize>)
    {
        transfer.AddField(sizeof(data), alignof(E));
    }
    else if constexpr (std::is_same_v<TTransfer, BlobWrite> || std::is_same_v<TTransfer, BlobLayoutRecorder>)
    {
        transfer.WriteBytes(data.data(), sizeof(data), alignof(E));
    }
    else if constexpr (std::is_same_v<TTransfer, BlobValidate>)
    {
        if constexpr (std::is_same_v<E, bool>)
            transfer.CheckBools(data.data(), N);
    }
}

/// A blob owner's size member and root record. Reading reserves a first block of the stored
/// size (bounded by the bytes left) when the root is absent; a read that finds corrupt data
/// frees the whole blob and leaves the root null. ownerName names the asset in the log.
template<class TRoot, class TTransfer>
void TransferBlobRoot(TTransfer& transfer, UInt32& size, const char* sizeName, TRoot*& root, const char* rootName, memory::ChainedAllocator& allocator, const char* ownerName);

/// The most memory a stored byte of a blob is taken to need when a stored size is checked.
constexpr uint64_t kBlobMemoryPerStoredByte = 8;

template<class TRoot>
TRoot* CreateBlobRoot(memory::ChainedAllocator& allocator, UInt32 size, size_t bytesLeft);

namespace detail
{
template<class E>
void BuildBlobElement(TypeTreeBuildTransfer& transfer)
{
    if constexpr (IsOffsetPtr<E>::value)
    {
        E temporary;
        TransferOffsetPtr(temporary, CommonString::k_data, transfer);
    }
    else
    {
        E temporary{};
        transfer.BeginTransfer(CommonString::k_data, SerializeTraits<E>::GetTypeString(), &temporary, BlobElement<E>::kElementMetaFlags);
        SerializeTraits<E>::Transfer(temporary, transfer);
        transfer.EndTransfer();
    }
}

template<class E, class TTransfer>
void StreamBlobElements(E* elements, uint64_t count, TTransfer& transfer)
{
    if (count == 0 || elements == nullptr)
        return;
    constexpr bool kSwaps = SwapsBytes<TTransfer>::value;
    if constexpr (BlobElement<E>::kIsRawBlock && (!kSwaps || sizeof(E) == 1))
    {
        if constexpr (TTransfer::IsReading())
        {
            transfer.ReadDirect(elements, static_cast<size_t>(count * sizeof(E)));
            if constexpr (std::is_same_v<E, bool>)
            {
                // A stored byte other than 0 reads as true; a bool never holds another value.
                uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                for (uint64_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        else
        {
            transfer.GetCache().Write(elements, static_cast<size_t>(count * sizeof(E)));
        }
    }
    else
    {
        for (uint64_t i = 0; i < count; ++i)
        {
            if constexpr (IsOffsetPtr<E>::value)
                TransferOffsetPtr(elements[i], CommonString::k_data, transfer);
            else
                transfer.Transfer(elements[i], CommonString::k_data);
        }
    }
}

template<class E>
void ReadCheckedElements(E* elements, uint64_t count, TypeTreeCheckedReadTransfer& transfer)
{
    for (uint64_t k = 0; k < count; ++k)
    {
        if constexpr (IsOffsetPtr<E>::value)
        {
            TransferOffsetPtr(elements[k], CommonString::k_data, transfer);
        }
        else
        {
            ConversionFunction* conversion = nullptr;
            const int result = transfer.BeginTransfer(CommonString::k_data, SerializeTraits<E>::GetTypeString(), &conversion, !kIsBlobScalar<E>);
            if (result == 0)
                return; // no stored element: every element keeps its initial content
            if constexpr (kIsBlobScalar<E>)
            {
                if (k == 0 && result == 2)
                {
                    // Fixed-size scalars lie one after the other: read them by position.
                    const size_t first = transfer.CurrentBytePosition();
                    const size_t stride = static_cast<size_t>(transfer.CurrentNode().GetNode().m_ByteSize);
                    for (uint64_t j = 0; j < count; ++j)
                        transfer.ReadValueAt(elements[j], first + static_cast<size_t>(j) * stride);
                    transfer.EndTransfer();
                    return;
                }
            }
            if (result > 0)
                SerializeTraits<E>::Transfer(elements[k], transfer);
            else if (conversion != nullptr)
                conversion(&elements[k], transfer);
            transfer.EndTransfer();
        }
    }
}
}

template<class TRoot>
TRoot* CreateBlobRoot(memory::ChainedAllocator& allocator, UInt32 size, size_t bytesLeft)
{
    // The size was written with the blob and cannot be trusted: records take a few times their
    // stored bytes in memory (an empty array is 4 bytes stored, 16 in memory; pointers are not
    // stored at all), so a reserve above that is refused and reading uses ordinary blocks.
    const uint64_t limit = static_cast<uint64_t>(bytesLeft) * kBlobMemoryPerStoredByte + 64;
    if (size <= limit)
        allocator.Reserve(size);
    return AllocateBlobRecord<TRoot>(&allocator);
}

template<class TRoot, class TTransfer>
void TransferBlobRoot(TTransfer& transfer, UInt32& size, const char* sizeName, TRoot*& root, const char* rootName, memory::ChainedAllocator& allocator, const char* ownerName)
{
    void* previousUserData = transfer.GetUserData();
    SetBlobAllocator(transfer, &allocator);
    if constexpr (std::is_same_v<TTransfer, TypeTreeBuildTransfer>)
    {
        transfer.Transfer(size, sizeName);
        TRoot temporary{};
        transfer.Transfer(temporary, rootName);
    }
    else if constexpr (std::is_same_v<TTransfer, BinaryWriteTransfer>)
    {
        transfer.Transfer(size, sizeName);
        if (root == nullptr)
            root = CreateBlobRoot<TRoot>(allocator, size, SIZE_MAX / 8);
        if (root != nullptr)
            transfer.Transfer(*root, rootName);
    }
    else if constexpr (detail::IsStreamedRead<TTransfer>::value || std::is_same_v<TTransfer, TypeTreeCheckedReadTransfer>)
    {
        BlobReadScope scope(ownerName);
        const bool hadError = transfer.GetCache().HasOutOfBoundsError();
        transfer.Transfer(size, sizeName);
        size_t left;
        if constexpr (std::is_same_v<TTransfer, TypeTreeCheckedReadTransfer>)
            left = detail::CheckedBytesLeft(transfer);
        else
            left = transfer.GetCache().GetBytesLeftInRange();
        if (root == nullptr)
        {
            root = CreateBlobRoot<TRoot>(allocator, size, left);
            if (root == nullptr)
                BlobReadScope::ReportNoMemory(rootName);
        }
        if (root != nullptr)
            transfer.Transfer(*root, rootName);
        if (scope.Failed() || (!hadError && transfer.GetCache().HasOutOfBoundsError()))
        {
            // No partial constant: consumers see none at all.
            allocator.FreeAll();
            root = nullptr;
        }
    }
    // Reference remap: neither member is visited.
    transfer.SetUserData(previousUserData);
}
}
