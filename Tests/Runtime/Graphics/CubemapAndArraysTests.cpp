// Cube maps, cube arrays, 2D arrays and volume textures on the recording device: the creation
// rules against the device's limits, the sizes and fill of new CPU data, the uploads they record,
// mip rebuilding, and their stored forms (layout, older versions, records that do not hold
// together).
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace CubemapAndArraysTestsDetail
{
// Checks the four layered texture classes without a GPU: a recording device keeps the calls they
// make, and the tests compare those calls, the CPU data and the logged messages with exact values.
// Device limits are global capabilities which SetUp sets and single tests then narrow before
// creating textures, since creation reads them. Textures come from the fixture, which owns them
// until TearDown. For the stored forms, a hand-written volume record is stored and read into a
// real object, so that older versions and contradictory sizes can be produced, while real objects
// are written, read into fresh ones and written again.
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLog& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

// Compares one byte at a time so that the fill of new storage can be checked over its whole
// length. An empty range counts as a match.
bool AllBytesAre(const uint8_t* data, size_t size, uint8_t value)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] != value)
            return false;
    return true;
}

// Keeps the created textures and gives the classes a device that supports volumes, arrays and cube
// arrays. Tests that need a refusal switch a capability off or lower a limit themselves.
class CubemapAndArrays : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Set after the base SetUp and before each test, so limits that an earlier test lowered
        // among these four do not carry over.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = true;
        caps.has3DAndArrayTextures = true;
        caps.hasCubemapArrayTextures = true;
        caps.maxTextureArraySlices = 2048;
    }
    void TearDown() override
    {
        // The textures are deleted before the base class takes down what its SetUp prepared.
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        m_Objects.clear();
        TextureTest::TearDown();
    }
    template<class T>
    T* New(const TypeRecord& type)
    {
        // The fixture keeps the pointer and deletes it in TearDown, so callers must not delete the
        // texture.
        T* texture = RegisteredClassesScope::Produce<T>(type);
        m_Objects.push_back(texture);
        return texture;
    }
    Cubemap* NewCube() { return New<Cubemap>(ClassType::Cubemap); }
    CubemapArray* NewCubeArray() { return New<CubemapArray>(ClassType::CubemapArray); }
    Texture2DArray* NewArray() { return New<Texture2DArray>(ClassType::Texture2DArray); }
    Texture3D* NewVolume() { return New<Texture3D>(ClassType::Texture3D); }
    void BinaryRead(Object& object, const std::vector<uint8_t>& bytes)
    {
        // The bytes are cut into blocks of 256, so a longer record is read across block borders.
        // The copy must stay alive until TransferRead returns, because the cacher reads from its
        // blocks.
        BlockCopy copy(bytes, 256);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, bytes.size());
        object.TransferRead(read);
    }

private:
    // Owned; emptied in TearDown.
    std::vector<Object*> m_Objects;
};

// ---- cube maps ----

TEST_F(CubemapAndArrays, CubemapInitialisationWantsSquareFacesAndTheDevicesSizeSupport)
{
    struct Case
    {
        // The npot value goes into the device capabilities: 0 refuses sizes that are not powers of
        // two, 1 takes them without a mip chain and 2 takes them with one. A mip count of -1 asks
        // for the full chain.
        int width, height, npot, mipCount;
        const char* message; // null: accepted
    };
    // The 100 x 100 rows differ just in support and mip count, which shows that restricted support
    // refuses 3 levels but accepts 1. The last row shows that a power of two needs no support at
    // all.
    const Case cases[] = {
        {64, 32, 2, 1, "Cubemap faces must be square"},
        {100, 100, 0, 1, "NPOT Cubemaps are not supported"},
        {100, 100, 1, 3, "NPOT Cubemaps are not supported"}, // restricted support takes no chain
        {100, 100, 1, 1, nullptr},
        {100, 100, 2, -1, nullptr},
        {64, 64, 0, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " npot " << c.npot << " mips " << c.mipCount);
        // InitTexture reads this capability, so it has to be set before the call.
        GetGraphicsCaps().npotSupport = c.npot;
        Cubemap* cube = NewCube();
        LogCapture log;
        // The image count is deliberately 1 and the mipmap flag is passed in each row, so the mip
        // count alone decides whether there is a chain.
        const bool accepted = cube->InitTexture(c.width, c.height, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, c.mipCount, 0, kTexDimCUBE);
        EXPECT_EQ(accepted, c.message == nullptr);
        if (c.message != nullptr)
        {
            // Comparing the whole list shows that a refusal logs one message and stops there.
            EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
            EXPECT_EQ(cube->GetPixelData(), nullptr);
            continue;
        }
        EXPECT_TRUE(log.Entries().empty());
        ASSERT_NE(cube->GetPixelData(), nullptr);
        EXPECT_EQ(cube->GetPixelData()->imageCount, 6) << "an image count of 1 still gives six faces";
        EXPECT_EQ(cube->GetImageCount(), 6);
        EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
    }
}

TEST_F(CubemapAndArrays, CubemapUploadsSixFacesThroughTheCubeUploadAndClampsItsWraps)
{
    Cubemap* cube = NewCube();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE));
    cube->SetName("Sky");
    // Starting from repeat makes the clamped values below evidence that the upload changed them.
    cube->GetSettings().m_WrapU = cube->GetSettings().m_WrapV = cube->GetSettings().m_WrapW = kTexWrapRepeat;
    Texture2DImageData* data = cube->GetPixelData();
    // Each byte holds the low eight bits of its offset, so any byte of the recorded upload tells
    // where it came from.
    for (size_t i = 0; i < data->GetTotalImageBytes(); ++i)
        data->data[i] = static_cast<uint8_t>(i);
    // Calls made by the creation are dropped, so that the counts below belong to the upload.
    device.ClearCalls();
    cube->UploadTexture();
    const std::vector<RecordedGfxCall> uploads = Calls(kGfxSlotUploadTextureCube);
    ASSERT_EQ(uploads.size(), 1u);
    const size_t face = CalculateMipMapChainSize(4, 4, kTexFormatRGBA32, 3);
    // The recorded numbers are the texture, the bytes of one face, the face width, the format, the
    // level count and the upload flags. A face is 64 + 16 + 4 = 84 bytes.
    EXPECT_EQ(uploads[0].ints, (std::vector<int64_t>{cube->GetOwnTextureID().m_ID, int64_t(face), 4, kTexFormatRGBA32, 3,
                                   kUploadTextureDataByReference}));
    ASSERT_EQ(uploads[0].bytes.size(), face * 6);
    // The last face starts at 5 * 84 = 420, which the fill stored as 420 - 256 = 164.
    EXPECT_EQ(uploads[0].bytes[face * 5], static_cast<uint8_t>(face * 5));
    EXPECT_EQ(cube->GetSettings().m_WrapU, kTexWrapClamp);
    EXPECT_EQ(cube->GetSettings().m_WrapV, kTexWrapClamp);
    EXPECT_EQ(cube->GetSettings().m_WrapW, kTexWrapClamp);
    const std::vector<RecordedGfxCall> params = Calls(kGfxSlotSetTextureParams);
    ASSERT_FALSE(params.empty());
    // The clamp must also reach the device and not just the settings object, so the last recorded
    // parameters are looked at.
    EXPECT_EQ(ParamsOf(params.back()).wrapU, kTexWrapClamp);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(cube->GetOwnTextureID()), cube);
    EXPECT_NE(cube->GetPixelData(), nullptr) << "a readable cube map keeps its faces";

    cube->SetIsReadable(false);
    cube->UploadTexture();
    EXPECT_EQ(cube->GetPixelData(), nullptr) << "one that is not readable drops them";
    LogCapture log;
    // Without pixels there are no six faces to work on. Rebuilding and uploading both report this
    // and return, each with its own message.
    cube->RebuildMipMap();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Cubemap must have 6 faces"});
    log.Clear();
    cube->UploadTexture();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"});
}

TEST_F(CubemapAndArrays, CubemapMipRebuildsWorkFacebyFaceAndRefuseCompressedData)
{
    Cubemap* cube = NewCube();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE));
    Texture2DImageData* data = cube->GetPixelData();
    // Fills level 0 alone, 16 bytes for 2 x 2 pixels, with a different value for each face.
    for (int face = 0; face < 6; ++face)
        std::memset(data->GetImageData(face), face * 10, 16);
    cube->RebuildMipMap();
    // Byte 16 is the first of level 1. Four pixels of 30 average to 30 on face 3, while a mixture
    // with a neighbouring face would give another value.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data->GetImageData(face)[16], face * 10) << "face " << face << " level 1 averages only its own face";

    Cubemap* compressed = NewCube();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE));
    LogCapture log;
    // The format has a mip chain here, so the rebuild has work to do and must refuse it with a
    // message.
    compressed->RebuildMipMap();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});

    Cubemap* single = NewCube();
    // The same compressed format with one level: the check for mip maps comes before the one for
    // compression, so the call is silent.
    ASSERT_TRUE(single->InitTexture(8, 8, kTexFormatDXT1, 0, 6, 1, 0, kTexDimCUBE));
    log.Clear();
    single->RebuildMipMap();
    EXPECT_TRUE(log.Entries().empty()) << "without mip maps nothing happens";
}

TEST_F(CubemapAndArrays, CrunchedCubemapThatCannotBeDecodedIsNotUploaded)
{
    Cubemap* cube = NewCube();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatDXT1Crunched, 0, 6, 1, 0, kTexDimCUBE));
    // Crunched storage is sized by its stream: give it one that is not a Crunch stream.
    cube->GetPixelData()->data.resize_initialized(100, 0x5A);
    // Integer division gives 16 bytes a face, and six of those, 96, stay within the 100 bytes
    // stored.
    cube->GetPixelData()->imageSize = 100 / 6;
    device.ClearCalls();
    LogCapture log;
    cube->UploadTexture();
    EXPECT_EQ(log.Count("Decrunching failed."), 1u);
    // Failure must stop before the device is called, and the texture must not claim to be
    // uploaded.
    EXPECT_TRUE(Calls(kGfxSlotUploadTextureCube).empty());
    EXPECT_FALSE(cube->IsUploaded());
}

TEST_F(CubemapAndArrays, CubemapStoresItsSourceTexturesAfterTheTexture2DFields)
{
    Cubemap* cube = NewCube();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6, 1, 0, kTexDimCUBE));
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    // Two entries in place of the six a new cube map has, so that a reader which assumed six would
    // lose its place or change the count.
    cube->GetSourceTextures().resize_initialized(2, PPtr<Texture2D>());
    const std::vector<uint8_t> bytes = WriteObjectBytes(*cube, 0);
    Cubemap* copy = NewCube();
    BinaryRead(*copy, bytes);
    EXPECT_EQ(copy->GetSourceTextures().size(), 2u) << "any stored count is kept";
    ASSERT_NE(copy->GetPixelData(), nullptr);
    EXPECT_EQ(copy->GetPixelData()->imageCount, 6);
    // Writing the copy again compares the fields that have no check of their own here, pixels and
    // settings included.
    EXPECT_EQ(WriteObjectBytes(*copy, 0), bytes);
    // The list follows the stored pixels: a count, then 12 bytes an entry.
    EXPECT_EQ(bytes.size() % 4, 0u);
    // Counted from the end: two entries of 12 bytes and the 4 bytes of the count before them. The
    // low byte of the count is stored first, so it holds the 2.
    const size_t at = bytes.size() - 4 - 2 * 12;
    EXPECT_EQ(bytes[at], 2);
}

// ---- cube arrays ----

TEST_F(CubemapAndArrays, CubeArrayCreationChecksTheDeviceInOrder)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxTextureSize = 2048;
    // A cube uses six slices, so 60 slices give the limit of 10 cubes that the messages name.
    caps.maxTextureArraySlices = 60;
    struct Case
    {
        bool supported;
        int width, height, count, format;
        const char* message;
    };
    // Each row breaks a single rule and is valid otherwise, so its one message shows which check
    // refused it. Both ends of the cube count are tried, 0 and 11.
    const Case cases[] = {
        {false, 4, 4, 1, kTexFormatRGBA32, "TextureCubeArray is not supported on this platform/GPU"},
        {true, 4, 4, 1, 37, "Invalid texture format (37) for TextureCubeArray"},
        {true, 0, 4, 1, kTexFormatRGBA32, "TextureCubeArray has out of range width (got 0 max supported 2048)"},
        {true, 4, 2049, 1, kTexFormatRGBA32, "TextureCubeArray has out of range height (got 2049 max supported 2048)"},
        {true, 4, 4, 0, kTexFormatRGBA32, "TextureCubeArray has out of range cubemap count (got 0 max supported 10)"},
        {true, 4, 4, 11, kTexFormatRGBA32, "TextureCubeArray has out of range cubemap count (got 11 max supported 10)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        caps.hasCubemapArrayTextures = c.supported;
        CubemapArray* texture = NewCubeArray();
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.count, c.format, false));
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
        // A refusal comes before any storage is made.
        EXPECT_EQ(texture->GetImageData(), nullptr);
    }
    caps.hasCubemapArrayTextures = true;
    CubemapArray* texture = NewCubeArray();
    // Faces are square with the width as their side: 4 x 16 is accepted and stored as 4 x 4. Ten
    // cubes is exactly the limit and gives 60 faces.
    ASSERT_TRUE(texture->InitTexture(4, 16, 10, kTexFormatRGBA32, true)) << "the height is only checked";
    EXPECT_EQ(texture->GetDataHeight(), 4);
    EXPECT_EQ(texture->GetImageCount(), 60);
    EXPECT_EQ(texture->GetBytesPerFace(), CalculateMipMapChainSize(4, 4, kTexFormatRGBA32, 3));
    // New storage is filled with 0xFF over all levels of all faces, not just the first level.
    EXPECT_TRUE(AllBytesAre(texture->GetImageData(), texture->GetImageDataSize(), 0xFF));
}

TEST_F(CubemapAndArrays, CubeArraysUpToTwoGigabytesAreAccepted)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Room for 70 cubes, so that 65 pass the count check and are refused for their size alone.
    caps.maxTextureArraySlices = 6 * 70;
    CubemapArray* texture = NewCubeArray();
    // All 11 levels of a 1024 face, 4194304 bytes for the first and about a third more for the
    // rest. 65 cubes of six faces come to 2,181,037,560 bytes, above 2^31 = 2,147,483,648, while
    // 64 cubes end 512 bytes below it.
    const uint64_t face = CalculateMipMapChainSize(1024, 1024, kTexFormatARGB32, 11);
    EXPECT_EQ(face, 5592404u);
    LogCapture log;
    EXPECT_FALSE(texture->InitTexture(1024, 1024, 65, kTexFormatARGB32, true));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"TextureCubeArray is too large; only support up to 2GB sizes"});
    // 64 cubes take 2,147,483,136 bytes: accepted when the memory is there.
    log.Clear();
    // The allocation may fail on a small machine. The test then skips the content checks but still
    // expects that nothing was logged.
    if (texture->InitTexture(1024, 1024, 64, kTexFormatARGB32, true))
    {
        EXPECT_EQ(texture->GetImageDataSize(), 2147483136u);
        // Reading the last byte shows that the fill reached the end and that offsets this close to
        // 2^31 are handled.
        EXPECT_EQ(texture->GetImageData()[2147483135u], 0xFF);
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CubemapAndArrays, CubeArrayUploadsEveryFaceAndRebuildsMipsFaceByFace)
{
    CubemapArray* texture = NewCubeArray();
    ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    // A 2 x 2 face with its chain is 16 + 4 = 20 bytes, so the twelve faces take 240.
    const uint32_t face = texture->GetBytesPerFace();
    for (int i = 0; i < 12; ++i)
        std::memset(texture->GetImageData() + i * face, i, 16);
    device.ClearCalls();
    // Passing true rebuilds the lower levels before uploading, so the recorded bytes already
    // contain them.
    texture->Apply(true);
    const std::vector<RecordedGfxCall> uploads = Calls(kGfxSlotUploadTextureCubeArray);
    ASSERT_EQ(uploads.size(), 1u);
    // After the texture come the bytes of one face, the side, the number of cubes (not faces), the
    // format, the level count and the flags.
    EXPECT_EQ(uploads[0].ints, (std::vector<int64_t>{texture->GetOwnTextureID().m_ID, face, 2, 2, kTexFormatRGBA32, 2, 0}));
    ASSERT_EQ(uploads[0].bytes.size(), size_t(face) * 12);
    // Level 0 of face i was filled with i, so its single level 1 pixel must average to i as well.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(uploads[0].bytes[i * face + 16], i) << "face " << i;
    EXPECT_TRUE(texture->IsUploaded());
    texture->SetIsReadable(false);
    texture->UploadTexture();
    EXPECT_EQ(texture->GetImageData(), nullptr);
    ImageRef destination;
    // Extraction works from the CPU data, which the upload has just dropped, so it reports
    // failure.
    EXPECT_FALSE(texture->ExtractImage(destination, kBlitCopy, false, 0));

    // An uninitialised cube array on a device without support: the upload returns quietly, with
    // neither a device call nor a message.
    GetGraphicsCaps().hasCubemapArrayTextures = false;
    CubemapArray* unsupported = NewCubeArray();
    device.ClearCalls();
    LogCapture log;
    unsupported->UploadTexture();
    EXPECT_TRUE(Calls(kGfxSlotUploadTextureCubeArray).empty());
    EXPECT_TRUE(log.Entries().empty());
}

// ---- 2D arrays and volumes ----

TEST_F(CubemapAndArrays, ArrayAndVolumeCreationRulesAndMessages)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Arrays are held to this limit directly. The volume rows are refused above 2048 even though
    // this value is 4096.
    caps.maxTextureSize = 4096;
    caps.maxTextureArraySlices = 256;
    struct Case
    {
        bool volume;
        int npot;
        int width, height, depth, format;
        bool mips;
        const char* message; // null: accepted
    };
    // Limits are inclusive: 256 layers pass and 257 do not. Arrays refuse a height of 0, while a
    // volume accepts a width of 0 and refuses just the negative size. Arrays take compressed
    // formats and volumes do not. With restricted support, a 3 x 4 x 4 volume is refused with mip
    // maps and accepted without.
    const Case cases[] = {
        {false, 2, 4, 4, 256, kTexFormatRGBA32, false, nullptr},
        {false, 2, 4, 4, 257, kTexFormatRGBA32, false, "Texture2DArray has out of range depth (got 257 max supported 256)"},
        {false, 2, 4097, 4, 1, kTexFormatRGBA32, false, "Texture2DArray has out of range width (got 4097 max supported 4096)"},
        {false, 2, 4, 0, 1, kTexFormatRGBA32, false, "Texture2DArray has out of range height (got 0 max supported 4096)"},
        {false, 2, 4, 4, 1, 0, false, "Invalid texture format (0) for Texture2DArray"},
        {false, 2, 4, 4, 2, kTexFormatDXT5, true, nullptr},
        {true, 2, 2049, 4, 4, kTexFormatRGBA32, false, "Texture3D has out of range width / height / depth (2049x4x4, max allowed 2048)"},
        {true, 2, 4, -1, 4, kTexFormatRGBA32, false, "Texture3D has out of range width / height / depth (4x-1x4, max allowed 2048)"},
        {true, 2, 0, 4, 4, kTexFormatRGBA32, false, nullptr},
        {true, 1, 3, 4, 4, kTexFormatRGBA32, true, "NPOT Texture3D is not supported (3x4x4)"},
        {true, 1, 3, 4, 4, kTexFormatRGBA32, false, nullptr},
        {true, 2, 4, 4, 4, kTexFormatDXT1, false, "Texture3D does not support compressed formats (format 10)"},
        {true, 2, 4, 4, 4, 37, false, "Invalid texture format (37) for Texture3D"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.volume ? "3D " : "array ") << c.width << "x" << c.height << "x" << c.depth);
        caps.npotSupport = c.npot;
        // Both classes are driven through their common base. The cast gives the two branches of
        // the conditional one type.
        SlicedTexture* texture = c.volume ? static_cast<SlicedTexture*>(NewVolume()) : NewArray();
        LogCapture log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.depth, c.format, c.mips), c.message == nullptr);
        if (c.message != nullptr)
            EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(log.Entries().empty());
    }
    // The size and format used here are valid, so the missing capability is the sole reason for
    // the refusal.
    caps.has3DAndArrayTextures = false;
    LogCapture log;
    EXPECT_FALSE(NewArray()->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Texture2DArray is not supported on this platform/GPU"});
}

TEST_F(CubemapAndArrays, NewArraysAreFilledWithFFAndNewVolumesWithCD)
{
    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(16, 16, 16, kTexFormatARGB32, true));
    EXPECT_EQ(volume->GetMipCount(), 5);
    // The depth halves together with the other sides: 16384 + 2048 + 256 + 32 + 4 = 18724 bytes
    // over five levels.
    EXPECT_EQ(volume->GetImageDataSize(), 18724u);
    EXPECT_EQ(CalculateVolumeMipChainSize(5, 16, 16, 16, kTexFormatARGB32), 18724u);
    EXPECT_TRUE(AllBytesAre(volume->GetImageData(), 18724, 0xCD));
    // The storage runs 4 bytes beyond the size the volume reports. Those bytes are zero and not
    // part of the fill.
    EXPECT_TRUE(AllBytesAre(volume->GetImageData() + 18724, 4, 0)) << "the spare pixel";
    EXPECT_EQ(CalculateVolumeMipChainSize(0, 16, 16, 16, kTexFormatARGB32), 0u);

    Texture2DArray* array = NewArray();
    ASSERT_TRUE(array->InitTexture(8, 4, 3, kTexFormatRGBA32, true));
    // The longer side sets the count: 8 x 4, 4 x 2, 2 x 1 and 1 x 1 make four levels, 172 bytes a
    // slice.
    EXPECT_EQ(array->GetMipCount(), 4);
    EXPECT_EQ(array->GetSliceSize(), CalculateMipMapChainSize(8, 4, kTexFormatRGBA32, 4));
    EXPECT_EQ(array->GetImageDataSize(), array->GetSliceSize() * 3);
    EXPECT_TRUE(AllBytesAre(array->GetImageData(), array->GetImageDataSize(), 0xFF));
}

TEST_F(CubemapAndArrays, ArraysAndVolumesUploadTheirWholeDataAndSkipWithoutIt)
{
    Texture2DArray* array = NewArray();
    ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, true));
    // Each slice gets its own value in level 0 alone, so its level 1 has to come from the rebuild.
    for (int slice = 0; slice < 3; ++slice)
        std::memset(array->GetImageData() + slice * array->GetSliceSize(), 40 + slice, 16);
    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    // The two slices hold 7 and 9, so an average over both can be told from an average over one.
    std::memset(volume->GetImageData(), 7, 16);
    std::memset(volume->GetImageData() + 16, 9, 16);
    device.ClearCalls();
    array->Apply(true);
    volume->Apply(true);
    const std::vector<RecordedGfxCall> arrays = Calls(kGfxSlotUploadTexture2DArray);
    ASSERT_EQ(arrays.size(), 1u);
    // The array's call carries the stride from slice to slice, here 20 bytes, before the sizes.
    // The volume's call below has no such number, because its levels are not split by slice.
    EXPECT_EQ(arrays[0].ints, (std::vector<int64_t>{array->GetOwnTextureID().m_ID, int64_t(array->GetSliceSize()), 2, 2, 3,
                                  kTexFormatRGBA32, 2, 0}));
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_EQ(arrays[0].bytes[slice * array->GetSliceSize() + 16], 40 + slice) << "each slice's level 1 from its own level 0";
    const std::vector<RecordedGfxCall> volumes = Calls(kGfxSlotUploadTexture3D);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].ints, (std::vector<int64_t>{volume->GetOwnTextureID().m_ID, 2, 2, 2, kTexFormatRGBA32, 2, 0}));
    // 32 bytes for the eight pixels of level 0 and 4 for the single pixel of level 1, which
    // therefore starts at byte 32.
    ASSERT_EQ(volumes[0].bytes.size(), 36u);
    EXPECT_EQ(volumes[0].bytes[32], 8) << "level 1 averages both slices";

    // Not readable: the CPU copies go after the upload, and a second upload sends nothing.
    array->SetIsReadable(false);
    volume->SetIsReadable(false);
    array->UploadTexture();
    volume->UploadTexture();
    EXPECT_EQ(array->GetImageData(), nullptr);
    EXPECT_EQ(volume->GetImageData(), nullptr);
    // The previous uploads did send data, so they are cleared before checking that these send
    // nothing.
    device.ClearCalls();
    array->UploadTexture();
    volume->UploadTexture();
    EXPECT_TRUE(Calls(kGfxSlotUploadTexture2DArray).empty());
    EXPECT_TRUE(Calls(kGfxSlotUploadTexture3D).empty());
}

// ---- stored forms ----

struct StoredVolume
{
    // Selects the stored layout: version 2 writes a mip count, version 1 a mip flag.
    int version = 2;
    std::string name = "V";
    int32_t forcedFallback = 4;
    bool downscale = false;
    int32_t width = 32, height = 16, depth = 8, format = kTexFormatRGBA32, mipCount = 1;
    bool mipMap = false;
    // Set apart from the image's real length, so that a test can store two sizes that contradict
    // each other.
    uint32_t dataSize = 0;
    GLTextureSettings settings;
    bool readable = true;
    std::vector<uint8_t> image;
    StreamingInfo stream;

    static const char* GetTypeString() { return "Texture3D"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(name, "m_Name");
        t.Transfer(forcedFallback, "m_ForcedFallbackFormat");
        t.Transfer(downscale, "m_DownscaleFallback");
        // Two flags have just been written, so the stream is padded before the first integer.
        t.Align();
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(depth, "m_Depth");
        t.Transfer(format, "m_Format");
        // One of the two fields is stored, never both, and the alignment after it makes up for the
        // single byte of the flag.
        if (version >= 2)
            t.Transfer(mipCount, "m_MipCount");
        else
            t.Transfer(mipMap, "m_MipMap");
        t.Align();
        t.Transfer(dataSize, "m_DataSize");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(readable, "m_IsReadable");
        t.Align();
        unsigned size = static_cast<unsigned>(image.size());
        // The size is passed by address because a reader fills it in. The resize then makes room
        // for the bytes, and when writing it changes nothing.
        t.TransferTypeless(&size, "image data");
        image.resize(size);
        t.TransferTypelessData(size, image.data());
        t.TransferStreamingInfo(stream);
    }
};

// Gives ObjectTransferVia the type name under which it stores an object. The two structs below do
// the same for their classes.
struct VolumeName
{
    static constexpr const char* kTypeName = "Texture3D";
};

struct ArrayName
{
    static constexpr const char* kTypeName = "Texture2DArray";
};
struct CubeArrayName
{
    static constexpr const char* kTypeName = "CubemapArray";
};

// The top-level field names of the object's stored form, and whether its binary form reads back
// into a fresh object of the class as the same bytes.
template<class Name>
std::vector<std::string> FieldNamesAndRoundTrip(Object& object, Object& fresh, bool& sameBytes)
{
    ObjectTransferVia<Name> via{&object};
    StoredObject stored = Store(via);
    std::vector<std::string> names;
    // Walks just the direct children of the root, so the inner fields of the texture settings or
    // the stream data are not listed.
    for (TypeTreeCursor child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<uint8_t> bytes = WriteObjectBytes(object, 0);
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(0).InitRead(cacher, 0, bytes.size());
    fresh.TransferRead(read);
    // Comparing the rewritten bytes covers each stored field, without needing a getter for it.
    sameBytes = WriteObjectBytes(fresh, 0) == bytes;
    return names;
}

TEST_F(CubemapAndArrays, StoredFormsKeepTheirFieldOrderAndRoundTrip)
{
    Texture3D* volume = NewVolume();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    Texture2DArray* array = NewArray();
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    CubemapArray* cubes = NewCubeArray();
    ASSERT_TRUE(cubes->InitTexture(2, 2, 1, kTexFormatRGBA32, false));
    // Only the first 8 bytes change. The rest keeps the fill of new storage, so the round trip
    // carries two different values.
    std::memset(volume->GetImageData(), 3, 8);
    std::memset(array->GetImageData(), 4, 8);
    std::memset(cubes->GetImageData(), 5, 8);
    // These three fields open each of the three records.
    const std::vector<std::string> head = {"m_Name", "m_ForcedFallbackFormat", "m_DownscaleFallback"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    bool same = false;
    EXPECT_EQ(FieldNamesAndRoundTrip<VolumeName>(*volume, *NewVolume(), same),
        with({"m_Width", "m_Height", "m_Depth", "m_Format", "m_MipCount", "m_DataSize", "m_TextureSettings", "m_IsReadable", "image data",
            "m_StreamData"}))
        << "no colour space in a volume's record";
    EXPECT_TRUE(same);
    EXPECT_EQ(FieldNamesAndRoundTrip<ArrayName>(*array, *NewArray(), same),
        with({"m_Width", "m_Height", "m_Depth", "m_Format", "m_MipCount", "m_DataSize", "m_TextureSettings", "m_ColorSpace", "m_IsReadable",
            "image data", "m_StreamData"}));
    EXPECT_TRUE(same);
    // A cube array stores its width and its cube count but no height, since its faces are square.
    EXPECT_EQ(FieldNamesAndRoundTrip<CubeArrayName>(*cubes, *NewCubeArray(), same),
        with({"m_Width", "m_CubemapCount", "m_Format", "m_MipCount", "m_DataSize", "m_TextureSettings", "m_ColorSpace", "m_IsReadable",
            "image data", "m_StreamData"}));
    EXPECT_TRUE(same);
}

TEST_F(CubemapAndArrays, VolumesOfTheFirstVersionTakeTheirChainFromTheMipFlag)
{
    StoredVolume old;
    old.version = 1;
    // The mip count of the record stays at 1 but is not written in version 1, so the flag is all
    // the reader has to go by.
    old.mipMap = true;
    // The longest side, 32, gives six levels: 16384 + 2048 + 256 + 32 + 8 + 4 = 18732 bytes. A
    // reader that worked out another chain would find this size wrong and drop the data.
    old.dataSize = static_cast<uint32_t>(CalculateVolumeMipChainSize(6, 32, 16, 8, kTexFormatRGBA32));
    old.image.assign(old.dataSize, 0x33);
    StoredObject stored = Store(old);
    Texture3D* volume = NewVolume();
    ObjectTransferVia<VolumeName> via{volume};
    LogCapture log;
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(volume->GetMipCount(), 6);
    ASSERT_NE(volume->GetImageData(), nullptr);
    EXPECT_EQ(volume->GetImageDataSize(), old.dataSize);
}

TEST_F(CubemapAndArrays, StoredRecordsThatDoNotHoldTogetherLoadWithoutCPUData)
{
    struct Case
    {
        const char* what;
        int32_t width, mipCount;
        // The size the record claims, and the number of image bytes it really carries.
        uint32_t dataSize, bytes;
        const char* problem;
    };
    const uint32_t chain = 4 * 2 * 2 * 2; // 2 x 2 x 2 RGBA32, one level
    // Each row is the valid 32-byte record with one contradiction. Three levels are too many
    // because a 2 x 2 x 2 volume ends after two. In the second row the two sizes agree with each
    // other but not with the 32 bytes the dimensions need.
    const Case cases[] = {
        {"the byte count and the data size differ", 2, 1, chain, chain - 4, "28 bytes of image data, a data size of 32"},
        {"the data size is not the chain's", 2, 1, chain + 4, chain + 4, "a data size of 36, 32 expected"},
        {"too many levels", 2, 3, chain, chain, "mip count 3"},
        {"a negative size", -2, 1, chain, chain, "size -2 x 2 x 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredVolume record;
        record.name = "Bad";
        record.width = c.width;
        record.height = record.depth = 2;
        record.mipCount = c.mipCount;
        record.dataSize = c.dataSize;
        record.image.assign(c.bytes, 1);
        StoredObject stored = Store(record);
        Texture3D* volume = NewVolume();
        ObjectTransferVia<VolumeName> via{volume};
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, via);
        // One message for each record: it names the texture and the contradiction found, and no
        // further ones follow.
        EXPECT_EQ(Messages(log), std::vector<std::string>{std::string("Texture 'Bad' has invalid stored data (") + c.problem + ")"});
        EXPECT_EQ(volume->GetImageData(), nullptr);
        // Uploading after a rejected load has to cope with the missing data. Nothing is compared
        // afterwards; the call just has to return.
        volume->UploadTexture();
    }
}
} // namespace CubemapAndArraysTestsDetail
