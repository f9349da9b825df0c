#pragma once
// Writes a class's fields as plain binary: no names, tags or implicit padding, values in the
// machine's byte order, containers as an int32 count and the elements. One call, one thread.
#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

class BinaryWriteTransfer : public TransferBase
{
public:
    /// targetPlatform -2 stands for the running player; neither number is read by the writer.
    void SetupWrite(CacheWriterBase& cacher, TransferInstructionFlags flags, int targetPlatform = -2, int secondValue = 0)
    {
        m_Flags = flags;
        m_TargetPlatform = targetPlatform;
        m_SecondValue = secondValue;
        m_Cache.InitWrite(cacher);
    }
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }
    BlockCacheWriter& GetCache() { return m_Cache; }
    int GetTargetPlatform() const { return m_TargetPlatform; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }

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
        m_Cache.Write(data);
    }

    void Align() { m_Cache.Align4(); }

    /// An engine string: length and characters, without the alignment the caller adds.
    template<class TString>
    void TransferString(TString& data)
    {
        const SInt32 length = static_cast<SInt32>(data.size());
        m_Cache.Write(length);
        m_Cache.Write(data.data(), data.size());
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
        const SInt32 count = static_cast<SInt32>(data.size());
        m_Cache.Write(count);
        for (auto& s : data)
        {
            TransferString(s);
            Align();
        }
    }
    template<class TVector>
    void TransferUInt32Array(TVector& data)
    {
        const SInt32 count = static_cast<SInt32>(data.size());
        m_Cache.Write(count);
        for (UInt32 value : data)
            m_Cache.Write(value);
    }
    template<class TVector>
    void TransferByteArray(TVector& data)
    {
        const SInt32 count = static_cast<SInt32>(data.size());
        m_Cache.Write(count);
        m_Cache.Write(data.data(), data.size());
    }

    template<class TContainer>
    void TransferSTLStyleArray(TContainer& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        const SInt32 count = static_cast<SInt32>(data.size());
        m_Cache.Write(count);
        if constexpr (IsObjectReference<typename TContainer::value_type>::value)
        {
            if (!NeedsInstanceIDRemapping())
            {
                WriteInstanceIDReferences(data);
                return;
            }
        }
        for (auto& element : data)
            Transfer(element, "data");
    }
    template<class TMap>
    void TransferSTLStyleMap(TMap& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        const SInt32 count = static_cast<SInt32>(data.size());
        m_Cache.Write(count);
        for (auto& element : data)
        {
            auto key = element.first;
            Transfer(key, "first");
            Transfer(element.second, "second");
        }
    }

    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        const SInt32 count = static_cast<SInt32>(*byteSize);
        m_Cache.Write(count);
    }
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        m_Cache.Write(data, byteSize);
        Align();
    }
    void TransferStreamingInfo(StreamingInfo& info, const char* name = "m_StreamData")
    {
        m_Cache.Write(info.offset);
        m_Cache.Write(info.size);
        TransferString(info.path);
        Align();
    }

    /// An object reference: local identifiers under kTransferPersistentReferences, else the
    /// instance id in the file-id field and 0 as the path id.
    void TransferPPtr(SInt32& instanceID)
    {
        LocalSerializedObjectIdentifier identifier;
        if (NeedsInstanceIDRemapping())
            InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
        else
            identifier.localSerializedFileIndex = instanceID;
        m_Cache.Write(identifier.localSerializedFileIndex);
        m_Cache.Write(identifier.localIdentifierInFile);
    }

private:
    /// References without remapping, as TransferPPtr writes them one by one (the instance id, then
    /// a path id of 0): every one that leaves a byte of the locked block free is copied in place
    /// with the cursor kept in a register; the one that reaches the block end goes through Write.
    template<class TContainer>
    void WriteInstanceIDReferences(TContainer& data)
    {
        constexpr size_t kRecord = sizeof(SInt32) + sizeof(SInt64);
        auto it = data.begin();
        const auto end = data.end();
        while (it != end)
        {
            size_t free = 0;
            uint8_t* const start = m_Cache.GetBlockCursor(free);
            uint8_t* cursor = start;
            for (; it != end && free > kRecord; ++it, free -= kRecord, cursor += kRecord)
            {
                const SInt32 instanceID = it->GetInstanceID();
                const SInt64 pathID = 0;
                std::memcpy(cursor, &instanceID, sizeof(instanceID));
                std::memcpy(cursor + sizeof(instanceID), &pathID, sizeof(pathID));
            }
            m_Cache.Advance(static_cast<size_t>(cursor - start));
            if (it == end)
                break;
            Transfer(*it, "data");
            ++it;
        }
    }

    BlockCacheWriter m_Cache;
    int m_TargetPlatform = -2;
    int m_SecondValue = 0;
};
