/*
 * Accumulates the light of a camera's visible lights into one screen buffer, which a later
 * geometry pass reads. RenderLightPass sets the shared depth and normals textures, then hands the
 * listed lights and finally the main light to LegacyLightRenderLightIntoBuffer, which draws a quad
 * or volume per light under a stencil test. The buffer pointer is shared by reference across those
 * calls: the first usable light creates the buffer, and a pointer still null at the end selects
 * the fake one. Lights change keywords, matrices and device state, so RenderLightPass saves what
 * it needs beforehand and resets the rest after the last light.
 */
#include "Runtime/Camera/RenderLoops/LegacyDeferredLightPass.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingLoop.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Its address is registered during static initialisation, so it has to stay at namespace scope for
// the whole run.
int32_t g_LegacyLightLegacyMaterialID = 0;
[[maybe_unused]] const bool g_LegacyLightLegacyMaterialIDForgotten = RegisterRunTimeIDCache(&g_LegacyLightLegacyMaterialID);

constexpr int kLegacyLightLightBufferType = 8;
constexpr uint8_t kLegacyLightCompareEqual = 3;
constexpr uint8_t kLegacyLightCompareLessEqual = 4;
constexpr uint8_t kLegacyLightCompareGreater = 5;
constexpr uint8_t kLegacyLightCompareAlways = 8;
constexpr int32_t kLegacyLightCullOff = 0, kLegacyLightCullFront = 1, kLegacyLightCullBack = 2;

// Drops the shadow variant the previous light may have chosen. The loop includes both ends and
// relies on the shadow keywords having consecutive values.
void LegacyLightDisableShadowKeywords(ShaderKeywordSet& keywords)
{
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        keywords.Disable(keyword);
}

// Returns a * b and leaves both inputs unchanged. In a chain the rightmost matrix acts on a point
// first, so the world-to-local matrix goes last.
Matrix4x4f LegacyLightMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Creates the light buffer on the first light: the camera's size, cleared to the no-light value,
// bound with the camera's depth.
RenderTexture* LegacyLightMakeLightBuffer(const LegacyLightPassSetup& setup, bool fake)
{
    GfxDevice* device = GetGfxDevice();
    // The fake buffer keeps format 0 even for an HDR camera; it holds nothing but the clear
    // colour.
    const int format = setup.hdr && !fake ? device->GetDefaultHDRRTFormat() : 0;
    RenderTexture* buffer = fake ? GetDeferredBuiltinTexture(*setup.camera, kLegacyLightLightBufferType, "Fake Light Buffer", 0, 0, 0, 0, 16, 16)
                                 : GetDeferredBuiltinTexture(*setup.camera, kLegacyLightLightBufferType, "Light Buffer", 0, format, 0, 0);
    if (buffer == nullptr)
        return nullptr;
    // The 16 × 16 fake is bound without the camera's depth surface, because no light is drawn into
    // it.
    if (fake)
        RenderTexture::SetActive(buffer, 0, -1, 0, 0);
    else
    {
        RenderSurfaceBase* colors[1] = {buffer->m_ColorSurface};
        RenderTexture* textures[1] = {buffer};
        // The old colour need not be loaded, since the clear below overwrites it.
        RenderTexture::SetActiveMRT(1, colors, setup.depth, textures, 0, -1, 0, kRTActivateDontLoadColor);
    }
    // Clears colour alone: the bound depth and stencil come from the camera's geometry and the
    // light draws test against them.
    device->Clear(kGfxClearColor, LegacyLightBufferClearColor(setup.hdr), 1.0f, 0);
    return buffer;
}

// Draws one light in a fixed order: keywords, shadow map, properties, optional stencil marking,
// then the shaded draw. Properties must be in the pass context before SetPass, and the view and
// projection are put back at the end even if SetPass fails.
void LegacyLightRenderLightIntoBuffer(const LegacyLightPassSetup& setup, const ActiveLight& light, Material& material, RenderTexture*& buffer,
    ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *setup.camera;
    // This test comes before the buffer is created, so a frame holding nothing but unusable lights
    // still ends with the fake buffer.
    if (light.light == nullptr || !DeferredLightRangeUsable(light.type, light.range))
        return;
    const SharedLightData& data = *light.light;
    const LoopPropertyNames& names = GetLoopPropertyNames();
    LegacyLightDisableShadowKeywords(passContext.keywords);
    // If creation fails the pointer stays null, so the next light tries again.
    if (buffer == nullptr && (buffer = LegacyLightMakeLightBuffer(setup, false)) == nullptr)
        return;
    SetLightTypeKeyword(data, passContext.keywords);
    // Shadows: the light's map, sampled by the light pass's shadow variant; the map took the
    // device's target, so the light buffer is bound again with the camera's depth.
    DeferredLightShadowScope shadow;
    if (shadow.Render(setup.results, light, passContext))
    {
        // Rebinds without the flag that skips loading colour, because the buffer may already hold
        // the sum of earlier lights.
        RenderSurfaceBase* colors[1] = {buffer->m_ColorSurface};
        RenderTexture* textures[1] = {buffer};
        RenderTexture::SetActiveMRT(1, colors, setup.depth, textures, 0, -1, 0, kRTActivateKeepViewport);
    }

    Matrix4x4f worldToLight = data.m_WorldToLocal;
    if (light.type == kLightDirectional)
    {
        // A cookie size of 10 gives a scale of 0.1; a size of 0 gives scale 0 instead of dividing
        // by zero. The z scale of 0 flattens depth along the light, and the half offset centres
        // the cookie on it.
        const float s = data.m_CookieSize != 0.0f ? 1.0f / data.m_CookieSize : 0.0f;
        Matrix4x4f m;
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        m.Scale(Vector3f(s, s, 0.0f));
        worldToLight = LegacyLightMultiply(m, data.m_WorldToLocal);
    }
    else if (light.type == kLightSpot)
    {
        // Applied right to left: into light space, halve and flip x and y, project, then shift by
        // half. Cone edges that project to ±1 become ±0.5 and end at 0 and 1; the shift survives
        // the perspective divide because it is scaled by w.
        Matrix4x4f t, p, s;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        p.SetPerspective(data.m_SpotAngle, 1.0f, 0.0f, light.range);
        s.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        worldToLight = LegacyLightMultiply(LegacyLightMultiply(LegacyLightMultiply(t, p), s), data.m_WorldToLocal);
    }
    if (light.type != kLightArea)
        SetDeferredBuiltinMatrix(device, "ondrel_WorldToLight", worldToLight);

    const DeferredLightVolume volume = ChooseLegacyLightVolume(light.type, light.intersectsNear, light.intersectsFar);
    passContext.properties.SetFloat(names.lightAsQuad, volume.asQuad ? 1.0f : 0.0f, 0);
    // A range of 10 gives 0.01. The range is tested as a point light's whatever the real type, and
    // an unusable one yields 0 instead of a division by zero.
    const float invRangeSquared = DeferredLightRangeUsable(kLightPoint, light.range) ? 1.0f / (light.range * light.range) : 0.0f;
    passContext.properties.SetVector(names.lightPos, Vector4f(light.position.x, light.position.y, light.position.z, invRangeSquared), 0);
    const Vector3f z = data.m_LocalToWorld.GetAxisZ();
    passContext.properties.SetVector(names.lightDir, Vector4f(z.x, z.y, z.z, 0.0f), 0);
    const ColorRGBAf& colour = data.m_FinalColor;
    passContext.properties.SetVector(names.lightColor, Vector4f(colour.r, colour.g, colour.b, colour.a), 0);

    const uint32_t lightMask = LightStencilMask(light.cullingMask, *setup.layerTable);
    const Matrix4x4f savedView = device.GetViewMatrix(), savedProjection = device.GetProjectionMatrix();
    // A quad light is drawn in a 0 to 1 square with an identity view, so the camera's matrices are
    // replaced until the end of this function.
    if (volume.asQuad)
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetFar());
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(MathConstants::Identity4x4());
    }
    // Marking draws the volume before the shaded draw, so that the stencil test below can limit
    // the light to marked pixels. Colour writes must be restored before shading.
    if (volume.marked)
    {
        MarkLightVolumeStencil(device, passContext, lightMask, 0xC0);
        DrawLightShape(device, camera, light, false, 0);
        RestoreColorWrites(device);
    }
    const bool mixed = light.bakedKind != 0;
    const Vector4f& f = setup.fade;
    // The z and w fade terms go to one of the two vectors and are zero in the other: a light with
    // a baked kind puts them in the lightmap fade, a fully realtime one in the shadow data.
    SetDeferredBuiltinVector(device, "ondrel_LightmapFade", Vector4f(f.x, f.y, mixed ? f.z : 0.0f, mixed ? f.w : 0.0f));
    SetDeferredBuiltinVector(device, "_LightShadowData",
        Vector4f(1.0f - data.m_Shadows.m_Strength, f.y, mixed ? 0.0f : f.z, mixed ? 0.0f : f.w));

    // A result of -1 means no pass was set, so the draw is skipped; otherwise it gives the vertex
    // channels the draw needs.
    const int channels = material.SetPass(setup.hdr ? 1 : 0, passContext, 0);
    if (channels != -1)
    {
        const DeferredLightStencil values = ComputeDeferredLightStencil(lightMask, light.bakedKind, volume.marked);
        GfxStencilState stencil;
        stencil.stencilEnable = 1;
        stencil.readMask = values.readMask;
        stencil.writeMask = values.writeMask;
        stencil.functionFront = stencil.functionBack = kLegacyLightCompareEqual;
        // Pass, fail and depth fail share one operation, so the stencil is updated the same way
        // whatever the tests decide.
        stencil.passFront = stencil.passBack = stencil.failFront = stencil.failBack = values.operation;
        stencil.zFailFront = stencil.zFailBack = values.operation;
        device.SetStencilState(device.CreateStencilState(stencil), values.reference);
        GfxRasterState raster;
        // With the camera inside the volume its front faces may be clipped, so back faces are
        // drawn where they lie behind the scene's surface. From outside, front faces use
        // less-equal; a quad has no facing to cull.
        raster.cullMode = volume.inside ? kLegacyLightCullFront : (volume.asQuad ? kLegacyLightCullOff : kLegacyLightCullBack);
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        // Depth writes stay off because later lights and the final pass still need the scene's
        // depth.
        depth.depthWrite = 0;
        depth.depthFunction = static_cast<int8_t>(volume.inside ? kLegacyLightCompareGreater : kLegacyLightCompareLessEqual);
        device.SetDepthState(device.CreateDepthState(depth));
        DrawLightShape(device, camera, light, volume.asQuad, static_cast<uint32_t>(channels));
    }
    // Projection first: setting the view recomputes the view-projection the volume draws of the
    // next light read, from the projection then set (a quad light leaves its orthographic one).
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
}
} // namespace

DeferredLightVolume ChooseLegacyLightVolume(int lightType, bool crossesNear, bool crossesFar)
{
    // The constant 0 replaces the light's baked kind for choosing the volume; the real kind still
    // goes into the stencil values of the shaded draw.
    DeferredLightVolume v = ChooseDeferredLightVolume(lightType, crossesNear, crossesFar, 0);
    return v;
}

// The early returns all come before any device state is changed, so they have nothing to restore.
RenderTexture* RenderLightPass(const LegacyLightPassSetup& setup, const DeferredLightList& list, ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (device == nullptr || setup.camera == nullptr || settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(GraphicsSettings::kBuiltinLegacyDeferred);
    Material* material = PrepareBuiltinShaderMaterial(setting, g_LegacyLightLegacyMaterialID, 2);
    if (!IsBuiltinShaderFeatureOn(setting, material))
        return nullptr;
    Camera& camera = *setup.camera;
    const LoopPropertyNames& names = GetLoopPropertyNames();
    if (setup.depthTexture != nullptr && GetGraphicsCaps().hasNativeDepthTexture)
    {
        passContext.properties.SetTexture(FastTexturePropertyName(names.cameraDepthTexture), setup.depthTexture);
        passContext.properties.SetTexture(FastTexturePropertyName(names.lastCameraDepthTexture), setup.depthTexture);
    }
    if (setup.normalsSpec != nullptr)
    {
        passContext.properties.SetTexture(FastTexturePropertyName(names.cameraNormalsTexture), setup.normalsSpec);
        passContext.properties.SetTexture(FastTexturePropertyName(names.lastCameraNormalsTexture), setup.normalsSpec);
    }
    // Light shapes must be filled to cover their pixels, so wireframe is switched off here and
    // restored at the end.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->SetOddNegativeScale(false);
    GfxStencilState off;
    off.stencilEnable = 0;
    off.functionFront = off.functionBack = kLegacyLightCompareAlways;
    const DeviceStencilState* stencilOff = device->CreateStencilState(off);
    const Matrix4x4f savedWorld = device->GetWorldMatrix(), savedView = device->GetViewMatrix(), savedProjection = device->GetProjectionMatrix();
    device->SetWorldMatrix(MathConstants::Identity4x4());
    RenderCameraCommandBuffers(camera, 6, passContext);
    RenderTexture* buffer = nullptr;
    for (const DeferredLightRecord& record : list.lights)
        if (record.light != nullptr)
            LegacyLightRenderLightIntoBuffer(setup, *record.light, *material, buffer, passContext);
    // The main light is kept apart from the list, so it needs its own call.
    if (list.hasMainLight && list.mainLight.light != nullptr)
        LegacyLightRenderLightIntoBuffer(setup, *list.mainLight.light, *material, buffer, passContext);
    // Undoes what the last light left behind: shadow keywords, its own fade values, and its
    // stencil, raster and depth states.
    LegacyLightDisableShadowKeywords(passContext.keywords);
    SetDeferredBuiltinVector(*device, "ondrel_LightmapFade", Vector4f(setup.fade.x, setup.fade.y, 1.0f, 1.0f));
    device->SetStencilState(stencilOff, 0);
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    // The buffer is also bound by this call, ahead of the event 7 command buffers.
    if (buffer == nullptr)
        buffer = LegacyLightMakeLightBuffer(setup, true);
    RenderCameraCommandBuffers(camera, 7, passContext);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
    device->SetWireframe(wireframe);
    return buffer;
}
