// The data-folder writer's field patcher on a record array: a count grows the array with default
// records (empty texts and lists, null references, zeros) or shortens it keeping the first ones,
// and the records' fields are set by index, nested records included; a bad count is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/OndrelDataFolderWriter/StoredFieldPatch.h"

namespace StoredFieldPatchTestDetail
{
using Bytes = std::vector<uint8_t>;

TypeTreeCursor Add(TypeTree& tree, const TypeTreeCursor& father, const char* type, const char* name, int32_t size, bool align = false,
    bool isArray = false)
{
    TypeTreeCursor node = tree.AddChild(father);
    tree.SetNodeType(node.GetPosition(), type);
    tree.SetNodeName(node.GetPosition(), name);
    TypeTreeNode& record = tree.NodeAt(node.GetPosition());
    record.m_ByteSize = size;
    record.m_IsArray = isArray ? 1 : 0;
    record.m_MetaFlag = align ? static_cast<uint32_t>(kMetaAlignAfter) : 0u;
    return node;
}

// An array field `name` of `elementType` elements; returns the element node.
TypeTreeCursor AddArray(TypeTree& tree, const TypeTreeCursor& father, const char* type, const char* name, const char* elementType)
{
    TypeTreeCursor field = Add(tree, father, type, name, -1, true);
    TypeTreeCursor array = Add(tree, field, "Array", "Array", -1, false, true);
    Add(tree, array, "int", "size", 4);
    return Add(tree, array, elementType, "data", -1);
}

void AddString(TypeTree& tree, const TypeTreeCursor& father, const char* name)
{
    TypeTreeCursor field = Add(tree, father, "string", name, -1, true);
    TypeTreeCursor array = Add(tree, field, "Array", "Array", -1, false, true);
    Add(tree, array, "int", "size", 4);
    Add(tree, array, "char", "data", 1);
}

// Base { groups: [Group { levels: [Entry { sceneName: string, sceneRef: PPtr }], index: int }], tail: int }
TypeTree CatalogTree()
{
    TypeTree tree;
    tree.SetNodeType(0, "MonoBehaviour");
    tree.SetNodeName(0, "Base");
    TypeTreeCursor group = AddArray(tree, tree.Root(), "vector", "groups", "Group");
    TypeTreeCursor entry = AddArray(tree, group, "vector", "levels", "Entry");
    AddString(tree, entry, "sceneName");
    TypeTreeCursor reference = Add(tree, entry, "PPtr<Object>", "sceneRef", 12);
    Add(tree, reference, "int", "m_FileID", 4);
    Add(tree, reference, "SInt64", "m_PathID", 8);
    Add(tree, group, "int", "index", 4);
    Add(tree, tree.Root(), "int", "tail", 4);
    return tree;
}

void Int(Bytes& out, int32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void Text(Bytes& out, const std::string& text)
{
    Int(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void Entry(Bytes& out, const std::string& name)
{
    Text(out, name);
    Int(out, 0);                      // m_FileID
    out.insert(out.end(), 8, 0);      // m_PathID
}

bool Patch(const TypeTree& tree, Bytes& bytes, const std::string& path, const std::vector<std::string>& values, std::string& error)
{
    return PatchStoredFields(tree, bytes, {StoredFieldValue{path, values, 1}}, error);
}
} // namespace StoredFieldPatchTestDetail

TEST(StoredFieldPatch, RecordArraysTakeACountAndTheirFieldsByIndex)
{
    using namespace StoredFieldPatchTestDetail;
    const TypeTree tree = CatalogTree();
    Bytes bytes;
    Int(bytes, 0); // no groups
    Int(bytes, 7); // tail
    std::string error;
    const struct
    {
        const char* path;
        std::vector<std::string> values;
    } patches[] = {
        {"groups", {"2"}},
        {"groups.1.levels", {"2"}},
        {"groups.1.levels.1.sceneName", {"Harbour"}},
        {"groups.0.index", {"3"}},
        {"groups.0.levels", {"1"}},
        {"groups.0.levels.0.sceneName", {"Menu"}},
        {"groups.1.levels", {"1"}}, // shortened: the first level stays
        {"groups.1.levels.0.sceneName", {"Quay"}},
    };
    for (const auto& patch : patches)
        ASSERT_TRUE(Patch(tree, bytes, patch.path, patch.values, error)) << patch.path << ": " << error;

    Bytes expected;
    Int(expected, 2);
    Int(expected, 1); // group 0: one level
    Entry(expected, "Menu");
    Int(expected, 3);
    Int(expected, 1); // group 1: one level, renamed
    Entry(expected, "Quay");
    Int(expected, 0);
    Int(expected, 7);
    EXPECT_EQ(bytes, expected);

    // Refused, with the bytes as they were: a count that is no whole number in range, a record
    // index past the end, a record set as one value.
    const struct
    {
        const char* path;
        std::vector<std::string> values;
        const char* error;
    } refused[] = {
        {"groups", {"-1"}, "groups holds records and takes their count, 0 to 4096"},
        {"groups", {"two"}, "groups holds records and takes their count, 0 to 4096"},
        {"groups", {"4097"}, "groups holds records and takes their count, 0 to 4096"},
        {"groups", {"1", "2"}, "groups holds records and takes their count, 0 to 4096"},
        {"groups.2.index", {"1"}, "no stored field is named groups.2.index"},
        {"groups.0", {"1"}, "groups.0 is a compound field with compound members; set its members instead"},
    };
    for (const auto& row : refused)
    {
        Bytes copy = bytes;
        EXPECT_FALSE(Patch(tree, copy, row.path, row.values, error)) << row.path;
        EXPECT_EQ(error, row.error) << row.path;
        EXPECT_EQ(copy, bytes) << row.path;
    }
}
