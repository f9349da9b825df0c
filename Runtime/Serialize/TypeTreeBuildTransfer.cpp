#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, TransferInstructionFlags flags, const void* objectBase, int objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectBase(static_cast<const char*>(objectBase)), m_ObjectSize(objectSize)
{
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
    m_Tree.SetNodeType(position, typeName);
    m_Tree.SetNodeName(position, name);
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
    const TypeTreeNode closed = m_ActiveNode.GetNode();
    m_ActiveNode = m_ActiveNode.Father();
    if (m_ActiveNode.IsNull())
        return;
    TypeTreeNode& father = m_Tree.NodeAt(m_ActiveNode.GetPosition());
    if (father.m_ByteSize == -1 || closed.m_ByteSize == -1)
        father.m_ByteSize = -1;
    else
        father.m_ByteSize += closed.m_ByteSize;
    if ((closed.m_MetaFlag & kMetaChildAligns) != 0)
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
    if (m_ActiveNode.IsNull())
        return;
    const TypeTreeCursor first = m_ActiveNode.Children();
    if (first.IsNull())
        return;
    m_Tree.NodeAt(first.Last().GetPosition()).m_MetaFlag |= kMetaAlignAfter;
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
