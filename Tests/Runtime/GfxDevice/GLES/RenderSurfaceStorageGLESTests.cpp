// Render-surface storage on Mesa: sample clamping, shared storage of aliases, placeholders, cube
// and shadow-map surfaces, the separate stencil renderbuffer, and a texture surface drawn into.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GLES/RenderSurfaceStorageGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
// Checks which GL objects stand behind a render surface and when they go away. Some tests use the
// device's own create, clone and destroy calls; others fill in a surface by hand with NewSurface,
// call the storage functions directly and end with Free. Results are read from the surface, from
// the device's texture records and from GL itself. StartDevice has to come first, because the
// helpers work on the running device.
class RenderSurfaceStorageGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // Fills in only the description; no GL storage exists until a create function is called on the
    // surface. The caller hands it to Free when done.
    RenderSurfaceGLES& NewSurface(bool color, TextureID texture, int dimension, uint32_t flags, int size = 8)
    {
        RenderSurfaceGLES& surface = *static_cast<RenderSurfaceGLES*>(device->AllocRenderSurface(color));
        surface.textureID = texture;
        surface.width = surface.height = size;
        surface.volumeDepth = 1;
        surface.dimension = dimension;
        surface.flags = flags;
        return surface;
    }
    void Free(RenderSurfaceGLES& surface)
    {
        // The storage goes first, because releasing it needs the surface record that the next call
        // gives up.
        ReleaseSurfaceStorage(*device, surface);
        device->DeallocRenderSurface(&surface);
    }
    bool IsTexture(GLuint name)
    {
        // GL answers true only for a name that has been bound at least once and not deleted, which
        // the alias and placeholder tests depend on.
        return reinterpret_cast<PFNGLISTEXTUREPROC>(GetGLProcAddress("glIsTexture", true))(name) == GL_TRUE;
    }
    GLint TextureParameter(const TextureGLES& texture, GLenum which)
    {
        // GL queries the texture bound to the target, so it has to be bound first. Going through
        // the device's state object lets the device know about the binding.
        device->GetState().BindTexture(texture.name, texture.target, 0, -1);
        // Stays -1 when the query fails, which none of the expected values equals.
        GLint value = -1;
        gl().glGetTexParameteriv(texture.target, which, &value);
        return value;
    }
};

TEST_F(RenderSurfaceStorageGLESMesa, SamplesAreClampedAndAliasesShareTheTexture)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    const int maxSamples = GetGraphicsCaps().gles.maxSamples;
    ASSERT_GT(maxSamples, 1);
    // Asks for twice the maximum: with a maximum of 4, a request for 8 must give 4.
    RenderSurfaceBase* multisampled = device->CreateRenderColorSurface(TextureID(), 8, 8, maxSamples * 2, 1, 0, 0, 0);
    EXPECT_EQ(multisampled->samples, maxSamples);
    // Without a texture ID the surface is backed by a renderbuffer, so its name must not be 0.
    EXPECT_NE(static_cast<RenderSurfaceGLES*>(multisampled)->buffer, 0u);
    device->DestroyRenderSurface(multisampled);

    RenderSurfaceBase* original = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, 0, 0, 0);
    const TextureID originalId = original->textureID;
    const GLuint name = FindTextureGLES(originalId)->name;
    // A clone is an alias of the surface it copies.
    RenderSurfaceGLES& alias = *static_cast<RenderSurfaceGLES*>(device->CloneRenderSurface(device->CreateTextureID(), original));
    // The original and its alias count as one reference each on a single storage.
    EXPECT_EQ(GetSurfaceStorageReferences(alias), 2);
    ASSERT_NE(FindTextureGLES(alias.textureID), nullptr);
    EXPECT_EQ(FindTextureGLES(alias.textureID)->name, name);
    // Releasing the aliased surface first removes only its own entry.
    device->DestroyRenderSurface(original);
    EXPECT_EQ(FindTextureGLES(originalId), nullptr);
    // The GL texture outlives the surface that created it, because the alias still holds a
    // reference.
    EXPECT_TRUE(IsTexture(name));
    EXPECT_EQ(GetSurfaceStorageReferences(alias), 1);
    // The ID is copied first, since the surface must not be read after it is destroyed.
    const TextureID aliasId = alias.textureID;
    RenderSurfaceBase* aliasSurface = &alias;
    device->DestroyRenderSurface(aliasSurface);
    EXPECT_EQ(FindTextureGLES(aliasId), nullptr);
    // The last reference is gone, and the GL texture with it.
    EXPECT_FALSE(IsTexture(name));
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderSurfaceStorageGLESMesa, PlaceholderCubeAndShadowMapSurfaces)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    // A placeholder: a counter, a texture name, but no storage.
    RenderSurfaceGLES& placeholder = NewSurface(true, device->CreateTextureID(), 2, kSurfaceFlagNoStorage);
    EXPECT_TRUE(CreateColorSurfaceStorage(*device, placeholder, kGfxRGBA8UNorm));
    EXPECT_EQ(GetSurfaceStorageReferences(placeholder), 1);
    const TextureGLES* record = FindTextureGLES(placeholder.textureID);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(placeholder.buffer, 0u);
    EXPECT_FALSE(IsTexture(record->name)) << "a generated name that was never bound is no texture yet";
    Free(placeholder);

    // A cube surface records depth 6.
    RenderSurfaceGLES& cube = NewSurface(true, device->CreateTextureID(), 4, 0);
    ASSERT_TRUE(CreateColorSurfaceStorage(*device, cube, kGfxRGBA8UNorm));
    record = FindTextureGLES(cube.textureID);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(record->depth, 6);
    // An immutable format shows that the texture was allocated with glTexStorage, not level by
    // level.
    EXPECT_EQ(TextureParameter(*record, GL_TEXTURE_IMMUTABLE_FORMAT), 1);
    Free(cube);

    // A shadow-map depth texture compares against the reference.
    RenderSurfaceGLES& shadow = NewSurface(false, device->CreateTextureID(), 2, 0x8);
    ASSERT_TRUE(CreateDepthSurfaceStorage(*device, shadow, 89));
    record = FindTextureGLES(shadow.textureID);
    ASSERT_NE(record, nullptr);
    // With this mode a shadow sampler returns the result of the comparison, not the stored depth;
    // linear filtering then blends the results of neighbouring texels.
    EXPECT_EQ(TextureParameter(*record, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(TextureParameter(*record, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    EXPECT_EQ(TextureParameter(*record, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    Free(shadow);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderSurfaceStorageGLESMesa, ASeparateStencilOnlyWithoutPackedDepthStencil)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    struct Row
    {
        bool packed;
        bool buggyCubemap;
        int format;
        bool stencil;
    };
    // The first row is the only one that needs a separate stencil buffer. Each other row changes
    // one condition of it, the packed format, the cube map bug or the depth format, and any one of
    // them is enough to drop the stencil.
    const Row rows[] = {{false, false, 89, true}, {true, false, 89, false}, {false, true, 89, false}, {false, false, 87, false}};
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const Row& row : rows)
    {
        caps.gles.hasPackedDepthStencil = row.packed;
        caps.gles.hasBuggyDepthCubemap = row.buggyCubemap;
        RenderSurfaceGLES& depth = NewSurface(false, TextureID(), 2, 0);
        ASSERT_TRUE(CreateDepthSurfaceStorage(*device, depth, row.format));
        // The depth renderbuffer exists in every row; only the stencil varies.
        EXPECT_NE(depth.buffer, 0u);
        EXPECT_EQ(depth.stencilBuffer != 0, row.stencil) << "packed " << row.packed << " buggy " << row.buggyCubemap << " format " << row.format;
        Free(depth);
    }
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderSurfaceStorageGLESMesa, ATextureSurfaceIsDrawnIntoAndReadBack)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 8, 8));
    device->BeginFrame();
    // The surfaces are 4 x 4 while the back buffer is 8 x 8, and the colour is a texture while the
    // depth is a renderbuffer, so both kinds of storage share one framebuffer.
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, 0, 0, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(TextureID(), 4, 4, 1, 1, 2, 0, 0);
    device->SetRenderTargets(InitRenderTargetSetup(color, depth));
    device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    ImageRef image(4, 4, 16, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(device->ReadbackImage(image, RectInt{0, 0, 4, 4}, 0, 0));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(pixels[static_cast<size_t>(i) * 4 + 0], 0);
        EXPECT_EQ(pixels[static_cast<size_t>(i) * 4 + 1], 255);
    }
    // The back buffer is bound again before the surfaces are destroyed, so neither is still the
    // target.
    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    device->EndFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
