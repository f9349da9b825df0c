/*
 * Covers the way from engine texture formats to Metal textures: the format tables, the pool that
 * holds texture records, uploads, surface textures and view pairs. An upload picks a pixel format,
 * converts data the device cannot sample, creates the texture and registers it in a record found
 * by texture id. The tests read texture bytes back or look at the record, and compare them with
 * generated data. Records share one pool and one registry, so tests that measure them compare
 * counts taken before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalTexturesTestsDetail
{
// Byte i is i * 7 + 3 modulo 256, starting 3, 10, 17. Since 7 is odd, the values repeat only after
// 256 bytes, so shifted or swapped rows show up in a comparison.
std::vector<uint8_t> Pattern(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 7 + 3);
    return data;
}

// Every byte of every level of slice 0, level after level, as an upload lays them out.
std::vector<uint8_t> AllLevels(MTLTexture* texture, uint32_t slice = 0)
{
    // The length follows the levels the texture really has, so it is shorter than the requested
    // chain when small levels were left out.
    std::vector<uint8_t> all;
    for (uint32_t level = 0; level < texture->MipmapLevelCount(); ++level)
    {
        const std::vector<uint8_t> bytes = ReadMetalTexture(texture, level, slice);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}
} // namespace MetalTexturesTestsDetail

TEST(MetalTextureFormats, TableRows)
{
    struct Row
    {
        int format;
        bool sRGB;
        uint32_t pixel;
        int upload;
    };
    // The upload format is the engine format the data must have before it is copied. It differs
    // from the input where Metal wants another layout, as for format 2, which is uploaded as 13. A
    // pixel format of 0 means that Metal has no match, and the upload format then stays the input.
    const Row rows[] = {{3, false, 70, 4}, {4, true, 71, 4}, {30, false, 160, 30}, {30, true, 161, 30}, {48, false, 204, 48},
        {54, true, 186, 54}, {22, false, 93, 22}, {2, false, 42, 13}, {14, true, 81, 14}, {63, true, 11, 63}, {10, false, 0, 10},
        {40, false, 0, 40}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " sRGB " << r.sRGB);
        const MetalTextureFormat metal = TextureFormatToMetal(r.format, r.sRGB);
        EXPECT_EQ(metal.pixelFormat, r.pixel);
        EXPECT_EQ(metal.uploadFormat, r.upload);
    }
    EXPECT_EQ(RenderTextureFormatToMetal(0, false), 80u);
    EXPECT_EQ(RenderTextureFormatToMetal(0, true), 81u);
    // Half-float RGBA has no sRGB variant, so the flag is ignored here, whereas formats 0 and 26
    // switch to the next value.
    EXPECT_EQ(RenderTextureFormatToMetal(2, true), 115u);
    EXPECT_EQ(RenderTextureFormatToMetal(26, false), 552u);
    EXPECT_EQ(RenderTextureFormatToMetal(26, true), 553u);
    EXPECT_EQ(RenderTextureFormatToMetal(1, false), 0u);
    EXPECT_EQ(RenderTextureFormatToMetal(28, false), 0u);
    EXPECT_EQ(DepthFormatToMetal(1), 252u);
    EXPECT_EQ(DepthFormatToMetal(2), 252u);
    EXPECT_EQ(DepthFormatToMetal(0), 0u);
    // Depth format 2 needs two textures, depth (252) and a separate stencil (253). Format 1 has
    // the same depth but no stencil, so its stencil lookup gives 0.
    EXPECT_EQ(StencilFormatToMetal(2), 253u);
    EXPECT_EQ(StencilFormatToMetal(1), 0u);
    EXPECT_EQ(MetalToReadbackFormat(70), 4);
    EXPECT_EQ(MetalToReadbackFormat(71), 4);
    EXPECT_EQ(MetalToReadbackFormat(115), 17);
    EXPECT_EQ(MetalToReadbackFormat(125), 20);
    EXPECT_EQ(MetalToReadbackFormat(80), 14);
    // The number is the block edge in texels, 1 for plain formats such as 70. PVRTC at 2 bits
    // gives 16 and at 4 bits 8; the ASTC formats range from 4 to 12.
    const std::pair<uint32_t, uint32_t> blocks[] = {{160, 16}, {165, 16}, {162, 8}, {167, 8}, {170, 4}, {183, 4}, {204, 4}, {188, 5},
        {208, 6}, {194, 8}, {216, 10}, {200, 12}, {70, 1}, {184, 1}};
    for (const auto& [pixel, edge] : blocks)
        EXPECT_EQ(GetPixelFormatBlockSize(pixel), edge) << pixel;
    for (uint32_t pixel : {10u, 53u, 93u, 103u, 123u, 552u, 554u})
        EXPECT_TRUE(IsRenderTargetPixelFormat(pixel)) << pixel;
    EXPECT_FALSE(IsRenderTargetPixelFormat(553));
    // These 32-bit unsigned integer formats can be rendered to, as the loop above shows, but not
    // blended, so the two questions must be asked separately.
    for (uint32_t pixel : {53u, 103u, 123u})
        EXPECT_FALSE(IsBlendablePixelFormat(pixel)) << pixel;
    EXPECT_TRUE(IsBlendablePixelFormat(70));
}

TEST(MetalTextureRecordPool, CellsComeFromBlocksAndReturnToThem)
{
    TextureRecordPool pool;
    std::vector<void*> cells;
    for (int i = 0; i < TextureRecordPool::kCellsPerBlock; ++i)
        cells.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 1);
    // Cells are handed out side by side, 32 bytes each.
    EXPECT_EQ(static_cast<uint8_t*>(cells[1]) - static_cast<uint8_t*>(cells[0]), 32);
    void* next = pool.Allocate(); // the first block is full
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // Leaves a hole in the first, full block. One cell more than a block was allocated and one is
    // now returned, so the used count is exactly one block.
    pool.Free(cells[7]);
    EXPECT_EQ(pool.GetUsedCellCount(), TextureRecordPool::kCellsPerBlock);
    // The hole at cell 7 is not reused yet: the new cell directly follows the last one in the
    // second block. The null test only keeps the pointer arithmetic valid if that allocation
    // failed.
    EXPECT_EQ(pool.Allocate(), next == nullptr ? nullptr : static_cast<uint8_t*>(next) + 32) << "the current block serves first";
    // The second block still holds the cell allocated just above, so it is not empty and the block
    // count stays at 2.
    pool.Free(next);
    int local = 0;
    pool.Free(&local); // not a cell of this pool: ignored
    EXPECT_EQ(pool.GetBlockCount(), 2);
}

TEST_F(MetalDeviceTest, RegisteringKeepsTheRecordAndUnregisteringFreesIt)
{
    GfxDeviceMetal& device = *CreateDevice();
    const TextureID id = device.CreateTextureID();
    const int before = GetTextureRecordMetalCount();
    device.UploadTexture2D(id, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    ASSERT_NE(record, nullptr);
    GfxTextureSamplingParams params;
    params.filterMode = 2;
    params.anisotropy = 8;
    device.SetTextureParams(id, params);
    // Gives the record a resolved texture, so that the next upload has something to drop.
    SetResolvedTexture(id, record->texture.Get());
    // Uploading to a known id swaps the texture inside the existing record. Pointers to the record
    // stay valid and the sampler settings survive, while the resolved texture, which belonged to
    // the old contents, is cleared.
    device.UploadTexture2D(id, 2, nullptr, 0, 8, 8, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(FindTextureRecordMetal(id), record) << "the same record";
    EXPECT_EQ(record->texture->Width(), 8u);
    EXPECT_FALSE(record->resolvedTexture);
    EXPECT_EQ(record->samplerKey[MetalSamplerKey::kFilter], 2);
    EXPECT_EQ(record->samplerKey[MetalSamplerKey::kAnisotropy], 8);
    // Read just before the deletion, so the difference of 1 can come only from this record's cell.
    const int used = GetTextureRecordPool().GetUsedCellCount();
    device.DeleteTexture(id);
    EXPECT_EQ(FindTextureRecordMetal(id), nullptr);
    EXPECT_EQ(GetTextureRecordMetalCount(), before);
    EXPECT_EQ(GetTextureRecordPool().GetUsedCellCount(), used - 1);
}

TEST_F(MetalDeviceTest, UploadsKeepTheirBytes)
{
    using namespace MetalTexturesTestsDetail;
    GfxDeviceMetal& device = *CreateDevice();
    struct Case
    {
        const char* name;
        int dimension;
        int format;
        int size;
        int mips;
        uint32_t expectedLevels;
        uint32_t expectedPixel;
    };
    // Levels smaller than a compression block are left out. With 64 texels and blocks of 16 the
    // levels are 64, 32 and 16, so 3 of the 7 requested; with blocks of 8 the level of 8 stays too
    // and there are 4. ETC2 at 16 stops at 4, giving 3. Uncompressed data keeps the full chain.
    const Case cases[] = {
        {"PVRTC 2 bpp: blocks of 16", 2, kTexFormatPVRTC_RGB2, 64, 7, 3, 160},
        {"PVRTC 4 bpp 2D: blocks of 8", 2, kTexFormatPVRTC_RGB4, 64, 7, 4, 162},
        {"PVRTC 4 bpp cube: blocks of 16", 4, kTexFormatPVRTC_RGB4, 64, 7, 3, 162},
        {"RGBA32 full chain", 2, kTexFormatRGBA32, 16, 5, 5, 70},
        {"ETC2 RGBA8", 2, kTexFormatETC2_RGBA8, 16, 5, 3, 178},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = device.CreateTextureID();
        // The data covers only the levels expected to be kept, although the upload is told the
        // larger mip count.
        const size_t face = CalculateMipMapChainSize(c.size, c.size, c.format, int(c.expectedLevels));
        const int faces = c.dimension == 4 ? 6 : 1;
        const std::vector<uint8_t> data = Pattern(face * faces);
        if (c.dimension == 4)
            device.UploadTextureCube(id, data.data(), data.size(), face, c.size, c.format, c.mips, 0);
        else
            device.UploadTexture2D(id, 2, data.data(), data.size(), c.size, c.size, c.format, c.mips, 0);
        MTLTexture* texture = GetMetalTexture(id);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->MipmapLevelCount(), c.expectedLevels);
        EXPECT_EQ(texture->PixelFormat(), c.expectedPixel);
        for (int f = 0; f < faces; ++f)
        {
            const std::vector<uint8_t> stored = AllLevels(texture, uint32_t(f));
            // Faces lie one after another, face bytes apart, so face f starts at f * face. The
            // pattern runs on across faces instead of restarting.
            const std::vector<uint8_t> expected(data.begin() + f * face, data.begin() + f * face + stored.size());
            EXPECT_EQ(stored, expected) << "face " << f;
        }
        device.DeleteTexture(id);
    }
}

TEST_F(MetalDeviceTest, UploadsConvertWhatTheDeviceCannotSample)
{
    GfxDeviceMetal& device = *CreateDevice();
    // RGB24 becomes RGBA32 with opaque alpha.
    const TextureID rgb = device.CreateTextureID();
    const uint8_t pixels[2 * 1 * 3] = {10, 20, 30, 40, 50, 60};
    device.UploadTexture2D(rgb, 2, pixels, sizeof(pixels), 2, 1, kTexFormatRGB24, 1, kUploadTextureSRGB);
    ASSERT_NE(GetMetalTexture(rgb), nullptr);
    EXPECT_EQ(GetMetalTexture(rgb)->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm_sRGB));
    // The sRGB flag changes only the pixel format: the colour bytes arrive unconverted, with 255
    // added as alpha.
    EXPECT_EQ(ReadTexture(GetMetalTexture(rgb)), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

    // DXT is marked unsupported: its family's warning, then RGBA8.
    const TextureID dxt = device.CreateTextureID();
    // A 4 x 4 DXT1 image is a single block of 8 bytes.
    const std::vector<uint8_t> blocks(8, 0);
    ScopedConsoleCapture console;
    device.UploadTexture2D(dxt, 2, blocks.data(), blocks.size(), 4, 4, kTexFormatDXT1, 1, 0);
    EXPECT_NE(console.text.find("WARNING: DXT texture format is not supported, decompressing texture\n"), std::string::npos) << console.text;
    ASSERT_NE(GetMetalTexture(dxt), nullptr);
    EXPECT_EQ(GetMetalTexture(dxt)->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));
    device.DeleteTexture(rgb);
    device.DeleteTexture(dxt);
}

TEST_F(MetalDeviceTest, UploadsRefuseWhatCannotBeMade)
{
    GfxDeviceMetal& device = *CreateDevice();
    const uint8_t pixels[64] = {};
    const TextureID empty = device.CreateTextureID();
    // A zero width ends the upload before anything is registered, so the id has no record at all.
    device.UploadTexture2D(empty, 2, pixels, sizeof(pixels), 0, 4, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(FindTextureRecordMetal(empty), nullptr);

    // A texture Metal cannot create leaves the id without a record, even one it had.
    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, 2, pixels, sizeof(pixels), 4, 4, kTexFormatRGBA32, 1, 0);
    ASSERT_NE(FindTextureRecordMetal(id), nullptr);
    // A width of 20000 is beyond what the device accepts, and the validation failure is captured
    // so that it can be counted. The earlier 4 x 4 texture does not survive the failed
    // replacement.
    const auto failures = ExpectValidationFailures([&] { device.UploadTexture2D(id, 2, nullptr, 0, 20000, 4, kTexFormatRGBA32, 1, 0); });
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(FindTextureRecordMetal(id), nullptr);

    // Data shorter than its mips: what fits is uploaded and both sizes are told.
    const TextureID shortId = device.CreateTextureID();
    // Level 0 needs 64 bytes and level 1 needs 16, but only 64 + 15 = 79 are given. The call
    // returns 1, and level 0 arrives complete.
    const std::vector<uint8_t> data = MetalTexturesTestsDetail::Pattern(4 * 4 * 4 + 2 * 2 * 4 - 1);
    EXPECT_EQ(UploadTextureMetal(device.GetMTLDevice(), shortId, 2, kTexFormatRGBA32, data.data(), data.size(), data.size(), 4, 4, 1, 3, 0), 1);
    ASSERT_NE(GetMetalTexture(shortId), nullptr);
    EXPECT_EQ(ReadTexture(GetMetalTexture(shortId)), std::vector<uint8_t>(data.begin(), data.begin() + 64));
    device.DeleteTexture(shortId);
}

TEST_F(MetalDeviceTest, SurfaceTextures)
{
    GfxDeviceMetal& device = *CreateDevice();
    MTLDevice* metal = device.GetMTLDevice();

    // A surface that is never resolved keeps its 4 samples and gets no resolve texture, which
    // saves the memory for it.
    RenderColorSurfaceMetal* msaa = NewColor(8, 8, 4, 7, kSurfaceNeverResolved);
    EXPECT_EQ(msaa->texture->SampleCount(), 4u);
    EXPECT_FALSE(msaa->resolveTexture);

    // Built by hand and not by the fixture, so the test must release its textures itself before
    // the surface leaves scope.
    RenderColorSurfaceMetal single;
    single.colorSurface = 1, single.width = single.height = 8, single.samples = 4, single.format = 7;
    // With this flag the main texture has 1 sample although the surface asks for 4, yet a resolve
    // texture is still created.
    single.metalFlags = kSurfaceRenderSingleSample;
    CreateColorSurfaceTextures(metal, &single, 7);
    EXPECT_EQ(single.texture->SampleCount(), 1u);
    EXPECT_EQ(single.texture->TextureType(), uint32_t(MTLTextureType2D));
    ASSERT_TRUE(single.resolveTexture);
    ReleaseSurfaceTextures(&single);

    RenderDepthSurfaceMetal volume;
    // A 3D depth surface is turned into a 2D one, and the surface's own dimension field is
    // rewritten to match, so later code sees what was really created.
    volume.width = volume.height = 4, volume.volumeDepth = 4, volume.dimension = kSurfaceDimension3D;
    CreateDepthSurfaceTextures(metal, &volume, 2);
    EXPECT_EQ(volume.dimension, kSurfaceDimension2D);
    EXPECT_EQ(volume.texture->TextureType(), uint32_t(MTLTextureType2D));
    EXPECT_EQ(volume.texture->PixelFormat(), uint32_t(MTLPixelFormatDepth32Float));
    EXPECT_EQ(volume.stencilTexture->PixelFormat(), uint32_t(MTLPixelFormatStencil8));
    ReleaseSurfaceTextures(&volume);

    struct Case
    {
        int samples;
        uint32_t flags;
        uint32_t expectedSamples, expectedUsage, expectedStorage;
    };
    // A sample count of 3 is raised to 4, while 2 is kept. Usage 5 is shader read (1) plus render
    // target (4), and random write adds shader write (2) for 7. Only the memoryless flag changes
    // the storage mode.
    const Case cases[] = {{3, 0, 4, 5, MTLStorageModeShared}, {2, 0, 2, 5, MTLStorageModeShared},
        {1, kSurfaceRandomWrite, 1, 7, MTLStorageModeShared}, {1, kSurfaceMemoryless, 1, 5, MTLStorageModeMemoryless}};
    for (const Case& c : cases)
    {
        RenderColorSurfaceMetal s;
        s.colorSurface = 1, s.width = s.height = 4, s.samples = c.samples, s.flags = c.flags;
        // Only a descriptor is made, so there is no texture to release afterwards.
        const MetalTextureDesc d = MakeSurfaceTextureDescriptor(metal, &s, MTLPixelFormatRGBA8Unorm);
        EXPECT_EQ(d.sampleCount, c.expectedSamples) << c.samples;
        EXPECT_EQ(d.usage, c.expectedUsage) << c.flags;
        EXPECT_EQ(d.storageMode, c.expectedStorage) << c.flags;
    }

    RenderColorSurfaceMetal* resolved = NewColor(8, 8, 2);
    device.SetRenderSurfaceName(resolved, "Scene");
    ASSERT_TRUE(resolved->resolveTexture);
    EXPECT_EQ(resolved->resolveTexture->Label(), "Scene MSAA resolved");
    // The record and the surface refer to the same resolve texture, so sampling by texture id
    // reads the resolved image.
    EXPECT_EQ(FindTextureRecordMetal(resolved->textureID)->resolvedTexture.Get(), resolved->resolveTexture.Get());

    RenderColorSurfaceMetal proxy;
    // These values are set only to be overwritten: a display surface always comes out as
    // single-sample, 2D, with format and volume depth 0, even though a cube is requested in the
    // call below.
    proxy.colorSurface = 1, proxy.samples = 4, proxy.format = 9, proxy.volumeDepth = 3;
    MetalDisplaySurfaceDesc desc;
    desc.width = 32, desc.height = 16, desc.backBuffer = 1;
    EXPECT_EQ(CreateDisplaySurface(&proxy, true, kSurfaceDimensionCube, TextureID(5), MTLPixelFormatBGRA8Unorm, kSurfaceNoBackingTexture, desc),
        &proxy);
    EXPECT_EQ(proxy.samples, 1);
    EXPECT_EQ(proxy.flags, uint32_t(kSurfaceNoBackingTexture));
    EXPECT_EQ(proxy.dimension, kSurfaceDimension2D);
    EXPECT_EQ(proxy.volumeDepth, 0);
    EXPECT_EQ(proxy.format, 0);
    EXPECT_EQ(proxy.width, 32);
    EXPECT_EQ(proxy.backBuffer, 1);
    // The flag means no texture stands behind the surface, so its pixel format is 0 despite the
    // BGRA8 format passed in.
    EXPECT_EQ(GetSurfacePixelFormat(&proxy), 0u);
}

TEST_F(MetalDeviceTest, ViewPairsRefuseARenderTargetFormatChangeUnlessAllowed)
{
    GfxDeviceMetal& device = *CreateDevice();
    const TextureID rgba = device.CreateTextureID(), bgra = device.CreateTextureID(), same = device.CreateTextureID();
    // Three levels here against one in the others, so the pair can copy only the smaller count, 1.
    device.UploadTexture2D(rgba, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 3, 0);
    device.UploadTexture2D(bgra, 2, nullptr, 0, 4, 4, kTexFormatBGRA32, 1, 0);
    device.UploadTexture2D(same, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);

    TextureViewPair pair = PrepareTextureViewPair(rgba, same, false);
    EXPECT_TRUE(pair.ready && pair.copyValid);
    EXPECT_EQ(pair.mipCount, 1u);
    // Equal formats need no view, so the destination is the texture itself.
    EXPECT_EQ(pair.destination.Get(), GetMetalTexture(same));

    pair = PrepareTextureViewPair(rgba, bgra, false);
    // Both textures exist, so the pair is ready, but copying between different formats was not
    // allowed and copyValid stays false. Callers have to check both fields.
    EXPECT_TRUE(pair.ready);
    EXPECT_FALSE(pair.copyValid);

    pair = PrepareTextureViewPair(rgba, bgra, true);
    EXPECT_TRUE(pair.copyValid);
    ASSERT_TRUE(pair.destination);
    // The destination becomes a view of the BGRA texture in the source's RGBA8 format, so a copy
    // moves the bytes as they are, without swapping channels.
    EXPECT_TRUE(pair.destination->IsView());
    EXPECT_EQ(pair.destination->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));

    // A new id has no texture yet, so the pair cannot even be prepared, whatever the last argument
    // allows.
    EXPECT_FALSE(PrepareTextureViewPair(rgba, device.CreateTextureID(), true).ready);
    for (TextureID id : {rgba, bgra, same})
        device.DeleteTexture(id);
}
