// Type trees of script fields: a golden table of the nodes each field shape appends, byte offsets,
// the null nested instance made on the way, the table without the GUI module, and the names of
// references to classes with very long names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace ScriptFieldTypeTreeTests
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

// "level name type size meta version" for the field's node and everything below it, the field's
// own level counted as 0.
std::vector<std::string> DumpField(const TypeTree& tree, const char* field)
{
    std::vector<std::string> lines;
    const TypeTreeCursor node = tree.Root().FindChild(field);
    // An unknown field gives an empty list, which fails against a golden row instead of crashing.
    if (node.IsNull())
        return lines;
    const int level = node.GetNode().m_Level;
    // Nodes lie in depth-first order, so a field's subtree is one unbroken run. For "point" the
    // run is the field, x and y, and it ends at the next node on the field's own level.
    for (size_t i = node.GetPosition(); i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeCursor at(&tree, i);
        const TypeTreeNode& record = at.GetNode();
        // The first node is exempt because its level equals the limit and would end the loop at
        // once.
        if (i != node.GetPosition() && record.m_Level <= level)
            break;
        // A longer row would be cut to 255 characters, not written past the buffer.
        char line[256];
        // The flags print as hex without a prefix, and the size is -1 where no fixed size exists.
        // "0 flag UInt8 1 4100 1" reads as level 0, one byte, flags 0x4100, version 1.
        std::snprintf(line, sizeof(line), "%d %s %s %d %x %d%s", record.m_Level - level, at.Name(), at.Type(), record.m_ByteSize,
            record.m_MetaFlag, record.m_Version, record.m_IsArray != 0 ? " array" : "");
        lines.push_back(line);
    }
    return lines;
}

// A field name with the exact rows DumpField must give for it.
struct GoldenRow
{
    const char* field;
    std::vector<std::string> nodes;
};

TEST(ScriptFieldTypeTree, GoldenNodesPerFieldShape)
{
    ScriptFieldWorld world(true);
    auto* script = New<F::TreeShapes>();
    const TypeTree tree = BuildTree(script, mr::ClassOf<F::TreeShapes>());
    // 0x100 boolean, 0x4000 align after, 0x8000 a child aligns, 0x200000 vector value,
    // 0x800001 reference halves, 0x8000000 fixed buffer, 0x2000000 char.
    const GoldenRow rows[] = {
        {"flag", {"0 flag UInt8 1 4100 1"}},
        {"u8", {"0 u8 UInt8 1 4000 1"}},
        {"ch", {"0 ch UInt16 2 2004000 1"}},
        {"u16", {"0 u16 UInt16 2 4000 1"}},
        {"i32", {"0 i32 int 4 0 1"}},
        {"f64", {"0 f64 double 8 0 1"}},
        {"ints", {"0 ints vector -1 8000 1", "1 Array Array -1 4000 1 array", "2 size int 4 0 1", "2 data int 4 0 1"}},
        {"intList", {"0 intList vector -1 8000 1", "1 Array Array -1 4000 1 array", "2 size int 4 0 1", "2 data int 4 0 1"}},
        {"bytes", {"0 bytes vector -1 c000 1", "1 Array Array -1 4000 1 array", "2 size int 4 0 1", "2 data UInt8 1 0 1"}},
        {"text", {"0 text string -1 8000 1", "1 Array Array -1 4001 1 array", "2 size int 4 1 1", "2 data char 1 1 1"}},
        {"texts", {"0 texts vector -1 8000 1", "1 Array Array -1 c000 1 array", "2 size int 4 0 1", "2 data string -1 8000 1",
                      "3 Array Array -1 4001 1 array", "4 size int 4 1 1", "4 data char 1 1 1"}},
        {"color", {"0 color ColorRGBA 16 200000 1", "1 r float 4 200001 1", "1 g float 4 200001 1", "1 b float 4 200001 1",
                      "1 a float 4 200001 1"}},
        {"tint", {"0 tint ColorRGBA 4 0 2", "1 rgba unsigned int 4 1 1"}},
        {"property", {"0 property string 4 8000 1", "1 id int 4 4000 1"}},
        {"texture", {"0 texture PPtr<$Texture> 12 0 1", "1 m_FileID int 4 800001 1", "1 m_PathID SInt64 8 800001 1"}},
        {"textureList", {"0 textureList vector -1 0 1", "1 Array Array -1 0 1 array", "2 size int 4 0 1", "2 data PPtr<$Texture> 12 0 1",
                            "3 m_FileID int 4 800001 1", "3 m_PathID SInt64 8 800001 1"}},
        {"point", {"0 point Point 8 0 1", "1 x int 4 0 1", "1 y int 4 0 1"}},
        {"points", {"0 points Point -1 0 1", "1 Array Array -1 0 1 array", "2 size int 4 0 1", "2 data Point 8 0 1", "3 x int 4 0 1",
                       "3 y int 4 0 1"}},
        {"item", {"0 item Item -1 8000 1", "1 value int 4 0 1", "1 label string -1 8000 1", "2 Array Array -1 4001 1 array",
                     "3 size int 4 1 1", "3 data char 1 1 1"}},
        {"buffers", {"0 buffers Buffers -1 8000 1", "1 lead int 4 0 1", "1 values vector -1 8008000 1",
                        "2 Array Array -1 8004000 1 array", "3 size int 4 8000000 1", "3 data int 4 8000000 1"}},
    };
    // A mismatch doesn't stop the loop, so one run reports all the fields that differ.
    for (const GoldenRow& row : rows)
        EXPECT_EQ(DumpField(tree, row.field), row.nodes) << row.field;

    // The matrix's members carry row-major names in row-major order.
    const std::vector<std::string> matrix = DumpField(tree, "matrix");
    // One row for the field and one for each of its 16 floats, which also make up the 64 bytes.
    // The assert protects the indexing below.
    ASSERT_EQ(matrix.size(), 17u);
    EXPECT_EQ(matrix[0], "0 matrix Matrix4x4f 64 0 1");
    // A member's index is 1 + row * 4 + column: e01 is at 2, e10 at 1 + 4 = 5 and e33 at 1 + 12 +
    // 3 = 16.
    EXPECT_EQ(matrix[2], "1 e01 float 4 0 1");
    EXPECT_EQ(matrix[5], "1 e10 float 4 0 1");
    EXPECT_EQ(matrix[16], "1 e33 float 4 0 1");

    // Engine classes: the curve as the engine describes it, the style's 26 members.
    const std::vector<std::string> curve = DumpField(tree, "curve");
    ASSERT_GE(curve.size(), 8u);
    // Only the first 22 characters are compared, which is level, name and type. Size and flags are
    // left open.
    EXPECT_EQ(curve[0].substr(0, 22), "0 curve AnimationCurve");
    // The version ends the row when the node isn't an array, so the last character being 2 means
    // version 2.
    EXPECT_EQ(curve[0].back(), '2');
    EXPECT_EQ(curve[1].substr(0, 17), "1 m_Curve vector ");
    // Index 4 follows the curve, m_Curve, Array and size. The final 1 in the prefix is just the
    // first digit of the byte size.
    EXPECT_EQ(curve[4].substr(0, 17), "3 data Keyframe 1");
    const TypeTreeCursor style = tree.Root().FindChild("style");
    ASSERT_FALSE(style.IsNull());
    EXPECT_STREQ(style.Type(), "GUIStyle");
    std::vector<std::string> members;
    // Next steps from sibling to sibling, so nested nodes such as m_Background aren't counted
    // among the 26.
    for (TypeTreeCursor child = style.Children(); !child.IsNull(); child = child.Next())
        members.push_back(std::string(child.Name()) + ":" + child.Type());
    // Must hold before the lookups below, which go up to index 25.
    ASSERT_EQ(members.size(), 26u);
    EXPECT_EQ(members[0], "m_Name:string");
    EXPECT_EQ(members[1], "m_Normal:GUIStyleState");
    EXPECT_EQ(members[9], "m_Border:RectOffset");
    EXPECT_EQ(members[13], "m_Font:PPtr<Font>");
    EXPECT_EQ(members[17], "m_WordWrap:bool");
    EXPECT_EQ(members[21], "m_ContentOffset:Vector2f");
    EXPECT_EQ(members[25], "m_StretchHeight:bool");
    // An engine class is named without the $ that references to script classes carry, as in
    // PPtr<$Texture> above.
    EXPECT_STREQ(style.FindChild("m_Normal.m_Background").Type(), "PPtr<Texture2D>");
    // The halves of an engine reference carry the same flags as those of a script reference in the
    // golden rows.
    EXPECT_EQ(style.FindChild("m_Normal.m_Background.m_FileID").GetNode().m_MetaFlag, 0x800001u);
    // Masked, because other flags may be set on the node as well.
    EXPECT_EQ(style.FindChild("m_ContentOffset").GetNode().m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(style.FindChild("m_RichText").GetNode().m_MetaFlag & kMetaAlignAfter, static_cast<uint32_t>(kMetaAlignAfter));
}

TEST(ScriptFieldTypeTree, OffsetsOnlyForValuesAndNoCallbacks)
{
    ScriptFieldWorld world;
    auto* script = New<F::TreeShapes>();
    const TypeTree tree = BuildTree(script, mr::ClassOf<F::TreeShapes>());
    const auto offsetOf = [&](const char* path) { return tree.Root().FindChild(path).ByteOffset(); };
    // Measured on the live object, so the expected offset follows whatever layout the class has.
    const int32_t i32 = static_cast<int32_t>(reinterpret_cast<char*>(&script->i32) - reinterpret_cast<char*>(script));
    // The mask leaves out the top bit of the stored offset. A missing offset of -1 would turn into
    // 0x7fffffff and still fail the comparison.
    EXPECT_EQ(offsetOf("i32") & 0x7fffffff, i32);
    // A nested value's offset counts from the start of the script, not from the start of its
    // colour.
    EXPECT_EQ(offsetOf("color.g") & 0x7fffffff, static_cast<int32_t>(reinterpret_cast<char*>(&script->color.g) - reinterpret_cast<char*>(script)));
    // Strings, arrays and object references keep their contents outside the script's own memory,
    // so no offset into the script can describe them.
    EXPECT_EQ(offsetOf("text"), -1);
    EXPECT_EQ(offsetOf("ints"), -1);
    EXPECT_EQ(offsetOf("texture"), -1);
    // The same nodes without an instance; the null nested class of the live instance was made.
    EXPECT_NE(script->item.get(), nullptr);
    // Building from the class alone has no object to read, so the shape must come from the class
    // description.
    const TypeTree bare = BuildTree(nullptr, mr::ClassOf<F::TreeShapes>());
    // Compares the number of nodes only, not their offsets.
    EXPECT_EQ(bare.GetNodeCount(), tree.GetNodeCount());

    // The callbacks are never run, and without the GUI module the table has 31 rows.
    auto* callbacks = New<F::CallbackDerived>();
    // This class logs its callbacks when a remap runs over it, so a log that is still empty
    // afterwards shows that building a tree skips them. The log isn't cleared first, so the check
    // covers the two earlier builds as well.
    BuildTree(callbacks, mr::ClassOf<F::CallbackDerived>());
    EXPECT_TRUE(F::CallLog().empty());
    ScriptFieldTypeRow rows[32];
    EXPECT_EQ(GetScriptFieldTypeRows(rows), 31);
}

TEST(ScriptFieldTypeTree, ReferenceToALongClassNameKeepsTheWholeName)
{
    ScriptFieldWorld world;
    const TypeTree tree = BuildTree(New<F::LongReference>(), mr::ClassOf<F::LongReference>());
    // The expected name is put together from the full class name, so a type name cut at any length
    // fails.
    EXPECT_EQ(std::string(tree.Root().FindChild("a").Type()), "PPtr<$" + F::LongClassName() + ">");
    // The children must still hang below the node that has the long name.
    EXPECT_FALSE(tree.Root().FindChild("a.m_PathID").IsNull());
}

TEST(ScriptFieldTypeTree, AddingUnderNoNodeIsRefused)
{
    TypeTree tree;
    // Has to exist before the refused calls, so that it catches what they log.
    ScriptingTestHarness::LogEntryCapture log;
    EXPECT_TRUE(tree.AddChild(TypeTreeCursor()).IsNull());
    TypeTree other;
    // This parent is a valid node, but of another tree, and is refused just like a null one.
    EXPECT_TRUE(tree.AddChild(other.Root()).IsNull());
    // A new tree already has its root, so a count of 1 means neither refused call left a node
    // behind.
    EXPECT_EQ(tree.GetNodeCount(), 1u);
    EXPECT_FALSE(log.Entries().empty());
    // The same call works with the tree's own root, so the refusals came from the parent passed
    // in.
    EXPECT_FALSE(tree.AddChild(tree.Root()).IsNull());
}
} // namespace ScriptFieldTypeTreeTests
