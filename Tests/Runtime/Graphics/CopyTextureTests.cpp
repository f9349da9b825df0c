// Texture copies on the recording device: every refusal's message in check order, what reaches
// the device, the CPU copies of whole textures, mips and regions (copy on write under a pending
// upload, all six faces of a cube map), and copies between mips or elements of one texture.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace CopyTextureTestsDetail
{
// Drives the copy entry points against a recording device and checks three results of each call:
// the return value, the logged text and the device calls with the pixels left in CPU memory. The
// fixture supplies filled, uploaded 2D textures and cube maps, and owns the cubes until teardown.
// Refused calls must leave the device's copy slots empty, while accepted ones are checked by
// comparing bytes at offsets worked out from the mip, face or slice layout. Recorded calls and
// captured messages accumulate, so the tests clear them or open a new capture wherever a count has
// to start from zero.
class CopyTextureTest : public TextureTest
{
protected:
    // Cubes go before the base teardown, so none of them outlives what the base class takes down.
    void TearDown() override
    {
        for (Cubemap* cube : m_Cubes)
            DeleteObjectInternal(cube);
        TextureTest::TearDown();
    }
    // The pattern has to be written before the upload, so that the uploaded pixels and the CPU
    // data start out the same.
    Texture2D* MakeUploaded(int width, int height, int format = kTexFormatRGBA32, int flags = 0)
    {
        Texture2D* texture = Make(width, height, format, flags);
        FillPattern(*texture);
        texture->UploadOnly();
        return texture;
    }
    Cubemap* MakeCube(int size)
    {
        Cubemap* cube = Cubemap::CreateFromCode(4, kMemBaseObject);
        // Registered before initialisation is checked, so a cube whose InitTexture fails is still
        // deleted in TearDown.
        m_Cubes.push_back(cube);
        // EXPECT rather than ASSERT: a fatal GoogleTest assertion returns without a value and does
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(cube->InitTexture(size, size, kTexFormatRGBA32, 0, 6, -1, 0, kTexDimCUBE));
        cube->UploadOnly();
        return cube;
    }
    std::vector<Cubemap*> m_Cubes;
};

// Checks count and text in one comparison. With zero or two entries it returns "<0 messages>" or
// "<2 messages>", which matches no expected text, so the failure shows the count instead of
// indexing an empty list.
std::string OnlyMessage(const LogCapture& log)
{
    if (log.Entries().size() != 1)
        return "<" + std::to_string(log.Entries().size()) + " messages>";
    return log.Entries()[0].message;
}

TEST_F(CopyTextureTest, RefusalsInCheckOrder)
{
    Texture2D* a = MakeUploaded(4, 4);
    Texture2D* b = MakeUploaded(4, 4);
    // Level 1 of this 8x4 chain is 4x2, which the "mip sizes" case sets against the 1x1 level 2 of
    // the 4x4 chain. Its width also lets a source region at x 4 fit where the same x would not fit
    // in a 4x4 texture.
    Texture2D* wide = MakeUploaded(8, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    Texture2D* flatWide = MakeUploaded(8, 4);
    Texture2D* mipped = MakeUploaded(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    // One byte per pixel: 16 bytes for 4x4 against 64 for RGBA32, so dimensions and mip counts
    // agree and only the data sizes differ.
    Texture2D* otherFormat = MakeUploaded(4, 4, kTexFormatAlpha8);
    Texture2D* compressed = MakeUploaded(4, 4, kTexFormatETC2_RGB);
    Cubemap* cube = MakeCube(4);
    struct Case
    {
        const char* what;
        // Deferred so that the copy runs inside the loop, after the calls are cleared and the
        // capture has started.
        std::function<bool()> copy;
        const char* message;
    };
    // A case should pass every check that comes before the one it names, or an earlier message
    // would appear. The destination region case, for example, reads x 4 to 5 of an 8-wide source,
    // which fits, then writes x 3 to 4 of a 4-wide destination, which does not. In the huge region
    // case srcX + srcWidth is 2147483648, one more than a 32-bit int holds, so a bounds test on a
    // wrapped sum would let it through.
    const Case cases[] = {
        {"null source", [&] { return CopyTexture(nullptr, b); }, "Graphics.CopyTexture called with null source texture"},
        {"null destination", [&] { return CopyTextureElement(a, 0, nullptr, 0); }, "Graphics.CopyTexture called with null destination texture"},
        {"types", [&] { return CopyTexture(a, cube); }, "Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)"},
        {"sizes", [&] { return CopyTexture(a, flatWide); }, "Graphics.CopyTexture called with mismatching texture sizes (src 4x4x1 dst 8x4x1)"},
        {"mips", [&] { return CopyTexture(a, mipped); }, "Graphics.CopyTexture called with mismatching mip counts (src 1 dst 3)"},
        {"identical", [&] { return CopyTexture(a, a); }, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {"data sizes", [&] { return CopyTexture(a, otherFormat); },
            "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=64 dstsize=16)"},
        {"source mip", [&] { return CopyTextureElementMip(a, 0, 1, b, 0, 0); },
            "Graphics.CopyTexture called with invalid source mip level (got 1, have 1 mips)"},
        {"destination mip", [&] { return CopyTextureElementMip(a, 0, 0, b, 0, -1); },
            "Graphics.CopyTexture called with invalid destination mip level (got -1, have 1 mips)"},
        {"source element", [&] { return CopyTextureElementMip(a, 1, 0, b, 0, 0); },
            "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {"destination element", [&] { return CopyTextureElementMip(a, 0, 0, cube, 6, 0); },
            "Graphics.CopyTexture called with invalid destination element index (got 6, have 6 elements/layers)"},
        {"identical element", [&] { return CopyTextureElementMip(cube, 2, 0, cube, 2, 0); },
            "Graphics.CopyTexture called with identical source and destination element (srcElement 2, srcMip 0, dstElement 2, dstMip 0)."},
        {"element mips", [&] { return CopyTextureElement(a, 0, mipped, 0); }, "Graphics.CopyTexture called with mismatching mip counts (src 1 dst 3)"},
        {"mip sizes", [&] { return CopyTextureElementMip(wide, 0, 1, mipped, 0, 2); }, "Graphics.CopyTexture called with mismatching sizes (src 4x2 dst 1x1)"},
        {"mip data sizes", [&] { return CopyTextureElementMip(a, 0, 0, otherFormat, 0, 0); },
            "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? (srcsize=64 dstsize=16)"},
        {"negative", [&] { return CopyTextureRegion(a, 0, 0, 0, -1, 2, 2, b, 0, 0, 0, 0); },
            "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY -1, srcWidth 2, srcHeight 2, dstX 0, dstY 0)"},
        {"source region", [&] { return CopyTextureRegion(a, 0, 0, 3, 0, 2, 2, b, 0, 0, 0, 0); },
            "Graphics.CopyTexture called with region not fitting in source element (srcX 3, srcY 0, srcWidth 2, srcHeight 2, srcMip 0)"},
        {"destination region", [&] { return CopyTextureRegion(wide, 0, 0, 4, 0, 2, 2, b, 0, 0, 3, 1); },
            "Graphics.CopyTexture called with region not fitting in destination element (dstX 3, dstY 1, srcWidth 2, srcHeight 2, dstMip 0)"},
        {"huge region", [&] { return CopyTextureRegion(a, 0, 0, 2147483647, 0, 1, 1, b, 0, 0, 0, 0); },
            "Graphics.CopyTexture called with region not fitting in source element (srcX 2147483647, srcY 0, srcWidth 1, srcHeight 1, srcMip 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.ClearCalls();
        LogCapture log;
        EXPECT_FALSE(c.copy());
        EXPECT_EQ(OnlyMessage(log), c.message);
        // A refusal has to come before any device work; a false return after a recorded copy would
        // leave the GPU and CPU data different.
        EXPECT_TRUE(Calls(kGfxSlotCopyTexture).empty() && Calls(kGfxSlotCopyTextureElement).empty() && Calls(kGfxSlotCopyTextureRegion).empty());
    }

    // Compressed CPU data: a warning naming the side, and the GPU copy still happens.
    for (bool compressedSource : {true, false})
    {
        device.ClearCalls();
        // An uncompressed partner keeps the warning to one side, so exactly one message is
        // expected in each direction.
        Texture2D* plain = MakeUploaded(4, 4, kTexFormatRGB24);
        LogCapture log;
        EXPECT_TRUE(compressedSource ? CopyTextureRegion(compressed, 0, 0, 0, 0, 4, 4, plain, 0, 0, 0, 0)
                                     : CopyTextureRegion(plain, 0, 0, 0, 0, 4, 4, compressed, 0, 0, 0, 0));
        EXPECT_EQ(OnlyMessage(log), compressedSource ? "Graphics.CopyTexture with a region will not copy readable texture data for "
                                                       "compressed formats (source texture format 45)"
                                                     : "Graphics.CopyTexture with a region will not copy readable texture data for "
                                                       "compressed formats (destination texture format 45)");
        EXPECT_EQ(Calls(kGfxSlotCopyTextureRegion).size(), 1u);
    }
}

TEST_F(CopyTextureTest, CopiesReachTheDeviceAndTheCPUData)
{
    // Only the source gets the pattern.
    Texture2D* source = MakeUploaded(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    Texture2D* destination = Make(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    destination->UploadOnly();
    // A pending upload holds the destination's pixels: the copy must not change them.
    Texture2D* sharer = Make(1, 1);
    // Sharing stands in for the pending upload: two textures now refer to one pixel object, so
    // writing it in place would show through the sharer.
    sharer->SharePixelsOf(*destination);
    const Texture2DImageData* before = destination->GetPixelData();
    // The bytes are duplicated, not just the pointer, because an in-place write would change what
    // the pointer sees and the comparison below would pass wrongly.
    const std::vector<uint8_t> old(before->data.begin(), before->data.end());

    LogCapture log;
    EXPECT_TRUE(CopyTexture(source, destination));
    EXPECT_TRUE(log.Entries().empty());
    // Different objects prove that the destination took pixels of its own; the next check proves
    // that the shared ones kept their old bytes.
    EXPECT_NE(destination->GetPixelData(), sharer->GetPixelData());
    EXPECT_EQ(std::vector<uint8_t>(sharer->GetPixelData()->data.begin(), sharer->GetPixelData()->data.end()), old);
    EXPECT_EQ(std::memcmp(destination->GetPixelData()->data.data(), source->GetPixelData()->data.data(), source->GetPixelData()->imageSize), 0);
    // A whole-texture copy is a single device call, although the chain has three mips.
    ASSERT_EQ(Calls(kGfxSlotCopyTexture).size(), 1u);

    // Another mip of the same texture may be copied (level 1 onto level 1 of another is plain).
    Texture2D* wide = MakeUploaded(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask);
    {
        LogCapture refused;
        // Source and destination are the same texture and element, but the mips differ, so the
        // identical-element check lets it pass and the size check refuses it.
        EXPECT_FALSE(CopyTextureElementMip(wide, 0, 1, wide, 0, 2)) << "4x4 onto 2x2";
        EXPECT_EQ(OnlyMessage(refused), "Graphics.CopyTexture called with mismatching sizes (src 4x4 dst 2x2)");
    }
    // The loop over the entries near the end fails on every message still held, so it should see
    // only those logged from here on.
    log.Clear();
    EXPECT_TRUE(CopyTextureElementMip(wide, 0, 2, source, 0, 1));
    // Level 1 of the 4x4 chain starts after 4x4x4 = 64 bytes. Level 2 of the 8x8 chain starts
    // after 256 + 64 = 320. Both are 2x2, or 16 bytes.
    EXPECT_EQ(std::memcmp(source->GetPixelData()->data.data() + 64, wide->GetPixelData()->data.data() + 256 + 64, 16), 0);
    EXPECT_TRUE(CopyTextureElement(source, 0, destination, 0));
    // The calls have not been cleared since the test began: one from the mip copy, three from the
    // element copy, and none from the refused copy.
    EXPECT_EQ(Calls(kGfxSlotCopyTextureElement).size(), 1u + 3u) << "one per mip";

    // A region: the CPU rectangle moves and the device gets the same rectangle; width 0 passes.
    device.ClearCalls();
    Texture2D* a = MakeUploaded(4, 4);
    Texture2D* b = Make(4, 4);
    EXPECT_TRUE(CopyTextureRegion(a, 0, 0, 1, 2, 2, 1, b, 0, 0, 0, 3));
    // Row 3, column 0 is byte 48 of the destination; row 2, column 1 is byte 36 of the source. Two
    // pixels of four bytes make 8.
    EXPECT_EQ(std::memcmp(b->GetPixelData()->data.data() + (3 * 4 + 0) * 4, a->GetPixelData()->data.data() + (2 * 4 + 1) * 4, 8), 0);
    // 4 + 0 does not exceed the width of 4, so the region fits. It still reaches the device, which
    // is why two calls are expected below.
    EXPECT_TRUE(CopyTextureRegion(a, 0, 0, 4, 4, 0, 0, b, 0, 0, 4, 4)) << "an empty region at the far edge";
    EXPECT_EQ(Calls(kGfxSlotCopyTextureRegion).size(), 2u);
    for (const CapturedLog& entry : log.Entries())
        ADD_FAILURE() << entry.message;

    // Two cube maps: all six faces.
    Cubemap* c1 = MakeCube(2);
    Cubemap* c2 = MakeCube(2);
    // The reference is read again after c1 has itself been a destination, so it relies on nothing
    // else sharing c1's pixels: a copy on write would give c1 a different object.
    Texture2DImageData& faces = *c1->GetPixelData();
    // Six faces of 2x2 RGBA32 are 96 bytes, so no byte value repeats and a face copied to the
    // wrong place cannot match by chance.
    for (size_t i = 0; i < faces.GetTotalImageBytes(); ++i)
        faces.data[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(CopyTexture(c1, c2));
    // The total covers all six faces; imageSize, used below, is the size of one.
    EXPECT_EQ(std::memcmp(c2->GetPixelData()->data.data(), faces.data.data(), faces.GetTotalImageBytes()), 0);
    EXPECT_TRUE(CopyTextureElementMip(c1, 1, 0, c1, 5, 0)) << "another face of the same texture";
    EXPECT_EQ(std::memcmp(faces.GetImageData(5), faces.GetImageData(1), faces.imageSize), 0);
}
TEST_F(CopyTextureTest, VolumeSlicesCopyTheirOwnBytes)
{
    Texture3D* volumes[2];
    // Looping by reference to the pointer stores each new volume in the array and lets the fill
    // below tell the first from the second.
    for (Texture3D*& v : volumes)
    {
        v = Texture3D::CreateFromCode(4, kMemBaseObject);
        ASSERT_TRUE(v->InitTexture(2, 2, 4, kTexFormatRGBA32, false));
        // The first volume counts 0 to 63 and the second is all zero, so every copied slice can be
        // recognised.
        for (size_t i = 0; i < v->GetImageDataSize(); ++i)
            v->GetImageData()[i] = static_cast<uint8_t>(v == volumes[0] ? i : 0);
        v->UploadTexture();
    }
    // Slices are 2x2x4 = 16 bytes, so bytes 48 to 63 of the source land at 16 to 31. Written to
    // slice 0 by mistake, they would put 48 in the first byte, which is checked to be 0.
    EXPECT_TRUE(CopyTextureElementMip(volumes[0], 3, 0, volumes[1], 1, 0));
    const size_t slice = volumes[0]->GetSliceSize();
    EXPECT_EQ(std::memcmp(volumes[1]->GetImageData() + slice, volumes[0]->GetImageData() + 3 * slice, slice), 0) << "slice 3 into slice 1";
    EXPECT_EQ(volumes[1]->GetImageData()[0], 0) << "slice 0 untouched";
    // Only slice 1 of the destination has been written so far, so equality afterwards shows that
    // the whole-volume copy covers every slice.
    EXPECT_TRUE(CopyTexture(volumes[0], volumes[1]));
    EXPECT_EQ(std::memcmp(volumes[1]->GetImageData(), volumes[0]->GetImageData(), volumes[0]->GetImageDataSize()), 0);
    // The fixture's list holds only cube maps, so the test deletes its volumes itself.
    for (Texture3D* v : volumes)
        DeleteObjectInternal(v);
}
} // namespace CopyTextureTestsDetail
