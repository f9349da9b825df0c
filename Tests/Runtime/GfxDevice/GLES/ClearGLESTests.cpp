// The clear that ignores the bound write masks and the pending-mipmap list, on Mesa.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GLES/ClearGLES.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
class ClearGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // Asks GL itself and not the device's cached state. The result holds the four colour masks and
    // then depth at index 4.
    std::vector<GLboolean> Masks()
    {
        // Depth starts as GL_TRUE, so a query that wrote nothing would not pass for a closed mask.
        GLboolean color[4] = {}, depth = GL_TRUE;
        auto getBooleanv = reinterpret_cast<decltype(&::glGetBooleanv)>(GetGLProcAddress("glGetBooleanv"));
        getBooleanv(GL_COLOR_WRITEMASK, color);
        getBooleanv(GL_DEPTH_WRITEMASK, &depth);
        return {color[0], color[1], color[2], color[3], depth};
    }
    // Binds blend, depth and stencil states that write nothing. They go through the device, so its
    // record of the masks agrees with GL before the clears are tested.
    void WriteNothing()
    {
        GfxBlendState blend;
        blend.renderTargetWriteMask = 0;
        device->SetBlendState(device->CreateBlendState(blend));
        GfxDepthState depth;
        depth.depthWrite = 0;
        device->SetDepthState(device->CreateDepthState(depth));
        GfxStencilState stencil;
        stencil.writeMask = 0;
        device->SetStencilState(device->CreateStencilState(stencil), 0);
    }
};

TEST_F(ClearGLESMesa, ClearsOnlyUnmaskTheBuffersTheyClear)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    device->BeginFrame();
    // Leaves the target black, so red read back later can only come from the clear made under
    // closed masks.
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    WriteNothing();
    // Stops here if the masks are not closed, since the checks below would then prove nothing.
    ASSERT_EQ(Masks(), std::vector<GLboolean>(5, GL_FALSE));

    device->Clear(kGfxClearStencil, ColorRGBAf(1, 1, 1, 1), 1.0f, 3);
    EXPECT_EQ(Masks(), std::vector<GLboolean>(5, GL_FALSE)) << "a stencil clear leaves the colour and depth masks";
    // WriteNothing had set this mask to 0, so the stencil clear opened it and left it open. Only
    // the low 8 bits are compared.
    EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF);

    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    EXPECT_EQ(pixels[0], 255) << "the colour clear wrote under a colour-write-off blend state";
    EXPECT_EQ(pixels[1], 0);
    const std::vector<GLboolean> masks = Masks();
    EXPECT_EQ(std::vector<GLboolean>(masks.begin(), masks.begin() + 4), std::vector<GLboolean>(4, GL_TRUE));
    EXPECT_EQ(masks[4], GL_FALSE) << "the depth mask was not touched";
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("clear", __FILE__, __LINE__));
}

TEST_F(ClearGLESMesa, PendingListTakesAutoMipColourSurfacesAndRemovesEveryCopy)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    RenderSurfaceGLES surfaces[5];
    // Only surfaces with both flags qualify, which rules out 0 and 1. Surface 3 has both but is
    // given no colour surface below, and surface 4 shows that a further bit does no harm.
    const uint32_t flags[5] = {kSurfaceFlagMipmapped, kSurfaceFlagAutoMips, kSurfaceFlagMipmapped | kSurfaceFlagAutoMips,
        kSurfaceFlagMipmapped | kSurfaceFlagAutoMips, kSurfaceFlagMipmapped | kSurfaceFlagAutoMips | 1};
    for (int i = 0; i < 5; ++i)
    {
        surfaces[i].flags = flags[i];
        surfaces[i].colorSurface = i == 3 ? 0 : 1;
    }
    std::vector<RenderSurfaceGLES*>& list = device->GetPendingMipmapSurfaces();
    // The list belongs to the device, so it is emptied first. The surfaces are locals, and their
    // pointers have to be out of the list again before the test returns.
    ClearPendingMipmapSurfaces(list);
    for (RenderSurfaceGLES& s : surfaces)
        AddPendingMipmapSurface(*device, &s);
    AddPendingMipmapSurface(*device, &surfaces[2]);
    // Adding does not look for duplicates: surface 2 is listed twice, and the single removal below
    // has to take out both entries.
    ASSERT_EQ(list, (std::vector<RenderSurfaceGLES*>{&surfaces[2], &surfaces[4], &surfaces[2]}));
    RemovePendingMipmapSurface(*device, &surfaces[2]);
    EXPECT_EQ(list, (std::vector<RenderSurfaceGLES*>{&surfaces[4]}));
    ClearPendingMipmapSurfaces(list);
    EXPECT_TRUE(list.empty());
    // A vector's clear() may keep its capacity, so zero shows that the storage was given up as
    // well.
    EXPECT_EQ(list.capacity(), 0u) << "the storage is freed";
}

TEST_F(ClearGLESMesa, MipsAreGeneratedWhenRenderingMovesOn)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    device->BeginFrame();
    RenderSurfaceBase* color =
        device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, 0, 0, kSurfaceFlagMipmapped | kSurfaceFlagAutoMips);
    ASSERT_NE(color, nullptr);
    device->SetRenderTargets(InitRenderTargetSetup(color, nullptr));
    device->SetViewport(RectInt{0, 0, 4, 4});
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Column 0 red, the rest black: level 1's left texels average two columns.
    device->SetScissorRect(RectInt{0, 0, 1, 4});
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device->DisableScissor();
    // Two clears of the same target leave one entry, so its mips are due once and not once per
    // clear.
    EXPECT_EQ(device->GetPendingMipmapSurfaces().size(), 1u);

    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Switching to the back buffer and clearing it has worked off the list, so level 1 must hold
    // its final contents from here on.
    EXPECT_TRUE(device->GetPendingMipmapSurfaces().empty());

    const TextureGLES* texture = FindTextureGLES(color->textureID);
    ASSERT_NE(texture, nullptr);
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attaches level 1 itself, 2 by 2 texels for a 4 by 4 texture, so the generated level is read
    // without filtering.
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 1);
    ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t level1[2 * 2 * 4] = {};
    gl().glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, level1);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    // The raw GL calls above went past the device, so its cached bindings may be stale and must be
    // dropped before it is used again.
    device->InvalidateState();
    // The average is (255 + 0) / 2 = 127.5, which may round either way, hence the tolerance of 1.
    // The right texel covers columns 2 and 3, both black.
    EXPECT_NEAR(level1[0], 128, 1) << "left texel: red and black averaged";
    EXPECT_EQ(level1[4], 0) << "right texel: black";
    EXPECT_EQ(level1[3], 255);

    device->DestroyRenderSurface(color);
    device->EndFrame();
}
} // namespace
