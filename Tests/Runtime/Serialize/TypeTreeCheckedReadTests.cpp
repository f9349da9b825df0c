// The checked reader: fields found by name in any order, aliases, missing fields, conversions,
// fixed and walked arrays, byte-swapped data, and corrupt stored data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Wraps a single value of type TField as a field named "value". Every instantiation returns the
// same type string "One", so bytes and tree stored from CheckedOne<SInt32> can be read into
// CheckedOne<float>: the root still matches and just the type of "value" differs. Convert, the
// corrupt-data cases and the hand-built tree without a "size" depend on this.
template<class TField>
struct CheckedOne
{
    TField value{};
    static const char* GetTypeString() { return "One"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Align();
    }
};

// A fixed-size field followed by one of variable length, so elements of a vector of these differ
// in size and their positions can't be computed as index times stride.
struct CheckedReadInner
{
    SInt16 a = 0;
    std::string b;
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
    // EXPECT_EQ on a std::vector<CheckedReadInner> compares element by element through this
    // operator.
    bool operator==(const CheckedReadInner& o) const { return a == o.a && b == o.b; }
};

// Shares the type string "Thing" with RequestedThing but differs in fields and order: c is asked
// for first although stored third, b is not asked for, d has no stored counterpart, and m_Old is
// reached through the request for m_New.
struct StoredThing
{
    SInt32 a = 1;
    std::string b = "bee";
    float c = 3;
    SInt32 m_Old = 9;
    static const char* GetTypeString() { return "Thing"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(m_Old, "m_Old");
    }
};

struct RequestedThing
{
    float c = 0;
    SInt32 a = 0;
    // The default differs from zero and from the stored values, so finding 77 after the read shows
    // that a missing field is left untouched.
    SInt32 d = 77;
    SInt32 m_New = 0;
    static const char* GetTypeString() { return "Thing"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(c, "c");
        transfer.Transfer(a, "a");
        transfer.Transfer(d, "d");
        transfer.Transfer(m_New, "m_New");
    }
};

struct Containers
{
    std::vector<SInt32> fixed;
    std::vector<std::string> walked;
    std::vector<CheckedReadInner> inners;
    std::map<SInt32, std::string> map;
    std::vector<UInt8> typeless;
    StreamingInfo stream;
    SInt32 reference = 0;
    static const char* GetTypeString() { return "Containers"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(fixed, "fixed");
        transfer.Transfer(walked, "walked");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(map, "map");
        // The length goes through a local because the transfer takes it by pointer: a write passes
        // the current size out, a read replaces it with the stored one. The resize has to come
        // between the two calls so that typeless.data() has room for size bytes; on a write it
        // changes nothing.
        unsigned size = static_cast<unsigned>(typeless.size());
        transfer.TransferTypeless(&size, "typeless");
        typeless.resize(size);
        transfer.TransferTypelessData(size, typeless.data());
        transfer.TransferStreamingInfo(stream);
        transfer.Transfer(reference, "reference");
    }
};

struct CheckedSwapped
{
    SInt32 a = 0;
    std::vector<UInt16> v;
    std::string s;
    SInt64 big = 0;
    static const char* GetTypeString() { return "Swapped"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(v, "v");
        transfer.Transfer(s, "s");
        transfer.Transfer(big, "big");
    }
};

// Reads a tree stored from CheckedOne, as the type string is the same, but asks just for "after",
// a name that tree lacks. The stored "value" is therefore something to step over, not to fill.
struct Skipper
{
    SInt32 after = 0;
    static const char* GetTypeString() { return "One"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(after, "after"); }
};

// The composite field used in the ordered tests. Stored and requested structs both use this type,
// so it matches without conversion, but the reader has to go down into it and come back to the
// next sibling.
struct OrderPair
{
    float x = 0;
    float y = 0;
    static const char* GetTypeString() { return "OrderPair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Stored and requested in the same order, with every kind of field between fixed-size ones.
struct OrderStored
{
    SInt32 a = 1;
    OrderPair pair{2, 3};
    std::string text = "text";
    bool flag = true;
    // The low 32 bits of this value are zero, so a read of half the width can't give the expected
    // result by chance.
    SInt64 big = SInt64(1) << 40;
    SInt32 m_Before = 5;
    SInt32 wide = 6;
    UInt8 small = 7;
    std::vector<SInt16> list{4, 5};
    float last = 8.5f;
    static const char* GetTypeString() { return "InOrder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(text, "text");
        transfer.Transfer(flag, "flag");
        // The flag takes one byte, and this pads to the next multiple of four before big. With a
        // at 0, pair at 4, the length of text at 12 and its characters at 16, flag sits at 20 and
        // big starts at 24, not 21.
        transfer.Align();
        transfer.Transfer(big, "big");
        transfer.Transfer(m_Before, "m_Before");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(list, "list");
        transfer.Transfer(last, "last");
    }
};

// Makes no Align calls, unlike OrderStored, yet big and list must still arrive intact after the
// one-byte flag and small. The padding therefore has to be worked out from the stored tree and not
// from what the requester calls.
struct OrderRequested
{
    SInt32 a = 0;
    OrderPair pair;
    std::string text;
    bool flag = false;
    SInt64 big = 0;
    SInt32 m_After = 0;
    float wide = 0;
    UInt8 small = 0;
    // No stored field has this name, so 99 must survive. The request sits between small and list
    // to show that a failed search doesn't lose the place for the fields after it.
    SInt32 gone = 99;
    std::vector<SInt16> list;
    float last = 0;
    static const char* GetTypeString() { return "InOrder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(text, "text");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(big, "big");
        transfer.Transfer(m_After, "m_After"); // renamed
        transfer.Transfer(wide, "wide");       // stored as int
        transfer.Transfer(small, "small");
        transfer.Transfer(gone, "gone"); // not stored
        transfer.Transfer(list, "list");
        // Steps back to the first stored field once list has been read. The request for last that
        // follows must then find its way forward again from there.
        transfer.Transfer(a, "a"); // asked again, out of order
        transfer.Transfer(last, "last");
    }
};

// A run of fixed-size fields in stored order (names in the tree's own strings and a common one),
// broken by a composite, by a field asked one too far on, by an earlier field and by a missing one.
struct RunStored
{
    SInt32 i0 = 10;
    UInt32 hide = 11;
    SInt64 i1 = SInt64(12) << 33;
    // Two bytes with no Align after them, so the fields that follow are not on four-byte offsets:
    // pair starts at 18 and its y covers 22 to 25, which crosses a block boundary when blocks are
    // 8 bytes long.
    SInt16 i2 = 13;
    OrderPair pair{14, 15};
    SInt32 i3 = 16;
    SInt32 i4 = 17;
    SInt32 i5 = 18;
    SInt32 i6 = 19;
    static const char* GetTypeString() { return "Run"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(i0, "i0");
        transfer.Transfer(hide, "m_ObjectHideFlags");
        transfer.Transfer(i1, "i1");
        transfer.Transfer(i2, "i2");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(i3, "i3");
        transfer.Transfer(i4, "i4");
        transfer.Transfer(i5, "i5");
        transfer.Transfer(i6, "i6");
    }
};

// Follows RunStored exactly up to i3, then leaves the order in several ways: i5 passes over i4, i6
// continues directly after i5, i4 goes back, none matches nothing, and i3 is looked up a second
// time after that miss.
struct RunRequested
{
    SInt32 i0 = 0;
    UInt32 hide = 0;
    SInt64 i1 = 0;
    SInt16 i2 = 0;
    OrderPair pair;
    SInt32 i3 = 0;
    SInt32 i5 = 0;
    SInt32 i6 = 0;
    SInt32 i4 = 0;
    SInt32 none = 5;
    // A separate target for the second read of i3, so that the value of the first read can't hide
    // a failure of the second.
    SInt32 i3Again = 0;
    static const char* GetTypeString() { return "Run"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(i0, "i0");
        transfer.Transfer(hide, "m_ObjectHideFlags");
        transfer.Transfer(i1, "i1");
        transfer.Transfer(i2, "i2");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(i3, "i3");
        transfer.Transfer(i5, "i5"); // one field on
        transfer.Transfer(i6, "i6");
        transfer.Transfer(i4, "i4"); // earlier
        transfer.Transfer(none, "none");
        transfer.Transfer(i3Again, "i3");
    }
};

// Nested deeper than the reader holds without allocating.
template<int N>
struct OrderNest
{
    // Stored before value, so the innermost number comes first in the data and the outermost last.
    // Each level has to return to its parent's place before value can be found. OrderNest<24> has
    // 25 levels and 25 four-byte numbers, 100 bytes in all.
    OrderNest<N - 1> inner;
    SInt32 value = N;
    static const char* GetTypeString() { return "OrderNest"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(inner, "inner");
        transfer.Transfer(value, "value");
    }
};
// Ends the recursion. It has no inner member, which is why ExpectNest and ScaleNest guard their
// recursive call with if constexpr: with a plain if, nest.inner would have to compile for N = 0
// too.
template<>
struct OrderNest<0>
{
    SInt32 value = 0;
    static const char* GetTypeString() { return "OrderNest"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(value, "value"); }
};

// Checks every level against N * scale, from the outermost inwards. With scale 3 the outermost
// level of OrderNest<24> must hold 72 and the next one 69.
template<int N>
void ExpectNest(const OrderNest<N>& nest, int scale)
{
    EXPECT_EQ(nest.value, N * scale);
    if constexpr (N > 0)
        ExpectNest(nest.inner, scale);
}
// Gives each level a distinct number before storing when scale is 3, and clears the default values
// of the target when scale is 0.
template<int N>
void ScaleNest(OrderNest<N>& nest, int scale)
{
    nest.value = N * scale;
    if constexpr (N > 0)
        ScaleNest(nest.inner, scale);
}

// Maps ids 0 to 7 to distinct addresses and any other id to null. The array is static, so the same
// id gives the same address on each call; the tests compare these pointers and don't look at what
// they point to.
const void* FakeTypeLookup(int id)
{
    static int records[8];
    return id >= 0 && id < 8 ? &records[id] : nullptr;
}

// The test framework runs SetUp once before the first test of a run, so the tests can rely on the
// standard conversions without registering them.
struct Registries : ::testing::Environment
{
    void SetUp() override { RegisterStandardConversions(GetConversionRegistry()); }
};
// The initializer runs during static initialization, before the tests are started, which is when
// an environment must be added. The framework takes ownership of the object, so it must not be
// deleted here.
const auto* const kRegistries = ::testing::AddGlobalTestEnvironment(new Registries);

// Stores a value as one type and reads it back as another. TStored is named by the caller, while
// TRequested follows from the type of initial. That argument is also the result when no conversion
// applies, so a caller passes a recognizable number there to tell "left alone" from "converted".
template<class TStored, class TRequested>
TRequested Convert(TStored stored, TRequested initial)
{
    CheckedOne<TStored> from;
    from.value = stored;
    StoredObject object = Store(from);
    CheckedOne<TRequested> to;
    to.value = initial;
    CheckedRead(object.tree, object.bytes, to);
    return to.value;
}
}

TEST(TypeTreeCheckedReadTransfer, FindsFieldsByNameAliasAndKeepsMissingOnes)
{
    // Must come before the read. It lets a request for m_New in a "Thing" be answered by the
    // stored field m_Old.
    RegisterAllowNameConversion("Thing", "m_Old", "m_New");
    StoredThing stored;
    StoredObject object = Store(stored);
    RequestedThing requested;
    LogCapture log;
    // The position returned is the end of the whole stored object, even though b is not requested
    // and the others are asked for out of order.
    EXPECT_EQ(CheckedRead(object.tree, object.bytes, requested), object.bytes.size());
    EXPECT_EQ(requested.c, 3.f);
    EXPECT_EQ(requested.a, 1);
    EXPECT_EQ(requested.d, 77);
    EXPECT_EQ(requested.m_New, 9);
    // Neither the missing d nor the renamed field is reported as a problem.
    EXPECT_TRUE(log.Entries().empty());

    // The results BeginTransfer gives for each kind of match.
    std::vector<uint8_t> bytes = object.bytes;
    // The cacher takes a pointer to a table of block pointers. The block size of 1024 exceeds the
    // data, so a table with one entry is enough.
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks cacher(&block, bytes.size(), 1024);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(object.tree.Root(), 0, bytes.size(), 0).InitRead(cacher, 0, bytes.size());
    ConversionFunction* conversion = nullptr;
    // The root opened here stays open as the parent of the requests below and is closed by the
    // second EndTransfer in a row at the end. A result of 0 opens nothing, so "missing" has no
    // EndTransfer; results 1, 2 and -1 each need one.
    EXPECT_EQ(transfer.BeginTransfer("Base", "Thing", &conversion, true), 1);
    EXPECT_EQ(transfer.BeginTransfer("missing", "int", &conversion, false), 0);
    EXPECT_EQ(transfer.BeginTransfer("b", "string", &conversion, true), 1);
    transfer.EndTransfer();
    EXPECT_EQ(transfer.BeginTransfer("a", "int", &conversion, false), 2);
    transfer.EndTransfer();
    // The name matches but the stored type is int, so the result is -1 and the conversion to use
    // is handed back through the pointer.
    EXPECT_EQ(transfer.BeginTransfer("a", "float", &conversion, false), -1);
    ASSERT_NE(conversion, nullptr);
    float converted = 0;
    // Reads the stored int 1 at the current field and writes 1.f. It has to run while the field is
    // open, that is, before EndTransfer.
    conversion(&converted, transfer);
    EXPECT_EQ(converted, 1.f);
    transfer.EndTransfer();
    // A caller that doesn't want the conversion may pass null; the result is still -1.
    EXPECT_EQ(transfer.BeginTransfer("a", "SInt64", nullptr, false), -1);
    transfer.EndTransfer();
    transfer.EndTransfer();
    transfer.GetCache().End();
}

TEST(TypeTreeCheckedReadTransfer, StoredOrderWithRenamedConvertedMissingAndNestedFields)
{
    RegisterAllowNameConversion("InOrder", "m_Before", "m_After");
    OrderStored stored;
    StoredObject object = Store(stored);
    // The second pass uses 8-byte blocks, so data that lay in one block is now split: pair covers
    // bytes 4 to 11 and spans the first two. The results must be the same for both sizes.
    for (const size_t blockSize : {size_t(256), size_t(8)})
    {
        OrderRequested requested;
        // The target is created anew for each block size, so values from the first pass can't
        // satisfy the checks of the second.
        EXPECT_EQ(CheckedRead(object.tree, object.bytes, requested, 0, blockSize), object.bytes.size());
        EXPECT_EQ(requested.a, 1);
        EXPECT_EQ(requested.pair.x, 2.f);
        EXPECT_EQ(requested.pair.y, 3.f);
        EXPECT_EQ(requested.text, "text");
        EXPECT_TRUE(requested.flag);
        EXPECT_EQ(requested.big, SInt64(1) << 40);
        EXPECT_EQ(requested.m_After, 5);
        EXPECT_EQ(requested.wide, 6.f);
        EXPECT_EQ(requested.small, 7);
        EXPECT_EQ(requested.gone, 99);
        EXPECT_EQ(requested.list, (std::vector<SInt16>{4, 5}));
        EXPECT_EQ(requested.last, 8.5f);
    }

    OrderNest<24> nest;
    ScaleNest(nest, 3);
    StoredObject nested = Store(nest);
    OrderNest<24> read;
    // The members start out as N, so they are cleared first; anything left unread would then show
    // up as 0 instead of N * 3.
    ScaleNest(read, 0);
    EXPECT_EQ(CheckedRead(nested.tree, nested.bytes, read), nested.bytes.size());
    ExpectNest(read, 3);
}

TEST(TypeTreeCheckedReadTransfer, StoredOrderRunHandsItsPlaceOnToTheSearch)
{
    RunStored stored;
    StoredObject object = Store(stored);
    for (const size_t blockSize : {size_t(256), size_t(8)})
    {
        RunRequested read;
        CheckedRead(object.tree, object.bytes, read, 0, blockSize);
        EXPECT_EQ(read.i0, 10);
        EXPECT_EQ(read.hide, 11u);
        EXPECT_EQ(read.i1, SInt64(12) << 33);
        EXPECT_EQ(read.i2, 13);
        EXPECT_EQ(read.pair.x, 14.f);
        EXPECT_EQ(read.pair.y, 15.f);
        EXPECT_EQ(read.i3, 16);
        EXPECT_EQ(read.i5, 18);
        EXPECT_EQ(read.i6, 19);
        EXPECT_EQ(read.i4, 17);
        EXPECT_EQ(read.none, 5);
        EXPECT_EQ(read.i3Again, 16);
    }
}

TEST(TypeTreeCheckedReadTransfer, ConversionTable)
{
    // Integer conversions behave like C++ casts. 200 as SInt8 is 200 - 256 = -56, -1 as UInt16
    // wraps to 65535, -2 as UInt64 is sign-extended to all ones but the lowest bit, and 0x10005 as
    // UInt16 keeps its low 16 bits, which is 5. UInt16 0xFFFF stays 65535 as SInt32 because it is
    // zero-extended.
    EXPECT_EQ(Convert<SInt32>(7, 0.f), 7.f);
    EXPECT_EQ(Convert<float>(1.5f, 0.0), 1.5);
    EXPECT_EQ(Convert<double>(2.5, 0.f), 2.5f);
    EXPECT_EQ(Convert<UInt8>(200, SInt8(0)), -56);
    EXPECT_EQ(Convert<SInt8>(-1, UInt16(0)), 65535);
    EXPECT_EQ(Convert<SInt16>(-2, UInt64(0)), ~UInt64(1));
    EXPECT_EQ(Convert<UInt32>(0x10005u, UInt16(0)), 5);
    EXPECT_EQ(Convert<UInt16>(0xFFFF, SInt32(0)), 0xFFFF);
    EXPECT_EQ(Convert<bool>(true, SInt32(0)), 1);
    // Any nonzero number becomes true, so the result is compared with true and not with the stored
    // 2.
    EXPECT_EQ(Convert<SInt32>(2, false), true);
    EXPECT_EQ(Convert<UInt64>(0x1234567890ull, SInt8(0)), SInt8(0x90));
    // No conversion exists from SInt64: the field keeps its value.
    EXPECT_EQ(Convert<SInt64>(5, SInt32(-3)), -3);
    // The same holds from float to int, although the opposite direction is converted above.
    EXPECT_EQ(Convert<float>(1.f, SInt32(-3)), -3);
    // The stored type is the first argument and the requested type the second.
    EXPECT_EQ(GetConversionRegistry().Find("SInt64", "int"), nullptr);
    // An exact total, so adding or removing a standard conversion means changing this number too.
    EXPECT_EQ(GetConversionRegistry().GetCount(), 3u + 72u + 4u);

    // Persistent type ids to a type record; the all-ones value of the stored width is null.
    SetPersistentTypeLookup(&FakeTypeLookup);
    struct TypeCase
    {
        std::vector<uint8_t> bytes;
        const char* storedType;
        const void* expected;
    };
    // The bytes are little-endian: {3, 0, 0, 0} is id 3 and {2, 0} is id 2. The length of each
    // list also serves as the stored byte size of the field.
    const TypeCase cases[] = {
        {{3, 0, 0, 0}, "int", FakeTypeLookup(3)},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "int", nullptr},
        {{0xFF, 0xFF}, "UInt16", nullptr},
        {{0xFF, 0xFF}, "SInt16", nullptr},
        {{2, 0}, "SInt16", FakeTypeLookup(2)},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "unsigned int", nullptr},
    };
    for (const TypeCase& c : cases)
    {
        TypeTree tree;
        // The tree is built by hand so that the stored type and width can be chosen per case: a
        // root "Base" of type "Holder" with one child "m_Type". Both names and the root type must
        // match the BeginTransfer calls below.
        tree.SetNodeType(0, "Holder");
        tree.SetNodeName(0, "Base");
        TypeTreeCursor field = tree.AddChild(tree.Root());
        tree.SetNodeType(field.GetPosition(), c.storedType);
        tree.SetNodeName(field.GetPosition(), "m_Type");
        tree.NodeAt(field.GetPosition()).m_ByteSize = static_cast<int32_t>(c.bytes.size());
        std::vector<uint8_t> bytes = c.bytes;
        uint8_t* block = bytes.data();
        MemoryCacherReadBlocks cacher(&block, bytes.size(), 256);
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(tree.Root(), 0, bytes.size(), 0).InitRead(cacher, 0, bytes.size());
        ConversionFunction* conversion = nullptr;
        transfer.BeginTransfer("Base", "Holder", nullptr, true);
        ASSERT_EQ(transfer.BeginTransfer("m_Type", "Type*", &conversion, false), -1);
        ASSERT_NE(conversion, nullptr);
        // Starts as a valid address that no case expects, so a null result proves that the
        // conversion wrote it.
        const void* type = &c;
        conversion(&type, transfer);
        EXPECT_EQ(type, c.expected) << c.storedType;
    }
    SetPersistentTypeLookup(nullptr);
}

TEST(TypeTreeCheckedReadTransfer, ContainersStreamingTypelessAndReferences)
{
    Containers stored;
    stored.fixed = {1, 2, 3};
    // The strings have different lengths, one of them zero, so the place of each element is known
    // only after the previous one has been read.
    stored.walked = {"a", "bb", "ccc", ""};
    stored.inners = {{1, "x"}, {2, "yy"}};
    stored.map = {{4, "four"}, {-1, "minus"}};
    stored.typeless = {9, 8, 7, 6, 5};
    stored.stream = {12, 34, "res"};
    stored.reference = 55;
    StoredObject object = Store(stored);
    for (size_t blockSize : {size_t(256), size_t(8)})
    {
        Containers read;
        // Leftover content that must be replaced, not appended to: the vector has to go from one
        // element to the stored three.
        read.fixed = {100};
        LogCapture log;
        EXPECT_EQ(CheckedRead(object.tree, object.bytes, read, 0, blockSize), object.bytes.size());
        EXPECT_EQ(read.fixed, stored.fixed);
        EXPECT_EQ(read.walked, stored.walked);
        EXPECT_EQ(read.inners, stored.inners);
        EXPECT_EQ(read.map, stored.map);
        EXPECT_EQ(read.typeless, stored.typeless);
        EXPECT_EQ(read.stream.offset, 12u);
        EXPECT_EQ(read.stream.size, 34u);
        EXPECT_EQ(read.stream.path, "res");
        EXPECT_TRUE(log.Entries().empty());
    }

    // Elements of another basic type are converted one by one.
    CheckedOne<std::vector<UInt8>> bytes;
    // 200 is above the range of SInt8 and becomes -56, which a test with small numbers would not
    // tell apart from a plain copy of the value.
    bytes.value = {200, 1};
    StoredObject byteObject = Store(bytes);
    CheckedOne<std::vector<SInt8>> signedBytes;
    CheckedRead(byteObject.tree, byteObject.bytes, signedBytes);
    EXPECT_EQ(signedBytes.value, (std::vector<SInt8>{-56, 1}));
}

TEST(TypeTreeCheckedReadTransfer, MissingSizeKeepsTheContainerSize)
{
    // Stored: Base -> "value" vector -> Array -> "data" int, without a "size" child.
    TypeTree tree;
    tree.SetNodeType(0, "One");
    tree.SetNodeName(0, "Base");
    TypeTreeCursor vector = tree.AddChild(tree.Root());
    tree.SetNodeType(vector.GetPosition(), "vector");
    tree.SetNodeName(vector.GetPosition(), "value");
    TypeTreeCursor array = tree.AddChild(vector);
    tree.SetNodeType(array.GetPosition(), "Array");
    tree.SetNodeName(array.GetPosition(), "Array");
    // Marks the node as the array itself, whose children describe the elements. Normally a "size"
    // child comes before "data"; here just "data" is added.
    tree.NodeAt(array.GetPosition()).m_IsArray = 1;
    TypeTreeCursor data = tree.AddChild(array);
    tree.SetNodeType(data.GetPosition(), "int");
    tree.SetNodeName(data.GetPosition(), "data");
    tree.NodeAt(data.GetPosition()).m_ByteSize = 4;
    // Three ints with no count in front. As the tree describes no size, the first four bytes are
    // already an element and not a length.
    const std::vector<uint8_t> bytes = {5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0};
    CheckedOne<std::vector<SInt32>> read;
    // The two elements already present decide how many are read: 5 and 6 are taken and 7 is left
    // over.
    read.value = {0, 0};
    CheckedRead(tree, bytes, read);
    EXPECT_EQ(read.value, (std::vector<SInt32>{5, 6}));
}

TEST(TypeTreeCheckedReadTransfer, ByteSwappedDataAndRootNameMismatch)
{
    // Stored just to obtain a tree of this shape; the bytes that Store produces are not used.
    CheckedSwapped shape;
    shape.v = {0};
    shape.s = "x";
    StoredObject object = Store(shape);
    // In order: a is 1, v has the count 2 and the elements 5 and 6, s has the length 2, its two
    // characters and two bytes of padding, then come the eight bytes of big. Numbers are reversed
    // at their own width, so each element of v is swapped as two bytes, while the characters keep
    // their order.
    const std::vector<uint8_t> bigEndian = {0, 0, 0, 1, 0, 0, 0, 2, 0, 5, 0, 6, 0, 0, 0, 2, 'h', 'i', 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    CheckedSwapped read;
    EXPECT_EQ(CheckedRead(object.tree, bigEndian, read, kTransferSwapBytes), bigEndian.size());
    EXPECT_EQ(read.a, 1);
    EXPECT_EQ(read.v, (std::vector<UInt16>{5, 6}));
    EXPECT_EQ(read.s, "hi");
    EXPECT_EQ(read.big, 0x0102030405060708ll);

    // A root name that differs from the requested one is reported once, but the read goes on and
    // still fills the fields.
    object.tree.SetNodeName(0, "Renamed");
    LogCapture log;
    CheckedSwapped again;
    CheckedRead(object.tree, bigEndian, again, kTransferSwapBytes);
    EXPECT_EQ(log.Count("name != m_OldBaseType.Name()"), 1u);
    EXPECT_EQ(again.a, 1);
}

TEST(TypeTreeCheckedReadTransfer, CorruptStoredDataGivesDefinedResults)
{
    CheckedOne<std::vector<std::string>> shape;
    shape.value = {"ab"};
    StoredObject object = Store(shape);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // As little-endian ints the first two counts are -1 and 2147483647. The third case has a valid
    // count of 1 followed by a string length of 0x7FFFFFF0 with no characters behind it. The last
    // two are too short to hold even the four-byte count.
    const Case cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"huge string length", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F}},
        {"truncated object", {2, 0, 0}},
        {"empty object", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CheckedOne<std::vector<std::string>> read;
        read.value = {"kept"};
        CheckedRead(object.tree, c.bytes, read);
        // Two outcomes are accepted: an empty vector, or one element holding an empty string. The
        // earlier content "kept" must not survive in either.
        EXPECT_LE(read.value.size(), 1u);
        if (!read.value.empty())
        {
            EXPECT_TRUE(read.value[0].empty());
        }
        EXPECT_GE(log.CountContaining("[Position out of bounds!]"), 1u);
    }

    // Malformed trees: an array without "data", a jumping level, names outside their buffers,
    // a huge count inside a field the reader only walks over.
    CheckedOne<std::vector<SInt32>> intShape;
    intShape.value = {1, 2};
    StoredObject ints = Store(intShape);
    TypeTree noData = ints.tree;
    // Nodes are stored parent first, so the last one is the "data" child of the array and cutting
    // the list by one removes just that.
    noData.Nodes().resize(noData.GetNodeCount() - 1);
    TypeTree jumping = ints.tree;
    jumping.NodeAt(jumping.GetNodeCount() - 1).m_Level = 9;
    TypeTree badNames = ints.tree;
    for (TypeTreeNode& node : badNames.Nodes())
        node.m_NameStrOffset = 0x7FFFFFF0;
    badNames.NodeAt(1).m_TypeStrOffset = 0x80000000u | 0x7FFFFFF0;
    for (const TypeTree* tree : {&noData, &jumping, &badNames})
    {
        LogCapture log;
        CheckedOne<std::vector<SInt32>> read;
        read.value = {5};
        CheckedRead(*tree, ints.bytes, read);
        // Which elements survive is left open for these trees. The read must return, and the
        // vector must not grow past the two elements stored.
        EXPECT_LE(read.value.size(), 2u);
    }

    // A count of 2147483647 for a vector of strings that Skipper doesn't ask for. Strings vary in
    // length, so passing over them means reading each length in turn.
    std::vector<uint8_t> hugeWalk = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    LogCapture log;
    Skipper skipper;
    skipper.after = 4;
    CheckedRead(object.tree, hugeWalk, skipper);
    EXPECT_EQ(skipper.after, 4);
    // Exactly one message, so the walk has to stop at the first position outside the data instead
    // of going on through the remaining count.
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1u);
}
