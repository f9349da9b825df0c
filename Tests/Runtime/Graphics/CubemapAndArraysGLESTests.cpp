// Cube maps, cube arrays, 2D arrays and volume textures uploaded through their classes to the
// OpenGL ES device over Mesa: every face, slice and level GL holds reads back as the class's CPU
// data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/CrunchStreamWriter.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace CubemapAndArraysGLESTestsDetail
{
// Fills textures with a byte pattern on the CPU, uploads them to a real GL device and compares
// what GL holds with the bytes that went in. Start must come first in a test: it makes the device
// current and registers the classes New needs, and TearDown undoes this in reverse. ReadLevel
// fetches one level through a framebuffer, while Sample draws a texture and takes a screenshot,
// for block formats. A derived fixture writes textures to a serialized file with a resource file
// beside it, loads them on the plain device and then through the threaded client, and compares
// both runs.
class CubemapAndArraysGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, 8, 8))
            return false;
        // The device has to be current before the classes are set up, and the one it displaces is
        // kept so that TearDown can put it back.
        m_Previous = SetGfxDevice(device);
        m_Classes = std::make_unique<RegisteredClassesScope>();
        Texture::InitializeClass();
        return true;
    }
    void TearDown() override
    {
        // The blitter lets go of its device objects while the device still exists. The base
        // TearDown at the end takes the device down.
        blitter.Release();
        // A null m_Classes means that Start gave up before replacing the current device, so there
        // is nothing to delete or restore.
        if (m_Classes != nullptr)
        {
            // Textures go first, while their classes are still registered and the device that
            // holds their GL names is still current.
            for (Object* object : m_Objects)
                DeleteObjectInternal(object);
            m_Objects.clear();
            Texture::CleanupClass();
            m_Classes.reset();
            SetGfxDevice(m_Previous);
        }
        GfxDeviceGLESMesa::TearDown();
    }
    template<class T>
    T* New(const TypeRecord& type)
    {
        // The fixture owns what it hands out here. A test must not delete such a texture itself,
        // or TearDown would delete it a second time.
        T* texture = RegisteredClassesScope::Produce<T>(type);
        m_Objects.push_back(texture);
        return texture;
    }

    /// One level of a layer (or cube face) of the texture as GL holds it, RGBA8.
    std::vector<uint8_t> ReadLevel(TextureID id, int level, int layer, int width, int height)
    {
        const TextureGLES* record = FindTextureGLES(id);
        EXPECT_NE(record, nullptr);
        // EXPECT_NE does not leave the function, so an unknown texture returns an empty vector,
        // which then fails the caller's comparison too.
        if (record == nullptr)
            return {};
        // The framebuffer bound on entry is bound again at the end, because the device goes on
        // drawing to it after the read.
        GLint previous = 0;
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // A plain cube map attaches a face by its own target, and the six targets are consecutive:
        // layer 3 is POSITIVE_X + 3, the negative Y face. The other kinds take a layer number,
        // which is a slice of an array or volume, or cube * 6 + face in a cube array.
        if (record->target == GL_TEXTURE_CUBE_MAP)
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer),
                record->name, level);
        else
            gl().glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, record->name, level, layer);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
        // With alignment 1 GL writes the rows without gaps, whatever alignment was set before, so
        // width * height * 4 bytes are exactly filled.
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl().glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        gl().glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    static void Pattern(uint8_t* data, size_t size, int seed)
    {
        // The term i >> 6 breaks up the repetition: i * 13 alone starts over after 256 bytes, the
        // size of an 8 x 8 RGBA level. With it, bytes 64 apart differ by 65 (64 * 13 + 1, modulo
        // 256), so neighbouring 4 x 4 slices cannot be mistaken for each other. The seed shifts
        // the start, 71 for seed 1 and 142 for seed 2.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 13 + seed * 71 + (i >> 6));
    }
    static std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }
    /// What sampling a 2D texture gives over an 8 x 8 viewport.
    std::vector<uint8_t> Sample(TextureID texture)
    {
        // An 8 x 8 texture over an 8 x 8 viewport puts one texel on each pixel, so with nearest
        // filtering the screenshot holds unblended texels.
        EXPECT_TRUE(blitter.Init(*device, 1, false));
        device->SetViewport(RectInt{0, 0, 8, 8});
        blitter.DrawFullTexture(*device, texture);
        return Screenshot(0, 0, 8, 8);
    }

    BlitterGLES blitter;

private:
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<RegisteredClassesScope> m_Classes;
    // Textures made by New, owned here until TearDown. LoadAndRead deletes the ones it loads
    // itself, so they are not in this list.
    std::vector<Object*> m_Objects;
};

TEST_F(CubemapAndArraysGLESMesa, EveryFaceSliceAndLevelReadsBackAsTheCPUData)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    device->BeginFrame();
    ASSERT_TRUE(GetGraphicsCaps().has3DAndArrayTextures);

    Cubemap* cube = New<Cubemap>(ClassType::Cubemap);
    // A mip count of -1 asks for the full chain, here 8, 4, 2 and 1 pixels wide, which is why the
    // loop below reads four levels.
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE));
    Pattern(cube->GetPixelData()->data.data(), cube->GetPixelData()->GetTotalImageBytes(), 1);
    cube->UploadTexture();
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 4; ++level)
        {
            const int size = 8 >> level;
            // Each face carries its own whole chain. The chain size for a count of levels is also
            // the offset of the level after them: level 2 begins at 256 + 64 = 320 bytes into its
            // face.
            const uint8_t* at = cube->GetPixelData()->GetImageData(face) + CalculateMipMapChainSize(8, 8, kTexFormatRGBA32, level);
            EXPECT_EQ(ReadLevel(cube->GetOwnTextureID(), level, face, size, size), Bytes(at, size_t(size) * size * 4))
                << "face " << face << " level " << level;
        }

    Texture2DArray* array = New<Texture2DArray>(ClassType::Texture2DArray);
    ASSERT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    Pattern(array->GetImageData(), array->GetImageDataSize(), 2);
    array->UploadTexture();
    for (int slice = 0; slice < 3; ++slice)
        for (int level = 0; level < 3; ++level)
        {
            const int size = 4 >> level;
            // Slices follow one another with their chains, like cube faces. A slice takes 64 + 16
            // + 4 = 84 bytes, so level 1 of slice 2 begins at 2 * 84 + 64 = 232.
            const uint8_t* at = array->GetImageData() + slice * array->GetSliceSize() + CalculateMipMapChainSize(4, 4, kTexFormatRGBA32, level);
            EXPECT_EQ(ReadLevel(array->GetOwnTextureID(), level, slice, size, size), Bytes(at, size_t(size) * size * 4))
                << "slice " << slice << " level " << level;
        }

    Texture3D* volume = New<Texture3D>(ClassType::Texture3D);
    ASSERT_TRUE(volume->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    Pattern(volume->GetImageData(), volume->GetImageDataSize(), 3);
    volume->UploadTexture();
    // A volume is laid out level by level, not slice by slice: both 4 x 4 slices of level 0 come
    // first, 128 bytes, and level 1 follows them.
    const uint8_t* level1 = volume->GetImageData() + 4 * 4 * 2 * 4;
    for (int slice = 0; slice < 2; ++slice)
        EXPECT_EQ(ReadLevel(volume->GetOwnTextureID(), 0, slice, 4, 4), Bytes(volume->GetImageData() + slice * 64, 64)) << "slice " << slice;
    // Halving also applies to the depth, so level 1 of a 4 x 4 x 2 volume is a single 2 x 2 slice
    // of 16 bytes.
    EXPECT_EQ(ReadLevel(volume->GetOwnTextureID(), 1, 0, 2, 2), Bytes(level1, 16));

    // Cube arrays are a separate capability from the one asserted above, so a device without them
    // skips this part and does not fail.
    if (GetGraphicsCaps().hasCubemapArrayTextures)
    {
        CubemapArray* cubes = New<CubemapArray>(ClassType::CubemapArray);
        ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
        Pattern(cubes->GetImageData(), cubes->GetImageDataSize(), 4);
        cubes->UploadTexture();
        // Two cubes make twelve layers. Level 1 is read because its offset, 64 bytes into each
        // face, depends on both the face stride and the level order.
        for (int face = 0; face < 12; ++face)
            EXPECT_EQ(ReadLevel(cubes->GetOwnTextureID(), 1, face, 2, 2),
                Bytes(cubes->GetImageData() + face * cubes->GetBytesPerFace() + 64, 16))
                << "face " << face;
    }
}
// Crunched textures decoded on upload sample exactly as the decoded blocks uploaded directly, for
// the DXT5 and the ETC2 RGBA walks.
TEST_F(CubemapAndArraysGLESMesa, DecodedCrunchSamplesLikeItsBlocksUploadedDirectly)
{
    using namespace CrunchStreamWriting;
    ONDREL_EXPECT_GL_CONTEXT(Start());
    device->BeginFrame();
    struct Case
    {
        // The format code written into the stream's header. It also selects which palettes are
        // built below.
        uint8_t code;
        // The texture format that holds the stream, and the block format the decoder must report
        // for it.
        int crunched, plain;
    };
    for (const Case& c : {Case{2, kTexFormatDXT5Crunched, kTexFormatDXT5}, Case{12, kTexFormatETC2_RGBA8Crunched, kTexFormatETC2_RGBA8}})
    {
        SCOPED_TRACE(int(c.code));
        const bool etc = c.code == 12;
        Stream s;
        s.width = s.height = 8;
        s.formatCode = c.code;
        Models models;
        models.alpha = true;
        // Each palette built below has four entries, and the index lists of the level use just the
        // numbers 0 to 3.
        models.colorEndpointDelta = models.colorSelectorDelta = models.alphaEndpointDelta = models.alphaSelectorDelta = Model::Fixed(4);
        s.tables = models.Section();
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < 64; ++i)
            values.push_back((i * 29 + 7) & 255);
        if (etc)
        {
            s.colorEndpoints = RawPalette(4, 32, {3, 9, 14, 2, 5, 1, 7, 1, 30, 2, 0, 3, 12, 12, 12, 1});
            // Colour selectors of this walk must stay below 16, the bound given to the palette: 7,
            // 36 and 65 become 7, 4 and 1.
            for (uint32_t& v : values)
                v &= 15;
            s.colorSelectors = RawPalette(4, 16, std::vector<uint32_t>(values.begin(), values.begin() + 32));
        }
        else
        {
            s.colorEndpoints = DxtColorEndpoints({0x1234F00Du, 0xABCD0123u, 0x00FFFF00u, 0x7BEF0841u});
            s.colorSelectors = DxtColorSelectors({0x1B1B1B1Bu, 0xE4E4E4E4u, 0x55AA55AAu, 0x0F0F0F0Fu});
        }
        s.alphaEndpoints = AlphaEndpoints({0xFF10, 0x20E0, 0x8040, 0x00FF});
        std::vector<uint32_t> alphaValues;
        // The masks keep the alpha selectors below the bound passed to RawPalette, 256 for ETC2
        // and 64 for DXT5.
        for (uint32_t i = 0; i < 32; ++i)
            alphaValues.push_back(etc ? (i * 37 + 11) & 255 : (i * 13 + 5) & 63);
        s.alphaSelectors = RawPalette(4, etc ? 256 : 64, alphaValues);
        // An 8 x 8 picture is 2 x 2 blocks of 4 x 4 pixels. The four index lists are rotations of
        // one another, so no two are alike, and an index applied to the wrong palette or block
        // would change the picture.
        s.levelData.push_back(Level(models, 4, 4, etc, 2, 2, 1, {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}}));
        const std::vector<uint8_t> stream = Write(s);

        uint32_t size = static_cast<uint32_t>(stream.size());
        int32_t format = c.crunched;
        // The format goes in as the crunched one and comes back as the block format. The returned
        // memory belongs to the caller and has to be freed under the label passed here.
        uint8_t* blocks = DecompressCrunchedTexture(stream.data(), size, format, 1, 8, 8, 1, kMemTempAlloc);
        ASSERT_NE(blocks, nullptr);
        EXPECT_EQ(format, c.plain);

        Texture2D* direct = New<Texture2D>(ClassType::Texture2D);
        ASSERT_TRUE(direct->InitTexture(8, 8, c.plain, 0, 1, 1, 0, kTexDim2D));
        // Both block formats use 16 bytes a block, so the four blocks are 64 bytes, the size
        // InitTexture reserved for a single level.
        std::memcpy(direct->GetPixelData()->data.data(), blocks, CalculateImageSize(8, 8, c.plain));
        ONDREL_FREE(kMemTempAlloc, blocks);
        direct->GetSettings().m_FilterMode = kTexFilterNearest;
        direct->UploadTexture();

        Texture2D* crunched = New<Texture2D>(ClassType::Texture2D);
        ASSERT_TRUE(crunched->InitTexture(8, 8, c.crunched, 0, 1, 1, 0, kTexDim2D));
        // A crunched texture stores the stream itself and not blocks, so the storage and the image
        // size are both replaced by the stream's length before the upload decodes it.
        crunched->GetPixelData()->data.assign(stream.data(), stream.data() + stream.size());
        crunched->GetPixelData()->imageSize = stream.size();
        crunched->GetSettings().m_FilterMode = kTexFilterNearest;
        crunched->UploadTexture();
        // A stream that fails to decode leaves its texture without an upload, and the sampling
        // below would then say nothing about the decoder.
        ASSERT_TRUE(crunched->IsUploaded());
        const std::vector<uint8_t> want = Sample(direct->GetTextureID());
        EXPECT_EQ(Sample(crunched->GetTextureID()), want);
        bool varied = false;
        // Each byte is held against the same channel of the first pixel. Without this, two blank
        // screenshots would compare equal and the test would pass.
        for (size_t i = 4; i < want.size(); ++i)
            varied = varied || want[i] != want[i % 4];
        EXPECT_TRUE(varied) << "the picture is not one colour";
    }
    device->EndFrame();
}

// A cube map, a 2D array and a volume whose pixels lie in a resource file beside their serialized
// file ("m_StreamData"): loading them queues their uploads, which the upload manager serves in
// time slices; every face, slice and level then reads back as the bytes of the resource file.
// The same run with the threaded device in front reads back the same bytes.
class StreamedTexturesGLESMesa : public CubemapAndArraysGLESMesa
{
protected:
    struct Written
    {
        // The folder is made for this run and removed by the test. The resource file has the name
        // of the serialized file with ".resS" added.
        std::string folder, file;
        std::vector<uint8_t> cube, array, volume; // their bytes in the resource file
    };

    // Makes the three textures, keeps a copy of their bytes, drops their CPU data and points their
    // stream data at the resource file. Their records are written last, so that they already carry
    // the final offsets.
    Written WriteFiles()
    {
        Written w;
        // mkdtemp replaces the six X characters in the buffer it is given, so the pattern has to
        // be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "streamedXXXXXX").string();
        w.folder = mkdtemp(pattern.data());
        w.file = w.folder + "/textures.assets";
        const std::string resource = w.file + ".resS";
        std::vector<uint8_t> resourceBytes;
        // The offset is taken before the bytes are appended, and the size leaves out the padding
        // to 16. The cube's 2040 bytes at 0 are padded to 2048, where the array's 252 bytes start,
        // and the volume starts at 2304.
        auto place = [&](const std::vector<uint8_t>& bytes, Texture& texture) {
            StreamingInfo& stream = texture.GetStreamData();
            stream.offset = static_cast<uint32_t>(resourceBytes.size());
            stream.size = static_cast<uint32_t>(bytes.size());
            stream.path = resource.c_str();
            resourceBytes.insert(resourceBytes.end(), bytes.begin(), bytes.end());
            resourceBytes.resize((resourceBytes.size() + 15) & ~size_t(15), 0);
        };

        Cubemap* cube = New<Cubemap>(ClassType::Cubemap);
        EXPECT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE));
        Pattern(cube->GetPixelData()->data.data(), cube->GetPixelData()->GetTotalImageBytes(), 5);
        // The copy has to be taken before the next line frees the pixels. It becomes the resource
        // file's contents and is what the reads are compared with.
        w.cube = Bytes(cube->GetPixelData()->data.data(), cube->GetPixelData()->GetTotalImageBytes());
        cube->GetPixelData()->data.clear_and_free();
        cube->SetIsReadable(false);
        cube->SetName("Cube");
        place(w.cube, *cube);

        Texture2DArray* array = New<Texture2DArray>(ClassType::Texture2DArray);
        EXPECT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
        Pattern(array->GetImageData(), array->GetImageDataSize(), 6);
        w.array = Bytes(array->GetImageData(), array->GetImageDataSize());
        // This must precede the upload, since only a texture that is not readable drops its CPU
        // data there.
        array->SetIsReadable(false);
        array->SetName("Array");
        array->UploadTexture(); // gives up its CPU copy
        place(w.array, *array);

        Texture3D* volume = New<Texture3D>(ClassType::Texture3D);
        EXPECT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
        Pattern(volume->GetImageData(), volume->GetImageDataSize(), 7);
        w.volume = Bytes(volume->GetImageData(), volume->GetImageDataSize());
        volume->SetIsReadable(false);
        volume->SetName("Volume");
        volume->UploadTexture();
        place(w.volume, *volume);

        SerializedFileBuilder builder;
        builder.version = 17;
        builder.hasTypeTrees = true;
        // The builder's types hold plain pointers into these trees, so they have to live until
        // Build has run.
        std::vector<std::unique_ptr<TypeTree>> trees;
        // This order fixes the path IDs 1, 2 and 3, by which LoadAndRead takes the first as the
        // cube, the second as the array and the third as the volume.
        Object* objects[3] = {cube, array, volume};
        for (int i = 0; i < 3; ++i)
        {
            trees.push_back(std::make_unique<TypeTree>(kMemTempAlloc));
            GenerateTypeTree(*objects[i], *trees.back(), 0);
            BuilderType type;
            type.classID = objects[i]->GetType()->persistentTypeID;
            type.tree = trees.back().get();
            builder.types.push_back(type);
            BuilderObject object;
            object.pathID = i + 1;
            // An index into the builder's types, which matches because one type is added for each
            // object in the same pass.
            object.type = i;
            object.bytes = WriteObjectBytes(*objects[i], 0);
            builder.objects.push_back(object);
        }
        const std::vector<uint8_t> file = builder.Build();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything loads it.
        std::ofstream(w.file, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        std::ofstream(resource, std::ios::binary)
            .write(reinterpret_cast<const char*>(resourceBytes.data()), static_cast<std::streamsize>(resourceBytes.size()));
        return w;
    }

    /// Loads the three textures on the current device and reads every level back (the GL context
    /// on this thread by then).
    std::vector<std::vector<uint8_t>> LoadAndRead(const Written& w, const std::function<void()>& beforeReading)
    {
        PathNamePersistentManager manager(kMemManager);
        std::vector<Texture*> loaded;
        for (int64_t pathID = 1; pathID <= 3; ++pathID)
        {
            Texture* texture = dynamic_cast<Texture*>(Object::IDToPointer(manager.PathAndPathIDToInstanceID(core::string(w.file.c_str()), pathID)));
            EXPECT_NE(texture, nullptr);
            if (texture == nullptr)
                return {};
            loaded.push_back(texture);
        }
        // Each load forced its own upload through the synchronous slices; the manager is idle.
        for (Texture* texture : loaded)
            EXPECT_TRUE(AsyncUploadManager::IsDone(texture->GetAsyncUploadRequest(), Texture::GetPendingUpload(texture).fence));
        EXPECT_FALSE(GetAsyncUploadManager().GetRingBuffer().IsCreated());
        // The reads below call GL directly, so the context must be on this thread. The threaded
        // run fetches it here, while the direct run has nothing to do.
        beforeReading();
        std::vector<std::vector<uint8_t>> reads;
        // The order of the results is relied on by the test: the cube at face * 4 + level, the
        // array at 24 + slice * 3 + level, the volume's level 0 at 33 to 36 and one slice of its
        // level 1 at 37.
        for (int face = 0; face < 6; ++face)
            for (int level = 0; level < 4; ++level)
                reads.push_back(ReadLevel(loaded[0]->GetOwnTextureID(), level, face, 8 >> level, 8 >> level));
        for (int slice = 0; slice < 3; ++slice)
            for (int level = 0; level < 3; ++level)
                reads.push_back(ReadLevel(loaded[1]->GetOwnTextureID(), level, slice, 4 >> level, 4 >> level));
        for (int slice = 0; slice < 4; ++slice)
            reads.push_back(ReadLevel(loaded[2]->GetOwnTextureID(), 0, slice, 4, 4));
        reads.push_back(ReadLevel(loaded[2]->GetOwnTextureID(), 1, 1, 2, 2));
        // Deleted while the device they were loaded on is still current, as the threaded client
        // does not outlive its run.
        for (Texture* texture : loaded)
            DeleteObjectInternal(texture);
        return reads;
    }
};

TEST_F(StreamedTexturesGLESMesa, StreamedTexturesLoadThroughSlicesInModesZeroAndTwo)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // Remembers whether the file system was already there, so that the test destroys it at the end
    // only if it created it.
    const bool madeFileSystem = GetFileSystemPtr() == nullptr;
    if (madeFileSystem)
        CreateFileSystem();
    // Noted before the loads, which may bring the read manager into being.
    const bool madeReadManager = GetAsyncReadManagerPtr() == nullptr;
    device->BeginFrame();
    const Written w = WriteFiles();
    const std::vector<std::vector<uint8_t>> direct = LoadAndRead(w, [] {});
    // An assertion, because a failed load returns an empty list and the indexing below would run
    // past its end.
    ASSERT_EQ(direct.size(), 24u + 9u + 5u);
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 4; ++level)
        {
            // A face is 340 bytes, 256 + 64 + 16 + 4, so level 2 of face 1 begins at 340 + 320 =
            // 660.
            const size_t at = face * CalculateMipMapChainSize(8, 8, kTexFormatRGBA32, 4) + CalculateMipMapChainSize(8, 8, kTexFormatRGBA32, level);
            const size_t size = size_t(8 >> level) * (8 >> level) * 4;
            EXPECT_EQ(direct[face * 4 + level], std::vector<uint8_t>(w.cube.begin() + at, w.cube.begin() + at + size))
                << "face " << face << " level " << level;
        }
    const size_t slice = CalculateMipMapChainSize(4, 4, kTexFormatRGBA32, 3);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(direct[24 + s * 3], std::vector<uint8_t>(w.array.begin() + s * slice, w.array.begin() + s * slice + 64)) << "slice " << s;
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(direct[33 + s], std::vector<uint8_t>(w.volume.begin() + s * 64, w.volume.begin() + s * 64 + 64)) << "volume slice " << s;
    // Level 0 takes four slices of 64 bytes. Level 1 is 2 x 2 x 2 with 16 bytes a slice, so its
    // second slice lies at 272 to 288.
    EXPECT_EQ(direct[37], std::vector<uint8_t>(w.volume.begin() + 256 + 16, w.volume.begin() + 256 + 32));
    device->EndFrame();

    // Threading mode 2: the threaded client in front of the same device, the render thread
    // holding the context until the reads.
    GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
    GfxDeviceClient* client = ONDREL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kMemGfxDevice, 1024 * 1024);
    // The worker and the client are told of the real device before the thread starts, and the
    // client becomes current last, so the loads that follow go through a complete pair.
    client->GetWorker()->SetRealDevice(device);
    client->AttachRealDevice(device);
    SetRealGfxDevice(device);
    client->GetWorker()->StartThread();
    GfxDevice* previous = SetGfxDevice(client);
    const std::vector<std::vector<uint8_t>> threaded = LoadAndRead(w, [client] {
        // Finish comes first so that the queued uploads are done before the context moves from the
        // render thread to this one.
        client->Finish();
        client->AcquireThreadOwnership();
    });
    // Both global device pointers are put back before the client is deleted, so neither is left
    // pointing at it.
    SetGfxDevice(previous);
    SetRealGfxDevice(previousReal);
    ONDREL_DELETE(client, kMemGfxDevice);
    // With the client gone this thread takes the device and its context back, which TearDown needs
    // to delete GL objects.
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    device->AcquireThreadOwnership();
    // The direct run has already been compared with the resource bytes, so equality with it is
    // enough here.
    EXPECT_EQ(threaded, direct);

    // No file of this test stays open in the read manager, nor a read manager it made.
    GetAsyncReadManager().CloseCachedFile((w.file + ".resS").c_str());
    if (madeReadManager)
        DestroyAsyncReadManager();
    if (madeFileSystem)
        DestroyFileSystem();
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code error;
    std::filesystem::remove_all(w.folder, error);
}
} // namespace CubemapAndArraysGLESTestsDetail
