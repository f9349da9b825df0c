#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

#include "Runtime/Serialize/SerializeLog.h"

namespace
{
bool IsFixedUnaligned(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == 0;
}

// The position that lies count × size bytes further, saturated instead of wrapping.
inline size_t Advance(size_t position, size_t count, size_t size)
{
    size_t bytes;
    size_t result;
    if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(position, bytes, &result))
        return SIZE_MAX;
    return result;
}

void WalkNode(const TypeTreeCursor& node, BlockCacheReader& reader, size_t& position, bool swap, int depth)
{
    const TypeTreeNode& record = node.GetNode();
    if (record.m_ByteSize == -1 || (record.m_MetaFlag & kMetaChildAligns) != 0)
    {
        if (record.m_IsArray != 0)
        {
            SInt32 count = 0;
            reader.ReadAt(count, position);
            if (swap)
                SwapEndianBytes(count);
            position = Advance(position, 1, 4);
            const TypeTreeCursor element = node.Children().IsNull() ? TypeTreeCursor() : node.Children().Next();
            if (!element.IsNull() && count > 0)
            {
                // A count that cannot fit the bytes left is corrupt data: report it and stop here.
                const size_t left = position < reader.GetRangeEnd() ? reader.GetRangeEnd() - position : 0;
                if (reader.HasOutOfBoundsError() || static_cast<size_t>(count) > left)
                {
                    reader.ReportOutOfBounds();
                    position = reader.GetRangeEnd();
                }
                else if (IsFixedUnaligned(element.GetNode()))
                {
                    position = Advance(position, static_cast<size_t>(count), static_cast<size_t>(element.GetNode().m_ByteSize));
                }
                else
                {
                    for (SInt32 i = 0; i < count && !reader.HasOutOfBoundsError(); ++i)
                        WalkNode(element, reader, position, swap, depth + 1);
                }
            }
        }
        else
        {
            for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
                WalkNode(child, reader, position, swap, depth + 1);
        }
    }
    else
    {
        position = Advance(position, 1, static_cast<size_t>(record.m_ByteSize));
    }
    if ((record.m_MetaFlag & kMetaAlignAfter) != 0 && position <= SIZE_MAX - 3)
        position = (position + 3) & ~static_cast<size_t>(3);
}
}

void WalkTypeTree(const TypeTreeCursor& node, BlockCacheReader& reader, size_t& position, bool swap)
{
    WalkNode(node, reader, position, swap, 0);
}

namespace
{
// Steps over a stored field; fixed-size fields (the common case) need no call.
inline void StepOver(const TypeTreeCursor& node, BlockCacheReader& reader, size_t& position, bool swap)
{
    const TypeTreeNode& record = node.GetNode();
    if (record.m_ByteSize != -1 && (record.m_MetaFlag & (kMetaChildAligns | kMetaAlignAfter)) == 0)
        position = Advance(position, 1, static_cast<size_t>(record.m_ByteSize));
    else
        WalkNode(node, reader, position, swap, 0);
}
}

TypeTreeCheckedReadTransfer::TypeTreeCheckedReadTransfer()
    : m_PositionStack(m_PositionStorage, kReservedStackDepth, kMemSerialization),
      m_ArrayStack(m_ArrayStorage, kReservedStackDepth, kMemSerialization)
{
    // The arrays start over the transfer's own storage (copied out on the first growth).
    m_PositionStack.clear();
    m_ArrayStack.clear();
}

BlockCacheReader& TypeTreeCheckedReadTransfer::Init(const TypeTreeCursor& oldBase, size_t basePosition, size_t byteSize, TransferInstructionFlags flags, MemLabelId label)
{
    m_OldBaseType = oldBase;
    m_BasePosition = basePosition;
    m_ByteSize = byteSize;
    m_Flags = flags;
    m_MemLabel = label;
    m_PositionStack.clear();
    m_ArrayStack.clear();
    m_Order.last = nullptr;
    m_AllowNameConversions = nullptr;
    return m_Cache;
}

inline bool TypeTreeCheckedReadTransfer::NameMatches(const TypeTreeCursor& child, const char* name, const char* requestedFatherType, bool withAliases) const
{
    const char* stored = child.Name();
    if (SameText(stored, name))
        return true;
    if (!withAliases)
        return false;
    if (m_AllowNameConversions != nullptr && m_AllowNameConversions->Allows(requestedFatherType, name, stored))
        return true;
    return GetGlobalAllowNameConversions().Allows(requestedFatherType, name, stored);
}

namespace
{
// The answer of a found field: read as is (2 when it also has a fixed size and no alignment), or
// stored under another type, with the conversion from that type when one is registered.
inline int MatchResult(const TypeTreeNode& stored, const char* storedType, const char* typeName, ConversionFunction** conversion,
    bool composite)
{
    if (composite || TypeTreeCheckedReadTransfer::SameText(storedType, typeName))
    {
        if (stored.m_ByteSize == -1)
            return 1;
        return IsFixedUnaligned(stored) ? 2 : 1;
    }
    if (conversion != nullptr)
        *conversion = GetConversionRegistry().Find(storedType, typeName);
    return -1;
}
}

int TypeTreeCheckedReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction** conversion, bool composite)
{
    if (conversion != nullptr)
        *conversion = nullptr;
    m_DidReadLastProperty = false;
    EndStoredOrderScan();

    size_t at;
    size_t position;
    const TypeTreeNode* node = m_PositionStack.empty() ? nullptr : FindNextInStoredOrder(name, m_PositionStack.back(), at, position);
    if (node != nullptr)
    {
        PositionEntry& current = m_PositionStack.back();
        const TypeTree* tree = current.cachedChild.GetTree();
        const TypeTreeCursor match(tree, at);
        current.cachedChild = match;
        current.cachedBytePosition = position;
        const TypeTreeCursor children = at + 1 < tree->GetNodeCount() && node[1].m_Level == node->m_Level + 1
                                            ? TypeTreeCursor(tree, at + 1)
                                            : TypeTreeCursor();
        m_PositionStack.push_back({match, typeName, position, position, children, 1, false, node->m_IsArray == 0});
        return MatchResult(*node, tree->GetString(node->m_TypeStrOffset), typeName, conversion, composite);
    }
    return BeginTransferSearch(name, typeName, conversion, composite);
}

bool TypeTreeCheckedReadTransfer::ReadPositionInStoredOrderFromEntry(const char* name, const char* typeName, size_t& position)
{
    if (m_PositionStack.empty())
        return false;
    PositionEntry& current = m_PositionStack.back();
    size_t at;
    size_t next;
    const TypeTreeNode* node = FindNextInStoredOrder(name, current, at, next);
    // A value stored under another type takes the whole path (and its conversion).
    if (node == nullptr)
        return false;
    const TypeTree* tree = current.cachedChild.GetTree();
    if (!SameType(*tree, node->m_TypeStrOffset, typeName))
        return false;
    current.cachedChild = TypeTreeCursor(tree, at);
    current.cachedBytePosition = next;
    position = next;
    const dynamic_array<char>& names = tree->StringBuffer();
    const bool terminated = !names.empty() && names.back() == '\0' && names.size() < kCommonStringOffsetBit;
    m_Order = {node, tree->Nodes().data(), tree->Nodes().data() + tree->GetNodeCount(), names.data(), terminated ? names.size() : 0,
        next, &current, tree};
    return true;
}

[[gnu::noinline]] int TypeTreeCheckedReadTransfer::BeginTransferSearch(const char* name, const char* typeName,
    ConversionFunction** conversion, bool composite)
{
    if (m_PositionStack.empty())
    {
        if (!SameText(m_OldBaseType.Name(), name))
            SerializeError("name != m_OldBaseType.Name()");
        m_PositionStack.push_back({m_OldBaseType, typeName, m_BasePosition, m_BasePosition, m_OldBaseType.Children(), 1, false,
            m_OldBaseType.GetNode().m_IsArray == 0});
        return 1;
    }

    const size_t currentIndex = m_PositionStack.size() - 1;
    const bool swap = ConvertEndianess();
    TypeTreeCursor match;
    size_t position = m_PositionStack[currentIndex].cachedBytePosition;
    // First scan: from the cached child on, by name.
    // Reading in stored order asks for the field after the one matched last, so that one is
    // stepped over without comparing its name; asking for it again finds it in the second scan.
    bool skipName = m_PositionStack[currentIndex].cachedChildMatched && m_PositionStack[currentIndex].node.GetNode().m_IsArray == 0;
    for (TypeTreeCursor child = m_PositionStack[currentIndex].cachedChild; !child.IsNull(); child = child.Next())
    {
        const bool skip = skipName;
        skipName = false;
        if (!skip && NameMatches(child, name, nullptr, false))
        {
            match = child;
            break;
        }
        StepOver(child, m_Cache, position, swap);
    }
    // Second scan: from the first child, also accepting the aliases of the field.
    if (match.IsNull())
    {
        const PositionEntry& current = m_PositionStack[currentIndex];
        position = current.bytePosition;
        for (TypeTreeCursor child = current.node.Children(); !child.IsNull(); child = child.Next())
        {
            if (NameMatches(child, name, current.requestedType, true))
            {
                match = child;
                break;
            }
            StepOver(child, m_Cache, position, swap);
        }
    }
    if (match.IsNull())
        return 0;

    PositionEntry& current = m_PositionStack[currentIndex];
    current.cachedChild = match;
    current.cachedBytePosition = position;
    current.cachedChildMatched = true;

    if (current.node.GetNode().m_IsArray != 0 && match != current.node.Children() && !m_ArrayStack.empty())
    {
        ArrayEntry& array = m_ArrayStack.back();
        const int index = array.nextIndex;
        const TypeTreeNode& element = match.GetNode();
        if (IsFixedUnaligned(element))
        {
            position = Advance(position, static_cast<size_t>(index), static_cast<size_t>(element.m_ByteSize));
        }
        else
        {
            int from = 0;
            if (array.cachedIndex <= index && array.cachedPosition >= 0)
            {
                from = array.cachedIndex;
                position = static_cast<size_t>(array.cachedPosition);
            }
            for (int i = from; i < index && !m_Cache.HasOutOfBoundsError(); ++i)
                WalkTypeTree(match, m_Cache, position, swap);
            array.cachedIndex = index;
            array.cachedPosition = static_cast<int64_t>(position);
        }
        ++array.nextIndex;
    }

    m_PositionStack.push_back({match, typeName, position, position, match.Children(), 1, false, match.GetNode().m_IsArray == 0});
    return MatchResult(match.GetNode(), match.Type(), typeName, conversion, composite);
}


bool TypeTreeCheckedReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, SInt32& count)
{
    if (BeginTransfer(name, typeName, nullptr, false) == 0)
        return false;
    ConversionFunction* conversion = nullptr;
    const int result = BeginTransfer(CommonString::k_size, CommonString::k_int, &conversion, false);
    if (result > 0)
        ReadValueAt(count, CurrentBytePosition());
    else if (result < 0 && conversion != nullptr)
        conversion(&count, *this);
    if (result != 0)
        EndTransfer();
    m_ArrayStack.push_back({0, -1, 0x7fffffff});
    return true;
}

void TypeTreeCheckedReadTransfer::EndArrayTransfer()
{
    m_Order.last = nullptr;
    if (!m_ArrayStack.empty())
        m_ArrayStack.pop_back();
    if (!m_PositionStack.empty())
        m_PositionStack.pop_back();
    m_DidReadLastProperty = true;
}

bool TypeTreeCheckedReadTransfer::CheckStoredCount(SInt32 count, size_t minimalElementSize)
{
    const size_t position = CurrentBytePosition();
    const size_t rangeEnd = m_Cache.GetRangeEnd();
    const size_t left = position < rangeEnd ? rangeEnd - position : 0;
    if (count >= 0 && static_cast<size_t>(count) <= left / minimalElementSize)
        return true;
    m_Cache.ReportOutOfBounds();
    return false;
}

void TypeTreeCheckedReadTransfer::PrepareFixedElement(size_t position)
{
    m_Order.last = nullptr;
    PositionEntry& entry = m_PositionStack.back();
    entry.bytePosition = position;
    entry.cachedBytePosition = position;
    entry.cachedChild = entry.node.Children();
    entry.cachedChildMatched = false;
}

void TypeTreeCheckedReadTransfer::SetVersion(int version)
{
    if (!m_PositionStack.empty())
        m_PositionStack.back().version = version;
}

bool TypeTreeCheckedReadTransfer::IsCurrentVersion() const
{
    return !m_PositionStack.empty() && m_PositionStack.back().node.GetNode().m_Version == m_PositionStack.back().version;
}

bool TypeTreeCheckedReadTransfer::IsOldVersion(int version) const
{
    return !m_PositionStack.empty() && m_PositionStack.back().node.GetNode().m_Version == version;
}

bool TypeTreeCheckedReadTransfer::IsVersionSmallerOrEqual(int version) const
{
    return !m_PositionStack.empty() && m_PositionStack.back().node.GetNode().m_Version <= version;
}

void TypeTreeCheckedReadTransfer::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags)
{
    SInt32 count = 0;
    if (!BeginArrayTransfer(name, CommonString::k_TypelessData, count))
    {
        *byteSize = 0;
        return;
    }
    if (!CheckStoredCount(count, 1))
        count = 0;
    *byteSize = static_cast<unsigned>(count);
    EndArrayTransfer();
}

void TypeTreeCheckedReadTransfer::TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags)
{
    if (byteSize != 0 && data != nullptr)
        m_Cache.Read(data, byteSize);
}

void TypeTreeCheckedReadTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    ConversionFunction* conversion = nullptr;
    if (BeginTransfer(name, "StreamingInfo", &conversion, true) == 0)
        return;
    Transfer(info.offset, "offset");
    Transfer(info.size, CommonString::k_size);
    Transfer(info.path, "path");
    EndTransfer();
}

void TypeTreeCheckedReadTransfer::TransferPPtr(SInt32& instanceID)
{
    LocalSerializedObjectIdentifier identifier;
    // A missing field counts as 0 for file locations and keeps the reference otherwise.
    identifier.localSerializedFileIndex = NeedsInstanceIDRemapping() ? 0 : instanceID;
    Transfer(identifier.localSerializedFileIndex, "m_FileID");
    Transfer(identifier.localIdentifierInFile, "m_PathID");
    if (NeedsInstanceIDRemapping())
        instanceID = LocalSerializedObjectIdentifierToInstanceID(identifier);
    else
        instanceID = identifier.localSerializedFileIndex;
}
