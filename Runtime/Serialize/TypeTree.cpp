#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"


const char* FindCommonTypeTreeString(const char* text)
{
    if (const CommonStringTable* table = GetCommonStringTable())
        return table->Find(text);
    // Before start-up only texts that already lie in the buffer are known to be common.
    return IsCommonString(text) ? text : nullptr;
}


namespace
{
TypeTreeNode MakeNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

}

const TypeTreeNode TypeTreeDetail::kEndNode = MakeNode(0);


TypeTreeCursor TypeTreeCursor::Father() const
{
    if (m_Tree == nullptr || m_Position >= m_Tree->GetNodeCount())
        return TypeTreeCursor();
    const int level = GetNode().m_Level;
    for (size_t i = m_Position; i-- > 0;)
    {
        const int other = m_Tree->NodeAt(i).m_Level;
        if (other == level - 1)
            return TypeTreeCursor(m_Tree, i);
        if (other < level - 1)
            return TypeTreeCursor();
    }
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::Last() const
{
    TypeTreeCursor last = *this;
    for (TypeTreeCursor next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

int32_t TypeTreeCursor::ByteOffset() const
{
    if (m_Tree == nullptr)
        return -1;
    const int32_t index = GetNode().m_Index;
    const dynamic_array<uint32_t>& offsets = m_Tree->GetByteOffsets();
    if (index < 0 || static_cast<size_t>(index) >= offsets.size())
        return -1;
    return static_cast<int32_t>(offsets[index]);
}

TypeTreeCursor TypeTreeCursor::FindChild(const char* path) const
{
    TypeTreeCursor at = *this;
    while (!at.IsNull())
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        TypeTreeCursor child = at.Children();
        while (!child.IsNull())
        {
            const char* name = child.Name();
            if (std::strlen(name) == length && std::strncmp(name, path, length) == 0)
                break;
            child = child.Next();
        }
        if (child.IsNull() || dot == nullptr)
            return child;
        at = child;
        path = dot + 1;
    }
    return TypeTreeCursor();
}

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(MakeNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        m_Nodes = other.m_Nodes;
        m_StringBuffer = other.m_StringBuffer;
        m_ByteOffsets = other.m_ByteOffsets;
    }
    return *this;
}

TypeTreeCursor TypeTree::AddChild(const TypeTreeCursor& father)
{
    // A child of no node would enter the tree as a stray level-1 node.
    if (father.IsNull() || father.GetTree() != this || father.GetPosition() >= m_Nodes.size())
    {
        ErrorString("Type tree node not added: its father is not a node of this tree.");
        return TypeTreeCursor();
    }
    const uint8_t level = static_cast<uint8_t>(father.GetNode().m_Level + 1);
    m_Nodes.push_back(MakeNode(level));
    return TypeTreeCursor(this, m_Nodes.size() - 1);
}

uint32_t TypeTree::GetOrAddString(const char* text)
{
    if (text == nullptr)
        text = "";
    if (const char* common = FindCommonTypeTreeString(text))
        return static_cast<uint32_t>(common - GetCommonTypeTreeStringBuffer()) | kCommonStringOffsetBit;
    const size_t length = std::strlen(text);
    const size_t size = m_StringBuffer.size();
    for (size_t at = 0; at < size;)
    {
        const char* existing = m_StringBuffer.data() + at;
        const size_t existingLength = strnlen(existing, size - at);
        if (existingLength == length && std::memcmp(existing, text, length) == 0)
            return static_cast<uint32_t>(at);
        at += existingLength + 1;
    }
    return AppendString(text);
}

uint32_t TypeTree::AppendString(const char* text)
{
    return AppendString(text, std::strlen(text));
}

uint32_t TypeTree::AppendString(const char* text, size_t length)
{
    const size_t size = m_StringBuffer.size();
    m_StringBuffer.resize_uninitialized(size + length + 1);
    std::memcpy(m_StringBuffer.data() + size, text, length + 1);
    return static_cast<uint32_t>(size);
}

const char* TypeTree::GetStringChecked(uint32_t offset) const
{
    const size_t size = m_StringBuffer.size();
    if (offset >= size || std::memchr(m_StringBuffer.data() + offset, 0, size - offset) == nullptr)
        return "";
    return m_StringBuffer.data() + offset;
}

void TypeTree::SetByteOffset(const TypeTreeCursor& node, uint32_t value)
{
    const int32_t index = node.GetNode().m_Index;
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_ByteOffsets.size())
    {
        const size_t old = m_ByteOffsets.size();
        m_ByteOffsets.resize_uninitialized(static_cast<size_t>(index) + 1);
        for (size_t i = old; i < m_ByteOffsets.size(); ++i)
            m_ByteOffsets[i] = 0xFFFFFFFFu;
    }
    m_ByteOffsets[index] = value;
}

void TypeTree::ApplyLegacyTypeNames()
{
    // By text, so that the names are found whether or not they were entered as common strings;
    // the replacements are always the common ones.
    const uint32_t intName = static_cast<uint32_t>(CommonString::k_int - CommonStringBuffer) | kCommonStringOffsetBit;
    const uint32_t unsignedName = static_cast<uint32_t>(CommonString::k_unsigned_int - CommonStringBuffer) | kCommonStringOffsetBit;
    for (TypeTreeNode& node : m_Nodes)
    {
        const char* type = GetString(node.m_TypeStrOffset);
        if (std::strcmp(type, CommonString::k_SInt32) == 0)
            node.m_TypeStrOffset = intName;
        else if (std::strcmp(type, CommonString::k_UInt32) == 0)
            node.m_TypeStrOffset = unsignedName;
    }
}
