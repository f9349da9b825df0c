// Texture2D's stored form: the field layout and type tree, writing without CPU data, the binary
// round trip, and what the checked reader makes of older, byte-swapped, incomplete and invalid
// records.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace Texture2DTransferTestsDetail
{
// Supplies the type name to ObjectTransferVia. It is spelled like StoredTexture's GetTypeString,
// so that a record stored through one can be read through the other.
struct Texture2DName
{
    static constexpr const char* kTypeName = "Texture2D";
};
using TextureVia = ObjectTransferVia<Texture2DName>;

// A stored Texture2D record written field by field, so that a test can store what the class
// itself never writes.
struct StoredTexture
{
    // Below version 2 the record holds the bool m_MipMap where version 2 holds the int m_MipCount.
    // Transfer branches on this value as well as passing it to SetVersion.
    int version = 2;
    // False leaves out the size, format, level and image count fields from the type tree and from
    // the bytes.
    bool withTextureFields = true;
    std::string name = "Stored";
    int32_t forcedFallback = 4;
    bool downscale = false;
    // The defaults form a valid record: 4 x 4 pixels of 4 bytes make 64, which matches both
    // completeImageSize and the length of image. A test that changes one of them has to adjust the
    // others too, unless the mismatch is what it tests.
    int32_t width = 4, height = 4, completeImageSize = 64, format = kTexFormatRGBA32, mipCount = 1;
    // Both flags matter below version 2 alone; withMipMap set to false gives an old record that
    // lacks the flag altogether.
    bool mipMap = false, withMipMap = true;
    bool readable = true;
    int32_t imageCount = 1, dimension = 2;
    GLTextureSettings settings;
    int32_t lightmap = 0, colorSpace = 0;
    std::vector<uint8_t> image = std::vector<uint8_t>(64, 0x11);
    StreamingInfo stream;

    static const char* GetTypeString() { return "Texture2D"; }
    // Serves both directions: Store writes a record with it, and CheckedRead fills a StoredTexture
    // from what a Texture2D stored. The order of the calls is the order of the bytes, and the
    // byte-swap test relies on the offsets that follow from it.
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(name, "m_Name");
        t.Transfer(forcedFallback, "m_ForcedFallbackFormat");
        t.Transfer(downscale, "m_DownscaleFallback");
        // The bool takes one byte, so without this padding the next int would not start on a
        // multiple of four.
        t.Align();
        if (withTextureFields)
        {
            t.Transfer(width, "m_Width");
            t.Transfer(height, "m_Height");
            t.Transfer(completeImageSize, "m_CompleteImageSize");
            t.Transfer(format, "m_TextureFormat");
            if (version >= 2)
                t.Transfer(mipCount, "m_MipCount");
            else if (withMipMap)
                t.Transfer(mipMap, "m_MipMap");
        }
        t.Transfer(readable, "m_IsReadable");
        t.Align();
        if (withTextureFields)
            t.Transfer(imageCount, "m_ImageCount");
        t.Transfer(dimension, "m_TextureDimension");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(lightmap, "m_LightmapFormat");
        t.Transfer(colorSpace, "m_ColorSpace");
        // The size goes by address so that a reading transfer can replace it. The resize must come
        // before the data call, because image.data() needs room for that many bytes; when writing,
        // the size stays as it was and the resize does nothing.
        unsigned size = static_cast<unsigned>(image.size());
        t.TransferTypeless(&size, "image data");
        image.resize(size);
        t.TransferTypelessData(size, image.data());
        t.TransferStreamingInfo(stream);
    }
};

// Loads a record without a type tree, so the bytes must already have the layout that the object
// itself reads; older or incomplete records go through CheckedRead instead.
void BinaryRead(Object& object, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags = 0)
{
    // The record is cut into blocks of 256 bytes, so a longer one is read across block borders.
    // The cacher works on pointers into copy, which therefore has to outlive the read.
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    object.TransferRead(read);
}

void AppendInt(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Checks the layout twice, first as the names, types and flags in the type tree, then as the exact
// bytes. A change to the stored form of Texture2D has to be reflected in both lists.
TEST_F(TextureTest, TheStoredFormHoldsItsFieldsInOrderWithTheirFlagsAndAlignment)
{
    Texture2D* texture = Make(2, 1);
    texture->SetName("T");
    texture->GetPixelData()->data[0] = 0xAB;
    TextureVia via{texture};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    const struct
    {
        const char* name;
        const char* type;
        // -1 means the flags are not compared, as for the string.
        int metaFlags;
    } fields[] = {{"m_Name", "string", -1}, {"m_ForcedFallbackFormat", "int", 0}, {"m_DownscaleFallback", "bool", 0}, {"m_Width", "int", 16},
        {"m_Height", "int", 16}, {"m_CompleteImageSize", "int", 16}, {"m_TextureFormat", "int", 1}, {"m_MipCount", "int", 16},
        {"m_IsReadable", "bool", 0}, {"m_ImageCount", "int", 16}, {"m_TextureDimension", "int", 1},
        {"m_TextureSettings", "GLTextureSettings", 0}, {"m_LightmapFormat", "int", 0}, {"m_ColorSpace", "int", 0},
        {"image data", "TypelessData", 1}, {"m_StreamData", "StreamingInfo", 0}};
    TypeTreeCursor child = stored.tree.Root().Children();
    for (const auto& field : fields)
    {
        SCOPED_TRACE(field.name);
        // Stops the test when the tree has fewer children than the table, before the null cursor
        // is used.
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type);
        if (field.metaFlags >= 0)
        {
            // Compares the low eight bits; higher flag bits are masked off and do not affect the
            // result.
            EXPECT_EQ(child.GetNode().m_MetaFlag & 0xFF, field.metaFlags);
        }
        child = child.Next();
    }
    EXPECT_EQ(stored.tree.Root().FindChild("m_TextureSettings").GetNode().m_Version, 2);

    // A string is its length as an int, then its characters, padded to four bytes: 1, then 'T' and
    // three zeros.
    std::vector<uint8_t> expected = {1, 0, 0, 0, 'T', 0, 0, 0};
    AppendInt(expected, 4); // forced fallback
    expected.insert(expected.end(), {0, 0, 0, 0});
    // Width, height, image size, format and level count; the size is 2 x 1 x 4 = 8.
    for (uint32_t value : {2u, 1u, 8u, 4u, 1u})
        AppendInt(expected, value);
    expected.insert(expected.end(), {1, 0, 0, 0});
    AppendInt(expected, 1); // image count
    AppendInt(expected, 2); // dimension
    // The first six values are m_TextureSettings, the last two the lightmap format and the colour
    // space.
    for (uint32_t value : {1u, 1u, 0u, 0u, 0u, 0u, 0u, 0u})
        AppendInt(expected, value);
    AppendInt(expected, 8);
    // The byte count 8 comes before the pixels. The test wrote the first byte alone; the seven
    // others still hold the 0xCD of a new texture.
    expected.insert(expected.end(), {0xAB, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD});
    for (int i = 0; i < 3; ++i)
        AppendInt(expected, 0); // stream offset, size, empty path
    EXPECT_EQ(stored.bytes, expected);
}

// Reads a mipmapped texture back and writes it again, then stores a texture whose pixels were
// dropped and looks at the record through StoredTexture.
TEST_F(TextureTest, BinaryRoundTripIsByteForByteAndATextureWithoutPixelsWritesDefaults)
{
    // 8 x 4 with a full chain has the levels 8 x 4, 4 x 2, 2 x 1 and 1 x 1, hence the four levels
    // expected below.
    Texture2D* texture = Make(8, 4, kTexFormatRGB565, Texture2D::kMipmapMask);
    texture->SetName("Round");
    FillPattern(*texture);
    texture->GetSettings().m_WrapV = 1;
    texture->SetUsageMode(3);
    const std::vector<uint8_t> first = WriteObjectBytes(*texture, 0);
    Texture2D* copy = Make();
    BinaryRead(*copy, first);
    // Comparing a second write covers each stored field at once; the getters below add that the
    // values reached the object's own members.
    EXPECT_EQ(WriteObjectBytes(*copy, 0), first);
    EXPECT_EQ(copy->GetMipCount(), 4);
    EXPECT_EQ(copy->GetUsageMode(), 3);
    EXPECT_EQ(copy->GetSettings().m_WrapV, 1);
    EXPECT_FALSE(copy->IsUploaded()) << "reading uploads nothing";

    Texture2D* dropped = Make(4, 4);
    dropped->GetStreamData().path = "archive:/kept.resS";
    dropped->GetStreamData().offset = 96;
    // After this call the CPU pixels are gone, while the stream data set above has to survive into
    // the record.
    dropped->Apply(false, true);
    ASSERT_EQ(dropped->GetPixelData(), nullptr);
    TextureVia via{dropped};
    StoredObject stored = Store(via);
    // Starts out as 4 x 4 with 64 bytes, format 4 and one image, so the zeros expected below can
    // only come from the record.
    StoredTexture seen;
    seen.image.clear();
    CheckedRead(stored.tree, stored.bytes, seen);
    EXPECT_EQ(seen.width, 0);
    EXPECT_EQ(seen.height, 0);
    EXPECT_EQ(seen.completeImageSize, 0);
    EXPECT_EQ(seen.format, 0);
    // The level count is the exception among the defaults: a texture without pixels stores 1, not
    // 0.
    EXPECT_EQ(seen.mipCount, 1);
    EXPECT_EQ(seen.imageCount, 0);
    EXPECT_TRUE(seen.image.empty());
    EXPECT_EQ(seen.stream.path, "archive:/kept.resS");
    EXPECT_EQ(seen.stream.offset, 96u);
}

// Three kinds of record that differ from what the class writes today: version 1 with a mipmap
// flag, records in the other byte order, and a record without the texture fields.
TEST_F(TextureTest, TheCheckedReaderConvertsOlderAndSwappedRecords)
{
    struct Case
    {
        const char* what;
        bool withMipMap, mipMap;
        int wantMips;
    };
    // A full chain for 100 x 60 follows the larger side: 100, 50, 25, 12, 6, 3, 1, so 7 levels. A
    // cleared flag and an absent one both mean a single level.
    const Case cases[] = {{"a chain", true, true, 7}, {"no chain", true, false, 1}, {"the flag missing", false, false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredTexture old;
        old.version = 1;
        old.width = 100;
        old.height = 60;
        old.withMipMap = c.withMipMap;
        old.mipMap = c.mipMap;
        // The stored size must cover exactly the levels the reader derives from the flag; with
        // another size the record would be refused as invalid.
        old.completeImageSize = static_cast<int32_t>(CalculateMipMapChainSize(100, 60, kTexFormatRGBA32, c.wantMips));
        old.image.assign(static_cast<size_t>(old.completeImageSize), 0x22);
        StoredObject stored = Store(old);
        Texture2D* texture = Make();
        TextureVia via{texture};
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(texture->GetMipCount(), c.wantMips);
        ASSERT_NE(texture->GetPixelData(), nullptr);
        EXPECT_EQ(texture->GetPixelData()->data[0], 0x22);
    }

    // The same record from a platform of the other byte order: every 32-bit field swapped, the
    // packed 16-bit pixels stored high byte first, four-float pixels float by float, byte pixels as
    // they are.
    struct SwapCase
    {
        int format;
        std::vector<uint8_t> image, want;
    };
    std::vector<uint8_t> floats(32), floatsSwapped(32);
    // Reverses the bytes in each group of four: for i = 5 the value is 4 + 3 - 1 = 6, so 4 5 6 7
    // becomes 7 6 5 4.
    for (int i = 0; i < 32; ++i)
        floats[i] = static_cast<uint8_t>(i), floatsSwapped[i] = static_cast<uint8_t>((i & ~3) + 3 - (i & 3));
    const std::vector<uint8_t> units = {0x12, 0x34, 0xAB, 0xCD}, unitsSwapped = {0x34, 0x12, 0xCD, 0xAB};
    // Each image is 2 x 1 pixels: 4 bytes for the 16-bit formats, 32 for four floats per pixel, 8
    // for RGBA32.
    const SwapCase swapCases[] = {{kTexFormatRGB565, units, unitsSwapped}, {kTexFormatARGB4444, units, unitsSwapped},
        {kTexFormatRGBA4444, units, unitsSwapped}, {kTexFormatARGBFloat, floats, floatsSwapped},
        {kTexFormatRGBA32, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}}};
    for (const SwapCase& c : swapCases)
    {
        SCOPED_TRACE(c.format);
        StoredTexture shape;
        // An empty name takes just its length word, which keeps the offsets used below fixed.
        shape.name.clear();
        shape.width = 2;
        shape.height = 1;
        shape.format = c.format;
        shape.completeImageSize = static_cast<int32_t>(c.image.size());
        shape.image = c.image;
        StoredObject stored = Store(shape);
        std::vector<uint8_t> swapped = stored.bytes;
        // Eleven words and the two padded bools come first with the name length, the settings
        // counting as six words: the image size sits at 76 and the pixels start at 80.
        const size_t imageStart = 80;
        for (size_t at = 0; at + 4 <= swapped.size(); at += 4)
        {
            // The words at 8 and 32 hold m_DownscaleFallback and m_IsReadable. A bool is a single
            // byte followed by padding, so swapping the word would move its value into the
            // padding.
            const bool boolWord = at == 8 || at == 32;
            const bool pixels = at >= imageStart && at < imageStart + shape.image.size();
            if (!boolWord && !pixels)
                std::swap(swapped[at], swapped[at + 3]), std::swap(swapped[at + 1], swapped[at + 2]);
        }
        Texture2D* texture = Make();
        TextureVia via{texture};
        // The type tree stays as it was stored; the flag concerns the record's bytes.
        CheckedRead(stored.tree, swapped, via, kTransferSwapBytes);
        ASSERT_NE(texture->GetPixelData(), nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 2);
        EXPECT_EQ(texture->GetTextureFormat(), c.format);
        const uint8_t* p = texture->GetPixelData()->GetImageData(0);
        EXPECT_EQ(std::vector<uint8_t>(p, p + c.want.size()), c.want);
    }

    StoredTexture bare;
    // Version 2 remains, but width, height, size, format, level count and image count are absent
    // from the tree, so the reader has to fall back to defaults without logging.
    bare.withTextureFields = false;
    bare.image.clear();
    StoredObject stored = Store(bare);
    Texture2D* texture = Make();
    TextureVia via{texture};
    LogCapture log;
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_TRUE(log.Entries().empty()) << "missing fields read as a texture without pixels";
    EXPECT_EQ(texture->GetDataWidth(), 0);
    EXPECT_EQ(texture->GetMipCount(), 1);
    EXPECT_EQ(texture->GetImageCount(), 0);
}

// Each case spoils a valid record, expects one logged message and no pixels, and then checks that
// reading still went on to the end. The accepted cases after it mark where the checks must not
// refuse.
TEST_F(TextureTest, InvalidStoredRecordsLoadWithoutPixelsAndSkipTheirBytes)
{
    struct Case
    {
        const char* what;
        void (*change)(StoredTexture&);
    };
    // The base record is 4 x 4 with 64 bytes. It has three levels at most (4, 2, 1), so 4 is one
    // too many, and a stream of 63 bytes falls one short.
    const Case cases[] = {
        {"negative width", [](StoredTexture& s) { s.width = -1; }},
        {"width above the limit", [](StoredTexture& s) { s.width = 16385; }},
        {"invalid format", [](StoredTexture& s) { s.format = 99; }},
        {"no level", [](StoredTexture& s) { s.mipCount = 0; }},
        {"more levels than the size has", [](StoredTexture& s) { s.mipCount = 4; }},
        {"negative image count", [](StoredTexture& s) { s.imageCount = -1; }},
        {"an image size other than the chain's", [](StoredTexture& s) { s.completeImageSize = 60; }},
        {"fewer bytes than the images", [](StoredTexture& s) { s.image.resize(32); }},
        {"more bytes than the images", [](StoredTexture& s) { s.imageCount = 2; s.image.resize(96); }},
        {"no bytes and no stream", [](StoredTexture& s) { s.image.clear(); }},
        {"a stream shorter than the images", [](StoredTexture& s) { s.image.clear(); s.stream.size = 63; }},
        // Readable, it would keep a CPU copy of 64 GiB for the stream to fill.
        {"a stream that states fewer bytes than a huge image count", [](StoredTexture& s) {
             // 2^30 images of 64 bytes are 2^36 bytes, which is 0 in 32-bit arithmetic. A product
             // that narrow would let the 64-byte stream pass.
             s.image.clear();
             s.imageCount = 1 << 30;
             s.stream.size = 64;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredTexture bad;
        // A marker stored behind the image bytes: reading it back as 12 shows that the reader
        // moved past exactly the refused data.
        bad.stream.offset = 12;
        c.change(bad);
        // The path is what makes a stream present, so the case that needs neither bytes nor stream
        // keeps it empty.
        if (std::string(c.what) != "no bytes and no stream")
            bad.stream.path = "after.resS";
        StoredObject stored = Store(bad);
        Texture2D* texture = Make();
        TextureVia via{texture};
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, via);
        // Has to be an assertion, since the next line uses the first entry.
        ASSERT_EQ(log.Entries().size(), 1u);
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix and leaves the reason in the brackets open.
        EXPECT_EQ(log.Entries()[0].message.rfind("Texture 'Stored' has invalid stored data (", 0), 0u) << log.Entries()[0].message;
        EXPECT_EQ(texture->GetPixelData(), nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 0);
        EXPECT_EQ(texture->GetStreamData().offset, 12u) << "the fields after the image bytes are still read";
        BinaryRead(*Make(), stored.bytes); // the binary reader refuses the same records
    }

    const struct
    {
        const char* what;
        void (*change)(StoredTexture&);
        // Whether the CPU copy is expected to hold bytes after loading.
        bool bytes;
    } accepted[] = {
        {"crunched data of any size", [](StoredTexture& s) { s.format = kTexFormatDXT1Crunched; s.completeImageSize = 20; s.image.resize(20); }, true},
        {"a streamed texture", [](StoredTexture& s) { s.image.clear(); s.readable = false; s.stream.path = "data.resS"; s.stream.size = 64; }, false},
        {"a readable streamed texture", [](StoredTexture& s) { s.image.clear(); s.stream.path = "data.resS"; s.stream.size = 64; }, true},
    };
    for (const auto& c : accepted)
    {
        SCOPED_TRACE(c.what);
        StoredTexture good;
        c.change(good);
        StoredObject stored = Store(good);
        Texture2D* texture = Make();
        TextureVia via{texture};
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_TRUE(log.Entries().empty());
        // The pixel object exists even for a streamed texture that is not readable; in that case
        // its data is empty.
        ASSERT_NE(texture->GetPixelData(), nullptr);
        EXPECT_EQ(texture->GetPixelData()->data.empty(), !c.bytes);
        // Picks out the readable streamed texture: its buffer is allocated although the record
        // brought no bytes, and it holds the fill value until the stream is loaded.
        if (c.bytes && good.image.empty())
        {
            EXPECT_EQ(texture->GetPixelData()->data[0], Texture2D::kUnfilledPixelByte) << "the stream has not filled it yet";
        }
    }
}
} // namespace Texture2DTransferTestsDetail
