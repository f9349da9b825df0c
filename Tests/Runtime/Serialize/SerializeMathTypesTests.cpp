// The shared value types: their tree shapes, binary sizes, matrix member order and the old
// layer-mask layout.
#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
// Holds one member of each shared value type. A new member must also enter Transfer and the size
// sum in the test, or the stored byte count no longer adds up.
struct MathValues
{
    Vector2f v2{1, 2};
    Vector3f v3{3, 4, 5};
    Vector4f v4{6, 7, 8, 9};
    Rectf rect{1, 2, 3, 4};
    Quaternionf q{0, 0, 0, 1};
    Matrix4x4f m;
    ColorRGBAf color{0.25f, 0.5f, 0.75f, 1};
    ColorRGBA32 color32{1, 2, 3, 4};
    BitField mask;
    static const char* GetTypeString() { return "Values"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(v2, "v2");
        t.Transfer(v3, "v3");
        t.Transfer(v4, "v4");
        t.Transfer(rect, "rect");
        t.Transfer(q, "q");
        t.Transfer(m, "m");
        t.Transfer(color, "color");
        t.Transfer(color32, "color32");
        t.Transfer(mask, "mask");
    }
};

struct Mask
{
    BitField mask;
    static const char* GetTypeString() { return "Mask"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(mask, "mask"); }
};
}

TEST(SerializeMathTypes, ShapesSizesAndRoundTrip)
{
    // m and mask have no initializer in the struct, so both get known values before Store; m[i] =
    // i lets each matrix element be told apart after the round trip.
    MathValues values;
    for (int i = 0; i < 16; ++i)
        values.m[i] = float(i);
    values.mask.m_Bits = 0x12345678;
    StoredObject stored = Store(values);
    // The terms follow the Transfer order: v2 8, v3 12, v4, rect and q 16 each, m 64, color 16,
    // color32 and mask 4 each, 156 bytes in all. The sum holds only without padding between
    // members, and the root node has to state the same size.
    EXPECT_EQ(stored.bytes.size(), 8u + 12 + 16 + 16 + 16 + 64 + 16 + 4 + 4);
    const TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.GetNode().m_ByteSize, static_cast<int32_t>(stored.bytes.size()));

    struct Expect
    {
        const char* path;
        const char* type;
        uint32_t meta;
        int version;
    };
    // color and color32 share the type name "ColorRGBA" but not the shape: the first has float
    // children and the vector flag, the second a single unsigned int. Flags are compared for
    // equality, so one extra bit fails the row.
    const Expect expected[] = {
        {"v2", "Vector2f", 0, 1},           {"v3", "Vector3f", kMetaVectorValue, 1},
        {"v4", "Vector4f", kMetaVectorValue, 1}, {"rect", "Rectf", 0, 2},
        {"q", "Quaternionf", kMetaVectorValue, 1}, {"color", "ColorRGBA", kMetaVectorValue, 1},
        {"color.r", "float", kMetaVectorValue | kMetaInternalField, 1}, {"mask", "BitField", 0, 2},
        {"mask.m_Bits", "unsigned int", 0x400001, 1}, {"m.e01", "float", 0, 1},
        {"color32", "ColorRGBA", 0, 1},     {"color32.rgba", "unsigned int", 0, 1},
    };
    for (const Expect& e : expected)
    {
        const TypeTreeCursor node = root.FindChild(e.path);
        ASSERT_FALSE(node.IsNull()) << e.path;
        EXPECT_STREQ(node.Type(), e.type) << e.path;
        EXPECT_EQ(node.GetNode().m_MetaFlag, e.meta) << e.path;
        EXPECT_EQ(node.GetNode().m_Version, e.version) << e.path;
    }
    // eRC is the float at R + 4C, and the members follow e00, e01, e02, e03, e10, ...
    const TypeTreeCursor m = root.FindChild("m");
    EXPECT_STREQ(m.Children().Name(), "e00");
    EXPECT_STREQ(m.Children().Next().Name(), "e01");
    // Tree order and memory order differ here: e01 is the second child but the fifth float, 0 + 4
    // * 1 = 4, so 16 bytes into m, while e10 is float 1 and lies 4 bytes in.
    EXPECT_EQ(m.FindChild("e01").ByteOffset(), static_cast<int32_t>(offsetof(MathValues, m) + 4 * 4));
    EXPECT_EQ(m.FindChild("e10").ByteOffset(), static_cast<int32_t>(offsetof(MathValues, m) + 1 * 4));

    MathValues read;
    // Cleared so that a match further down can come only from the stored bytes; color32 would
    // otherwise start out as 1, 2, 3, 4 through its initializer.
    read.mask.m_Bits = 0;
    read.color32 = ColorRGBA32();
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.v3.z, 5.f);
    EXPECT_EQ(read.rect.height, 4.f);
    EXPECT_EQ(read.q.w, 1.f);
    EXPECT_EQ(read.color.b, 0.75f);
    EXPECT_EQ(read.mask.m_Bits, 0x12345678u);
    EXPECT_EQ(read.color32, ColorRGBA32(1, 2, 3, 4));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read.m[i], float(i));
}

TEST(SerializeMathTypes, LayerMaskOfVersionOneGainsTheUpperLayers)
{
    struct Case
    {
        int version;
        UInt32 stored;
        UInt32 expected;
    };
    // A version 1 mask of 0x21 comes back with its upper 16 bits set, 0xFFFF0021, but 0x1 stays as
    // it is, and so does 0x21 under version 2.
    for (Case c : {Case{1, 0x21, 0xFFFF0021}, Case{1, 0x1, 0x1}, Case{2, 0x21, 0x21}})
    {
        Mask mask;
        mask.mask.m_Bits = c.stored;
        StoredObject stored = Store(mask);
        TypeTreeCursor node = stored.tree.Root().FindChild("mask");
        // Store labels the node with the current version, so the old layout is made by relabelling
        // it in the stored tree before the read; the mask's bytes stay as written.
        stored.tree.NodeAt(node.GetPosition()).m_Version = static_cast<int16_t>(c.version);
        Mask read;
        CheckedRead(stored.tree, stored.bytes, read);
        EXPECT_EQ(read.mask.m_Bits, c.expected) << c.version;
    }
}
