/*
 * Checks the exact bytes, the type trees and the read-back values of names, hashes, string arrays
 * and string-object pairs, along with the registration of NamedObject as an abstract class. Most
 * tests follow one pattern: write a value, compare the image byte by byte, read it into another
 * object, then store it with its type tree and walk the nodes. Small wrapper types give the
 * transfer code a root object to start from.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/StringArrayTransfer.h"
#include "Runtime/Utilities/Hash128.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
class TestAsset : public NamedObject
{
public:
    explicit TestAsset(MemLabelId label) : NamedObject(label) {}
    static const char* GetTypeString() { return "TestAsset"; }
    // Through the object's transfer operations, as the persistent manager calls them.
    template<class T>
    void Transfer(T& t)
    {
        // The backend type is known at compile time, so if constexpr leaves just one call in each
        // instantiation; the other branches, which would not fit the type of t, are discarded. Any
        // backend not listed ends up in the PPtr remapping.
        if constexpr (std::is_same_v<T, BinaryWriteTransfer>)
            TransferWrite(t);
        else if constexpr (std::is_same_v<T, BinaryReadTransfer>)
            TransferRead(t);
        else if constexpr (std::is_same_v<T, TypeTreeBuildTransfer>)
            TransferGenerateTypeTree(t);
        else if constexpr (std::is_same_v<T, TypeTreeCheckedReadTransfer>)
            TransferCheckedRead(t);
        else
            TransferRemapPPtr(t);
    }
};

// The label a counted interned name was made under: the word before its characters.
int32_t InternedLabel(const char* chars)
{
    int32_t label;
    // Valid only for a pointer into a counted interned name, so the tests do not call it on an
    // empty name. memcpy reads the word without assuming alignment.
    std::memcpy(&label, chars - 4, 4);
    return label;
}

// Wraps a value as the single field m_Value, so that types which are not objects themselves can be
// written and then found by name in the tree. The wrapper adds no bytes: a wrapped Hash128 is
// still 16 bytes long.
template<class T>
struct Field
{
    T value;
    static const char* GetTypeString() { return "Field"; }
    template<class TF>
    void Transfer(TF& t) { t.Transfer(value, "m_Value"); }
};
} // namespace

TEST(NamedObject, RegisteredAbstractWithId130)
{
    // Clears whatever class state earlier tests left, so that registration starts afresh.
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    const TypeRecord* type = GetTypeManager()->FindTypeByName("NamedObject");
    ASSERT_EQ(type, &ClassType::NamedObject);
    EXPECT_EQ(type->persistentTypeID, 130);
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(type->base, &ClassType::EditorExtension);
    // An abstract class cannot be instantiated, so Produce answers with null.
    EXPECT_EQ(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    CleanupObjectClass();
}

TEST(NamedObject, NamesAreInternedUnderTheRightLabelAndSerializeAsStrings)
{
    TestAsset asset(kMemTexture);
    EXPECT_STREQ(asset.GetName(), "");
    asset.SetName("Rock Texture 17");
    const char* first = asset.GetName();
    EXPECT_EQ(InternedLabel(first), kMemTexture.identifier);
    asset.SetName("Rock Texture 17"); // same text: the pool is not touched
    EXPECT_EQ(asset.GetName(), first);

    const std::vector<uint8_t> bytes = WriteBytes(asset);
    // A 4-byte little-endian length of 15, the characters, and one zero byte that pads 19 up to
    // 20. The terminator is not stored.
    const std::vector<uint8_t> expected = ByteList({15, 0, 0, 0, 'R', 'o', 'c', 'k', ' ', 'T', 'e', 'x', 't', 'u', 'r', 'e', ' ', '1', '7', 0});
    EXPECT_EQ(bytes, expected);

    TestAsset read(kMemTexture);
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, read), 20u);
    EXPECT_STREQ(read.GetName(), "Rock Texture 17");
    // The label depends on how the name arrived: SetName interned it under the asset's own label,
    // while reading puts it under the string label, although this asset was also made with
    // kMemTexture.
    EXPECT_EQ(InternedLabel(read.GetName()), kMemString.identifier);

    TestAsset empty(kMemTexture);
    EXPECT_EQ(WriteBytes(empty), ByteList({0, 0, 0, 0}));
    // The target still holds the earlier name, so this shows that a stored length of zero replaces
    // it with an empty string and not with null.
    ReadBytes<BinaryReadTransfer>(ByteList({0, 0, 0, 0}), read);
    ASSERT_NE(read.GetName(), nullptr);
    EXPECT_STREQ(read.GetName(), "");

    StoredObject stored = Store(asset);
    TypeTreeCursor name = stored.tree.Root().FindChild("m_Name");
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_STREQ(name.Children().Name(), "Array");
    // The Array node's first child is stepped over; the second describes one character.
    EXPECT_STREQ(name.Children().Children().Next().Type(), "char");
    TestAsset checked(kMemTexture);
    CheckedRead(stored.tree, stored.bytes, checked);
    EXPECT_STREQ(checked.GetName(), "Rock Texture 17");
}

TEST(Hash128, SixteenOneByteFields)
{
    Field<Hash128> hash;
    for (int i = 0; i < 16; ++i)
        hash.value.bytes[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> bytes = WriteBytes(hash);
    EXPECT_EQ(bytes, ByteList({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    Field<Hash128> back;
    ReadBytes<SwappedBinaryReadTransfer>(bytes, back); // one-byte fields: nothing to swap
    EXPECT_EQ(back.value, hash.value);

    StoredObject stored = Store(hash);
    TypeTreeCursor child = stored.tree.Root().FindChild("m_Value").Children();
    // Walks the siblings in step with the index, so after sixteen steps the cursor has moved past
    // the last field and equals a default one.
    for (int i = 0; i < 16; ++i, child = child.Next())
    {
        EXPECT_EQ(std::string(child.Name()), "bytes[" + std::to_string(i) + "]");
        EXPECT_STREQ(child.Type(), "UInt8");
        EXPECT_EQ(child.GetNode().m_ByteSize, 1);
    }
    EXPECT_EQ(child, TypeTreeCursor()); // no seventeenth field
}

TEST(StringArrays, ArraysOfStringsAndPairs)
{
    Field<StringArray> names;
    names.value.push_back("ab");
    names.value.push_back("c");
    const std::vector<uint8_t> bytes = WriteBytes(names);
    // The count, then each string padded to four bytes by itself: 4 + (4 + 2 + 2) + (4 + 1 + 3) =
    // 20 bytes.
    EXPECT_EQ(bytes, ByteList({2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 1, 0, 0, 0, 'c', 0, 0, 0}));

    // The C-string writer produces the same image.
    const char* const texts[] = {"ab", "c"};
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    TransferCStringArray(write, texts, 2);
    // Finishes the write before the length and the cached block are examined. The comparison looks
    // at the first block alone.
    write.CompleteWriting();
    ASSERT_EQ(memory.GetFileLength(), bytes.size());
    EXPECT_EQ(std::memcmp(memory.GetCacheBlocks()[0], bytes.data(), bytes.size()), 0);

    // Readers resize to the stored count.
    Field<StringArray> back;
    for (int i = 0; i < 5; ++i)
        back.value.push_back("old");
    // The lambda returns the address of a static, so the object outlives the call and can be
    // passed as an lvalue. The image holds x, yy and an empty string, which takes up just its
    // length word.
    const std::vector<uint8_t> three = WriteBytes(*[] {
        static Field<StringArray> f;
        f.value = StringArray();
        for (const char* t : {"x", "yy", ""})
            f.value.push_back(t);
        return &f;
    }());
    ReadBytes<BinaryReadTransfer>(three, back);
    ASSERT_EQ(back.value.size(), 3u);
    EXPECT_STREQ(back.value[1].c_str(), "yy");
    EXPECT_STREQ(back.value[2].c_str(), "");
    StoredObject stored = Store(names);
    // The tree comes from an array of two strings but fits this image of three, since the element
    // count is in the data and not in the tree.
    CheckedRead(stored.tree, three, back);
    EXPECT_EQ(back.value.size(), 3u);
    ReadBytes<BinaryReadTransfer>(ByteList({0, 0, 0, 0}), back);
    EXPECT_TRUE(back.value.empty());
    {
        LogCapture log;
        back.value.push_back("keep?");
        // The count is 0x7FFFFFFF, yet only four bytes follow. The reader must log something and
        // leave the array empty, dropping the element that was there.
        ReadBytes<BinaryReadTransfer>(ByteList({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), back);
        EXPECT_TRUE(back.value.empty());
        EXPECT_GE(log.Entries().size(), 1u);
    }

    Field<dynamic_array<StringObjectPair>> table;
    table.value.push_back(StringObjectPair(core::string("Assets/a.png"), PPtr<Object>(-12)));
    StoredObject pairs = Store(table);
    // Steps from m_Value to its Array node, past that node's first child, to the element
    // description.
    TypeTreeCursor element = pairs.tree.Root().FindChild("m_Value").Children().Children().Next();
    EXPECT_STREQ(element.Type(), "pair");
    EXPECT_STREQ(element.Children().Name(), "first");
    EXPECT_STREQ(element.Children().Type(), "string");
    EXPECT_STREQ(element.Children().Next().Name(), "second");
    EXPECT_STREQ(element.Children().Next().Type(), "PPtr<Object>");
    Field<dynamic_array<StringObjectPair>> tableBack;
    ReadBytes<BinaryReadTransfer>(WriteBytes(table), tableBack);
    ASSERT_EQ(tableBack.value.size(), 1u);
    EXPECT_STREQ(tableBack.value[0].first.c_str(), "Assets/a.png");
    // A negative instance id comes back unchanged, sign included.
    EXPECT_EQ(tableBack.value[0].second.GetInstanceID(), -12);
}
