/*
 * Collects reflections in a texture of their own, starting with the default cubemap as a
 * full-screen quad and going on with the visible probes in sorted order, then draws that texture
 * into the emission buffer with the material's pass 1. A draw takes its inputs from shared state:
 * the device's built-in reflection slot and vectors, the pass context's properties and the
 * material's blend floats. These are therefore written before SetPass, while stencil, depth and
 * cull overrides follow it so that they replace the states the pass applied. The combine step
 * needs the texture the render step returned, and does nothing when that is null.
 */
#include "Runtime/Camera/RenderLoops/DeferredReflectionsPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingLoop.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Camera/Lighting/LightmapBindings.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// While no lookup is installed, every probe is skipped and the pass draws the default reflection
// alone.
DeferredReflectionProbeLookup g_ReflectionsProbeLookup = nullptr;
DeferredProbeDrawHook g_ReflectionsDrawHook = nullptr;

constexpr int kReflectionsType = 14;
constexpr uint8_t kReflectionsCompareEqual = 3;
constexpr uint8_t kReflectionsCompareGreater = 5;
constexpr uint8_t kReflectionsCompareAlways = 8;
constexpr uint8_t kReflectionsStencilZero = 1;
constexpr int32_t kReflectionsCullFront = 1;

// The device's built-in reflection slot: "ondrel_SpecCube0" is a built-in name, so the programs
// read the device's binding, never a property sheet's value of that name.
int ReflectionsSpecCubeSlot()
{
    // Starts at -1 so that a name the lookup does not find leaves a negative index, which callers
    // treat as "no slot" and skip binding, saving and restoring.
    int index = -1;
    FindBuiltinTexEnvParam("ondrel_SpecCube0", index);
    return index;
}

void ReflectionsBindCubemap(GfxDevice& device, Texture* cubemap)
{
    const int slot = ReflectionsSpecCubeSlot();
    if (slot < 0)
        return;
    // A probe without a cubemap reflects nothing rather than whatever the slot held.
    Texture* texture = cubemap != nullptr ? cubemap : static_cast<Texture*>(GetBuiltinBlackCubeTexture());
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    SetTexturePropertyWithDimensionCheck(values.GetWritableTexEnvParam(slot), texture != nullptr ? texture->GetTextureID() : TextureID(),
        kTexDimCUBE, 0, 0, "ondrel_SpecCube0");
    // The binding was written straight into the device's value block, so the block has to be
    // flagged as changed for the new texture to be noticed.
    values.SetChanged(true);
}

// Deferred pixels only: stencil bit 7 as the G-buffer wrote it.
void ReflectionsDeferredStencil(GfxDevice& device)
{
    // The reference 128 and the read mask 0x80 reduce the test to one bit, whatever the unbaked
    // and layer bits hold. A stencil value of 0xC3 gives 0x80 and passes; 0x43 gives 0 and is
    // rejected.
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = 0x80;
    s.writeMask = 0xFF;
    s.functionFront = s.functionBack = kReflectionsCompareEqual;
    device.SetStencilState(device.CreateStencilState(s), 128);
}

// Draws pass 0 over the whole screen with the cubemap, vectors and blend factors already set by
// the caller. Both matrices are copied first, because the quad needs its own, and are put back
// even when SetPass fails: the box draws that follow rely on the camera's matrices.
void ReflectionsFullScreen(GfxDevice& device, Camera& camera, Material& material, ShaderPassContext& passContext)
{
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // Maps x and y from 0 to 1 onto the screen, so the unit rectangle below covers it exactly.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetFar());
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(MathConstants::Identity4x4());
    const int channels = material.SetPass(0, passContext, 0);
    if (channels != -1)
    {
        // The quad stands just behind the near plane and not at the depth of any surface, so the
        // depth test is opened fully and depth writes are off. The stencil alone then selects the
        // pixels, and the scene depth survives for later probes.
        GfxDepthState always;
        always.depthWrite = 0;
        always.depthFunction = static_cast<int8_t>(kReflectionsCompareAlways);
        device.SetDepthState(device.CreateDepthState(always));
        ReflectionsDeferredStencil(device);
        DrawScreenRectQuad(device, camera, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, camera.GetNear() * 1.001f, static_cast<uint32_t>(channels));
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
}
} // namespace

DeferredReflectionProbeLookup SetDeferredReflectionProbeLookup(DeferredReflectionProbeLookup lookup)
{
    return std::exchange(g_ReflectionsProbeLookup, lookup);
}

DeferredProbeDrawHook SetDeferredProbeDrawHook(DeferredProbeDrawHook hook)
{
    return std::exchange(g_ReflectionsDrawHook, hook);
}

// Sorts a probe by the depth range of its bounding sphere; the case where both planes are crossed
// must be tested first, as the single tests would also accept it. With near 0.3 and far 1000 the
// limits are 0.3003 and 999: a range of 5 to 15 gives the marked box, -2 to 8 the inside box, 990
// to 1010 the far box, and -2000 to 2000 the quad.
DeferredProbeShape ChooseDeferredProbeShape(float sphereNear, float sphereFar, float cameraNear, float cameraFar)
{
    const bool crossesNear = sphereNear <= cameraNear * 1.001f;
    const bool crossesFar = sphereFar >= cameraFar * 0.999f;
    if (crossesNear && crossesFar)
        return kProbeShapeQuad;
    if (crossesNear)
        return kProbeShapeInsideBox;
    if (crossesFar)
        return kProbeShapeFarBox;
    return kProbeShapeMarkedBox;
}

RenderTexture* RenderDeferredReflections(const DeferredReflectionsSetup& setup, const dynamic_array<VisibleReflectionProbe>& probes,
    ShaderPassContext& passContext)
{
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr || setup.camera == nullptr || setup.material == nullptr)
        return nullptr;
    GfxDevice& device = *devicePointer;
    Camera& camera = *setup.camera;
    Material& material = *setup.material;
    const LoopPropertyNames& names = GetLoopPropertyNames();
    RenderTexture* texture = GetDeferredBuiltinTexture(camera, kReflectionsType, "Deferred Reflections", 0,
        SelectCameraColorFormat(setup.hdr, true, false), setup.creationFlags, 1);
    if (texture == nullptr)
        return nullptr;
    RenderSurfaceBase* colors[1] = {texture->m_ColorSurface};
    RenderTexture* textures[1] = {texture};
    RenderTexture::SetActiveMRT(1, colors, setup.depth, textures, 0, -1, 0, kRTActivateKeepViewport);
    // Clears colour only. The bound depth surface is the scene's, and its depth and stencil
    // contents are what the draws below test against.
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetOddNegativeScale(false);
    RenderCameraCommandBuffers(camera, 21, passContext);
    // Infinite box limits leave no pixel outside the default reflection's box, and the zero w of
    // its probe position is the same value a probe without box projection gets.
    const float inf = std::numeric_limits<float>::infinity();

    // The default reflection over every deferred pixel.
    Texture* defaultCube = nullptr;
    if (const ReflectionProbes* reflections = GetReflectionProbes())
        defaultCube = dynamic_cast<Texture*>(Object::IDToPointer(reflections->GetDefaultTexture()));
    // The slot goes back as it was after the pass: the forward objects drawn later bind their own.
    const int slot = ReflectionsSpecCubeSlot();
    // A copy, not a reference: the binds below overwrite the slot itself.
    const BuiltinTextureBinding savedSlot = slot >= 0 ? device.GetBuiltinParamValues().GetTexEnvParam(slot) : BuiltinTextureBinding();
    ReflectionsBindCubemap(device, defaultCube);
    SetDeferredBuiltinVector(device, "ondrel_SpecCube0_HDR", Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    SetDeferredBuiltinVector(device, "ondrel_SpecCube0_BoxMax", Vector4f(inf, inf, inf, 1.0f));
    SetDeferredBuiltinVector(device, "ondrel_SpecCube0_BoxMin", Vector4f(-inf, -inf, -inf, 1.0f));
    SetDeferredBuiltinVector(device, "ondrel_SpecCube0_ProbePosition", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    passContext.properties.SetFloat(names.lightAsQuad, 1.0f, 0);
    // The blend factors stay on the material after a draw, so each stage sets its own pair before
    // its SetPass: one here, another before the probe loop, and a third in the combine step.
    material.SetFloat(names.srcBlend, 1.0f);
    material.SetFloat(names.dstBlend, 0.0f);
    if (const RenderSettings* settings = GetRenderSettings())
        SetProbeSHOnDevice(device.GetBuiltinParamValues(), passContext, settings->GetAmbientProbe(), true);
    // Without a default cubemap the cleared zero stays as the background, and the probes are still
    // drawn.
    if (defaultCube != nullptr)
        ReflectionsFullScreen(device, camera, material, passContext);

    // The probes, importance 0 first, larger boxes first.
    dynamic_array<const VisibleReflectionProbe*> order(kMemTempAlloc);
    for (const VisibleReflectionProbe& probe : probes)
        if (probe.visible != 0)
            order.push_back(&probe);
    std::stable_sort(order.begin(), order.end(), &CompareReflectionProbesForDeferred);
    material.SetFloat(names.srcBlend, 5.0f);
    material.SetFloat(names.dstBlend, 10.0f);
    const Matrix4x4f& view = device.GetViewMatrix();
    // View space looks down negative z, so the negated third row of the view matrix is the
    // camera's forward direction in world space; an identity view gives (0, 0, -1). It is worked
    // out before the loop because full-screen probes replace the device's view matrix for a while.
    const Vector3f forward(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2));
    const Vector3f eye = camera.GetPosition();
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Object* cubeObject = resources != nullptr ? resources->GetResource(&ClassType::Mesh, "Cube.fbx") : nullptr;
    // The type is checked before the cast. Without the mesh, probes that need a box are skipped,
    // while those drawn as quads still appear.
    Mesh* cube = cubeObject != nullptr && cubeObject->IsDerivedFrom(&ClassType::Mesh) ? static_cast<Mesh*>(cubeObject) : nullptr;
    for (const VisibleReflectionProbe* probe : order)
    {
        DeferredReflectionProbeData data;
        if (g_ReflectionsProbeLookup == nullptr || !g_ReflectionsProbeLookup(*probe, data))
            continue;
        // The drawn box grows by the blend distance on every side, so the pixels of the fading
        // border are covered too, while the box limits sent to the shader keep the original
        // extent. An extent of (2, 1, 2) with blend distance 0.5 gives a half size of (2.5, 1.5,
        // 2.5) and a scale of (5, 3, 5).
        const Vector3f half = data.bounds.m_Extent + Vector3f(data.blendDistance, data.blendDistance, data.blendDistance);
        Matrix4x4f box;
        box.SetTranslate(data.bounds.m_Center);
        box.Scale(half * 2.0f);
        ReflectionsBindCubemap(device, data.cubemap);
        SetDeferredBuiltinVector(device, "ondrel_SpecCube0_HDR", data.decode);
        const Vector3f hi = data.bounds.m_Center + data.bounds.m_Extent, lo = data.bounds.m_Center - data.bounds.m_Extent;
        SetDeferredBuiltinVector(device, "ondrel_SpecCube0_BoxMax", Vector4f(hi.x, hi.y, hi.z, 1.0f));
        SetDeferredBuiltinVector(device, "ondrel_SpecCube0_BoxMin", Vector4f(lo.x, lo.y, lo.z, 1.0f));
        SetDeferredBuiltinVector(device, "ondrel_SpecCube0_ProbePosition",
            Vector4f(data.position.x, data.position.y, data.position.z, data.boxProjection ? 1.0f : 0.0f));
        // The floor keeps the shader from receiving a zero blend width: a distance of 0 is sent as
        // 0.001.
        SetDeferredBuiltinVector(device, "ondrel_SpecCube1_ProbePosition", Vector4f(0.0f, 0.0f, 0.0f, std::max(data.blendDistance, 0.001f)));
        // Radius of the sphere around the grown box. It encloses the box from every view
        // direction, so the plane tests lean towards "crossing". A half size of (2.5, 1.5, 2.5)
        // gives about 3.84; with the centre 10 units ahead the range is 6.16 to 13.84, and at 3
        // units it is -0.84 to 6.84, which meets the near plane.
        const float r = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
        const Vector3f toCentre = data.bounds.m_Center - eye;
        const float d = toCentre.x * forward.x + toCentre.y * forward.y + toCentre.z * forward.z;
        const DeferredProbeShape shape = ChooseDeferredProbeShape(d - r, d + r, camera.GetNear(), camera.GetFar());
        if (g_ReflectionsDrawHook != nullptr)
            g_ReflectionsDrawHook(probe->probeInstanceID, shape);
        if (shape == kProbeShapeQuad)
        {
            passContext.properties.SetFloat(names.lightAsQuad, 1.0f, 0);
            ReflectionsFullScreen(device, camera, material, passContext);
            continue;
        }
        passContext.properties.SetFloat(names.lightAsQuad, 0.0f, 0);
        if (cube == nullptr)
            continue;
        // The marking counts on the box's surfaces being whole, so it is used only when neither
        // clip plane can cut them. A scene point inside the box has one surface in front of it and
        // its bit ends up set; a point behind the box has two, and the second flip undoes the
        // first. Colour writes must come back before the lighting draw.
        if (shape == kProbeShapeMarkedBox)
        {
            MarkLightVolumeStencil(device, passContext, 0, 128);
            DrawUtil::DrawMeshRaw(*cube, -1, box);
            RestoreColorWrites(device);
        }
        if (material.SetPass(0, passContext, 0) == -1)
            continue;
        GfxStencilState s;
        s.stencilEnable = 1;
        if (shape == kProbeShapeMarkedBox)
        {
            // Reference 144 is 0x90, so a pixel needs both the G-buffer bit and the volume mark.
            // Each outcome writes zero through mask 0x10, which removes the mark and leaves the
            // other bits, ready for the next probe. For example 0xD2 passes and becomes 0xC2,
            // while 0xC2 fails and stays as it is.
            s.readMask = 0x90;
            s.writeMask = 0x10;
            s.functionFront = s.functionBack = kReflectionsCompareEqual;
            s.passFront = s.passBack = s.failFront = s.failBack = s.zFailFront = s.zFailBack = kReflectionsStencilZero;
            device.SetStencilState(device.CreateStencilState(s), 144);
        }
        else
            ReflectionsDeferredStencil(device);
        // The near plane may cut away the box's front faces, so its back faces are drawn instead.
        // The Greater test passes where the back of the box lies beyond the scene surface, which
        // rejects surfaces behind the box.
        if (shape == kProbeShapeInsideBox)
        {
            GfxRasterState front;
            front.cullMode = kReflectionsCullFront;
            device.SetRasterState(device.CreateRasterState(front));
            GfxDepthState greater;
            greater.depthWrite = 0;
            greater.depthFunction = static_cast<int8_t>(kReflectionsCompareGreater);
            device.SetDepthState(device.CreateDepthState(greater));
        }
        DrawUtil::DrawMeshRaw(*cube, -1, box);
    }
    // The last probe may have left a stencil test or front-face culling behind; both are reset
    // before the command buffers of event 22 run.
    GfxStencilState off;
    off.functionFront = off.functionBack = kReflectionsCompareAlways;
    device.SetStencilState(device.CreateStencilState(off), 0);
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    if (slot >= 0)
    {
        device.GetBuiltinParamValues().GetWritableTexEnvParam(slot) = savedSlot;
        device.GetBuiltinParamValues().SetChanged(true);
    }
    RenderCameraCommandBuffers(camera, 22, passContext);
    return texture;
}

void CombineDeferredReflections(const DeferredReflectionsSetup& setup, RenderTexture* reflections, ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || setup.camera == nullptr || setup.material == nullptr || reflections == nullptr)
        return;
    Shader* shader = setup.material->GetShader();
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
    const SubShader* first = runtime != nullptr ? runtime->GetSubShader(0) : nullptr;
    // The combine draw uses pass 1, so at least two passes are required; otherwise the emission
    // buffer is left untouched.
    if (first == nullptr || first->GetPassCount() <= 1)
        return;
    const LoopPropertyNames& names = GetLoopPropertyNames();
    setup.material->SetFloat(names.srcBlend, setup.hdr ? 1.0f : 2.0f);
    setup.material->SetFloat(names.dstBlend, setup.hdr ? 1.0f : 0.0f);
    passContext.properties.SetTexture(FastTexturePropertyName(names.cameraReflectionsTexture), reflections);
    passContext.properties.SetFloat(names.lightAsQuad, 1.0f, 0);
    // With no emission texture the back buffer's colour surface is the target, and the matching
    // texture entry stays null.
    RenderSurfaceBase* colors[1] = {setup.emission != nullptr ? setup.emission->m_ColorSurface : device->GetBackBufferColorSurface()};
    RenderTexture* textures[1] = {setup.emission};
    RenderTexture::SetActiveMRT(1, colors, setup.depth, textures, 0, -1, 0, kRTActivateKeepViewport);
    // The same unit-square set-up as the full-screen probe draw, but no depth or stencil state is
    // set after SetPass here, so pass 1 draws with the states it brings itself. The camera's
    // matrices return whether or not the pass could be applied.
    const Matrix4x4f view = device->GetViewMatrix(), projection = device->GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, setup.camera->GetFar());
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(MathConstants::Identity4x4());
    const int channels = setup.material->SetPass(1, passContext, 0);
    if (channels != -1)
        DrawScreenRectQuad(*device, *setup.camera, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, setup.camera->GetNear() * 1.001f, static_cast<uint32_t>(channels));
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
}
