#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

#include <cstring>

namespace TypeTreeBuildTransferDetail
{
// 32-bit FNV-1a, the hash the common string table keys its entries on.
uint32_t HashText(const char* text, size_t length)
{
    uint32_t hash = 0x811c9dc5u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return hash;
}

// The same of a terminated text, with its length, in one pass.
uint32_t HashTerminatedText(const char* text, size_t& length)
{
    uint32_t hash = 0x811c9dc5u;
    const char* at = text;
    for (; *at != '\0'; ++at)
        hash = (hash ^ static_cast<uint8_t>(*at)) * 16777619u;
    length = static_cast<size_t>(at - text);
    return hash;
}

// The first slot of a hash in the own-string index. FNV-1a's low bits vary little between short
// names that differ in their last characters ("v1", "v2", ...), so the bits are mixed first.
size_t FirstSlot(uint32_t hash, size_t mask)
{
    uint32_t mixed = hash ^ (hash >> 16);
    mixed *= 0x85ebca6bu;
    mixed ^= mixed >> 13;
    return mixed & mask;
}
} // namespace TypeTreeBuildTransferDetail

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, TransferInstructionFlags flags, const void* objectBase, int objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectBase(static_cast<const char*>(objectBase)), m_ObjectSize(objectSize)
{
    // Index the names the tree already holds, so that each is still stored once.
    const dynamic_array<char>& buffer = m_Tree.StringBuffer();
    for (size_t at = 0; at < buffer.size();)
    {
        const size_t length = strnlen(buffer.data() + at, buffer.size() - at);
        IndexOwnString(TypeTreeBuildTransferDetail::HashText(buffer.data() + at, length), static_cast<uint32_t>(at));
        at += length + 1;
    }
}

uint32_t TypeTreeBuildTransfer::StringOffset(const char* text)
{
    if (text == nullptr)
        text = "";
    // Most type and member names are the common buffer's own texts: known by their address.
    if (IsCommonString(text))
        return static_cast<uint32_t>(text - GetCommonTypeTreeStringBuffer()) | kCommonStringOffsetBit;
    // One hash serves both indexes: the common strings first, then the tree's own.
    size_t length = 0;
    const uint32_t hash = TypeTreeBuildTransferDetail::HashTerminatedText(text, length);
    if (const CommonStringTable* table = GetCommonStringTable())
    {
        if (const char* common = table->Find(text, hash))
            return static_cast<uint32_t>(common - GetCommonTypeTreeStringBuffer()) | kCommonStringOffsetBit;
    }
    // Without a growth due, the free slot the probe ends on takes a new name directly.
    const bool full = (m_OwnStringCount + 1) * 2 > m_OwnStrings.size();
    size_t slot = 0;
    if (!m_OwnStrings.empty())
    {
        const size_t mask = m_OwnStrings.size() - 1;
        const char* buffer = m_Tree.StringBuffer().data();
        for (slot = TypeTreeBuildTransferDetail::FirstSlot(hash, mask);; slot = (slot + 1) & mask)
        {
            const OwnString& entry = m_OwnStrings[slot];
            if (entry.offsetPlusOne == 0)
                break;
            if (entry.hash == hash && std::strcmp(buffer + entry.offsetPlusOne - 1, text) == 0)
                return entry.offsetPlusOne - 1;
        }
    }
    const uint32_t offset = m_Tree.AppendString(text, length);
    if (full)
    {
        IndexOwnString(hash, offset);
    }
    else
    {
        m_OwnStrings[slot] = {hash, offset + 1};
        ++m_OwnStringCount;
    }
    return offset;
}

void TypeTreeBuildTransfer::IndexOwnString(uint32_t hash, uint32_t offset)
{
    if ((m_OwnStringCount + 1) * 2 > m_OwnStrings.size())
    {
        std::vector<OwnString> old;
        old.swap(m_OwnStrings);
        m_OwnStrings.assign(old.empty() ? 64 : old.size() * 2, OwnString{0, 0});
        m_OwnStringCount = 0;
        for (const OwnString& entry : old)
        {
            if (entry.offsetPlusOne != 0)
                IndexOwnString(entry.hash, entry.offsetPlusOne - 1);
        }
    }
    const size_t mask = m_OwnStrings.size() - 1;
    size_t slot = TypeTreeBuildTransferDetail::FirstSlot(hash, mask);
    while (m_OwnStrings[slot].offsetPlusOne != 0)
        slot = (slot + 1) & mask;
    m_OwnStrings[slot] = {hash, offset + 1};
    ++m_OwnStringCount;
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* data, TransferMetaFlags metaFlags)
{
    TypeTreeCursor node;
    if (m_ActiveNode.IsNull())
    {
        node = m_Tree.Root();
        m_Tree.NodeAt(0).m_MetaFlag = metaFlags;
    }
    else
    {
        const uint32_t inherited = m_ActiveNode.GetNode().m_MetaFlag;
        node = m_Tree.AddChild(m_ActiveNode);
        m_Tree.NodeAt(node.GetPosition()).m_MetaFlag = (metaFlags | inherited) & ~static_cast<uint32_t>(kMetaChildAligns);
    }
    const size_t position = node.GetPosition();
    if (!m_OpenNodes.empty())
        m_OpenNodes.back().lastChild = position;
    // Filled in place: a record built on the stack and copied would be read back as one wide
    // load of two narrower stores, which stalls.
    OpenNode& open = m_OpenNodes.emplace_back();
    open.position = position;
    open.lastChild = kNoChild;
    m_Tree.NodeAt(position).m_TypeStrOffset = StringOffset(typeName);
    m_Tree.NodeAt(position).m_NameStrOffset = StringOffset(name);
    TypeTreeNode& record = m_Tree.NodeAt(position);
    record.m_ByteSize = 0;
    if ((record.m_MetaFlag & kMetaOmitNodeIndex) != 0 && (m_Flags & kTransferOmitNodeIndices) != 0)
        record.m_Index = -1;
    else
        record.m_Index = m_Index++;

    if (data != nullptr && m_ObjectBase != nullptr)
    {
        const char* at = static_cast<const char*>(data);
        const ptrdiff_t first = at - m_ObjectBase;
        if (first >= 0 && first < m_ObjectSize)
        {
            m_Tree.SetByteOffset(node, static_cast<uint32_t>(first));
        }
        else if (m_SecondBase != nullptr)
        {
            const ptrdiff_t second = at - m_SecondBase;
            if (second >= 0 && second < m_SecondSize)
                m_Tree.SetByteOffset(node, static_cast<uint32_t>(second) | kSecondRegionOffsetBit);
        }
    }
    m_ActiveNode = node;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    if (m_OpenNodes.empty())
        return;
    // Two fields, not the whole record: the record was just written field by field, and a wide
    // read of it would wait for those stores.
    const TypeTreeNode& closed = m_ActiveNode.GetNode();
    const int32_t closedSize = closed.m_ByteSize;
    const uint32_t closedFlags = closed.m_MetaFlag;
    // The open-node stack gives the father without scanning back over its earlier children.
    m_OpenNodes.pop_back();
    if (m_OpenNodes.empty())
    {
        m_ActiveNode = TypeTreeCursor();
        return;
    }
    m_ActiveNode = TypeTreeCursor(&m_Tree, m_OpenNodes.back().position);
    TypeTreeNode& father = m_Tree.NodeAt(m_ActiveNode.GetPosition());
    if (father.m_ByteSize == -1 || closedSize == -1)
        father.m_ByteSize = -1;
    else
        father.m_ByteSize += closedSize;
    if ((closedFlags & kMetaChildAligns) != 0)
        father.m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, SInt32& size, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.NodeAt(m_ActiveNode.GetPosition()).m_IsArray = 1;
    BeginTransfer(CommonString::k_size, CommonString::k_int, &size, kNoTransferMetaFlags);
    SetActiveByteSize(4);
    EndTransfer();
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    SetActiveByteSize(-1);
    EndTransfer();
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (!m_ActiveNode.IsNull())
        m_Tree.NodeAt(m_ActiveNode.GetPosition()).m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::Align()
{
    m_AlignCounter = (m_AlignCounter + 3) & ~3u;
    if (m_OpenNodes.empty() || m_OpenNodes.back().lastChild == kNoChild)
        return;
    m_Tree.NodeAt(m_OpenNodes.back().lastChild).m_MetaFlag |= kMetaAlignAfter;
    m_Tree.NodeAt(m_ActiveNode.GetPosition()).m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuildTransfer::SetActiveByteSize(int size)
{
    if (!m_ActiveNode.IsNull())
        m_Tree.NodeAt(m_ActiveNode.GetPosition()).m_ByteSize = size;
}

void TypeTreeBuildTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    if (!m_ActiveNode.IsNull())
        m_Tree.NodeAt(m_ActiveNode.GetPosition()).m_MetaFlag |= flags;
}

void TypeTreeBuildTransfer::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, CommonString::k_TypelessData, *reinterpret_cast<SInt32*>(byteSize), metaFlags);
    BeginTransfer(CommonString::k_data, CommonString::k_UInt8, nullptr, metaFlags);
    SetActiveByteSize(1);
    EndTransfer();
    m_TypelessDataMode = true;
    SetActiveByteSize(-1);
    EndTransfer();
    Align();
}

void TypeTreeBuildTransfer::TransferTypelessData(unsigned, void*, TransferMetaFlags)
{
    m_TypelessDataMode = false;
}

void TypeTreeBuildTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    BeginTransfer(name, "StreamingInfo", &info, kNoTransferMetaFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, CommonString::k_size);
    BeginTransfer("path", CommonString::k_string, &info.path, kNoTransferMetaFlags);
    TransferStringField(info.path);
    EndTransfer();
    EndTransfer();
}

void TypeTreeBuildTransfer::TransferPPtr(SInt32& instanceID)
{
    SInt32 fileID = 0;
    SInt64 pathID = 0;
    BeginTransfer("m_FileID", CommonString::k_int, &instanceID, kMetaObjectReference | kMetaInternalField);
    TransferBasicData(fileID);
    EndTransfer();
    BeginTransfer("m_PathID", CommonString::k_SInt64, nullptr, kMetaObjectReference | kMetaInternalField);
    TransferBasicData(pathID);
    EndTransfer();
}
