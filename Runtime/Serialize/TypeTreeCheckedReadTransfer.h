#pragma once
// Reads data stored under another layout: each field the class asks for is looked up by name
// among the stored children of the current node (with registered field-name aliases), fields
// the class does not ask for are stepped over by walking their stored type tree, missing
// fields keep their values, and stored values of another basic type are converted.
// Every read goes to an absolute position computed from the stored tree. One read, one thread.
#include <cstring>
#include <type_traits>

#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeCheckedReadTransfer;
/// Reads the stored value at the current entry's position and stores it converted into data.
typedef void ConversionFunction(void* data, TypeTreeCheckedReadTransfer& transfer);

/// Steps position over the stored data of node (reading array counts through reader).
void WalkTypeTree(const TypeTreeCursor& node, BlockCacheReader& reader, size_t& position, bool swap);

class TypeTreeCheckedReadTransfer : public TransferBase
{
public:
    static constexpr size_t kReservedStackDepth = 64;

    TypeTreeCheckedReadTransfer();

    /// Binds the stored tree and the object's bytes; returns the reader for the caller to InitRead.
    BlockCacheReader& Init(const TypeTreeCursor& oldBase, size_t basePosition, size_t byteSize, TransferInstructionFlags flags, MemLabelId label = MemLabelId{0});
    BlockCacheReader& GetCache() { return m_Cache; }
    /// Sets this transfer's own alias table (null for none).
    void SetAllowNameConversions(const AllowNameConversions* aliases) { m_AllowNameConversions = aliases; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }

    /// 0 absent, 1 found, 2 found with a fixed size and no alignment, -1 stored under another type.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** conversion, bool composite);
    void EndTransfer()
    {
        if (!m_PositionStack.empty())
            m_PositionStack.pop_back();
        m_DidReadLastProperty = true;
    }
    bool BeginArrayTransfer(const char* name, const char* typeName, SInt32& count);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    /// Positions come from the stored tree, which carries the alignment.
    void Align() {}

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        ConversionFunction* conversion = nullptr;
        const int result = BeginTransfer(name, typeName, &conversion, !SerializeTraits<T>::kIsBasicType);
        if (result == 0)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (conversion != nullptr)
            conversion(&data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        ReadValueAt(data, CurrentBytePosition());
    }

    /// Reads a basic value of the stored width at position, swapped under kTransferSwapBytes.
    template<class T>
    void ReadValueAt(T& data, size_t position)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            UInt8 stored = 0;
            m_Cache.ReadAt(stored, position);
            data = stored != 0;
        }
        else
        {
            m_Cache.ReadAt(data, position);
            if (ConvertEndianess())
                SwapEndianBytes(data);
        }
    }

    template<class TString>
    void TransferString(TString& data)
    {
        TransferStringField(data);
    }
    template<class TString>
    void TransferStringField(TString& data)
    {
        ReadContainer<char>(data, [&](SInt32 count) { data.resize(static_cast<size_t>(count)); }, [&](size_t k) -> char& { return data[k]; });
    }
    template<class TContainer>
    void TransferSTLStyleArray(TContainer& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef typename TContainer::value_type Element;
        ReadContainer<Element>(data, [&](SInt32 count) { data.resize(static_cast<size_t>(count)); }, [&](size_t k) -> Element& { return data[k]; });
    }
    template<class TMap>
    void TransferSTLStyleMap(TMap& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef std::pair<typename TMap::key_type, typename TMap::mapped_type> Element;
        std::vector<Element> elements(data.begin(), data.end());
        ReadContainer<Element>(elements, [&](SInt32 count) { elements.resize(static_cast<size_t>(count)); }, [&](size_t k) -> Element& { return elements[k]; });
        data.clear();
        for (Element& element : elements)
            data[element.first] = std::move(element.second);
    }
    template<class TVector>
    void TransferStringVector(TVector& data, const char* name = "m_Strings")
    {
        Transfer(data, name);
    }
    template<class TVector>
    void TransferUInt32Array(TVector& data, const char* name = "m_Array")
    {
        Transfer(data, name);
    }
    template<class TVector>
    void TransferByteArray(TVector& data, const char* name = "m_Bytes")
    {
        Transfer(data, name);
    }

    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferStreamingInfo(StreamingInfo& info, const char* name = "m_StreamData");
    void TransferPPtr(SInt32& instanceID);

    /// The byte position of the current entry's stored data.
    size_t CurrentBytePosition() const { return m_PositionStack.empty() ? m_BasePosition : m_PositionStack.back().bytePosition; }
    /// The stored node of the current entry.
    TypeTreeCursor CurrentNode() const { return m_PositionStack.empty() ? TypeTreeCursor() : m_PositionStack.back().node; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    /// The type name the current entry was asked for, which keys its field-name aliases; a
    /// script component sets its script's class name here before its script fields are read
    /// (the text must outlive the entry). Nothing outside an entry.
    void SetCurrentTypeName(const char* typeName)
    {
        if (!m_PositionStack.empty())
            m_PositionStack.back().requestedType = typeName;
    }
    const char* GetCurrentTypeName() const { return m_PositionStack.empty() ? nullptr : m_PositionStack.back().requestedType; }

    /// The count read for the open array, refused (reported through the reader) when it is
    /// negative or cannot fit the bytes left at minimalElementSize bytes each.
    bool CheckStoredCount(SInt32 count, size_t minimalElementSize);
    /// Makes the open element node start at position (elements of a fixed size, read directly).
    void PrepareFixedElement(size_t position);
    /// Sets the index of the next element of the open array (element lookups position by it).
    void SetArrayElementIndex(int index)
    {
        if (!m_ArrayStack.empty())
            m_ArrayStack.back().nextIndex = index;
    }

private:
    struct PositionEntry
    {
        TypeTreeCursor node;
        const char* requestedType;
        size_t bytePosition;
        int version;
        size_t cachedBytePosition;
        TypeTreeCursor cachedChild;
        bool cachedChildMatched; // the cached child is the field matched last
    };
    struct ArrayEntry
    {
        int nextIndex;
        int64_t cachedPosition;
        int cachedIndex;
    };

    bool NameMatches(const TypeTreeCursor& child, const char* name, const char* requestedFatherType, bool withAliases) const;

    template<class TElement, class TContainer, class TResize, class TAt>
    void ReadContainer(TContainer& data, TResize resize, TAt at)
    {
        SInt32 count = static_cast<SInt32>(data.size());
        if (!BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, count))
            return;
        if (!CheckStoredCount(count, MinimalStoredElementSize<TElement>()))
            count = 0;
        resize(count);
        if (count > 0)
        {
            const char* elementType = SerializeTraits<TElement>::GetTypeString();
            const int result = BeginTransfer(CommonString::k_data, elementType, nullptr, false);
            if (result != 0)
            {
                const size_t elementSize = static_cast<size_t>(m_PositionStack.back().node.GetNode().m_ByteSize);
                m_ArrayStack.back().nextIndex = 0;
                if (result == 2)
                {
                    const size_t first = m_PositionStack.back().bytePosition;
                    for (size_t k = 0; k < static_cast<size_t>(count); ++k)
                    {
                        PrepareFixedElement(first + k * elementSize);
                        ++m_ArrayStack.back().nextIndex;
                        SerializeTraits<TElement>::Transfer(at(k), *this);
                    }
                    EndTransfer();
                }
                else
                {
                    EndTransfer();
                    for (size_t k = 0; k < static_cast<size_t>(count); ++k)
                    {
                        ConversionFunction* conversion = nullptr;
                        const int r = BeginTransfer(CommonString::k_data, elementType, &conversion, false);
                        if (r == 0)
                            continue;
                        if (r > 0)
                            SerializeTraits<TElement>::Transfer(at(k), *this);
                        else if (conversion != nullptr)
                            conversion(&at(k), *this);
                        EndTransfer();
                    }
                }
            }
        }
        EndArrayTransfer();
    }

    BlockCacheReader m_Cache;
    size_t m_BasePosition = 0;
    size_t m_ByteSize = 0;
    TypeTreeCursor m_OldBaseType;
    dynamic_array<PositionEntry> m_PositionStack;
    dynamic_array<ArrayEntry> m_ArrayStack;
    bool m_DidReadLastProperty = false;
    const AllowNameConversions* m_AllowNameConversions = nullptr;
};
