/*
 * Drives the device's state setters on Mesa and compares the result with what GL itself reports
 * through its get queries. Each test starts the device, then calls Settle, which opens a frame,
 * flushes pending state with a clear and empties the call log. From there the tests set state
 * through the device or its DeviceStateGLES and read it back. Two of them also inspect the log, to
 * show that a redundant or rejected request reaches GL with no counted call. The frame opened by
 * Settle is closed by EndFrame at the end of each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
using GfxDeviceGLESTesting::CountedCalls;
using GfxDeviceGLESTesting::CountOf;

class DeviceStateGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // Returns the mask in red, green, blue, alpha order, ready to compare with a four-element
    // vector.
    std::vector<GLboolean> ColorMask()
    {
        GLboolean mask[4] = {};
        auto getBooleanv = reinterpret_cast<decltype(&::glGetBooleanv)>(GetGLProcAddress("glGetBooleanv"));
        getBooleanv(GL_COLOR_WRITEMASK, mask);
        return {mask[0], mask[1], mask[2], mask[3]};
    }
    float Float(GLenum name)
    {
        // GL leaves the output untouched when it rejects a name, so a failed query comes back as
        // -1.
        GLfloat value = -1;
        auto getFloatv = reinterpret_cast<decltype(&::glGetFloatv)>(GetGLProcAddress("glGetFloatv"));
        getFloatv(name, &value);
        return value;
    }
    // Applies what is pending so that later counts see only the state calls.
    void Settle()
    {
        device->BeginFrame();
        // This also fixes the back buffer at opaque black, bytes 0, 0, 0, 255, which the zero
        // write mask test later expects to find unchanged.
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GfxDeviceGLESTesting::CountStateCalls(gl());
        // Has to be last: whatever was logged before this point would be counted against the test.
        CountedCalls().clear();
    }
};

TEST_F(DeviceStateGLESMesa, EqualDescriptionsShareAnObjectAndRebindingIssuesNothing)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    GfxBlendState blend;
    blend.sourceBlend = 5;      // source alpha
    blend.destinationBlend = 10; // one minus source alpha
    GfxDepthState depth;
    depth.depthFunction = 2;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    GfxRasterState raster;
    raster.cullMode = 1;
    DeviceBlendState* b = device->CreateBlendState(blend);
    // Equality is by pointer: a second request with the same description must return the existing
    // object, which is what lets a rebind be recognised as redundant.
    EXPECT_EQ(device->CreateBlendState(blend), b);
    DeviceDepthState* d = device->CreateDepthState(depth);
    EXPECT_EQ(device->CreateDepthState(depth), d);
    DeviceStencilState* s = device->CreateStencilState(stencil);
    EXPECT_EQ(device->CreateStencilState(stencil), s);
    DeviceRasterState* r = device->CreateRasterState(raster);
    EXPECT_EQ(device->CreateRasterState(raster), r);

    device->SetBlendState(b);
    device->SetDepthState(d);
    // The reference value is given at bind time and is not part of the description, so a rebind is
    // redundant only if both the object and the 3 match.
    device->SetStencilState(s, 3);
    device->SetRasterState(r);
    const size_t first = CountedCalls().size();
    // Shows that the log does record these setters; without it the empty log expected after the
    // second round would prove nothing.
    EXPECT_GT(first, 0u);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(Integer(GL_STENCIL_REF), 3);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
    CountedCalls().clear();
    device->SetBlendState(b);
    device->SetDepthState(d);
    device->SetStencilState(s, 3);
    device->SetRasterState(r);
    EXPECT_TRUE(CountedCalls().empty());
    device->EndFrame();
}

TEST_F(DeviceStateGLESMesa, AZeroWriteMaskBindsTheNoColorWriteObject)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    GfxBlendState blend;
    blend.renderTargetWriteMask = 0;
    // Makes the description differ from the default in more than its mask, yet the shared
    // no-colour-write object is still what gets bound.
    blend.sourceBlend = 5;
    device->SetBlendState(device->CreateBlendState(blend));
    EXPECT_EQ(device->GetState().GetBlendState(), device->GetState().GetNoColorWriteState());
    EXPECT_EQ(ColorMask(), std::vector<GLboolean>(4, GL_FALSE));
    // A raw clear under it leaves the pixels.
    gl().glClearColor(1, 1, 1, 1);
    // glClear obeys the colour mask, so this tests GL's real state without the device in between.
    // Had the white got through, the red byte would read 255 instead of 0.
    gl().glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[3], 255);
    device->EndFrame();
}

TEST_F(DeviceStateGLESMesa, WithAnUnreliableZeroMaskTheMaskStaysAndBlendingKeepsTheDestination)
{
    // Set before StartDevice so that the flag is already in place while the device starts.
    GetGraphicsCaps().gles.hasUnreliableZeroColorMask = true;
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    GfxBlendState blend;
    blend.renderTargetWriteMask = 0;
    device->SetBlendState(device->CreateBlendState(blend));
    EXPECT_EQ(ColorMask(), std::vector<GLboolean>(4, GL_TRUE));
    // With the mask left on, the factors do the work: source * 0 + destination * 1 gives back the
    // destination, so a stored 0.5 stays 0.5 whatever is drawn.
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ZERO);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE);
    device->EndFrame();
}

TEST_F(DeviceStateGLESMesa, DepthCompareBiasCullAndFrontFaceRules)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    GfxDepthState disabled;
    // Function 0 reads back as GL_ALWAYS with the write mask kept. GL also stops depth writes when
    // its depth test is disabled, so writing without comparing needs a comparison that passes
    // everywhere.
    disabled.depthFunction = 0;
    disabled.depthWrite = 1;
    device->SetDepthState(device->CreateDepthState(disabled));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);

    // Without a depth attachment any depth state binds write off, GL_ALWAYS.
    RenderSurfaceBase* color = device->CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, 0, 0, 0);
    RenderTargetSetup setup = InitRenderTargetSetup(color, nullptr);
    device->SetRenderTargets(setup);
    GfxDepthState less;
    // The same value reads back as GL_LESS in the first test, where a depth buffer is bound; here
    // the missing attachment overrides it.
    less.depthFunction = 2;
    device->SetDepthState(device->CreateDepthState(less));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);

    // Global bias 1.5 with a raster bias of 2: int(3.5) units.
    device->SetGlobalDepthBias(1.5f, 0.0f);
    GfxRasterState raster;
    raster.depthBias = 2;
    device->SetRasterState(device->CreateRasterState(raster));
    EXPECT_EQ(Float(GL_POLYGON_OFFSET_UNITS), 3.0f);
    // Cleared so that the raster states bound below carry no global bias.
    device->SetGlobalDepthBias(0.0f, 0.0f);

    // A forced cull mode, then none: the object's own mode returns.
    GfxRasterState back;
    back.cullMode = 2;
    device->SetRasterState(device->CreateRasterState(back));
    device->SetForceCullMode(1);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
    // No forcing is -1 and not 0, because 0 is itself a cull mode: no culling.
    device->SetForceCullMode(-1);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);

    // GL_CW exactly when odd-negative-scale equals the user back-face flag.
    struct Row
    {
        bool odd, user;
        GLint face;
    };
    // The two flags each flip the winding, so setting both cancels out: false/false and true/true
    // give GL_CW, a single true gives GL_CCW.
    for (const Row& row : {Row{false, false, GL_CW}, Row{true, false, GL_CCW}, Row{false, true, GL_CCW}, Row{true, true, GL_CW}})
    {
        device->SetOddNegativeScale(row.odd);
        device->SetUserBackfaceMode(row.user);
        EXPECT_EQ(Integer(GL_FRONT_FACE), row.face) << row.odd << row.user;
    }
    device->SetOddNegativeScale(false);
    device->SetUserBackfaceMode(false);

    // The back buffer has to be current again before the colour surface is destroyed.
    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->DestroyRenderSurface(color);
    device->EndFrame();
}

TEST_F(DeviceStateGLESMesa, SamplerBitsTextureParamsAndSRGBWrite)
{
    SetSelectedRenderingAPI(4); // level 3: sampler objects follow the compute bit
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    // Fatal checks: the sampler expectations below make sense only if the requested level and its
    // compute bit were really granted.
    ASSERT_EQ(device->GetNativeDeviceInfo(), 3);
    ASSERT_NE(GetGraphicsCaps().shaderCaps & kShaderCapsComputeGLES, 0u);
    Settle();
    GLuint texture = 0;
    gl().glGenTextures(1, &texture);
    DeviceStateGLES& state = device->GetState();
    state.BindTexture(texture, GL_TEXTURE_2D, 2, 5);
    // GL_SAMPLER_BINDING answers for the active texture unit, so this relies on BindTexture
    // leaving unit 2 active.
    EXPECT_NE(Integer(GL_SAMPLER_BINDING), 0);
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_SAMPLER_BINDING)), state.GetSampler(5));
    // These values select no sampler object: the binding drops to 0 and the texture's own
    // parameters apply.
    for (int bits : {512, 600, -1})
    {
        state.BindTexture(texture, GL_TEXTURE_2D, 2, bits);
        EXPECT_EQ(Integer(GL_SAMPLER_BINDING), 0) << bits;
        // Puts a real sampler back, so the next 0 comes from a fresh change and is not left over
        // from the previous value.
        state.BindTexture(texture, GL_TEXTURE_2D, 2, 5);
    }
    EXPECT_EQ(state.GetTextureUnit(2).name, static_cast<int>(texture));
    // One past the highest unit used: only unit 2 was bound here, and 2 + 1 = 3.
    EXPECT_EQ(state.GetUnitsInUse(), 3);

    // Dimensions outside 2 to 6 do nothing; 2 makes the record and a GL name.
    TextureID id = device->CreateTextureID();
    // The sampler binds above were logged too and would spoil the empty log expected below.
    CountedCalls().clear();
    for (int dimension : {1, 7})
        device->SetTextureParamsForDimension(id, dimension, GfxTextureSamplingParams());
    EXPECT_EQ(FindTextureGLES(id), nullptr);
    EXPECT_TRUE(CountedCalls().empty());
    device->SetTextureParamsForDimension(id, 2, GfxTextureSamplingParams());
    ASSERT_NE(FindTextureGLES(id), nullptr);
    EXPECT_NE(FindTextureGLES(id)->name, 0u);
    device->DeleteTexture(id);
    EXPECT_EQ(FindTextureGLES(id), nullptr);

    // ES has no sRGB write control: the answer stays false.
    device->SetSRGBWrite(true);
    EXPECT_FALSE(device->GetSRGBWrite());
    // Generated by a raw GL call and not through CreateTextureID, so the test deletes it itself.
    gl().glDeleteTextures(1, &texture);
    device->EndFrame();
}
} // namespace
