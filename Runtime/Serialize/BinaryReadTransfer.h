#pragma once
// Reads the plain binary layout that BinaryWriteTransfer writes, at the reader's current
// position. SwappedBinaryReadTransfer reads the same layout with every 2-, 4- and 8-byte value
// byte-swapped. Stored counts are checked against the bytes left in the object's range before
// anything is allocated. One call, one thread.
#include <type_traits>

#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

template<bool kSwapBytes>
class StreamedBinaryReadTransfer : public TransferBase
{
public:
    /// Returns the reader for the caller to InitRead over the object's bytes.
    BlockCacheReader& SetupRead(TransferInstructionFlags flags, MemLabelId label = MemLabelId{0})
    {
        m_Flags = flags;
        m_MemLabel = label;
        return m_Cache;
    }
    BlockCacheReader& GetCache() { return m_Cache; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    /// Whether this reader swaps stored values, whatever the flags say.
    static constexpr bool ConvertEndianess() { return kSwapBytes; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte other than 0 reads as true; a bool never holds another value.
            UInt8 stored = 0;
            m_Cache.Read(stored);
            data = stored != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwapBytes)
                SwapEndianBytes(data);
        }
    }

    void ReadDirect(void* data, size_t size) { m_Cache.Read(data, size); }
    void Align() { m_Cache.Align4(); }

    /// Reads a stored element count and refuses one that cannot fit the bytes that remain.
    template<class TElement>
    SInt32 ReadCount()
    {
        SInt32 count = 0;
        TransferBasicData(count);
        if (!IsStoredCountPlausible<TElement>(count, m_Cache.GetBytesLeftInRange()))
        {
            m_Cache.ReportOutOfBounds();
            return 0;
        }
        return count;
    }

    /// An engine string: length and characters, without the alignment the caller adds.
    template<class TString>
    void TransferString(TString& data)
    {
        const SInt32 length = ReadCount<char>();
        data.resize(static_cast<size_t>(length));
        if (length > 0)
            m_Cache.Read(&data[0], static_cast<size_t>(length));
    }
    template<class TString>
    void TransferStringField(TString& data)
    {
        TransferString(data);
        Align();
    }
    template<class TVector>
    void TransferStringVector(TVector& data)
    {
        const SInt32 count = ReadCount<std::string>();
        data.resize(static_cast<size_t>(count));
        for (auto& s : data)
        {
            TransferString(s);
            Align();
        }
    }
    template<class TVector>
    void TransferUInt32Array(TVector& data)
    {
        const SInt32 count = ReadCount<UInt32>();
        data.resize(static_cast<size_t>(count));
        if (count == 0)
            return;
        m_Cache.Read(data.data(), static_cast<size_t>(count) * 4);
        if constexpr (kSwapBytes)
        {
            for (auto& value : data)
                SwapEndianBytes(value);
        }
    }
    template<class TVector>
    void TransferByteArray(TVector& data)
    {
        const SInt32 count = ReadCount<UInt8>();
        data.resize(static_cast<size_t>(count));
        if (count > 0)
            m_Cache.Read(data.data(), static_cast<size_t>(count));
    }

    template<class TContainer>
    void TransferSTLStyleArray(TContainer& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef typename TContainer::value_type Element;
        const SInt32 count = ReadCount<Element>();
        data.resize(static_cast<size_t>(count));
        if constexpr (SerializeTraits<Element>::kIsBasicType && !kSwapBytes && !std::is_same_v<Element, bool>)
        {
            if (count > 0)
                m_Cache.Read(&data[0], static_cast<size_t>(count) * sizeof(Element));
        }
        else
        {
            if constexpr (IsObjectReference<Element>::value && !kSwapBytes)
            {
                if (!NeedsInstanceIDRemapping())
                {
                    ReadInstanceIDReferences(data);
                    return;
                }
            }
            for (auto& element : data)
                Transfer(element, "data");
        }
    }
    template<class TMap>
    void TransferSTLStyleMap(TMap& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef std::pair<typename TMap::key_type, typename TMap::mapped_type> Element;
        const SInt32 count = ReadCount<Element>();
        data.clear();
        for (SInt32 i = 0; i < count; ++i)
        {
            Element element;
            Transfer(element.first, "first");
            Transfer(element.second, "second");
            data[element.first] = std::move(element.second);
        }
    }

    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        const SInt32 count = ReadCount<UInt8>();
        *byteSize = static_cast<unsigned>(count);
    }
    /// Reads the bytes (or skips them when data is null) and aligns, also for a count of 0 so
    /// that the reader agrees with the writer at any position.
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        Align();
    }
    void TransferStreamingInfo(StreamingInfo& info, const char* name = "m_StreamData")
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        TransferString(info.path);
        Align();
    }

    void TransferPPtr(SInt32& instanceID)
    {
        LocalSerializedObjectIdentifier identifier;
        TransferBasicData(identifier.localSerializedFileIndex);
        TransferBasicData(identifier.localIdentifierInFile);
        if (NeedsInstanceIDRemapping())
            instanceID = LocalSerializedObjectIdentifierToInstanceID(identifier);
        else
            instanceID = identifier.localSerializedFileIndex;
    }

private:
    /// References without remapping, as TransferPPtr reads them one by one (the instance id is
    /// the stored file id; the path id is passed over): the ones wholly inside the locked block are
    /// read in place, the one that crosses its end through TransferPPtr.
    template<class TContainer>
    void ReadInstanceIDReferences(TContainer& data)
    {
        constexpr size_t kRecord = sizeof(SInt32) + sizeof(SInt64);
        auto it = data.begin();
        const auto end = data.end();
        while (it != end)
        {
            size_t inBlock = 0;
            const uint8_t* const start = m_Cache.GetBlockCursor(inBlock);
            const uint8_t* cursor = start;
            for (; it != end && inBlock >= kRecord; ++it, inBlock -= kRecord, cursor += kRecord)
            {
                SInt32 instanceID;
                std::memcpy(&instanceID, cursor, sizeof(instanceID));
                it->SetInstanceID(instanceID);
            }
            m_Cache.Skip(static_cast<size_t>(cursor - start));
            if (it == end)
                break;
            Transfer(*it, "data");
            ++it;
        }
    }

    BlockCacheReader m_Cache;
};

typedef StreamedBinaryReadTransfer<false> BinaryReadTransfer;
typedef StreamedBinaryReadTransfer<true> SwappedBinaryReadTransfer;
