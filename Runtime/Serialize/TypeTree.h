#pragma once
// The serialized layout of one class: one 24-byte node per field in pre-order, the field and
// type names (common strings by offset into the engine-wide common string buffer, others in
// the tree's own buffer), and where each field lives in the object's memory.
// A tree is built or read by one thread and may be read by many afterwards.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/CommonString.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Core/DynamicArray.h"

struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
// Serialized files store exactly this record.
static_assert(sizeof(TypeTreeNode) == 24, "TypeTreeNode is a 24-byte stored record");
static_assert(offsetof(TypeTreeNode, m_Version) == 0 && offsetof(TypeTreeNode, m_Level) == 2 &&
                  offsetof(TypeTreeNode, m_IsArray) == 3 && offsetof(TypeTreeNode, m_TypeStrOffset) == 4 &&
                  offsetof(TypeTreeNode, m_NameStrOffset) == 8 && offsetof(TypeTreeNode, m_ByteSize) == 12 &&
                  offsetof(TypeTreeNode, m_Index) == 16 && offsetof(TypeTreeNode, m_MetaFlag) == 20,
              "TypeTreeNode field order is part of the stored format");

/// Bit 31 of a string offset: the low bits index the common string buffer.
constexpr uint32_t kCommonStringOffsetBit = 0x80000000u;
/// Bit 31 of a byte offset: the low bits are an offset inside the second memory region.
constexpr uint32_t kSecondRegionOffsetBit = 0x80000000u;

/// The common string buffer's copy of text (text itself when it already lies inside), or null.
const char* FindCommonTypeTreeString(const char* text);
/// The start and size of the common string buffer.
inline const char* GetCommonTypeTreeStringBuffer()
{
    return CommonStringBuffer;
}
inline size_t GetCommonTypeTreeStringBufferSize()
{
    return kCommonStringBufferSize;
}

class TypeTree;

/// A position in a tree's node array; a null tree is the end.
class TypeTreeCursor
{
public:
    TypeTreeCursor() {}
    TypeTreeCursor(const TypeTree* tree, size_t position) : m_Tree(tree), m_Position(position) {}

    bool IsNull() const { return m_Tree == nullptr; }
    bool operator==(const TypeTreeCursor& other) const { return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Position == other.m_Position); }
    bool operator!=(const TypeTreeCursor& other) const { return !(*this == other); }

    inline const TypeTreeNode& GetNode() const;
    size_t GetPosition() const { return m_Position; }
    const TypeTree* GetTree() const { return m_Tree; }

    /// Field and type names; names that lie outside their buffer read as empty.
    inline const char* Name() const;
    inline const char* Type() const;
    /// The first child, the next sibling, the father, the last sibling; the end when missing.
    inline TypeTreeCursor Children() const;
    inline TypeTreeCursor Next() const;
    TypeTreeCursor Father() const;
    TypeTreeCursor Last() const;
    /// The field's offset in the object's memory, -1 when unknown.
    int32_t ByteOffset() const;
    /// Follows a path of field names joined by full stops among the children.
    TypeTreeCursor FindChild(const char* path) const;

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_Position = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    TypeTreeCursor Root() const { return TypeTreeCursor(this, 0); }
    /// Appends a child of father at the end of the node array; callers add in pre-order. A father
    /// that is not a node of this tree adds nothing: logged, and the result is the null cursor.
    TypeTreeCursor AddChild(const TypeTreeCursor& father);

    TypeTreeNode& NodeAt(size_t position) { return m_Nodes[position]; }
    const TypeTreeNode& NodeAt(size_t position) const { return m_Nodes[position]; }
    size_t GetNodeCount() const { return m_Nodes.size(); }

    void SetNodeType(size_t position, const char* text) { m_Nodes[position].m_TypeStrOffset = GetOrAddString(text); }
    void SetNodeName(size_t position, const char* text) { m_Nodes[position].m_NameStrOffset = GetOrAddString(text); }
    /// A common string's offset with bit 31, else the offset of an equal or newly appended string.
    uint32_t GetOrAddString(const char* text);
    /// Appends text to the tree's own buffer without looking for an equal string first.
    uint32_t AppendString(const char* text);
    /// The same for a text of known length (its terminator follows at text[length]).
    uint32_t AppendString(const char* text, size_t length);
    /// The text at a string offset, "" when the offset lies outside its buffer.
    const char* GetString(uint32_t offset) const
    {
        if ((offset & kCommonStringOffsetBit) != 0)
        {
            const size_t at = offset & ~kCommonStringOffsetBit;
            return at < kCommonStringBufferSize ? CommonStringBuffer + at : "";
        }
        // A buffer that ends with its terminator holds a terminated string at every offset.
        const size_t size = m_StringBuffer.size();
        if (offset < size && m_StringBuffer[size - 1] == '\0')
            return m_StringBuffer.data() + offset;
        return GetStringChecked(offset);
    }

    void SetByteOffset(const TypeTreeCursor& node, uint32_t value);
    const dynamic_array<uint32_t>& GetByteOffsets() const { return m_ByteOffsets; }

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<char>& StringBuffer() { return m_StringBuffer; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }

    /// Renames the type names "SInt32" and "UInt32" of the legacy stored form to the common
    /// "int" and "unsigned int"; other names are kept.
    void ApplyLegacyTypeNames();

private:
    const char* GetStringChecked(uint32_t offset) const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<uint32_t> m_ByteOffsets;
};

namespace TypeTreeDetail
{
extern const TypeTreeNode kEndNode;
}

inline const TypeTreeNode& TypeTreeCursor::GetNode() const
{
    if (m_Tree == nullptr || m_Position >= m_Tree->GetNodeCount())
        return TypeTreeDetail::kEndNode;
    return m_Tree->NodeAt(m_Position);
}

inline const char* TypeTreeCursor::Name() const
{
    return m_Tree == nullptr ? "" : m_Tree->GetString(GetNode().m_NameStrOffset);
}

inline const char* TypeTreeCursor::Type() const
{
    return m_Tree == nullptr ? "" : m_Tree->GetString(GetNode().m_TypeStrOffset);
}

inline TypeTreeCursor TypeTreeCursor::Children() const
{
    if (m_Tree == nullptr || m_Position + 1 >= m_Tree->GetNodeCount())
        return TypeTreeCursor();
    if (m_Tree->NodeAt(m_Position + 1).m_Level != GetNode().m_Level + 1)
        return TypeTreeCursor();
    return TypeTreeCursor(m_Tree, m_Position + 1);
}

inline TypeTreeCursor TypeTreeCursor::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeCursor();
    const int level = GetNode().m_Level;
    const size_t count = m_Tree->GetNodeCount();
    for (size_t i = m_Position + 1; i < count; ++i)
    {
        const int other = m_Tree->NodeAt(i).m_Level;
        if (other <= level)
            return other == level ? TypeTreeCursor(m_Tree, i) : TypeTreeCursor();
    }
    return TypeTreeCursor();
}
