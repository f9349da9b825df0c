// Binary transfers: round trips of every kind of field, the byte images of the layout rules,
// object references with and without persistent identifiers, byte swapping and bad counts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// A 2-byte value, padding and a float: 8 bytes when it starts on a 4-byte boundary.
struct Inner
{
    SInt16 a = 0;
    float b = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Align();
        transfer.Transfer(b, "b");
    }
    // Comparing the floats exactly is right here, because a transfer copies their bits and does no
    // arithmetic.
    bool operator==(const Inner& o) const { return a == o.a && b == o.b; }
};

// One Transfer method serves both writing and reading, so the order of its calls is the format. A
// field added here also needs a value in MakeEverything and a line in ExpectSame, or a fault in it
// goes unnoticed.
struct Everything
{
    bool flag = false;
    char c = 0;
    SInt8 s8 = 0;
    UInt8 u8 = 0;
    SInt16 s16 = 0;
    UInt16 u16 = 0;
    SInt32 s32 = 0;
    UInt32 u32 = 0;
    SInt64 s64 = 0;
    UInt64 u64 = 0;
    float f = 0;
    double d = 0;
    std::string name;
    std::vector<std::string> names;
    std::vector<UInt32> words;
    std::vector<UInt8> bytes;
    std::vector<Inner> inners;
    std::map<SInt32, std::string> map;
    std::vector<UInt8> typeless;
    StreamingInfo stream;
    SInt32 reference = 0;

    static const char* GetTypeString() { return "Everything"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(c, "c");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(name, "name");
        transfer.TransferStringVector(names);
        transfer.TransferUInt32Array(words);
        transfer.TransferByteArray(bytes);
        // The byte array can end at any offset; five bytes, for instance, leave three to pad
        // before the next field.
        transfer.Align();
        transfer.Transfer(inners, "inners");
        transfer.Transfer(map, "map");
        // When writing, the size comes from the vector. When reading, TransferTypeless replaces it
        // with the stored one, so the vector must be resized before its data pointer is taken.
        // When writing, that resize changes nothing.
        unsigned size = static_cast<unsigned>(typeless.size());
        transfer.TransferTypeless(&size, "typeless");
        typeless.resize(size);
        transfer.TransferTypelessData(size, typeless.data());
        transfer.TransferStreamingInfo(stream);
        transfer.TransferPPtr(reference);
    }
};

// Offsets persistent ids by 1000 and puts a recognisable path id beside them.
class FakeIdentifierConverter : public IPersistentIdentifierConverter
{
public:
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t id, LocalSerializedObjectIdentifier& out) override
    {
        out.localSerializedFileIndex = 1;
        // Widened to 64 bits before the addition, so an id near the 32-bit maximum cannot
        // overflow. Id -42 becomes 958, and the method below turns 958 back into -42.
        out.localIdentifierInFile = int64_t(id) + 1000;
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& in) override
    {
        return static_cast<int32_t>(in.localIdentifierInFile - 1000);
    }
};

// Wraps a single value so that a plain string, vector or map can be transferred as a whole object,
// padded at its end.
template<class TField>
struct One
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

// The value after the data shows whether the reader stopped where the writer did: a difference in
// padding would make it read wrong.
struct Typeless
{
    std::vector<UInt8> data;
    SInt32 after = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        unsigned size = static_cast<unsigned>(data.size());
        transfer.TransferTypeless(&size, "data");
        data.resize(size);
        // For an empty vector the pointer may be null, so a size of 0 must work without touching
        // it.
        transfer.TransferTypelessData(size, data.data());
        transfer.Transfer(after, "after");
    }
};

struct Names
{
    std::vector<std::string> names{"ab", "c"};
    template<class T>
    void Transfer(T& transfer) { transfer.TransferStringVector(names); }
};

// The four bytes of the id all differ, so the expected image shows their order.
struct Reference
{
    SInt32 id = 0x01020304;
    template<class T>
    void Transfer(T& transfer) { transfer.TransferPPtr(id); }
};

struct Streaming
{
    StreamingInfo info{1, 2, "p"};
    template<class T>
    void Transfer(T& transfer) { transfer.TransferStreamingInfo(info); }
};

// The leading byte moves the typeless size to offset 1, off the 4-byte boundary.
struct Shifted
{
    UInt8 lead = 1;
    Typeless rest;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(lead, "lead");
        rest.Transfer(transfer);
    }
};

// No multi-byte value here reads the same backwards, so a missed swap cannot go unnoticed. The
// fields are transferred without any Align between them, which lets the test list their widths one
// after another.
struct Values
{
    UInt8 a = 0x12;
    UInt16 b = 0x3456;
    UInt32 c = 0x789ABCDE;
    UInt64 d = 0x0102030405060708ull;
    std::vector<UInt32> words{0x11223344};
    std::string text = "xy";
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
        transfer.TransferUInt32Array(words);
        transfer.Transfer(text, "text");
    }
};

// A few single bytes, then an array of references: either the array of PPtr as classes hold
// them, or the same ids given to TransferPPtr one by one after their count.
template<bool kAsArray>
struct LeadAndReferences
{
    // Not transferred itself, so the reading object must be given the same number beforehand.
    size_t lead = 0;
    dynamic_array<PPtr<Object>> references;
    std::vector<SInt32> ids;
    template<class T>
    void Transfer(T& transfer)
    {
        for (size_t i = 0; i < lead; ++i)
        {
            // A local that is written out, or read into and dropped: these bytes only shift what
            // follows.
            UInt8 byte = static_cast<UInt8>(0xA0 + i);
            transfer.Transfer(byte, "byte");
        }
        if constexpr (kAsArray)
            transfer.Transfer(references, "references");
        else
        {
            // When writing, the count comes from the ids and the resize does nothing. When
            // reading, the stored count replaces it and the vector grows before the loop fills it.
            SInt32 count = static_cast<SInt32>(ids.size());
            transfer.Transfer(count, "count");
            ids.resize(static_cast<size_t>(count));
            for (SInt32& id : ids)
                transfer.TransferPPtr(id);
        }
    }
};

// Writes through the 256-byte memory blocks and reads back over those same blocks; returns the
// bytes and the position the reader ended at.
template<class T>
std::vector<uint8_t> RoundTripOverBlocks(T& written, T& read, TransferInstructionFlags flags, size_t& endPosition)
{
    // Declared first because the reader below works on these same blocks, which must outlive it.
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, flags);
    written.Transfer(write);
    // Finishes the write before the length and the blocks are used.
    write.CompleteWriting();
    const size_t length = memory.GetFileLength();
    MemoryCacherReadBlocks cacher(memory.GetCacheBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    std::vector<uint8_t> bytes(length);
    cacher.DirectRead(bytes.data(), 0, length);
    BinaryReadTransfer transfer;
    transfer.SetupRead(flags).InitRead(cacher, 0, length);
    read.Transfer(transfer);
    // Returned separately from the bytes so that callers can tell whether the reader consumed all
    // of them or stopped early.
    endPosition = transfer.GetCache().End();
    return bytes;
}

// Every field differs from its default, so one that is skipped on the way cannot compare equal.
// Negative values and values above the signed range catch a wrong sign or width.
Everything MakeEverything()
{
    Everything e;
    e.flag = true;
    e.c = 'q';
    e.s8 = -5;
    e.u8 = 250;
    e.s16 = -30000;
    e.u16 = 60000;
    e.s32 = -2000000000;
    e.u32 = 4000000000u;
    e.s64 = -(int64_t(1) << 60);
    e.u64 = ~uint64_t(0) - 7;
    e.f = 1.5f;
    e.d = -2.25;
    e.name = "a name that is longer than one block would be if blocks were tiny";
    // The empty string in the middle checks that a length of 0 does not disturb the string after
    // it.
    e.names = {"ab", "", "cde"};
    e.words = {1, 0xFFFFFFFF, 7};
    e.bytes = {9, 8, 7, 6, 5};
    e.inners = {{1, 2.f}, {-3, 4.5f}};
    e.map = {{3, "three"}, {-1, "minus one"}};
    // Three bytes, so the typeless data needs padding too.
    e.typeless = {1, 2, 3};
    e.stream = {16, 4096, "archive:/data.resS"};
    e.reference = -42;
    return e;
}

// Uses non-fatal checks throughout, so one run reports every field that differs.
void ExpectSame(const Everything& a, const Everything& b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.s8, b.s8);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.s16, b.s16);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.s32, b.s32);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.s64, b.s64);
    EXPECT_EQ(a.u64, b.u64);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.d, b.d);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.words, b.words);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.inners, b.inners);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.typeless, b.typeless);
    EXPECT_EQ(a.stream.offset, b.stream.offset);
    EXPECT_EQ(a.stream.size, b.stream.size);
    EXPECT_EQ(a.stream.path, b.stream.path);
    EXPECT_EQ(a.reference, b.reference);
}

// Reverses every value of a byte image written with the given widths (0 = 4-byte padding skip).
std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes, const std::vector<int>& widths)
{
    size_t at = 0;
    for (int width : widths)
    {
        // A width of 1 leaves its byte as it is and only moves on. The widths together must not
        // exceed the image, or the range would run past its end.
        std::reverse(bytes.begin() + at, bytes.begin() + at + width);
        at += width;
    }
    return bytes;
}
}

TEST(BinaryTransfer, RoundTripsEveryKindOfField)
{
    LogCapture log;
    FakeIdentifierConverter converter;
    // The first pass stores instance ids directly; the second sends them through the converter and
    // back.
    for (TransferInstructionFlags flags : {0u, unsigned(kTransferPersistentReferences)})
    {
        SetPersistentIdentifierConverter(flags != 0 ? &converter : nullptr);
        Everything written = MakeEverything();
        const std::vector<uint8_t> bytes = WriteBytes(written, flags);
        Everything read;
        // ReadBytes gives the position the reader ended at, so equality means that every written
        // byte was consumed.
        EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, read, flags), bytes.size());
        ExpectSame(written, read);
    }
    // The converter is a local object, so it is taken out before it goes out of scope.
    SetPersistentIdentifierConverter(nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(BinaryTransfer, ByteImagesOfTheLayoutRules)
{
    One<std::string> five;
    five.value = "abcde";
    // Four bytes of length, five characters and three of padding make 12.
    EXPECT_EQ(WriteBytes(five), (std::vector<uint8_t>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));

    Names names;
    // The count comes first, then each string with its own length and padding: 4 + (4 + 2 + 2) +
    // (4 + 1 + 3) = 20 bytes.
    EXPECT_EQ(WriteBytes(names), (std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 1, 0, 0, 0, 'c', 0, 0, 0}));

    // Without persistent references the instance id stands in the file-id field, path id 0.
    Reference reference;
    EXPECT_EQ(WriteBytes(reference), (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    Streaming streaming;
    // Offset and size take four bytes each, and the path follows as an ordinary padded string.
    EXPECT_EQ(WriteBytes(streaming), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'p', 0, 0, 0}));
}

TEST(BinaryTransfer, TypelessDataOfZeroBytesAgreesAtAnyPosition)
{
    struct Case
    {
        size_t count;
        size_t expectedSize;
    };
    // The size field and the trailing value take 8 bytes. Three data bytes are padded to four, so
    // 3 and 4 bytes of data both give 12, while none adds no padding at all.
    for (Case c : {Case{0, 8}, Case{3, 12}, Case{4, 12}})
    {
        Typeless written;
        written.data.assign(c.count, 0xAB);
        written.after = 77;
        std::vector<uint8_t> bytes = WriteBytes(written);
        EXPECT_EQ(bytes.size(), c.expectedSize);
        Typeless read;
        EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, read), bytes.size());
        EXPECT_EQ(read.after, 77);
        EXPECT_EQ(read.data, written.data);
    }
    // A count that does not start on a 4-byte boundary: reader and writer still agree.
    Shifted shifted, back;
    shifted.rest.after = 99;
    const std::vector<uint8_t> bytes = WriteBytes(shifted);
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, back), bytes.size());
    EXPECT_EQ(back.rest.after, 99);
}

TEST(SwappedBinaryReadTransfer, ReversesEveryMultiByteValue)
{
    Values written, read;
    // Emptied because a new Values already holds the expected contents; the words and the text
    // must come from the bytes.
    read.words.clear();
    read.text.clear();
    // The widths in order: a, b, c, d, the word count, the one word, the text length and its two
    // characters, 29 bytes in all.
    const std::vector<uint8_t> bytes = Swapped(WriteBytes(written), {1, 2, 4, 8, 4, 4, 4, 1, 1});
    EXPECT_EQ(ReadBytes<SwappedBinaryReadTransfer>(bytes, read), bytes.size());
    EXPECT_EQ(read.b, written.b);
    EXPECT_EQ(read.c, written.c);
    EXPECT_EQ(read.d, written.d);
    EXPECT_EQ(read.words, written.words);
    EXPECT_EQ(read.text, written.text);
}

// The same few bytes are read as four different types. In the third case two 4-byte words need 8
// bytes where 4 are left; in the last, not even the count is complete.
TEST(BinaryReadTransfer, CorruptCountsAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
        {"count one past the bytes left", {2, 0, 0, 0, 1, 2, 3, 4}},
        {"truncated object", {1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        One<std::vector<UInt32>> words;
        // Starts with one element, so finding it empty afterwards shows that a refused read also
        // clears the old contents.
        words.value = {5};
        ReadBytes<BinaryReadTransfer>(c.bytes, words);
        EXPECT_TRUE(words.value.empty());
        One<std::string> text;
        ReadBytes<BinaryReadTransfer>(c.bytes, text);
        One<std::vector<std::string>> strings;
        ReadBytes<BinaryReadTransfer>(c.bytes, strings);
        One<std::map<SInt32, SInt32>> map;
        ReadBytes<BinaryReadTransfer>(c.bytes, map);
        EXPECT_TRUE(map.value.empty());
        // Three and not four, because the third case is a valid string: a length of 2 fits in the
        // 4 bytes left. The words, the strings and the map still have to report an error there.
        EXPECT_GE(log.CountContaining("[Position out of bounds!]"), 3u);
    }
}

// Arrays of references are moved a block's run at a time; at every offset of the array against
// the block boundaries, with and without persistent identifiers, the bytes and the ids read back
// are those of the references transferred one by one.
TEST(BinaryTransfer, ReferenceArraysMatchReferencesTransferredOneByOne)
{
    LogCapture log;
    FakeIdentifierConverter converter;
    std::vector<SInt32> ids;
    // Every seventh id is 0, a null reference; the other even positions are negative and the odd
    // ones positive. Position 2 gives -16 and position 3 gives 0x01020307. Seventy references of
    // 12 bytes are 840 bytes, enough to cross several 256-byte blocks.
    for (int i = 0; i < 70; ++i)
        ids.push_back(i % 7 == 0 ? 0 : (i % 2 == 0 ? -12 - 2 * i : 0x01020304 + i));
    for (TransferInstructionFlags flags : {0u, unsigned(kTransferPersistentReferences)})
    {
        SetPersistentIdentifierConverter(flags != 0 ? &converter : nullptr);
        // A reference takes 12 bytes, so 24 leads put the block boundaries at every offset within
        // a reference, twice over.
        for (size_t lead = 0; lead < 24; ++lead)
        {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", lead " << lead);
            LeadAndReferences<true> array, arrayBack;
            LeadAndReferences<false> single, singleBack;
            // The readers need the lead as well, since it is not stored in the bytes.
            array.lead = arrayBack.lead = single.lead = singleBack.lead = lead;
            for (SInt32 id : ids)
                array.references.push_back(PPtr<Object>(id));
            single.ids = ids;
            size_t arrayEnd = 0, singleEnd = 0;
            const std::vector<uint8_t> arrayBytes = RoundTripOverBlocks(array, arrayBack, flags, arrayEnd);
            const std::vector<uint8_t> singleBytes = RoundTripOverBlocks(single, singleBack, flags, singleEnd);
            EXPECT_EQ(arrayBytes, singleBytes);
            // The lead, a 4-byte count and 12 bytes per reference, with no padding: a lead of 5
            // gives 5 + 4 + 840 = 849. The size is the same with and without persistent
            // identifiers.
            EXPECT_EQ(arrayBytes.size(), lead + 4 + ids.size() * 12);
            EXPECT_EQ(arrayEnd, arrayBytes.size());
            EXPECT_EQ(singleEnd, singleBytes.size());
            // Fatal, because the loop below indexes the array that was read by the original ids'
            // positions.
            ASSERT_EQ(arrayBack.references.size(), ids.size());
            for (size_t i = 0; i < ids.size(); ++i)
                EXPECT_EQ(arrayBack.references[i].GetInstanceID(), ids[i]) << i;
            EXPECT_EQ(singleBack.ids, ids);
        }
    }
    SetPersistentIdentifierConverter(nullptr);
    EXPECT_TRUE(log.Entries().empty());
}
