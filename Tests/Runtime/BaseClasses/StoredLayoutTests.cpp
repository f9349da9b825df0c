// The layouts that the object model's classes generate, compared node for node with the stored
// layouts that conforming files carry. A class whose generated layout differs from the stored
// one sends every object of that class through the slower converting reader.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
// One stored node: depth, type, field name, byte size, meta flags, version, array mark.
std::string StoredLayoutRow(int level, const std::string& type, const std::string& name, int size, unsigned flags, int version = 1, bool array = false)
{
    // snprintf cuts a longer row to 255 characters. Expected and generated rows are both built
    // here, so they would be cut alike.
    char row[256];
    // MarkAligned and AlignLast edit this text later: they rely on the depth coming first and on "
    // flags " standing before a hexadecimal number.
    std::snprintf(row, sizeof(row), "%d %s %s size %d flags %x version %d%s", level, type.c_str(), name.c_str(), size, flags, version, array ? " array" : "");
    return row;
}

std::vector<std::string> StoredLayoutRowsOf(const TypeTree& tree)
{
    std::vector<std::string> rows;
    // Node order is kept and the root at index 0 is included, so a comparison also covers the
    // order of the fields.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeCursor node(&tree, i);
        const TypeTreeNode& n = node.GetNode();
        rows.push_back(StoredLayoutRow(n.m_Level, node.Type(), node.Name(), n.m_ByteSize, n.m_MetaFlag, n.m_Version, n.m_IsArray != 0));
    }
    return rows;
}

// The shapes every layout is made of; flags are those the field itself is given (children
// inherit them, as the builder does).
struct StoredLayout
{
    std::vector<std::string> rows;

    StoredLayout& Root(const char* type, int size, unsigned flags, int version = 1)
    {
        rows.push_back(StoredLayoutRow(0, type, "Base", size, flags, version));
        return *this;
    }
    StoredLayout& Field(int level, const char* type, const char* name, int size, unsigned flags = 0)
    {
        rows.push_back(StoredLayoutRow(level, type, name, size, flags));
        return *this;
    }
    // A reference: the file id and the path id, marked as parts of a reference.
    StoredLayout& Reference(int level, const char* type, const char* name, unsigned flags)
    {
        // 12 is the 4-byte file id plus the 8-byte path id. The halves add 0x800001 to the flags
        // given: 0x41 becomes 0x800041.
        Field(level, type, name, 12, flags);
        Field(level + 1, "int", "m_FileID", 4, flags | 0x800001);
        return Field(level + 1, "SInt64", "m_PathID", 8, flags | 0x800001);
    }
    // A string: its characters as a hidden array, aligned after.
    StoredLayout& String(int level, const char* name, unsigned flags)
    {
        // The size is -1 because the length varies. 0x4000, part of the array's 0x4001, is the
        // alignment bit that MarkAligned sets, while 0x8000 goes on a node that has an aligned
        // node below it.
        Field(level, "string", name, -1, flags | 0x8000);
        rows.push_back(StoredLayoutRow(level + 1, "Array", "Array", -1, flags | 0x4001, 1, true));
        Field(level + 2, "int", "size", 4, flags | 0x1);
        return Field(level + 2, "char", "data", 1, flags | 0x1);
    }
    // The head of a container: its "Array" and "size"; the element follows under "data".
    StoredLayout& Vector(int level, const char* name, unsigned flags, bool elementAligns)
    {
        // Set elementAligns when the element contains an alignment, as a string does: the
        // container and its array then carry 0x8000, but the size does not. The caller must add
        // the element next, at level + 2.
        Field(level, "vector", name, -1, flags | (elementAligns ? 0x8000 : 0));
        rows.push_back(StoredLayoutRow(level + 1, "Array", "Array", -1, flags | (elementAligns ? 0x8000 : 0), 1, true));
        return Field(level + 2, "int", "size", 4, flags);
    }
    StoredLayout& Floats(int level, const char* type, const char* name, const char* components)
    {
        // One float child per letter of components: "xyzw" gives a parent of 16 bytes with
        // children x, y, z and w.
        Field(level, type, name, 4 * static_cast<int>(std::strlen(components)), 0x200000);
        for (const char* c = components; *c != 0; ++c)
            Field(level + 1, "float", std::string(1, *c).c_str(), 4, 0x200000);
        return *this;
    }
    StoredLayout& AlignLast(int level)
    {
        // The last field of the given depth is followed by an alignment.
        for (size_t i = rows.size(); i-- > 0;)
        {
            // Compares one character, so it works for depths 0 to 9. If no row has the depth,
            // nothing changes.
            if (rows[i][0] == static_cast<char>('0' + level))
            {
                MarkAligned(rows[i]);
                break;
            }
        }
        return *this;
    }

private:
    static void MarkAligned(std::string& row)
    {
        // 7 is the length of " flags ", so the number starts at this position and ends at the next
        // space. Flags 8000 become c000, and 41 becomes 4041.
        const size_t at = row.find(" flags ") + 7;
        const size_t end = row.find(' ', at);
        unsigned flags = static_cast<unsigned>(std::stoul(row.substr(at, end - at), nullptr, 16)) | 0x4000;
        char text[16];
        std::snprintf(text, sizeof(text), "%x", flags);
        row.replace(at, end - at, text);
    }
};

// Shared by Transform and RectTransform, which differ in the root's type name and in the fields
// the caller appends afterwards.
StoredLayout TransformLayout(const char* className)
{
    StoredLayout layout;
    layout.Root(className, -1, 0x8000).Reference(1, "PPtr<GameObject>", "m_GameObject", 0x41);
    layout.Floats(1, "Quaternionf", "m_LocalRotation", "xyzw").Floats(1, "Vector3f", "m_LocalPosition", "xyz").Floats(1, "Vector3f", "m_LocalScale", "xyz");
    // The element's rows are at depths 3 and 4, so AlignLast(1) marks m_Children. It comes before
    // m_Father is added, which would otherwise take the mark.
    layout.Vector(1, "m_Children", 0x41, false).Reference(3, "PPtr<Transform>", "data", 0x41).AlignLast(1);
    layout.Reference(1, "PPtr<Transform>", "m_Father", 0x1);
    return layout;
}

// Adds no fields, so the layout generated from it is that of NamedObject alone.
class NameOnlyAsset : public NamedObject
{
public:
    explicit NameOnlyAsset(MemLabelId label) : NamedObject(label) {}
};

class StoredLayoutTest : public ObjectModelTest::ObjectModelFixture
{
protected:
    static std::vector<std::string> Generated(Object& object)
    {
        TypeTree tree;
        GenerateTypeTree(object, tree, 0);
        return StoredLayoutRowsOf(tree);
    }
};
} // namespace

TEST_F(StoredLayoutTest, ObjectModelClassesGenerateTheStoredLayouts)
{
    StoredLayout gameObject;
    gameObject.Root("GameObject", -1, 0x8000, 5).Vector(1, "m_Component", 0x41, false);
    // ComponentPair wraps a single reference, hence 12 bytes, with the reference one level below
    // it. The alignment goes to m_Component.
    gameObject.Field(3, "ComponentPair", "data", 12, 0x41).Reference(4, "PPtr<Component>", "component", 0x41).AlignLast(1);
    gameObject.Field(1, "unsigned int", "m_Layer", 4).String(1, "m_Name", 0).AlignLast(1);
    gameObject.Field(1, "UInt16", "m_Tag", 2).Field(1, "bool", "m_IsActive", 1);

    StoredLayout rectTransform = TransformLayout("RectTransform");
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
        rectTransform.Floats(1, "Vector2f", name, "xy");

    StoredLayout component;
    component.Root("MeshFilter", 12, 0).Reference(1, "PPtr<GameObject>", "m_GameObject", 0x41);
    StoredLayout behaviour;
    // 13 is the 12-byte reference plus one byte for m_Enabled: the alignment after it is not part
    // of the size.
    behaviour.Root("Light", 13, 0x8000).Reference(1, "PPtr<GameObject>", "m_GameObject", 0x41).Field(1, "UInt8", "m_Enabled", 1, 0x101).AlignLast(1);

    StoredLayout tagManager;
    tagManager.Root("TagManager", -1, 0x8000, 2);
    // Both lists have the same shape. Their elements are strings, which align, so Vector gets
    // true.
    for (const char* list : {"tags", "layers"})
        tagManager.Vector(1, list, 0, true).String(3, "data", 0).AlignLast(1);
    tagManager.Vector(1, "m_SortingLayers", 0, true).Field(3, "SortingLayerEntry", "data", -1, 0x8000);
    // The rows just added are at depth 4 and below, so the mark lands on m_SortingLayers.
    tagManager.String(4, "name", 0).Field(4, "unsigned int", "uniqueID", 4).AlignLast(1);

    StoredLayout namedObject;
    // Unlike GameObject's m_Name, this one carries 0x1 and gets no alignment mark of its own.
    namedObject.Root("NamedObject", -1, 0x8000).String(1, "m_Name", 0x1);
    const StoredLayout transform = TransformLayout("Transform");
    StoredLayout delayedCalls;
    // Without fields the layout is the root alone, with size 0 and no flags.
    delayedCalls.Root("DelayedCallManager", 0, 0);

    NameOnlyAsset asset(kMemBaseObject);
    const struct
    {
        const char* label;
        Object* object;
        // Held by reference, so the layouts above are named locals that outlive the table.
        const StoredLayout& expected;
    } cases[] = {
        {"GameObject", Make<Object>(ClassType::GameObject), gameObject},
        {"Transform", Make<Object>(ClassType::Transform), transform},
        {"RectTransform", Make<Object>(ClassType::RectTransform), rectTransform},
        {"Component", Make<Object>(ClassType::MeshFilter), component},
        {"Behaviour", Make<Object>(ClassType::Light), behaviour},
        {"TagManager", Make<Object>(ClassType::TagManager), tagManager},
        {"DelayedCallManager", Make<Object>(ClassType::DelayedCallManager), delayedCalls},
        {"NamedObject", &asset, namedObject},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Compares whole rows, so a difference in depth, type, name, size, flags, version, order
        // or number of nodes fails the case named by the trace.
        EXPECT_EQ(c.expected.rows, Generated(*c.object));
    }
}
