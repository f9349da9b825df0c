#pragma once
// Builds a type tree by running a class's transfer routine: one node per field with its name,
// type name, byte size, version and meta flags, and where the field lives in the object.
// One build, one thread.
#include "Runtime/Core/CommonString.h"
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    /// objectBase and objectSize bound the first memory region whose field offsets are recorded.
    TypeTreeBuildTransfer(TypeTree& tree, TransferInstructionFlags flags, const void* objectBase = nullptr, int objectSize = 0);

    /// The second region (a script instance); its offsets are recorded with bit 31.
    void SetScriptingRegion(const void* base, int size)
    {
        m_SecondBase = static_cast<const char*>(base);
        m_SecondSize = size;
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    void BeginTransfer(const char* name, const char* typeName, const void* data, TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, SInt32& size, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void Align();

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T&)
    {
        SetActiveByteSize(sizeof(T));
    }

    /// A whole string field: "string" holding "Array" (meta 1) with "size" and "data" ("char").
    template<class TString>
    void TransferString(TString& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, CommonString::k_string, &data, metaFlags);
        TransferStringField(data);
        EndTransfer();
    }
    template<class TString>
    void TransferStringField(TString&)
    {
        SInt32 size = 0;
        BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kMetaInternalField);
        char element = 0;
        Transfer(element, CommonString::k_data);
        EndArrayTransfer();
        Align();
    }

    template<class TContainer>
    void TransferSTLStyleArray(TContainer&, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef typename TContainer::value_type Element;
        SInt32 size = 0;
        BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, metaFlags);
        Element element{};
        TransferElement(element);
        EndArrayTransfer();
    }
    template<class TMap>
    void TransferSTLStyleMap(TMap&, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef std::pair<typename TMap::key_type, typename TMap::mapped_type> Element;
        SInt32 size = 0;
        BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, metaFlags);
        Element element{};
        TransferElement(element);
        EndArrayTransfer();
    }
    // The named array forms describe the same shapes as their generic counterparts.
    template<class TVector>
    void TransferStringVector(TVector& data, const char* name = "m_Strings", TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, CommonString::k_vector, &data, metaFlags);
        SInt32 size = 0;
        BeginArrayTransfer(CommonString::k_Array, CommonString::k_Array, size, kNoTransferMetaFlags);
        std::string element;
        BeginTransfer(CommonString::k_data, CommonString::k_string, nullptr, kNoTransferMetaFlags);
        TransferStringField(element);
        EndTransfer();
        EndArrayTransfer();
        EndTransfer();
    }
    template<class TVector>
    void TransferUInt32Array(TVector& data, const char* name = "m_Array", TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, CommonString::k_vector, &data, metaFlags);
        TransferSTLStyleArray(data);
        EndTransfer();
    }
    template<class TVector>
    void TransferByteArray(TVector& data, const char* name = "m_Bytes", TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, CommonString::k_vector, &data, metaFlags);
        TransferSTLStyleArray(data);
        EndTransfer();
    }

    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferStreamingInfo(StreamingInfo& info, const char* name = "m_StreamData");
    /// The two halves of an object reference, "m_FileID" ("int") and "m_PathID" ("SInt64").
    void TransferPPtr(SInt32& instanceID);

    /// Ors meta flags into the active node (for types such as vectors and colours).
    void AddMetaFlag(TransferMetaFlags flags);
    const TypeTreeCursor& GetActiveNode() const { return m_ActiveNode; }
    TypeTree& GetTypeTree() { return m_Tree; }

private:
    template<class T>
    void TransferElement(T& element)
    {
        BeginTransfer(CommonString::k_data, SerializeTraits<T>::GetTypeString(), nullptr, kNoTransferMetaFlags);
        SerializeTraits<T>::Transfer(element, *this);
        EndTransfer();
    }
    void SetActiveByteSize(int size);

    uint32_t StringOffset(const char* text);

    struct OpenNode
    {
        size_t position;
        size_t lastChild;
    };
    static constexpr size_t kNoChild = SIZE_MAX;
    /// Open-addressing index of the tree's own strings: (hash, offset + 1), 0 marks a free slot.
    struct OwnString
    {
        uint32_t hash;
        uint32_t offsetPlusOne;
    };
    void IndexOwnString(uint32_t hash, uint32_t offset);

    TypeTree& m_Tree;
    TypeTreeCursor m_ActiveNode;
    std::vector<OpenNode> m_OpenNodes;
    std::vector<OwnString> m_OwnStrings;
    size_t m_OwnStringCount = 0;
    const char* m_ObjectBase;
    int m_ObjectSize;
    const char* m_SecondBase = nullptr;
    int m_SecondSize = 0;
    int m_Index = 0;
    uint32_t m_AlignCounter = 0;
    bool m_TypelessDataMode = false;
};

/// Whole string field of the type-tree builder.
template<class TString>
void TransferString(TypeTreeBuildTransfer& transfer, TString& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
{
    transfer.TransferString(data, name, metaFlags);
}
