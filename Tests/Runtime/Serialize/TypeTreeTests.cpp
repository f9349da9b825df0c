// Type trees: node records, the common string offsets, cursor moves and the shapes that the
// builder gives each kind of field.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Walks the nodes in storage order and prints one line for each: level, type, name, byte size,
// index and hex meta flags, with " array" added for array nodes. Type and name go through a cursor
// because the node itself holds only string offsets. An int field at index 1 reads "1 int i 4 1
// 0".
std::string Describe(const TypeTree& tree)
{
    std::string out;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeCursor node(&tree, i);
        const TypeTreeNode& n = node.GetNode();
        char line[256];
        // snprintf cuts a line at 255 characters, so an overlong name cannot overrun the buffer,
        // but it would also lose the newline and run into the next node.
        std::snprintf(line, sizeof(line), "%d %s %s %d %d %x%s\n", n.m_Level, node.Type(), node.Name(), n.m_ByteSize, n.m_Index,
                      n.m_MetaFlag, n.m_IsArray ? " array" : "");
        out += line;
    }
    return out;
}

// Builds the tree of one object and returns its text form. The object's own address and size form
// the region that field offsets are measured in, and the root takes its type from GetTypeString
// and its name from "Base".
template<class T>
std::string BuildShape(T& data, TransferInstructionFlags flags = 0)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, flags, &data, sizeof(T));
    transfer.Transfer(data, "Base");
    return Describe(tree);
}

struct IntFloat
{
    SInt32 i = 0;
    float f = 0;
    static const char* GetTypeString() { return "IntFloat"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(i, "i");
        t.Transfer(f, "f");
    }
};

struct WithString
{
    std::string text;
    static const char* GetTypeString() { return "WithString"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(text, "text"); }
};

// The map stays empty in the test, yet its pair still appears in the expected shape: the tree
// describes the element type, not the elements present.
struct WithMap
{
    std::map<SInt32, float> map;
    static const char* GetTypeString() { return "WithMap"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(map, "map"); }
};

// Holds a single SInt32 in memory, while TransferPPtr is expected to describe two children, a
// 4-byte m_FileID and an 8-byte m_PathID, which makes 12 bytes.
struct TreeReference
{
    SInt32 id = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class T>
    void Transfer(T& t) { t.TransferPPtr(id); }
};

struct WithReference
{
    TreeReference ref;
    static const char* GetTypeString() { return "WithReference"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(ref, "ref"); }
};

struct WithStreaming
{
    StreamingInfo info;
    static const char* GetTypeString() { return "WithStreaming"; }
    template<class T>
    void Transfer(T& t) { t.TransferStreamingInfo(info, "m_StreamData"); }
};

struct WithTypeless
{
    unsigned size = 0;
    static const char* GetTypeString() { return "WithTypeless"; }
    // Two calls describe one field: the expected shape has a single TypelessData node, with the
    // size and the data elements as its children. The size is 0, so the null data pointer goes
    // with no bytes.
    template<class T>
    void Transfer(T& t)
    {
        t.TransferTypeless(&size, "image data");
        t.TransferTypelessData(size, nullptr);
    }
};

struct Nested
{
    struct Position
    {
        float x = 0, y = 0, z = 0;
        static const char* GetTypeString() { return "Vector3f"; }
        template<class T>
        void Transfer(T& t)
        {
            t.Transfer(x, "x");
            t.Transfer(y, "y");
            t.Transfer(z, "z");
        }
    };
    UInt8 flag = 0;
    Position m_LocalPosition;
    static const char* GetTypeString() { return "Nested"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(flag, "m_UnusualName");
        // Applies to the field just transferred, so it must directly follow m_UnusualName. It
        // marks that node as aligned after and its parent as having an aligned child.
        t.Align();
        t.Transfer(m_LocalPosition, "m_LocalPosition");
        // Transfers the same member again under a second name, so that one copy has the omit-index
        // flag and the other does not.
        t.Transfer(flag, "m_UnusualName2", kMetaOmitNodeIndex);
    }
};
}

// The root exists before anything is built. Its size and index start at -1, which is distinct from
// a real size or index of 0.
TEST(TypeTree, NewTreeHasOneRoot)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    const TypeTreeNode& root = tree.NodeAt(0);
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Level, 0);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlag, 0u);
    EXPECT_TRUE(tree.StringBuffer().empty());
    EXPECT_TRUE(tree.GetByteOffsets().empty());
}

TEST(TypeTree, CommonStringOffsets)
{
    const char* buffer = GetCommonTypeTreeStringBuffer();
    ASSERT_EQ(GetCommonTypeTreeStringBufferSize(), 1094u);
    EXPECT_EQ(buffer[1093], '\0');
    TypeTree tree;
    size_t count = 0;
    // The strings lie back to back, each ended by a zero byte, so a step is the length plus one:
    // "AABB" at 0 puts the next string at 5. The last, "BoundsInt" at 1083, ends at 1092, and the
    // loop stops at the extra zero byte at 1093.
    for (size_t at = 0; at < 1093; at += std::strlen(buffer + at) + 1, ++count)
    {
        const std::string copy(buffer + at); // a different address, found by the lookup
        const uint32_t offset = tree.GetOrAddString(copy.c_str());
        EXPECT_EQ(offset, static_cast<uint32_t>(at) | kCommonStringOffsetBit) << copy;
        // Compares pointers, not text: the tree must hand back the address inside the common
        // buffer.
        EXPECT_EQ(tree.GetString(offset), buffer + at);
    }
    EXPECT_EQ(count, 104u);
    EXPECT_TRUE(tree.StringBuffer().empty());
    const std::pair<const char*, uint32_t> listed[] = {{"AABB", 0},     {"Array", 49},   {"Base", 55},          {"char", 81},
                                                       {"data", 106},   {"float", 161},  {"int", 222},          {"m_Script", 490},
                                                       {"size", 795},   {"SInt64", 814}, {"string", 840},       {"TypelessData", 894},
                                                       {"UInt8", 928},  {"unsigned int", 934}, {"BoundsInt", 1083}};
    for (auto [text, offset] : listed)
        EXPECT_EQ(tree.GetOrAddString(text), offset | kCommonStringOffsetBit) << text;
}

TEST(TypeTreeBuildTransfer, ShapesOfEachKindOfField)
{
    struct Case
    {
        const char* what;
        std::string shape;
        std::string expected;
    };
    IntFloat intFloat;
    WithString withString;
    WithMap withMap;
    WithReference withReference;
    WithStreaming withStreaming;
    WithTypeless withTypeless;
    // Sizes add up only while all parts are fixed: int and float give 8, but a map is -1 although
    // its pair is 8. Indices count the nodes in depth-first order. In the hex flags, a node with
    // 4000 has 8000 on each of its ancestors, as with the string's Array under text and Base.
    const Case cases[] = {
        {"int and float", BuildShape(intFloat), "0 IntFloat Base 8 0 0\n1 int i 4 1 0\n1 float f 4 2 0\n"},
        {"string", BuildShape(withString),
         "0 WithString Base -1 0 8000\n1 string text -1 1 8000\n2 Array Array -1 2 4001 array\n3 int size 4 3 1\n3 char data 1 4 1\n"},
        {"map", BuildShape(withMap),
         "0 WithMap Base -1 0 0\n1 map map -1 1 0\n2 Array Array -1 2 0 array\n3 int size 4 3 0\n3 pair data 8 4 0\n"
         "4 int first 4 5 0\n4 float second 4 6 0\n"},
        {"object reference", BuildShape(withReference),
         "0 WithReference Base 12 0 0\n1 PPtr<Object> ref 12 1 0\n2 int m_FileID 4 2 800001\n2 SInt64 m_PathID 8 3 800001\n"},
        {"streaming info", BuildShape(withStreaming),
         "0 WithStreaming Base -1 0 8000\n1 StreamingInfo m_StreamData -1 1 8000\n2 unsigned int offset 4 2 0\n"
         "2 unsigned int size 4 3 0\n2 string path -1 4 8000\n3 Array Array -1 5 4001 array\n4 int size 4 6 1\n4 char data 1 7 1\n"},
        {"typeless data", BuildShape(withTypeless),
         "0 WithTypeless Base -1 0 8000\n1 TypelessData image data -1 1 4000 array\n2 int size 4 2 0\n2 UInt8 data 1 3 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shape, c.expected) << c.what;
}

TEST(TypeTreeBuildTransfer, AlignFlagsIndicesOffsetsAndLookups)
{
    Nested nested;
    TypeTree tree;
    char scriptRegion[16];
    // Supplies only the value for TransferBasicData. The recorded offset must come from the
    // address given to BeginTransfer, since this variable lies outside scriptRegion.
    float inScript = 0;
    (void)inScript;
    {
        TypeTreeBuildTransfer transfer(tree, kTransferOmitNodeIndices, &nested, sizeof(nested));
        transfer.SetScriptingRegion(scriptRegion, sizeof(scriptRegion));
        // Opens the root by hand and leaves it open, so that more fields can be added beside those
        // of Nested. For the same reason the next line calls nested.Transfer directly, which adds
        // the fields without a second root.
        transfer.BeginTransfer("Base", "Nested", &nested, 0);
        nested.Transfer(transfer);
        // A field in the second region records its offset with bit 31; outside both regions, none.
        transfer.BeginTransfer("script", "float", scriptRegion + 4, 0);
        transfer.TransferBasicData(inScript);
        transfer.EndTransfer();
        float outside = 0;
        transfer.BeginTransfer("outside", "float", &outside, 0);
        transfer.TransferBasicData(outside);
        transfer.EndTransfer();
        // The grandfather gets the child-aligns mark only when the father closes.
        transfer.BeginTransfer("father", "Father", nullptr, 0);
        transfer.Transfer(nested.flag, "child");
        transfer.Align();
        EXPECT_EQ(tree.NodeAt(0).m_MetaFlag & kMetaChildAligns, kMetaChildAligns); // from the first Align
        // The child is already closed, so the active node is the father. Its position has to be
        // read before EndTransfer moves the active node back up.
        const size_t father = transfer.GetActiveNode().GetPosition();
        EXPECT_EQ(tree.NodeAt(father).m_MetaFlag & kMetaChildAligns, kMetaChildAligns);
        transfer.EndTransfer();
        transfer.EndTransfer();
    }
    const TypeTreeCursor root = tree.Root();
    const TypeTreeCursor flag = root.Children();
    EXPECT_STREQ(flag.Name(), "m_UnusualName");
    EXPECT_EQ(flag.GetNode().m_MetaFlag, static_cast<uint32_t>(kMetaAlignAfter));
    EXPECT_EQ(flag.ByteOffset(), 0);

    const TypeTreeCursor x = root.FindChild("m_LocalPosition.x");
    ASSERT_FALSE(x.IsNull());
    EXPECT_STREQ(x.Name(), "x");
    // x is the first member of Position, so its offset equals that of m_LocalPosition. Offsets
    // count from the start of Nested, not from the enclosing field.
    EXPECT_EQ(x.ByteOffset(), static_cast<int32_t>(offsetof(Nested, m_LocalPosition)));
    // A dotted path gives a null cursor whether its last step or its first one is missing.
    EXPECT_TRUE(root.FindChild("m_LocalPosition.w").IsNull());
    EXPECT_TRUE(root.FindChild("missing.x").IsNull());
    EXPECT_EQ(x.Father(), root.FindChild("m_LocalPosition"));
    // Last moves along the siblings of x to the final one and does not go down into children.
    EXPECT_STREQ(x.Last().Name(), "z");

    EXPECT_EQ(root.FindChild("m_UnusualName2").GetNode().m_Index, -1);
    EXPECT_EQ(root.FindChild("script").ByteOffset(), static_cast<int32_t>(4 | kSecondRegionOffsetBit));
    EXPECT_EQ(root.FindChild("outside").ByteOffset(), -1);

    // Uncommon names are stored once however often they are used; common ones cost nothing.
    std::string expected;
    // Strings are listed in order of first use, each with its zero byte, and a node's type comes
    // before its name, hence "Father" before "father". Base, float, UInt8 and Vector3f are absent
    // because they are common strings.
    for (const char* text : {"Nested", "m_UnusualName", "m_LocalPosition", "x", "y", "z", "m_UnusualName2", "script", "outside", "Father", "father", "child"})
        expected.append(text, std::strlen(text) + 1);
    EXPECT_EQ(std::string(tree.StringBuffer().begin(), tree.StringBuffer().end()), expected);
    // "Nested" fills bytes 0 to 6 with its zero byte, so the next string starts at 7. The common
    // bit is not set, as the offset is into the tree's own buffer.
    EXPECT_EQ(tree.GetOrAddString("m_UnusualName"), 7u);
}

TEST(TypeTreeBuildTransfer, NamesStayUniqueAcrossIndexGrowth)
{
    // Enough uncommon names to grow the name index several times, each used again after the
    // growths, and a name the tree held before the build began.
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("n" + std::to_string(i));
    TypeTree tree;
    // Added before the builder exists, so the builder must also find strings that it did not store
    // itself.
    const uint32_t earlier = tree.AppendString("n7");
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.BeginTransfer("Base", "Names", nullptr, kNoTransferMetaFlags);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const std::string& name : names)
        {
            // The type is a common string, so each node can add at most its name to the buffer.
            transfer.BeginTransfer(name.c_str(), CommonString::k_int, nullptr, kNoTransferMetaFlags);
            transfer.EndTransfer();
        }
    }
    transfer.EndTransfer();

    ASSERT_EQ(tree.GetNodeCount(), 1 + 2 * names.size());
    // The explicit lengths 3 and 6 take in the zero byte, which the buffer stores too.
    std::string expected("n7", 3);
    expected.append("Names", 6);
    for (const std::string& name : names)
    {
        if (name != "n7")
            expected.append(name.c_str(), name.size() + 1);
    }
    EXPECT_EQ(std::string(tree.StringBuffer().begin(), tree.StringBuffer().end()), expected);
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Node 0 is the root, the first pass fills nodes 1 to 600 and the second 601 to 1200. Name
        // i is therefore at 1 + i and 601 + i, and both nodes must share one offset.
        const TypeTreeNode& first = tree.NodeAt(1 + i);
        const TypeTreeNode& second = tree.NodeAt(1 + names.size() + i);
        EXPECT_EQ(first.m_NameStrOffset, second.m_NameStrOffset) << names[i];
        EXPECT_STREQ(tree.GetString(first.m_NameStrOffset), names[i].c_str());
    }
    EXPECT_EQ(tree.NodeAt(1 + 7).m_NameStrOffset, earlier);
}

TEST(TypeTree, LegacyNamesAndMalformedTreesStayInside)
{
    TypeTree tree;
    TypeTreeCursor a = tree.AddChild(tree.Root());
    tree.SetNodeType(a.GetPosition(), "SInt32");
    tree.SetNodeName(a.GetPosition(), "a");
    TypeTreeCursor b = tree.AddChild(tree.Root());
    tree.SetNodeType(b.GetPosition(), "UInt32");
    tree.ApplyLegacyTypeNames();
    // The cursors were made before the renaming and still see the new types, because they read
    // through the tree.
    EXPECT_STREQ(a.Type(), "int");
    EXPECT_STREQ(b.Type(), "unsigned int");

    // A level that jumps, names outside their buffers, a cursor past the end.
    tree.NodeAt(b.GetPosition()).m_Level = 5;
    tree.NodeAt(b.GetPosition()).m_NameStrOffset = 100000;
    tree.NodeAt(b.GetPosition()).m_TypeStrOffset = 0x80000000u | 5000;
    // With b at level 5 straight after a at level 1, b is neither a sibling of a nor its child,
    // which would need level 2. No node at level 4 precedes b, so it has no father.
    EXPECT_TRUE(a.Next().IsNull());
    EXPECT_TRUE(a.Children().IsNull());
    EXPECT_TRUE(b.Father().IsNull());
    // Offset 100000 is past the tree's own buffer and 5000 is past the 1094 common bytes. Both
    // give an empty string, not a null pointer.
    EXPECT_STREQ(b.Name(), "");
    EXPECT_STREQ(b.Type(), "");
    // The tree has three nodes, so position 99 is out of range and every move from it must give a
    // null cursor.
    const TypeTreeCursor past(&tree, 99);
    EXPECT_TRUE(past.Children().IsNull());
    EXPECT_TRUE(past.Next().IsNull());
    EXPECT_EQ(past.ByteOffset(), -1);
}
