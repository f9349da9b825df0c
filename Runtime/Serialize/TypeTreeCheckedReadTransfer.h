#pragma once
// Reads data stored under another layout: each field the class asks for is looked up by name
// among the stored children of the current node (with registered field-name aliases), fields
// the class does not ask for are stepped over by walking their stored type tree, missing
// fields keep their values, and stored values of another basic type are converted.
// Every read goes to an absolute position computed from the stored tree. One read, one thread.
#include <cstdint>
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

// Names are compared a word at a time, reading past a terminator within its page. Sanitizer
// builds, which would report those bytes as outside the text, and big-endian targets compare
// byte by byte.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#define ONDREL_CHECKED_READ_BYTEWISE_NAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ONDREL_CHECKED_READ_BYTEWISE_NAMES 1
#endif
#endif

class TypeTreeCheckedReadTransfer;
/// Reads the stored value at the current entry's position and stores it converted into data.
typedef void ConversionFunction(void* data, TypeTreeCheckedReadTransfer& transfer);

/// Steps position over the stored data of node (reading array counts through reader).
void WalkTypeTree(const TypeTreeCursor& node, BlockCacheReader& reader, size_t& position, bool swap);

class TypeTreeCheckedReadTransfer : public TransferBase
{
public:
    /// Nesting depth a read holds without allocating: the first entries of its position and
    /// array stacks live in the transfer itself.
    static constexpr size_t kReservedStackDepth = 16;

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
        m_Order.last = nullptr;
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

    // Every field read starts here, so the stored-order fast path is kept inline at each call
    // (clang would otherwise call it out of line).
    template<class T>
    [[gnu::always_inline]] void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    [[gnu::always_inline]] void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
        {
            // A basic value read in stored order needs no entry of its own: it is read where the
            // stored tree puts it, as BeginTransfer, TransferBasicData and EndTransfer would.
            size_t position;
            if (ReadPositionInStoredOrder(name, typeName, position))
            {
                ReadValueAt(data, position);
                m_DidReadLastProperty = true;
                return;
            }
        }
        TransferFound(data, name, typeName);
    }
    /// The field read through BeginTransfer (found by the search, converted or missing).
    template<class T>
    void TransferFound(T& data, const char* name, const char* typeName)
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

    /// Equal texts; two distinct common strings always differ.
    static bool SameText(const char* a, const char* b)
    {
        if (a == b)
            return true;
        if (IsCommonString(a) && IsCommonString(b))
            return false;
        return SameCharacters(a, b);
    }
    /// Equal texts, compared character by character.
    [[gnu::always_inline]] static bool SameCharacters(const char* a, const char* b)
    {
#if !defined(ONDREL_CHECKED_READ_BYTEWISE_NAMES)
        // Field names are short: eight bytes at a time, while neither text can cross into the next
        // page (a read past a terminator stays inside the page, like the word loops of strcmp).
        constexpr uintptr_t kPage = 4096;
        while ((reinterpret_cast<uintptr_t>(a) & (kPage - 1)) <= kPage - 8 && (reinterpret_cast<uintptr_t>(b) & (kPage - 1)) <= kPage - 8)
        {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            // The lowest set bit marks the first terminator of a (higher ones may be false).
            const uint64_t terminator = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            if (terminator != 0)
                return ((x ^ y) & (terminator ^ (terminator - 1))) == 0;
            if (x != y)
                return false;
            a += 8;
            b += 8;
        }
#endif
        while (*a == *b)
        {
            if (*a == '\0')
                return true;
            ++a;
            ++b;
        }
        return false;
    }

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
    // One cache line: an entry is pushed and popped for every field read.
    struct PositionEntry
    {
        TypeTreeCursor node;
        const char* requestedType;
        size_t bytePosition;
        size_t cachedBytePosition;
        TypeTreeCursor cachedChild;
        int version;
        bool cachedChildMatched; // the cached child is the field matched last
        bool plainNode;          // not an array: its fields may follow each other in stored order
    };
    struct ArrayEntry
    {
        int nextIndex;
        int64_t cachedPosition;
        int cachedIndex;
    };

    /// The stored node (with its index and byte position) of the field after the one matched last
    /// in the current entry, when it is name and the one before has a fixed size; else null.
    const TypeTreeNode* FindNextInStoredOrder(const char* name, PositionEntry& current, size_t& at, size_t& position) const;
    /// The position of the next field in stored order when it is name, of type typeName, and the
    /// field before it has a fixed size, with the current entry's scan moved on to it; false
    /// (nothing changed) otherwise.
    [[gnu::always_inline]] bool ReadPositionInStoredOrder(const char* name, const char* typeName, size_t& position);
    /// The same, found from the current entry, which then starts m_Order.
    [[gnu::noinline]] bool ReadPositionInStoredOrderFromEntry(const char* name, const char* typeName, size_t& position);
    /// Hands m_Order's place back to the current entry (its cached child and position) and clears it.
    void EndStoredOrderScan();
    /// Equal type names: the stored offset of the common string typeName, or else equal texts.
    [[gnu::always_inline]] static bool SameType(const TypeTree& tree, uint32_t storedOffset, const char* typeName)
    {
        if (IsCommonString(typeName) && storedOffset == (kCommonStringOffsetBit | static_cast<uint32_t>(typeName - CommonStringBuffer)))
            return true;
        return SameText(tree.GetString(storedOffset), typeName);
    }
    /// BeginTransfer for every field that is not the next one in stored order.
    int BeginTransferSearch(const char* name, const char* typeName, ConversionFunction** conversion, bool composite);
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
    PositionEntry m_PositionStorage[kReservedStackDepth];
    ArrayEntry m_ArrayStorage[kReservedStackDepth];
    dynamic_array<PositionEntry> m_PositionStack;
    dynamic_array<ArrayEntry> m_ArrayStack;
    // The current entry's scan while basic fields are read one after another in stored order,
    // kept here instead of in the entry's cached child and position, so that a field needs no
    // walk through the stack, the tree and its arrays. BeginTransfer hands it back to the entry
    // before it looks at the entry; a pop or a reset of the entry drops it (last null). The next
    // such read starts it again from the entry.
    struct StoredOrderScan
    {
        const TypeTreeNode* last = nullptr; // the field matched last; null when not started
        const TypeTreeNode* nodes = nullptr;
        const TypeTreeNode* end = nullptr;
        const char* names = nullptr; // the tree's own strings when terminated, else empty
        size_t namesSize = 0;
        size_t position = 0; // where last's data starts
        PositionEntry* entry = nullptr;
        const TypeTree* tree = nullptr;
    };
    StoredOrderScan m_Order;
    bool m_DidReadLastProperty = false;
    const AllowNameConversions* m_AllowNameConversions = nullptr;
};

// Reads an older boolean field when the stored data has it (through its stored conversion when
// the stored type differs); false, with the value untouched, when the data lacks it.
inline bool ReadOptionalBool(TypeTreeCheckedReadTransfer& transfer, const char* name, bool& value)
{
    ConversionFunction* conversion = nullptr;
    const int result = transfer.BeginTransfer(name, "bool", &conversion, false);
    if (result == 0)
        return false;
    if (result > 0)
        SerializeTraits<bool>::Transfer(value, transfer);
    else if (conversion != nullptr)
        conversion(&value, transfer);
    transfer.EndTransfer();
    return result > 0 || conversion != nullptr;
}

// Reading in stored order asks for the sibling right after the field matched last. When that
// field has a fixed size, the sibling and its position follow from the node array directly; any
// other case (the root, a first field, another name, a variable-size field, an array element) is
// left to the search.
inline const TypeTreeNode* TypeTreeCheckedReadTransfer::FindNextInStoredOrder(const char* name,
    PositionEntry& current, size_t& at, size_t& position) const
{
    // A matched child lies in its father's tree (the search found it among the father's children).
    if (!current.cachedChildMatched || !current.plainNode)
        return nullptr;
    const TypeTree& tree = *current.cachedChild.GetTree();
    const size_t count = tree.GetNodeCount();
    const TypeTreeNode* nodes = tree.Nodes().data();
    const size_t lastAt = current.cachedChild.GetPosition();
    if (lastAt >= count)
        return nullptr;
    const TypeTreeNode& last = nodes[lastAt];
    if (last.m_ByteSize == -1 || (last.m_MetaFlag & (kMetaChildAligns | kMetaAlignAfter)) != 0)
        return nullptr;
    size_t nextAt = lastAt + 1;
    while (nextAt < count && nodes[nextAt].m_Level > last.m_Level)
        ++nextAt;
    if (nextAt >= count || nodes[nextAt].m_Level != last.m_Level || !SameText(tree.GetString(nodes[nextAt].m_NameStrOffset), name))
        return nullptr;
    at = nextAt;
    if (__builtin_add_overflow(current.cachedBytePosition, static_cast<size_t>(last.m_ByteSize), &position))
        position = SIZE_MAX;
    return &nodes[nextAt];
}

inline bool TypeTreeCheckedReadTransfer::ReadPositionInStoredOrder(const char* name, const char* typeName, size_t& position)
{
    const TypeTreeNode* last = m_Order.last;
    if (last == nullptr)
        return ReadPositionInStoredOrderFromEntry(name, typeName, position);
    // As FindNextInStoredOrder, over the scan's own copy of the entry's state.
    if (last->m_ByteSize == -1 || (last->m_MetaFlag & (kMetaChildAligns | kMetaAlignAfter)) != 0)
        return false;
    const TypeTreeNode* next = last + 1;
    const TypeTreeNode* end = m_Order.end;
    while (next < end && next->m_Level > last->m_Level)
        ++next;
    if (next >= end || next->m_Level != last->m_Level)
        return false;
    // A name in the tree's own strings is never a common string.
    const uint32_t nameOffset = next->m_NameStrOffset;
    const bool sameName = nameOffset < m_Order.namesSize ? SameCharacters(m_Order.names + nameOffset, name)
                                                         : SameText(m_Order.tree->GetString(nameOffset), name);
    if (!sameName || !SameType(*m_Order.tree, next->m_TypeStrOffset, typeName))
        return false;
    size_t at;
    if (__builtin_add_overflow(m_Order.position, static_cast<size_t>(last->m_ByteSize), &at))
        at = SIZE_MAX;
    m_Order.last = next;
    m_Order.position = at;
    position = at;
    return true;
}

inline void TypeTreeCheckedReadTransfer::EndStoredOrderScan()
{
    if (m_Order.last == nullptr)
        return;
    PositionEntry& current = *m_Order.entry;
    current.cachedChild = TypeTreeCursor(m_Order.tree, static_cast<size_t>(m_Order.last - m_Order.nodes));
    current.cachedBytePosition = m_Order.position;
    m_Order.last = nullptr;
}
