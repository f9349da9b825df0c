// The wrapper's texture storage and sampling parameters and the device's uploads on Mesa: what GL
// holds is read back level by level, and sampled through the blitter where sampling matters
// (swizzles, compressed formats and their software fallback).
#include <gtest/gtest.h>

#include <astcenc.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES.h"
#include "Runtime/GfxDevice/GfxPluginTextureUpdate.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using GfxDeviceGLESTesting::CountedCalls;
using GfxDeviceGLESTesting::CountOf;
using ScriptingTestHarness::LogEntryCapture;

// Entry points the device's table does not carry, looked up for the checks.
template <typename F>
F LookupGLES(const char* name)
{
    // The cast checks nothing, so F has to be the exact function pointer type of the entry point
    // that is named, calling convention included.
    return reinterpret_cast<F>(GetGLProcAddress(name, true));
}

// The expected counts follow one rule for compressed formats: mips + 1 minus the bit count of the
// block edge, but never below 1 for a chain that has levels. For 12 x 12 blocks and 10 mips that
// is 11 - 4 = 7; for 8 x 8 blocks and 3 mips it is 4 - 4 = 0, raised to 1. Uncompressed formats
// keep the count they are given, zero included.
TEST(TextureLevelCountGLES, CompressedChainsStopAtTheBlockSize)
{
    // One case: a graphics format, the length of the full mip chain, and the number of levels GL
    // is expected to use of it.
    struct Row
    {
        int format;
        int mips;
        int levels;
    };
    const Row rows[] = {
        {kGfxRGBA8UNorm, 10, 10},
        {kGfxRGBA8UNorm, 1, 1},
        {kGfxRGBA8UNorm, 0, 0},
        {static_cast<int>(GetGfxFormat(kTexFormatETC2_RGBA8, 0)), 10, 8},    // 4 x 4 blocks: 10 + 1 - 3
        {static_cast<int>(GetGfxFormat(kTexFormatASTC_RGBA_4x4, 0)), 10, 8},
        {static_cast<int>(GetGfxFormat(kTexFormatASTC_RGBA_12x12, 0)), 10, 7}, // log2(12) + 1 = 4
        {static_cast<int>(GetGfxFormat(kTexFormatASTC_RGBA_8x8, 0)), 3, 1},    // the chain is shorter than the block
        {static_cast<int>(GetGfxFormat(kTexFormatASTC_RGBA_8x8, 0)), 4, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetTextureLevelCountGLES(row.format, row.mips), row.levels) << "format " << row.format << " mips " << row.mips;
}

// Fixture for the tests that need a live device. Ids taken through NewId are deleted at teardown,
// so a test can stop early at a failed assertion without releasing its textures itself.
class TexturesGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // The blitter and the textures go first because releasing them needs the device, which the
    // base class tears down last. The device can be null here when starting it failed.
    void TearDown() override
    {
        blitter.Release();
        // The list can also hold ids that a test already deleted, or that never received storage
        // because their upload was refused, so DeleteTexture is called for those too.
        for (uint32_t id : m_Ids)
            if (device != nullptr)
                device->DeleteTexture(TextureID(id));
        m_Ids.clear();
        GfxDeviceGLESMesa::TearDown();
    }

    // Creates an id and remembers it for TearDown. The id alone has no texture behind it in these
    // tests; an upload, a sparse creation or a native registration supplies that afterwards.
    TextureID NewId()
    {
        const TextureID id = device->CreateTextureID();
        m_Ids.push_back(id.m_ID);
        return id;
    }

    /// One level (and layer or face) of a texture as RGBA8, read through a framebuffer.
    std::vector<uint8_t> ReadLevel(GLuint name, GLenum target, int level, int layer, int width, int height)
    {
        // The current framebuffer is saved here and bound again at the end, so that draws and
        // screenshots after the call still use the framebuffer they had before.
        GLint previous = 0;
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The six cube face targets are consecutive enum values, so a layer of 0 to 5 selects the
        // face by addition. Array and 3D textures have no such targets and are attached by layer
        // index or depth slice instead.
        if (target == GL_TEXTURE_CUBE_MAP)
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer), name,
                level);
        else if (target == GL_TEXTURE_2D)
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
        else
            gl().glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, level, layer);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
        // Rows have to arrive without padding, because the result is compared byte for byte with
        // tightly packed texels. With an alignment of 8, a 1 x 1 level with its 4-byte row would
        // not match that layout.
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl().glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        gl().glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    /// What sampling the texture gives, drawn over a width x height viewport of the back buffer.
    std::vector<uint8_t> Sample(TextureID texture, int width, int height)
    {
        // Init runs on every call, so a test can sample several textures in a row without any
        // setup of its own.
        EXPECT_TRUE(blitter.Init(*device, 1, false));
        // With a viewport as large as the texture, every pixel centre falls on a texel centre.
        // Linear filtering then returns the texel itself, which is what lets callers compare for
        // equality.
        device->SetViewport(RectInt{0, 0, width, height});
        blitter.DrawFullTexture(*device, texture);
        return Screenshot(0, 0, width, height);
    }

    // Largest difference between two bytes at the same position. Buffers of different sizes give
    // 256, which is more than two bytes can ever differ by (255), so no tolerance accepts them.
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        if (a.size() != b.size())
            return 256;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
        return worst;
    }

    BlitterGLES blitter;

private:
    // Raw id values in order of creation; TearDown wraps each in a TextureID again.
    std::vector<uint32_t> m_Ids;
};

// Texels of image `image`, level `level`: distinct in every image, level and position.
std::vector<uint8_t> TexelsGLES(int image, int level, int width, int height, int depth = 1)
{
    // Texels are tightly packed RGBA8, slice after slice for a 3D image. Texel 3 of image 1, level
    // 2 is (40 + 18, 21, 255 - 60, 255) = (58, 21, 195, 255).
    std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth) * 4u);
    for (size_t i = 0; i < texels.size() / 4; ++i)
    {
        // Level steps of 9 stay below the image step of 40 up to level 4, so no level of one image
        // has the red of another image. The highest value used here is image 5, level 2: 200 + 18
        // = 218, which still fits a byte.
        texels[i * 4 + 0] = static_cast<uint8_t>(image * 40 + level * 9);
        // This wraps at 256, for example i = 37 gives 259, stored as 3. As 7 and 256 share no
        // factor, a value repeats only after 256 texels, and the largest image here has 64.
        texels[i * 4 + 1] = static_cast<uint8_t>(i * 7);
        texels[i * 4 + 2] = static_cast<uint8_t>(255 - level * 30);
        texels[i * 4 + 3] = 255;
    }
    return texels;
}

// A 512 x 512 chain has 10 levels, but only 8 of them, 512 down to 4, fill a whole 4 x 4 block.
// The test checks where the chain is cut: by the max level parameter if the capability is there,
// otherwise by allocating fewer levels.
TEST_F(TexturesGLESMesa, CompressedStorageLevelsFollowTheMaxLevelCapabilities)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    GraphicsCaps& caps = GetGraphicsCaps();
    // Without immutable storage there would be no glTexStorage2D call to count and no immutable
    // level count to query.
    ASSERT_TRUE(caps.gles.hasTextureStorage);
    caps.hasMipMaxLevel = true;
    const int etc2 = GetGfxFormat(kTexFormatETC2_RGBA8, 0);
    GLWrapperGLES& wrapper = device->GetWrapper();
    for (bool maxLevel : {true, false})
    {
        // The capability is switched by hand, so both paths run on the same driver whatever it
        // reports itself.
        caps.gles.hasTextureMaxLevel = maxLevel;
        GfxDeviceGLESTesting::CountStateCalls(gl());
        ONDREL_COUNT_GL(gl(), glTexStorage2D);
        // Cleared just before the creation, so the count of 1 belongs to this pass of the loop and
        // not to the one before.
        CountedCalls().clear();
        GLuint name = wrapper.CreateTexture(GL_TEXTURE_2D, etc2, 10, 1, 512, 512, 1);
        EXPECT_EQ(CountOf("glTexStorage2D"), 1u);
        wrapper.BindTexture(0, name, GL_TEXTURE_2D);
        GLint levels = 0, max = 0;
        gl().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        gl().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max);
        // With the parameter available all 10 levels are allocated and sampling is limited;
        // without it the storage itself ends after 8.
        EXPECT_EQ(levels, maxLevel ? 10 : 8);
        // The same in both passes: the last level that may be sampled is 7, which is 512 >> 7 = 4
        // texels wide, exactly one block.
        EXPECT_EQ(max, 7);
        // Immutable storage is never allocated again; the level count is still reported.
        EXPECT_EQ(wrapper.AllocateTextureStorage(name, GL_TEXTURE_2D, etc2, 10, 1, 512, 512, 1), 8);
        EXPECT_EQ(CountOf("glTexStorage2D"), 1u);
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        wrapper.DeleteTexture(name);
        // DeleteTexture takes the name by reference and overwrites it with -1, so the caller's
        // variable no longer names a texture that GL may hand out again.
        EXPECT_EQ(name, static_cast<GLuint>(-1));
    }
}

// Checks how sampling parameters reach GL, on a texture and on a sampler object, and then that
// deleting a texture cleans every unit it was bound to without changing the active unit.
TEST_F(TexturesGLESMesa, SamplerParametersAndDeletionAcrossUnits)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    GraphicsCaps& caps = GetGraphicsCaps();
    GLWrapperGLES& wrapper = device->GetWrapper();
    GLuint name = wrapper.CreateTexture(GL_TEXTURE_2D, kGfxRGBA8UNorm, 1, 1, 4, 4, 1);
    wrapper.BindTexture(0, name, GL_TEXTURE_2D);
    // Queries whatever is bound to GL_TEXTURE_2D on the active unit, so it depends on the bind to
    // unit 0 just above.
    const auto parameter = [&](GLenum which) {
        GLint value = 0;
        gl().glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
        return value;
    };
    GfxTextureSamplingParamsGLES params;
    params.filter = 2;
    params.wrapU = 3;
    params.wrapV = 1;
    // With this capability off, wrap mode 3 has to fall back to plain mirroring. The flag is
    // forced, so the expected value does not depend on the driver's extensions.
    caps.hasMirrorOnceWrap = false;
    wrapper.ApplySamplerToTexture(GL_TEXTURE_2D, params, 1);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "trilinear without mipmaps";
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // The same parameters again with only the mipmap flag changed. The minification filter alone
    // depends on it: a mipmap filter on a mutable texture without a full chain would make the
    // texture incomplete.
    params.hasMipmaps = true;
    wrapper.ApplySamplerToTexture(GL_TEXTURE_2D, params, 1);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Sampler objects go through a separate path in the wrapper, which has to apply the same wrap
    // fallback: mode 3 is again expected to read back as mirrored repeat.
    GLuint sampler = wrapper.CreateSampler(0, 3, 0, 1, 1);
    GLint samplerValue = 0;
    LookupGLES<PFNGLGETSAMPLERPARAMETERIVPROC>("glGetSamplerParameteriv")(sampler, GL_TEXTURE_WRAP_S, &samplerValue);
    EXPECT_EQ(samplerValue, GL_MIRRORED_REPEAT);
    LookupGLES<PFNGLGETSAMPLERPARAMETERIVPROC>("glGetSamplerParameteriv")(sampler, GL_TEXTURE_MIN_FILTER, &samplerValue);
    EXPECT_EQ(samplerValue, GL_NEAREST);
    // As with textures, the name is passed by reference and reads -1 afterwards.
    wrapper.DeleteSampler(sampler);
    EXPECT_EQ(sampler, static_cast<GLuint>(-1));

    // Bound on units 0 and 5, unit 2 active: both units are unbound, unit 2 stays active.
    GLuint other = wrapper.GenTexture();
    wrapper.BindTexture(5, name, GL_TEXTURE_2D);
    // This bind has to be the last one, since it is what leaves unit 2 active. A deletion that
    // walks the units has to return to it.
    wrapper.BindTexture(2, other, GL_TEXTURE_2D);
    wrapper.DeleteTexture(name);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(other));
    // GL and the wrapper's own record are both checked. GL can give a deleted name to a new
    // texture, and a record that still held the old name could take the new texture for one
    // already bound.
    for (int unit : {0, 5})
    {
        gl().glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "unit " << unit;
        EXPECT_EQ(wrapper.GetBoundTexture(unit), 0u);
    }
    // The loop above changed the active unit directly in GL, so unit 2 is made active again before
    // the wrapper is used once more.
    gl().glActiveTexture(GL_TEXTURE2);
    wrapper.DeleteTexture(other);
}

// Mesa ES has no sparse textures: the tile-size query, the storage and the page commitment are
// scripted.
GLint g_ScriptedTileWidth = 128;
// The scripted entry points are plain C functions without a context argument, so their results and
// call counts have to live in globals.
int g_ScriptedStorageCalls = 0;
int g_ScriptedSubImageCalls = 0;
// Answers the page width query with the global and every other query with 64, which makes a tile
// 128 x 64 by default. One value is written whatever count is asked for.
void GL_APIENTRY ScriptedInternalformativ(GLenum, GLenum, GLenum name, GLsizei, GLint* value)
{
    *value = name == GL_VIRTUAL_PAGE_SIZE_X_EXT ? g_ScriptedTileWidth : 64;
}
// Counts the call and allocates nothing, so a creation can be seen to reach storage without any
// sparse support in the driver.
void GL_APIENTRY ScriptedTexStorage2D(GLenum, GLsizei, GLenum, GLsizei, GLsizei)
{
    ++g_ScriptedStorageCalls;
}
void GL_APIENTRY ScriptedTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)
{
    ++g_ScriptedSubImageCalls;
}
// Does nothing, because the sparse texture parameters would raise GL errors on a driver that does
// not know the extension.
void GL_APIENTRY ScriptedTexParameteri(GLenum, GLenum, GLint) {}
// Gives 1 for every parameter, so the creation code reads a defined value although no storage
// exists.
void GL_APIENTRY ScriptedGetTexParameteriv(GLenum, GLenum, GLint* value)
{
    *value = 1;
}
void GL_APIENTRY ScriptedPageCommitment(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLboolean) {}

// The first creation must fail on its size and leave nothing behind that a tile upload could use;
// the second has the same size but a scripted tile width that lets it through.
TEST_F(TexturesGLESMesa, SparseSizesMustBeWholeTiles)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    // The whole table is copied, so one assignment at the end puts back all six replaced entries.
    const GLEntryPointsGLES saved = gl();
    gl().glGetInternalformativ = &ScriptedInternalformativ;
    gl().glTexStorage2D = &ScriptedTexStorage2D;
    gl().glTexSubImage2D = &ScriptedTexSubImage2D;
    gl().glTexParameteri = &ScriptedTexParameteri;
    gl().glGetTexParameteriv = &ScriptedGetTexParameteriv;
    gl().glTexPageCommitment = &ScriptedPageCommitment;
    g_ScriptedStorageCalls = g_ScriptedSubImageCalls = 0;
    // Exactly one 128 x 64 RGBA tile, 32768 bytes, so the refused upload below cannot be explained
    // by too little data.
    const std::vector<uint8_t> tile(128 * 64 * 4, 7);
    {
        // 300 is 2 x 128 + 44 and fails the check, while 256 is 4 x 64 and would pass: one bad
        // dimension is enough to refuse the texture.
        g_ScriptedTileWidth = 128;
        LogEntryCapture log;
        const TextureID refused = NewId();
        const SparseTextureInfo info = device->CreateSparseTexture(refused, 300, 256, kTexFormatRGBA32, 1);
        EXPECT_EQ(log.Count("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 128x64; trying to create "
                            "texture of size 300x256"),
            1u);
        // A refused creation reports a tile of 1 x 1 instead of the size it queried.
        EXPECT_EQ(info.tileWidth, 1);
        EXPECT_EQ(info.tileHeight, 1);
        EXPECT_EQ(g_ScriptedStorageCalls, 0);
        device->UploadSparseTextureTile(refused, 0, 0, 0, tile.data(), tile.size());
        EXPECT_EQ(g_ScriptedSubImageCalls, 0) << "a failed creation leaves no sparse record";
    }
    // With a width of -1 the same 300 x 256 is accepted, storage is allocated once, and the -1
    // comes back unchanged in the result.
    g_ScriptedTileWidth = -1;
    const TextureID accepted = NewId();
    const SparseTextureInfo info = device->CreateSparseTexture(accepted, 300, 256, kTexFormatRGBA32, 1);
    EXPECT_EQ(info.tileWidth, -1);
    EXPECT_EQ(g_ScriptedStorageCalls, 1);
    g_ScriptedTileWidth = 128;
    // The real entry points have to be back before TearDown, which deletes both ids through the
    // device.
    gl() = saved;
}

// Each block builds its data in the order the upload expects, uploads it, and reads every stored
// image back through a framebuffer, except for the 3D level 1, where one slice is read. A swapped
// level, face or layer shows up because TexelsGLES differs between them.
TEST_F(TexturesGLESMesa, WholeTexturesGoUpLevelByLevel)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    // 2D with all mips.
    {
        const TextureID id = NewId();
        // The levels follow each other without padding, largest first: 256 + 64 + 16 + 4 = 340
        // bytes for 8 x 8 down to 1 x 1.
        std::vector<uint8_t> data;
        for (int level = 0; level < 4; ++level)
        {
            const std::vector<uint8_t> texels = TexelsGLES(0, level, 8 >> level, 8 >> level);
            data.insert(data.end(), texels.begin(), texels.end());
        }
        device->UploadTexture2D(id, 2, data.data(), data.size(), 8, 8, kTexFormatRGBA32, 4, 0);
        // The record belongs to the device and is looked up by id after the upload that creates
        // it. The assertion guards the dereferences that follow.
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mipCount, 4);
        EXPECT_EQ(record->format, static_cast<int>(kGfxRGBA8UNorm));
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_2D, level, 0, 8 >> level, 8 >> level), TexelsGLES(0, level, 8 >> level, 8 >> level))
                << "level " << level;
        // The framebuffer reads show what is stored; this one also goes through the sampler and
        // the blitter, and the result has to match exactly.
        EXPECT_EQ(Sample(id, 8, 8), TexelsGLES(0, 0, 8, 8));
    }
    // A cube map: six images per level, depth 6.
    {
        const TextureID id = NewId();
        std::vector<uint8_t> data;
        // Face-major order: all levels of one face come before the next face.
        for (int face = 0; face < 6; ++face)
            for (int level = 0; level < 3; ++level)
            {
                const std::vector<uint8_t> texels = TexelsGLES(face, level, 4 >> level, 4 >> level);
                data.insert(data.end(), texels.begin(), texels.end());
            }
        // The size divided by 6 is the distance from one face to the next, covering all its
        // levels: 64 + 16 + 4 = 84 bytes of 504.
        device->UploadTextureCube(id, data.data(), data.size(), data.size() / 6, 4, kTexFormatRGBA32, 3, 0);
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->depth, 6);
        EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
        for (int face = 0; face < 6; ++face)
            for (int level = 0; level < 3; ++level)
                EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_CUBE_MAP, level, face, 4 >> level, 4 >> level),
                    TexelsGLES(face, level, 4 >> level, 4 >> level))
                    << "face " << face << " level " << level;
    }
    // A 2D array of 4 layers and 3 mips: 12 uploads, layer-major.
    {
        const TextureID id = NewId();
        std::vector<uint8_t> data;
        for (int layer = 0; layer < 4; ++layer)
            for (int level = 0; level < 3; ++level)
            {
                const std::vector<uint8_t> texels = TexelsGLES(layer, level, 4 >> level, 4 >> level);
                data.insert(data.end(), texels.begin(), texels.end());
            }
        GfxDeviceGLESTesting::CountStateCalls(gl());
        ONDREL_COUNT_GL(gl(), glTexSubImage3D);
        CountedCalls().clear();
        // Here the distance between layers is 336 / 4 = 84 bytes, again one layer with its three
        // levels.
        device->UploadTexture2DArray(id, data.data(), data.size(), data.size() / 4, 4, 4, 4, kTexFormatRGBA32, 3, 0);
        EXPECT_EQ(CountOf("glTexSubImage3D"), 12u);
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->depth, 4);
        for (int layer = 0; layer < 4; ++layer)
            for (int level = 0; level < 3; ++level)
                EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_2D_ARRAY, level, layer, 4 >> level, 4 >> level),
                    TexelsGLES(layer, level, 4 >> level, 4 >> level))
                    << "layer " << layer << " level " << level;
    }
    // 3D: every level shrinks in depth too.
    {
        const TextureID id = NewId();
        // Level 0 holds 4 x 4 x 4 texels in 256 bytes and level 1 holds 2 x 2 x 2 in 32, so the
        // second level starts at byte 256.
        std::vector<uint8_t> data = TexelsGLES(0, 0, 4, 4, 4);
        const std::vector<uint8_t> level1 = TexelsGLES(0, 1, 2, 2, 2);
        data.insert(data.end(), level1.begin(), level1.end());
        device->UploadTexture3D(id, data.data(), data.size(), 4, 4, 4, kTexFormatRGBA32, 2, 0);
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        for (int slice = 0; slice < 4; ++slice)
        {
            const std::vector<uint8_t> all = TexelsGLES(0, 0, 4, 4, 4);
            // One slice of level 0 is 4 x 4 x 4 bytes = 64, so slice 2 covers bytes 128 to 191.
            const std::vector<uint8_t> expected(all.begin() + slice * 64, all.begin() + (slice + 1) * 64);
            EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_3D, 0, slice, 4, 4), expected) << "slice " << slice;
        }
        // Slice 1 of level 1: the first slice takes 2 x 2 x 4 = 16 bytes and the rest is the
        // second. Finding it at layer 1 shows that this level has a depth of 2.
        const std::vector<uint8_t> expected(level1.begin() + 16, level1.end());
        EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_3D, 1, 1, 2, 2), expected);
    }
    // 1 x 1 with several mips: immutable storage holds the one level a 1 x 1 chain has (more is
    // refused by GL), and that level is uploaded as 1 x 1.
    {
        const TextureID id = NewId();
        std::vector<uint8_t> data;
        for (int level = 0; level < 4; ++level)
        {
            const std::vector<uint8_t> texel = TexelsGLES(0, level, 1, 1);
            data.insert(data.end(), texel.begin(), texel.end());
        }
        device->UploadTexture2D(id, 2, data.data(), data.size(), 1, 1, kTexFormatRGBA32, 4, 0);
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        // The record keeps the number of levels that were really allocated, not the 4 that the
        // caller passed.
        EXPECT_EQ(record->mipCount, 1);
        EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_2D, 0, 0, 1, 1), TexelsGLES(0, 0, 1, 1));
    }
    // GL keeps an error until it is queried, so one check at the end covers all the uploads and
    // reads above it.
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Short data must not be read past its end. The upload keeps the levels that are complete, logs
// the shortfall, and limits sampling to those levels.
TEST_F(TexturesGLESMesa, DataShorterThanTheChainUploadsTheLevelsThatFit)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    GetGraphicsCaps().hasMipMaxLevel = true;
    const TextureID id = NewId();
    std::vector<uint8_t> data = TexelsGLES(0, 0, 8, 8);
    const std::vector<uint8_t> level1 = TexelsGLES(0, 1, 4, 4);
    data.insert(data.end(), level1.begin(), level1.end());
    // 256 + 64 + 10 = 330 bytes. Level 2 needs 16, so it is incomplete and is dropped entirely
    // along with level 3.
    data.resize(data.size() + 10); // part of level 2 only
    LogEntryCapture log;
    device->UploadTexture2D(id, 2, data.data(), data.size(), 8, 8, kTexFormatRGBA32, 4, 0);
    EXPECT_EQ(log.Count("the texture data holds 330 bytes, but 4 mip levels of 8x8 need 340 bytes; 2 levels uploaded"), 1u);
    const TextureGLES* record = FindTextureGLES(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mipCount, 2);
    EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_2D, 1, 0, 4, 4), level1);
    // The texture is bound on unit 0 through the device's state, and the check after it makes sure
    // that the parameter query really reads this texture.
    device->GetState().BindTexture(record->name, GL_TEXTURE_2D, 0, -1);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(record->name));
    GLint max = 0;
    gl().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max);
    // Two levels were uploaded, 0 and 1, so the last one allowed is 1. A higher limit would let
    // minified draws sample levels that received no data.
    EXPECT_EQ(max, 1);
    // Null data and a sub-image larger than its data upload nothing.
    device->UploadTexture2D(NewId(), 2, nullptr, 0, 8, 8, kTexFormatRGBA32, 1, 0);
    // A 4 x 4 RGBA8 rectangle needs 4 x 4 x 4 = 64 bytes and only 10 are offered. Unlike a short
    // mip chain, it has no smaller part to fall back to.
    device->UploadTextureSubData2D(id, data.data(), 10, 0, RectInt{0, 0, 4, 4}, kTexFormatRGBA32);
    EXPECT_EQ(log.Count("the sub-image data holds 10 bytes, but 4x4 needs 64 bytes"), 1u);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// GLES stores these layouts in channels of another order or meaning, and a texture swizzle puts
// them right when sampling. The test looks at the sampled colour, because reading the stored
// texels would not show the swizzle.
TEST_F(TexturesGLESMesa, SwizzledFormatsSampleAsTheirDescriptionsSay)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 2, 1));
    ASSERT_TRUE(GetGraphicsCaps().gles.hasTextureSwizzle);
    // Pure channel values, so that sRGB decoding changes nothing.
    struct Row
    {
        int textureFormat;
        uint32_t uploadFlags;
        int graphicsFormat;
        std::vector<uint8_t> texels;   // two texels
        std::vector<uint8_t> expected; // sampled RGBA
    };
    // Texels are in memory order, expectations in RGBA. The BGRA bytes 255, 0, 0, 255 are opaque
    // blue and sample as 0, 0, 255, 255. Alpha8 gives black with the stored alpha, and BGR24,
    // which has no alpha, samples with 255.
    const Row rows[] = {
        {kTexFormatAlpha8, 0, 61, {255, 0}, {0, 0, 0, 255, 0, 0, 0, 0}},
        {kTexFormatBGR24, kUploadTextureSRGB, 63, {255, 0, 0, 0, 0, 255}, {0, 0, 255, 255, 255, 0, 0, 255}},
        {kTexFormatBGRA32, kUploadTextureSRGB, 64, {255, 0, 0, 255, 0, 255, 0, 0}, {0, 0, 255, 255, 0, 255, 0, 0}},
        {kTexFormatBGR24, 0, 65, {255, 0, 0, 0, 0, 255}, {0, 0, 255, 255, 255, 0, 0, 255}},
        {kTexFormatBGRA32, 0, 66, {0, 0, 255, 0, 255, 255, 0, 255}, {255, 0, 0, 0, 0, 255, 255, 255}},
    };
    device->BeginFrame();
    for (const Row& row : rows)
    {
        const TextureID id = NewId();
        device->UploadTexture2D(id, 2, row.texels.data(), row.texels.size(), 2, 1, row.textureFormat, 1, row.uploadFlags);
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        // The record keeps the format as it was asked for, so the channel order has to come from
        // the swizzle and not from a changed format.
        EXPECT_EQ(record->format, row.graphicsFormat);
        EXPECT_EQ(Sample(id, 2, 1), row.expected) << "graphics format " << row.graphicsFormat;
    }
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ASTC blocks encoded by libastcenc, with its own decode.
void EncodeAstcGLES(int edge, int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>& blocks, std::vector<uint8_t>& decoded)
{
    // The assertions here return from this helper only. The caller carries on with whatever the
    // two output vectors hold at that point.
    astcenc_config config;
    ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    // The library's image type takes non-const pointers, even for input, so the pixels are copied
    // instead of casting the const away.
    std::vector<uint8_t> source = rgba;
    void* slices[1] = {source.data()};
    astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // The encoder needs the output buffer at its full size beforehand. An 8 x 8 image has four 4 x
    // 4 blocks of 16 bytes, 64 bytes in all.
    blocks.assign(CalculateImageSize(width, height, kTexFormatASTC_RGBA_4x4), 0);
    ASSERT_EQ(astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    // The decode has the same layout as the source, 4 bytes per pixel, and serves as the
    // reference: ASTC is lossy, so the source pixels would not match what a GPU samples.
    decoded.assign(rgba.size(), 0);
    void* out[1] = {decoded.data()};
    astcenc_image outImage{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, out};
    ASSERT_EQ(astcenc_decompress_image(context, blocks.data(), blocks.size(), &outImage, &identity, 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
}

// Three routes for compressed data: uploaded as it is, decoded because a capability was switched
// off, and decoded because the driver cannot sample the format. Each is compared with a software
// decode of the same blocks.
TEST_F(TexturesGLESMesa, CompressedFormatsGoUpNativelyOrDecoded)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    device->BeginFrame();
    // The seed is fixed and the generator's sequence is set by the C++ standard, so every run
    // tests the same blocks.
    std::mt19937 random(65);
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (uint8_t& value : rgba)
        value = static_cast<uint8_t>(random());
    std::vector<uint8_t> blocks, expected;
    EncodeAstcGLES(4, 8, 8, rgba, blocks, expected);
    const GfxFormat astc = GetGfxFormat(kTexFormatASTC_RGBA_4x4, 0);
    // Needed for the first pass of the loop; on a driver without ASTC both passes would take the
    // decoder and prove nothing about native uploads.
    ASSERT_EQ(GetSampleableFormat(astc), astc) << "Mesa samples ASTC";
    // Natively, then through the software decoder once the capabilities say ASTC cannot be sampled.
    for (bool native : {true, false})
    {
        // Clearing the sample bit makes the format count as unsupported, whatever the driver can
        // do. The native pass has to come first, because the bit stays cleared for the rest of the
        // test.
        if (!native)
            GetGraphicsCaps().formatUsage[astc] &= ~(1u << kGfxUsageSample);
        const TextureID id = NewId();
        device->UploadTexture2D(id, 2, blocks.data(), blocks.size(), 8, 8, kTexFormatASTC_RGBA_4x4, 1, 0);
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        // Compares two booleans: the recorded format must be ASTC in the native pass and must be
        // something else in the decoded one.
        EXPECT_EQ(record->format == static_cast<int>(astc), native);
        // One step per channel is allowed, since the GPU and the software decoder may round
        // differently.
        EXPECT_LE(MaxDifference(Sample(id, 8, 8), expected), 1) << (native ? "native" : "decoded");
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // ETC2: a hand-made block per 4 x 4 goes up compressed and samples as the software decode.
    const std::vector<uint8_t> etc2 = {0x12, 0x34, 0x56, 0x02, 0x9A, 0xBC, 0xDE, 0xF0, 0xF0, 0xE1, 0xD2, 0x03, 0x00, 0xFF, 0x0F, 0xF0,
        0x80, 0x80, 0x80, 0x00, 0x55, 0xAA, 0x55, 0xAA, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // ETC2 RGB takes 8 bytes per 4 x 4 block, so the 32 bytes above are the four blocks of an 8 x
    // 8 image.
    const GfxFormat etc2Format = GetGfxFormat(kTexFormatETC2_RGB, 0);
    ASSERT_EQ(GetSampleableFormat(etc2Format), etc2Format);
    std::vector<uint8_t> decodedEtc2(8 * 8 * 4);
    // The project's own converter supplies the reference here, in RGBA8, so it can be compared
    // directly with the sampled pixels.
    ASSERT_TRUE(ConvertGfxFormatImageDefaultPitch(etc2Format, etc2.data(), etc2.size(), kGfxRGBA8UNorm, decodedEtc2.data(), 8, 8, 1));
    const TextureID etc2Id = NewId();
    device->UploadTexture2D(etc2Id, 2, etc2.data(), etc2.size(), 8, 8, kTexFormatETC2_RGB, 1, 0);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_LE(MaxDifference(Sample(etc2Id, 8, 8), decodedEtc2), 1);

    // PVRTC is not sampleable on Mesa: one warning per upload, and the decoded pixels go up.
    const GfxFormat pvrtc = GetGfxFormat(kTexFormatPVRTC_RGBA4, 0);
    const GfxFormat fallback = GetSampleableFormat(pvrtc);
    // The rest of the test needs a fallback that differs from PVRTC and that exists; otherwise
    // there would be no decoding to check.
    ASSERT_NE(fallback, pvrtc);
    ASSERT_NE(fallback, kGfxNone);
    std::vector<uint8_t> pvrtcData(CalculateImageSize(8, 8, kTexFormatPVRTC_RGBA4));
    for (uint8_t& value : pvrtcData)
        value = static_cast<uint8_t>(random());
    // Sized for the fallback format, because that is what the conversion writes and what the
    // upload is expected to store.
    std::vector<uint8_t> decodedPvrtc(ComputeGfxFormatLevelSize(8, 8, fallback));
    ASSERT_TRUE(ConvertGfxFormatImageDefaultPitch(pvrtc, pvrtcData.data(), pvrtcData.size(), fallback, decodedPvrtc.data(), 8, 8, 1));
    // The second pass shows that the warning is tied to the upload and not given only once per
    // run.
    for (int upload = 1; upload <= 2; ++upload)
    {
        // Created anew in each pass, so the text checked below is the output of this upload.
        GLConsoleCapture console;
        const TextureID id = NewId();
        device->UploadTexture2D(id, 2, pvrtcData.data(), pvrtcData.size(), 8, 8, kTexFormatPVRTC_RGBA4, 1, 0);
        const std::string warning = "WARNING: PVRTC texture format is not supported, decompressing texture\n";
        const std::string& text = GLConsoleCapture::Text();
        EXPECT_NE(text.find(warning), std::string::npos) << text;
        // The search starts one character after the first hit. If there is no hit at all, npos + 1
        // wraps to 0 and the second search finds nothing either, so only the check above reports
        // the failure.
        EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "once per upload";
        const TextureGLES* record = FindTextureGLES(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->format, static_cast<int>(fallback));
        // ReadLevel always returns RGBA8, so the bytes can only be compared if the fallback stores
        // that format.
        if (fallback == kGfxRGBA8UNorm)
        {
            EXPECT_EQ(ReadLevel(record->name, GL_TEXTURE_2D, 0, 0, 8, 8), decodedPvrtc);
        }
    }
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Copies are judged by bytes per block: a source or target without a texture and a difference in
// block size are refused with an error, while two formats of equal block size are copied bit for
// bit.
TEST_F(TexturesGLESMesa, CopiesAreValidatedByBlockSize)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    LogEntryCapture log;
    const TextureID rgba = NewId();
    const TextureID floats = NewId();
    const TextureID half = NewId();
    const std::vector<uint8_t> texels = TexelsGLES(1, 0, 4, 4);
    device->UploadTexture2D(rgba, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    // 128 zero bytes, enough for the half-float texture at 8 bytes per texel. The single-channel
    // float texture needs 4 per texel and uses the first 64.
    const std::vector<uint8_t> zeros(4 * 4 * 8, 0);
    device->UploadTexture2D(floats, 2, zeros.data(), 64, 4, 4, kTexFormatRFloat, 1, 0);
    device->UploadTexture2D(half, 2, zeros.data(), zeros.size(), 4, 4, kTexFormatRGBAHalf, 1, 0);

    // This id was never created, so no record can be found for it. The same holds for the
    // destination in the next copy.
    device->CopyTexture(TextureID(4000001), rgba);
    EXPECT_EQ(log.Count("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?"), 1u);
    device->CopyTexture(rgba, TextureID(4000002));
    EXPECT_EQ(log.Count("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?"),
        1u);
    // Both textures exist and have the same size, so only the block sizes, 4 bytes against 8, can
    // cause the refusal.
    device->CopyTexture(rgba, half);
    EXPECT_EQ(log.Count(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, "
                               "blockSize=4 ; dst=%i, blockSize=8)",
        GL_RGBA8, GL_RGBA16F).c_str()),
        1u);
    // Covers everything logged so far: the bits of the error mask must all be set in every entry.
    // The refusals come before the skip below, so they are also tested on contexts that cannot
    // copy.
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.mode & kLogModeError, kLogModeError);
    // Same block size, different channels: the bytes are copied.
    if (GetGraphicsCaps().copyTextureSupport == 0)
        GTEST_SKIP() << "no texture copies on this context";
    // The earlier errors are dropped so that an empty log afterwards means the copy itself raised
    // nothing.
    log.Clear();
    device->CopyTexture(rgba, floats);
    EXPECT_EQ(log.Entries().size(), 0u);
    const TextureGLES* record = FindTextureGLES(floats);
    ASSERT_NE(record, nullptr);
    GLint previous = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    // Prefilled with -1, so values that glReadPixels did not write would not match the expected
    // bytes.
    std::vector<float> values(16 * 4, -1.0f);
    // The texture has only a red channel, but the read gives four floats per pixel. The copied
    // data is therefore in every fourth value.
    gl().glReadPixels(0, 0, 4, 4, GL_RGBA, GL_FLOAT, values.data());
    gl().glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl().glDeleteFramebuffers(1, &framebuffer);
    std::vector<uint8_t> bytes(16 * 4);
    // The bits are compared, not the numbers. Texel 1 is 40, 7, 255, 255, which as a little-endian
    // float is 0xFFFF0728, a NaN, and a NaN is not equal even to itself.
    for (int i = 0; i < 16; ++i)
        std::memcpy(&bytes[static_cast<size_t>(i) * 4], &values[static_cast<size_t>(i) * 4], 4);
    EXPECT_EQ(bytes, texels);
}

// Follows two textures through a frame boundary, a deletion and plug-in updates. The first is
// deleted halfway; the second lives on and is the one the plug-in changes.
TEST_F(TexturesGLESMesa, FinishBeforeUploadDeleteAndPluginUpdate)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    // Forced on, so that the finish is tested even if the driver does not ask for it.
    GetGraphicsCaps().gles.requiresFinishBeforeUpload = true;
    GfxDeviceGLESTesting::CountStateCalls(gl());
    ONDREL_COUNT_GL(gl(), glFinish);
    ONDREL_COUNT_GL(gl(), glTexSubImage2D);
    device->BeginFrame();
    // Cleared after BeginFrame, so the first recorded call is the first one the upload itself
    // makes.
    CountedCalls().clear();
    const std::vector<uint8_t> texels = TexelsGLES(0, 0, 4, 4);
    const TextureID first = NewId();
    const TextureID second = NewId();
    device->UploadTexture2D(first, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    ASSERT_FALSE(CountedCalls().empty());
    EXPECT_STREQ(CountedCalls().front(), "glFinish") << "the finish comes before the upload";
    device->UploadTexture2D(second, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    // The second upload of the same frame does not finish again; the next BeginFrame makes another
    // finish due.
    EXPECT_EQ(CountOf("glFinish"), 1u);
    device->EndFrame();
    device->BeginFrame();
    device->UploadTexture2D(second, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(CountOf("glFinish"), 2u) << "once per frame";

    // Deleting a texture bound on units 0 and 3 leaves both unknown.
    const GLuint name = FindTextureGLES(first)->name;
    DeviceStateGLES& state = device->GetState();
    state.BindTexture(name, GL_TEXTURE_2D, 0, -1);
    state.BindTexture(name, GL_TEXTURE_2D, 3, -1);
    // The GL name was read from the record beforehand, because the record is gone after this call
    // and the checks still need the name.
    device->DeleteTexture(first);
    EXPECT_EQ(FindTextureGLES(first), nullptr);
    // Unknown is -1 and not 0, since 0 is a valid state meaning that nothing is bound. An unknown
    // unit cannot be mistaken for one that already holds what is asked for.
    EXPECT_EQ(state.GetTextureUnit(0).name, -1);
    EXPECT_EQ(state.GetTextureUnit(3).name, -1);
    // The state checks cover only the device's bookkeeping; this one asks GL whether the texture
    // object itself is gone.
    EXPECT_EQ(LookupGLES<PFNGLISTEXTUREPROC>("glIsTexture")(name), GL_FALSE);

    // A plug-in update: events 7 then 8, no upload without data.
    struct Recorder
    {
        static void Callback(int event, GfxPluginTextureUpdateParams* params)
        {
            Events().push_back(event);
            // The plug-in offers its pixels by setting texData in the begin event. Here userData
            // carries them, so an update without userData leaves texData as the device set it.
            if (event == kGfxPluginTextureUpdateBegin && params->userData != nullptr)
                params->texData = params->userData;
            // Packs the three values into one number: 4 x 4 with 4 bytes per pixel gives 400 + 40
            // + 4 = 444.
            Sizes().push_back(static_cast<int>(params->width * 100 + params->height * 10 + params->bpp));
        }
        static std::vector<int>& Events()
        {
            static std::vector<int> events;
            return events;
        }
        static std::vector<int>& Sizes()
        {
            static std::vector<int> sizes;
            return sizes;
        }
    };
    Recorder::Events().clear();
    Recorder::Sizes().clear();
    CountedCalls().clear();
    GfxPluginTextureUpdate update;
    update.callback = &Recorder::Callback;
    update.textureID = second.m_ID;
    // The first update has no userData. Both events must still arrive, because a plug-in may rely
    // on an end event for each begin, but nothing is uploaded.
    device->IssuePluginTextureUpdate(update);
    EXPECT_EQ(Recorder::Events(), (std::vector<int>{7, 8}));
    EXPECT_EQ(Recorder::Sizes().front(), 4 * 100 + 4 * 10 + 4);
    EXPECT_EQ(CountOf("glTexSubImage2D"), 0u);
    std::vector<uint8_t> fresh = TexelsGLES(3, 0, 4, 4);
    update.userData = fresh.data();
    // The same request with pixels set: exactly one upload, and the level read back afterwards
    // holds the new texels.
    device->IssuePluginTextureUpdate(update);
    EXPECT_EQ(CountOf("glTexSubImage2D"), 1u);
    EXPECT_EQ(ReadLevel(FindTextureGLES(second)->name, GL_TEXTURE_2D, 0, 0, 4, 4), fresh);
    update.textureID = 4000003;
    device->IssuePluginTextureUpdate(update);
    // Still the two events from each of the two updates before, 2 x 2 = 4.
    EXPECT_EQ(Recorder::Events().size(), 4u) << "an id without a record calls nothing";
    // The native pointer is the GL name itself, widened to pointer size, and not the address of
    // any object. An id without a record gives null.
    EXPECT_EQ(device->GetNativeTexturePointer(second), reinterpret_cast<void*>(static_cast<uintptr_t>(FindTextureGLES(second)->name)));
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(4000004)), nullptr);
    device->EndFrame();
}

// Binding the same id again may be skipped only while the unit still holds that texture. Each step
// breaks this in a different way, and the repeated bind must then reach GL.
TEST_F(TexturesGLESMesa, RepeatedBindingsFollowWhatTheUnitHolds)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    const std::vector<uint8_t> texels = TexelsGLES(0, 0, 4, 4);
    const TextureID first = NewId();
    const TextureID second = NewId();
    device->UploadTexture2D(first, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    device->UploadTexture2D(second, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    // What GL holds on unit 2, read without moving the device's active unit.
    const auto boundOnUnit2 = [&] {
        // The active unit is remembered and set back, so this query cannot itself cause or hide a
        // difference between GL and the device's state.
        const GLint active = Integer(GL_ACTIVE_TEXTURE);
        gl().glActiveTexture(GL_TEXTURE2);
        const GLint name = Integer(GL_TEXTURE_BINDING_2D);
        gl().glActiveTexture(static_cast<GLenum>(active));
        return static_cast<GLuint>(name);
    };
    GfxTextureParam binding;
    binding.textureID = first;
    binding.bindPoint = 2;
    // Submits the same parameter block each time, so any change in the result comes from the
    // device or from GL and not from the request.
    const auto bindFirst = [&] { device->SetTextures(1, 1, &binding); };
    bindFirst();
    EXPECT_EQ(boundOnUnit2(), FindTextureGLES(first)->name);
    // Nothing changed in between, so whether this bind is carried out or skipped, the unit must
    // hold the same texture.
    bindFirst();
    EXPECT_EQ(boundOnUnit2(), FindTextureGLES(first)->name);

    // Each step changes what unit 2 holds or what the id names; the repeated binding follows.
    GLuint native = 0;
    // Created directly in GL and therefore owned by the test, which deletes it itself at the end.
    gl().glGenTextures(1, &native);
    const struct
    {
        const char* what;
        // Receives the device, the id being rebound, the second id and the native name. The
        // lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(GfxDeviceGLES&, TextureID, TextureID, GLuint);
    } steps[] = {
        {"another texture bound there", [](GfxDeviceGLES& d, TextureID, TextureID other, GLuint) {
             d.GetState().BindTexture(FindTextureGLES(other)->name, GL_TEXTURE_2D, 2, -1);
         }},
        {"the state forgotten", [](GfxDeviceGLES& d, TextureID, TextureID, GLuint) { d.InvalidateState(); }},
        {"the id re-created", [](GfxDeviceGLES& d, TextureID id, TextureID, GLuint) {
             const std::vector<uint8_t> pixels = TexelsGLES(1, 0, 4, 4);
             d.DeleteTexture(id);
             d.UploadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0);
         }},
        {"the id naming a native texture", [](GfxDeviceGLES& d, TextureID id, TextureID, GLuint name) { d.RegisterNativeTexture(id, name); }},
    };
    // The steps build on each other: each starts from the state the one before left, and after the
    // last one the id names the native texture.
    for (const auto& step : steps)
    {
        step.change(*device, first, second, native);
        bindFirst();
        // Asserted before the name is read, since a step that lost the record would otherwise lead
        // to a null dereference.
        ASSERT_NE(FindTextureGLES(first), nullptr) << step.what;
        EXPECT_EQ(boundOnUnit2(), FindTextureGLES(first)->name) << step.what;
    }
    // Takes the record away from the id while the native texture itself stays alive. Binding the
    // id must then clear the unit instead of leaving the old texture on it.
    device->UnregisterNativeTexture(first);
    bindFirst();
    EXPECT_EQ(boundOnUnit2(), 0u) << "an id without a record binds nothing";
    device->DeleteTexture(second);
    gl().glDeleteTextures(1, &native);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

GLbitfield g_RecordedMapAccess = 0;
// The driver's function, kept in a global so that the plain C wrapper below can reach it.
decltype(GLEntryPointsGLES::glMapBufferRange) g_RealMapBufferRange = nullptr;
// Notes the access bits and passes the call on unchanged, so the mapping behaves as it would
// without the recording.
void* GL_APIENTRY RecordingMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    g_RecordedMapAccess = access;
    return g_RealMapBufferRange(target, offset, length, access);
}

// Writes 8 bytes at offset 16 of a 64-byte buffer under each usage and capability, checks which
// route was taken, and reads the bytes back from GL.
TEST_F(TexturesGLESMesa, BufferWritesMapOrGoThroughTheCPUCopy)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    // Must be read before the entry is replaced; otherwise the wrapper would call itself without
    // end.
    g_RealMapBufferRange = gl().glMapBufferRange;
    gl().glMapBufferRange = &RecordingMapBufferRange;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The two capabilities that are varied and the route expected for them: a real mapping with
    // the given access bits, the CPU copy with no mapping call, or no pointer at all.
    struct Row
    {
        bool mapRange; // false: a driver with only the plain map extension
        int usage;
        bool expectMapped;
        bool expectNull;
        GLbitfield access;
    };
    // The access values are sums of GL bits: 54 = 2 + 4 + 16 + 32 for dynamic buffers, and 50 is
    // the same without the 4 for invalidating the range. A static buffer gives null when ranges
    // can be mapped, but goes through the CPU copy when they cannot.
    const Row rows[] = {
        // Write, invalidate range, flush explicit, unsynchronized: the bits named for dynamic
        // buffers (58 would invalidate the whole buffer and lose the bytes outside the range).
        {true, kGfxBufferUsageDynamic, true, false, 54},
        {true, kGfxBufferUsageStream, true, false, 50},
        {true, kGfxBufferUsageStatic, false, true, 0},
        {false, kGfxBufferUsageDynamic, false, false, 0},
        {false, kGfxBufferUsageStatic, false, false, 0},
    };
    for (const Row& row : rows)
    {
        caps.gles.hasMapBuffer = true;
        caps.gles.hasMapBufferRange = row.mapRange;
        GfxBufferDesc desc;
        desc.size = 64;
        desc.target = kGfxBufferTargetVertex;
        desc.usage = row.usage;
        std::vector<uint8_t> initial(64, 0);
        GfxBuffer* buffer = device->CreateBuffer(desc, initial.data(), 0);
        // Reset for each row, so an expected 0 means that this write made no mapping call.
        g_RecordedMapAccess = 0;
        uint8_t* memory = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 16, 8));
        const std::string what = "map range " + std::to_string(row.mapRange) + " usage " + std::to_string(row.usage);
        // A refused write has nothing to end: the buffer is deleted and the row is done.
        if (row.expectNull)
        {
            EXPECT_EQ(memory, nullptr) << what;
            device->DeleteBuffer(buffer);
            continue;
        }
        ASSERT_NE(memory, nullptr) << what;
        BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
        EXPECT_EQ(gles.pendingMappedWrite, row.expectMapped) << what;
        EXPECT_EQ(g_RecordedMapAccess, row.access) << what;
        if (!row.expectMapped)
        {
            // The pointer leads straight into the buffer's CPU copy at the requested offset, so
            // the caller writes there and EndBufferWrite brings the bytes to GL.
            EXPECT_EQ(memory, gles.staging.data() + 16) << what;
        }
        for (int i = 0; i < 8; ++i)
            memory[i] = static_cast<uint8_t>(0xA0 + i);
        // The 8 is the number of bytes really written. A mapping with explicit flush passes on
        // only what is flushed, so the count must cover all of them.
        device->EndBufferWrite(buffer, 8);
        std::vector<uint8_t> back(64, 0);
        gl().glBindBuffer(GL_COPY_READ_BUFFER, gles.GetGLName());
        // Calls the driver's function directly, which keeps the recorded access bits those of the
        // device's own write.
        const void* mapped = g_RealMapBufferRange(GL_COPY_READ_BUFFER, 0, 64, GL_MAP_READ_BIT);
        ASSERT_NE(mapped, nullptr) << what;
        std::memcpy(back.data(), mapped, 64);
        gl().glUnmapBuffer(GL_COPY_READ_BUFFER);
        // Both copy targets are cleared directly in GL, so neither still refers to the buffer when
        // it is deleted at the end of the row.
        gl().glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl().glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(back[static_cast<size_t>(16 + i)], 0xA0 + i) << what;
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
        device->DeleteBuffer(buffer);
    }
    // Put back before the remaining device calls and the teardown, which then run without the
    // recording.
    gl().glMapBufferRange = g_RealMapBufferRange;
    EXPECT_EQ(device->CreateGPUSkinPoseBuffer(), nullptr);
    // Cleaning the wrapper's copy-target shadows: they were bound behind its back.
    device->InvalidateState();
}

// A readback into a format with 16 bits per channel has to return false and log the reason, while
// the same region into RGBA8 works.
TEST_F(TexturesGLESMesa, ReadbackRefusesImagesWiderThanEightBits)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 4, 4));
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // Four half floats take 8 bytes per pixel, so the row pitch given to the image is 4 x 8 = 32.
    std::vector<uint8_t> halfPixels(4 * 4 * 8, 0);
    ImageRef half(4, 4, 4 * 8, kTexFormatRGBAHalf, halfPixels.data());
    LogEntryCapture log;
    EXPECT_FALSE(device->ReadbackImage(half, RectInt{0, 0, 4, 4}, 0, 0));
    EXPECT_EQ(log.Count("ReadbackImage: reading back into an image of texture format 17 is not supported"), 1u);
    std::vector<uint8_t> rgbaPixels(4 * 4 * 4, 0);
    ImageRef rgba(4, 4, 4 * 4, kTexFormatRGBA32, rgbaPixels.data());
    EXPECT_TRUE(device->ReadbackImage(rgba, RectInt{0, 0, 4, 4}, 0, 0));
    // The frame was cleared to opaque red, so the first byte of the first pixel shows that pixels
    // really arrived; the vector started out as zeros.
    EXPECT_EQ(rgbaPixels[0], 255);
    device->EndFrame();
}
// One golden: a mip-mapped texture drawn at half and quarter size (its levels 1 and 2), a swizzled
// BGRA texture and an sRGB texture, each through the blitter into a third of the frame.
TEST_F(TexturesGLESMesa, GoldenMipmappedSwizzledAndSRGBTextures)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 48, 16));
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // One plain colour per level, so a single pixel of the result tells which level was sampled.
    const uint8_t levelColors[5][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}};
    std::vector<uint8_t> chain;
    // Levels of 16, 8, 4, 2 and 1 texels a side: 256 + 64 + 16 + 4 + 1 = 341 texels, 1364 bytes,
    // with no padding between them.
    for (int level = 0; level < 5; ++level)
        for (int i = 0; i < (16 >> level) * (16 >> level); ++i)
            chain.insert(chain.end(), levelColors[level], levelColors[level] + 4);
    const TextureID mipmapped = NewId();
    device->UploadTexture2D(mipmapped, 2, chain.data(), chain.size(), 16, 16, kTexFormatRGBA32, 5, 0);
    // Point filtering takes each pixel from one texel, so the level colours do not blend and the
    // result varies less between drivers.
    GfxTextureSamplingParams point;
    point.filterMode = 0;
    device->SetTextureParams(mipmapped, point);
    std::vector<uint8_t> gradient(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Red and green grow with x and y, and blue falls from 255 to 135. Different slopes in
            // red and blue make swapped channels visible, and no value leaves the byte range: the
            // highest is 15 x 16 = 240.
            uint8_t* texel = &gradient[static_cast<size_t>(y * 16 + x) * 4];
            texel[0] = static_cast<uint8_t>(x * 16);
            texel[1] = static_cast<uint8_t>(y * 16);
            texel[2] = static_cast<uint8_t>(255 - x * 8);
            texel[3] = 255;
        }
    const TextureID swizzled = NewId();
    // The same bytes go into both textures. Read as BGRA, the first byte is blue, so this picture
    // has red and blue exchanged compared with the next one.
    device->UploadTexture2D(swizzled, 2, gradient.data(), gradient.size(), 16, 16, kTexFormatBGRA32, 1, 0);
    const TextureID sRGB = NewId();
    // With the sRGB flag the sampler decodes the values to linear, so the middle tones differ from
    // an upload without the flag while 0 and 255 stay the same.
    device->UploadTexture2D(sRGB, 2, gradient.data(), gradient.size(), 16, 16, kTexFormatRGBA32, 1, kUploadTextureSRGB);
    for (TextureID texture : {swizzled, sRGB})
        device->SetTextureParams(texture, point);
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    // 16 texels over 8 pixels is a factor of 2, so log2(2) = 1 selects the green level. The next
    // draw has a factor of 4 and selects level 2, which is blue.
    blitter.DrawRegion(*device, 16, 16, mipmapped, 0, 0, 16, 16, RectInt{0, 0, 8, 8});
    blitter.DrawRegion(*device, 16, 16, mipmapped, 0, 0, 16, 16, RectInt{8, 8, 4, 4});
    blitter.DrawRegion(*device, 16, 16, swizzled, 0, 0, 16, 16, RectInt{16, 0, 16, 16});
    blitter.DrawRegion(*device, 16, 16, sRGB, 0, 0, 16, 16, RectInt{32, 0, 16, 16});
    const std::vector<uint8_t> frame = Screenshot(0, 0, 48, 16);
    // The half-size draw samples level 1, the quarter-size draw level 2.
    EXPECT_EQ(frame[(static_cast<size_t>(2) * 48 + 2) * 4 + 1], 255);
    // Pixel (9, 9) lies inside the quarter-size square, which covers 8 to 11 in both directions,
    // and byte 2 of it is blue.
    EXPECT_EQ(frame[(static_cast<size_t>(9) * 48 + 9) * 4 + 2], 255);
    // Compares the whole frame with the stored picture, which covers the swizzled and sRGB thirds
    // that the two pixel checks do not touch.
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/GLES"), "TexturedQuads", 48, 16, frame.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
