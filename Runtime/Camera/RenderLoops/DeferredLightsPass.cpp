/*
 * Adds the lights of a deferred camera to the emission buffer, one draw per light, using the
 * stencil to pick the pixels each may touch. BuildDeferredLightList sets the main light apart, and
 * RenderDeferredLights then draws the others first and the main light last, between saving and
 * restoring the device's matrices and wireframe mode. For each light, RenderDeferredLight sets
 * keywords and properties, draws the shadow map, rebinds the emission target, marks the light's
 * volume in the stencil where that helps, and draws the volume or a screen quad. Layers a light
 * excludes reach the stencil test through a LayerStencilTable, which has four bits to give out.
 */
#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"

#include <bit>
#include <cmath>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Null means no hook. When set, it is called for each light just before the light's material pass
// is set.
DeferredLightDrawHook g_LightsLightDrawHook = nullptr;

bool LightsRenderShadowMap(CullResults& results, const ActiveLight& light, ShaderPassContext& passContext, LightShadowMap& out)
{
    return RenderLightShadowMap(results, light, passContext, 0, out);
}
// Stays non-null, because SetDeferredShadowMapSource turns null into the default, so Render calls
// it unchecked.
DeferredShadowMapSource g_LightsShadowSource = &LightsRenderShadowMap;


// Device compare functions and stencil operations.
constexpr uint8_t kLightsCompareEqual = 3;
constexpr uint8_t kLightsCompareLessEqual = 4;
constexpr uint8_t kLightsCompareGreater = 5;
constexpr uint8_t kLightsCompareNotEqual = 6;
constexpr uint8_t kLightsCompareAlways = 8;
constexpr uint8_t kLightsStencilKeep = 0;
constexpr uint8_t kLightsStencilZero = 1;
constexpr uint8_t kLightsStencilInvert = 5;
constexpr int32_t kLightsCullOff = 0, kLightsCullFront = 1, kLightsCullBack = 2;

// A light whose screen rectangle is taller than this draws with the finer sphere.
constexpr float kLightsIcosphereScreenHeight = 0.25f;

// GetDeferredLightMesh takes an index into this list: 0 is the coarse sphere, 1 the finer one and
// 2 the pyramid for spot lights.
const char* const kLightsVolumeMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
// Instance IDs rather than pointers, so a mesh that has been unloaded is noticed and fetched
// again. 0 means not found yet.
int32_t g_LightsVolumeMeshIDs[3] = {0, 0, 0};
[[maybe_unused]] const bool g_LightsVolumeMeshIDsForgotten = RegisterRunTimeIDCache(g_LightsVolumeMeshIDs, 3);
// What the stencil-write pass reads, for the marking draw that follows it.
uint32_t g_LightsMarkChannels = 0;

// An unknown name is ignored without a message. The name is looked up on each call.
void LightsSetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    if (!FindBuiltinVectorParam(name, index))
        return;
    BuiltinShaderParamValues& block = device.GetBuiltinParamValues();
    block.GetWritableVectorParam(index) = BuiltinShaderVector{value.x, value.y, value.z, value.w};
    block.SetChanged(true);
}

void LightsSetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (!FindBuiltinMatrixParam(name, index))
        return;
    BuiltinShaderParamValues& block = device.GetBuiltinParamValues();
    block.GetWritableMatrixParam(index) = value;
    block.SetChanged(true);
}

void LightsDisableShadowKeywords(ShaderKeywordSet& keywords)
{
    // Relies on the shadow keywords being numbered without gaps; a keyword placed between these
    // two is switched off as well.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        keywords.Disable(keyword);
}

const char* LightsOwnerName(const ActiveLight& light)
{
    // The owner ID may stand for a component or for the game object itself, so both are tried;
    // anything else gives an empty name.
    Object* object = light.light != nullptr ? Object::IDToPointer(light.light->m_OwnerInstanceID) : nullptr;
    if (object != nullptr && object->IsDerivedFrom(&ClassType::Component))
        if (GameObject* go = static_cast<Component*>(object)->GetGameObject())
            return go->GetName();
    if (object != nullptr && object->IsDerivedFrom(&ClassType::GameObject))
        return static_cast<GameObject*>(object)->GetName();
    return "";
}

// A light that excludes a layer the table could not give a bit still lights that layer; said
// once per light and layer.
void LightsWarnUnmarkedExcludedLayers(const ActiveLight& light, const LayerStencilTable& table)
{
    // With four layers or fewer each one got a bit, and a full culling mask excludes nothing, so
    // there is nothing to report.
    if (table.count <= 4 || light.cullingMask == 0xFFFFFFFFu)
        return;
    // Layers some light excludes and this one does too. If the table covers layers 8 to 12, layer
    // 12 has no bit, so a light that excludes it is reported.
    const uint32_t missed = table.mask & ~light.cullingMask;
    for (int layer = 0; layer < 32; ++layer)
        if ((missed & (1u << layer)) != 0 && table.bits[layer] < 0)
            ReportLogMessageOnce(Format("Light %s excludes more than four layers; layer %d is lit in deferred rendering", LightsOwnerName(light), layer),
                kLogModeWarning, light.light != nullptr ? light.light->m_OwnerInstanceID : 0);
}

Vector3f LightsLightDirection(const SharedLightData& data)
{
    Vector3f z = data.m_LocalToWorld.GetAxisZ();
    const float length = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    // A scaled transform lengthens the axis, hence the division. A zero axis falls back to +Z
    // instead of dividing by zero.
    return length > 0.0f ? Vector3f(z.x / length, z.y / length, z.z / length) : Vector3f(0.0f, 0.0f, 1.0f);
}

Matrix4x4f LightsMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// The light's cookie, else the render settings' spot cookie (by id, so a reloaded cookie is found).
void LightsSetLightCookieTexture(const ActiveLight& light, Material& material)
{
    Texture* cookie = nullptr;
    if (light.light != nullptr && light.light->m_Cookie != 0)
        cookie = dynamic_cast<Texture*>(Object::IDToPointer(light.light->m_Cookie));
    // Also reached when the cookie's ID no longer resolves or belongs to something that is not a
    // texture.
    if (cookie == nullptr)
        if (const RenderSettings* settings = GetRenderSettings())
            cookie = settings->GetSpotCookie();
    // Done for each light, because the material is shared and would otherwise keep the cookie of
    // the light before.
    material.SetTexture(GetLoopPropertyNames().lightTexture0, cookie);
}
} // namespace

// Returns the previous hook, so that a caller can put it back afterwards.
DeferredLightDrawHook SetDeferredLightDrawHook(DeferredLightDrawHook hook)
{
    return std::exchange(g_LightsLightDrawHook, hook);
}

// Null brings back the built-in source. The previous source is returned.
DeferredShadowMapSource SetDeferredShadowMapSource(DeferredShadowMapSource source)
{
    return std::exchange(g_LightsShadowSource, source != nullptr ? source : &LightsRenderShadowMap);
}

// Returns true only if a map was made and is now held. A scope holds one map at a time, so a
// second call while it holds one returns false. On success the render target is left changed, and
// the caller has to bind its own again.
bool DeferredLightShadowScope::Render(CullResults* results, const ActiveLight& light, ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    const SharedLightData* data = light.light;
    if (device == nullptr || results == nullptr || data == nullptr || m_Map.texture != nullptr)
        return false;
    const int type = light.type;
    const ShadowSettingsSnapshot settings = CaptureShadowSettings();
    // The third argument allows local lights to cast shadows here, which leaves the light's own
    // type and the quality setting to decide.
    const int shadowType = DeferredLightShadowType(data->m_Shadows.m_Type, type == kLightDirectional, true, settings.qualityShadows);
    if (shadowType == kLightShadowsNone || (type != kLightDirectional && type != kLightSpot && type != kLightPoint))
        return false;
    // Drawing the map takes the device's viewport and matrices.
    const RectInt viewport = device->GetViewport();
    // Saved before the source runs, and put back below whether or not a map came out of it.
    const Matrix4x4f view = device->GetViewMatrix(), projection = device->GetProjectionMatrix();
    if (g_LightsShadowSource(*results, light, passContext, m_Map) && m_Map.texture != nullptr)
    {
        // Set only on success; it tells the destructor whose shadow keywords to clear.
        m_PassContext = &passContext;
        // The map goes onto the pass context ("_ShadowMapTexture" is no property of the light
        // shaders, whose material would hide it, and a 2D property would refuse a cube map).
        SetLightShadowParameters(m_Map, *device, passContext);
        if (type == kLightPoint && m_Map.header != nullptr)
        {
            // What the cube variant compares the pixel's depth with: the faces' projection and the
            // light's position.
            const ShadowMapJobHeader& header = *m_Map.header;
            const PointShadowPassParams point = ComputePointShadowPassParams(header.lightPosition, header.lightRange, header.lightNearPlane,
                header.bias, GetGraphicsCaps().usesOpenGLDepthRange);
            LightsSetBuiltinVector(*device, "_LightPositionRange", point.lightPositionRange);
            LightsSetBuiltinVector(*device, "_LightProjectionParams", point.lightProjectionParams);
        }
    }
    else
        ReleaseLightShadowMap(m_Map);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    // Identity rather than a saved matrix, because RenderDeferredLights draws its lights with an
    // identity world matrix.
    device->SetWorldMatrix(MathConstants::Identity4x4());
    device->SetViewport(viewport);
    device->SetOddNegativeScale(false);
    return m_Map.texture != nullptr;
}

// The map has to outlive the draw that samples it, so the scope must stay open until then. A scope
// whose Render failed has nothing left to release.
DeferredLightShadowScope::~DeferredLightShadowScope()
{
    if (m_Map.texture == nullptr)
        return;
    if (m_PassContext != nullptr)
        ClearShadowKeywords(m_PassContext->keywords);
    ReleaseLightShadowMap(m_Map);
}

// Hands out bits 3 down to 0 to the lowest-numbered layers of the mask. For layers 8 to 12, layer
// 8 gets bit 3, 9 gets 2, 10 gets 1, 11 gets 0 and 12 gets -1.
void BuildLayerStencilTable(uint32_t mask, LayerStencilTable& table)
{
    table.mask = mask;
    // Counts all layers of the mask, including those without a bit; a count above 4 is how the
    // warning code knows that some were left over.
    table.count = std::popcount(mask);
    int next = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        table.bits[layer] = -1;
        if ((mask & (1u << layer)) != 0 && next >= 0)
            table.bits[layer] = static_cast<int8_t>(next--);
    }
}

// Layer 8 holding bit 3 gives the value 8. A layer out of range or without a bit gives 0, which
// adds nothing to a mask.
uint32_t LayerStencilValue(const LayerStencilTable& table, int layer)
{
    if (layer < 0 || layer >= 32 || table.bits[layer] < 0)
        return 0;
    return 1u << table.bits[layer];
}

// Layers that at least one light excludes. Masks 0xFFFFFFFF and 0xFFFFFEFF have 0xFFFFFEFF in
// common, so the result is 0x100, layer 8. A light with mask 0 lights nothing and is skipped, or
// it would turn every layer into an excluded one.
uint32_t ExcludedLayerMask(const ActiveLights& lights)
{
    uint32_t lit = 0xFFFFFFFFu;
    bool any = false;
    for (const ActiveLight& light : lights.m_Lights)
        if (light.cullingMask != 0)
        {
            lit &= light.cullingMask;
            any = true;
        }
    return any ? ~lit : 0u;
}

// The stencil bits of the layers this light leaves out: excluding two layers that hold bits 3 and
// 2 gives 8 | 4 = 12. A layer without a bit adds 0 and so stays lit.
uint32_t LightStencilMask(uint32_t cullingMask, const LayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0)
            bits |= LayerStencilValue(table, layer);
    return bits;
}

// Decides how the light is drawn. A point light cutting only the near plane is inside; one cutting
// only the far plane gets no flag and is drawn as a plain volume; one cutting both becomes a quad,
// as either side of its volume may be clipped away. Marking needs the whole volume between the
// planes, because it counts both front and back faces.
DeferredLightVolume ChooseDeferredLightVolume(int lightType, bool crossesNear, bool crossesFar, int lightmapping)
{
    DeferredLightVolume v;
    const bool local = lightType == kLightSpot || lightType == kLightPoint;
    v.asQuad = lightType == kLightDirectional || (crossesNear && crossesFar);
    v.inside = local && crossesNear && !crossesFar;
    v.marked = local && !crossesNear && !crossesFar && lightmapping == 0;
    return v;
}

DeferredLightStencil ComputeDeferredLightStencil(uint32_t lightStencilMask, int lightmapping, bool marked)
{
    DeferredLightStencil s;
    const bool mixed = lightmapping == 1;
    // The excluded layers' bits are read but are missing from the reference, so a pixel carrying
    // one of them fails the equality test and stays unlit.
    s.readMask = static_cast<uint8_t>(lightStencilMask | kDeferredStencilGBuffer | (mixed ? kDeferredStencilUnbaked : 0u));
    s.reference = mixed ? 192 : 128;
    s.writeMask = 0xFF;
    s.operation = kLightsStencilKeep;
    if (marked)
    {
        s.readMask |= kDeferredStencilLightVolume;
        s.reference |= kDeferredStencilLightVolume;
        s.writeMask = kDeferredStencilLightVolume;
        // The light's draw uses this operation for every stencil outcome, so it clears the volume
        // bit as it goes and the next light can mark afresh. The write mask keeps the other bits
        // intact.
        s.operation = kLightsStencilZero;
    }
    return s;
}

// Quality 0 turns shadows off and quality 1 lowers soft shadows to hard ones; with any other
// quality the light's own type stands.
int DeferredLightShadowType(int lightShadowType, bool directional, bool localLightShadows, int qualityShadows)
{
    if (qualityShadows == 0 || (!directional && !localLightShadows))
        return kLightShadowsNone;
    if (lightShadowType == kLightShadowsSoft && qualityShadows == 1)
        return kLightShadowsHard;
    return lightShadowType;
}

// Spot and point lights scale their mesh by the range and divide by its square, so zero, negative,
// infinite and NaN ranges are refused. Other types do not depend on it.
bool DeferredLightRangeUsable(int lightType, float range)
{
    if (lightType != kLightSpot && lightType != kLightPoint)
        return true;
    return std::isfinite(range) && range > 0.0f;
}

DeferredLightList::DeferredLightList() : lights(kMemTempAlloc) {}

// The records point into lights.m_Lights, so that container must stay alive and unchanged in size
// while the list is in use.
void BuildDeferredLightList(DeferredLightList& list, const ActiveLights& lights, const AABB* receiverBounds)
{
    (void)receiverBounds; // the receivers bound the shadow-map jobs, which the shadow system makes
    list.lights.clear();
    list.lights.reserve(lights.m_Lights.size());
    // Readers have to check this flag: mainLight keeps its old pointer when the new lights have no
    // main light.
    list.hasMainLight = false;
    for (size_t i = 0; i < lights.m_Lights.size(); ++i)
    {
        const ActiveLight& light = lights.m_Lights[i];
        // Only the first light can be the main one. With three lights and a main light, the list
        // holds the second and third.
        if (i == 0 && lights.m_HasMainLight)
        {
            list.mainLight.light = &light;
            list.hasMainLight = true;
            continue;
        }
        list.lights.push_back(DeferredLightRecord{&light});
    }
}

void ReleaseDeferredLightList(DeferredLightList& list)
{
    list.lights.clear();
    list.hasMainLight = false;
    list.mainLight = DeferredLightRecord();
}

Mesh* GetDeferredLightMesh(int which)
{
    if (which < 0 || which > 2)
        return nullptr;
    Object* object = g_LightsVolumeMeshIDs[which] != 0 ? Object::IDToPointer(g_LightsVolumeMeshIDs[which]) : nullptr;
    if (object == nullptr)
    {
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        object = resources != nullptr ? resources->GetResource(&ClassType::Mesh, kLightsVolumeMeshNames[which]) : nullptr;
        // A failed lookup stores 0, so the next call tries again.
        g_LightsVolumeMeshIDs[which] = object != nullptr ? object->GetInstanceID() : 0;
    }
    return object != nullptr && object->IsDerivedFrom(&ClassType::Mesh) ? static_cast<Mesh*>(object) : nullptr;
}

// Sets up the marking draw; the caller draws the shape afterwards. Each face that lies behind the
// scene's surface flips the volume bit. A surface inside the volume hides only the back face, so
// one flip leaves the bit set; a surface in front of the volume hides both faces and two flips
// cancel out; a surface behind it hides none.
void MarkLightVolumeStencil(GfxDevice& device, ShaderPassContext& passContext, uint32_t lightStencilMask, int baseReference)
{
    // "Hidden/Internal-StencilWrite", or the default shader when it is missing.
    Material* material = Material::GetStencilWriteMaterial();
    const int channels = material != nullptr ? material->SetPass(0, passContext, 0) : -1;
    // Kept for the caller, which passes it to DrawLightShape. A failed pass gives 0 channels
    // rather than -1 cast to unsigned.
    g_LightsMarkChannels = channels != -1 ? static_cast<uint32_t>(channels) : 0u;
    GfxBlendState blend;
    // Only the stencil may change here. The caller has to call RestoreColorWrites before drawing
    // the light itself.
    blend.renderTargetWriteMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    GfxRasterState raster;
    // Both front and back faces must reach the depth test, or the flips could not cancel out.
    raster.cullMode = kLightsCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunction = static_cast<int8_t>(kLightsCompareLessEqual);
    device.SetDepthState(device.CreateDepthState(depth));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xFF;
    stencil.writeMask = kDeferredStencilLightVolume;
    // With excluded layers, pixels whose whole stencil value equals the reference are left
    // unmarked: mask 8 with base 192 skips those holding 200. With none excluded every pixel may
    // be marked.
    stencil.functionFront = stencil.functionBack = lightStencilMask != 0 ? kLightsCompareNotEqual : kLightsCompareAlways;
    stencil.passFront = stencil.passBack = kLightsStencilKeep;
    stencil.failFront = stencil.failBack = kLightsStencilKeep;
    stencil.zFailFront = stencil.zFailBack = kLightsStencilInvert;
    device.SetStencilState(device.CreateStencilState(stencil), static_cast<int>(lightStencilMask) | baseReference);
}

void RestoreColorWrites(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
}

void DrawScreenRectQuad(GfxDevice& device, Camera& camera, const Rectf& rect, float depth, uint32_t channels)
{
    // The same corners in camera space, handed over in the normal slot. They have to stay in the
    // order of xy below, or each vertex would carry another corner's position.
    const Vector3f corners[4] = {
        camera.ViewportToCameraPoint(Vector3f(rect.x, rect.y, depth)),
        camera.ViewportToCameraPoint(Vector3f(rect.x, rect.y + rect.height, depth)),
        camera.ViewportToCameraPoint(Vector3f(rect.x + rect.width, rect.y + rect.height, depth)),
        camera.ViewportToCameraPoint(Vector3f(rect.x + rect.width, rect.y, depth)),
    };
    const float xy[4][2] = {{rect.x, rect.y}, {rect.x, rect.y + rect.height}, {rect.x + rect.width, rect.y + rect.height},
        {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(corners[i].x, corners[i].y, corners[i].z);
        // The depth is negated because the view looks down the negative z axis. The caller must
        // have set an orthographic projection over 0 to 1 and an identity view.
        device.ImmediateVertex(xy[i][0], xy[i][1], -depth);
    }
    device.ImmediateEnd();
}

void DrawLightShape(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad, uint32_t channels)
{
    // Just beyond the near plane: a near distance of 0.3 gives 0.3003.
    const float nearDepth = camera.GetNear() * 1.001f;
    if (asQuad)
    {
        // In single-pass stereo each eye has its own screen rectangle, so two quads are drawn.
        if (device.GetSinglePassStereo() != 0)
        {
            DrawScreenRectQuad(device, camera, light.screenRects[0], nearDepth, channels);
            DrawScreenRectQuad(device, camera, light.screenRects[1], nearDepth, channels);
        }
        else
            DrawScreenRectQuad(device, camera, light.screenRects[0], nearDepth, channels);
        return;
    }
    const SharedLightData* data = light.light;
    if (data == nullptr)
        return;
    const float range = light.range;
    if (light.type == kLightSpot)
    {
        Mesh* mesh = GetDeferredLightMesh(2);
        if (mesh == nullptr)
            return;
        // Range times the tangent of the half angle. A 90 degree spot has a cotangent of 1, so
        // range 10 spreads 10; at 60 degrees the cotangent is about 1.73 and the spread about
        // 5.77.
        const float spread = data->m_CotanHalfSpotAngle != 0.0f ? range / data->m_CotanHalfSpotAngle : range;
        Matrix4x4f m = data->m_LocalToWorld;
        m.Scale(Vector3f(spread, spread, range));
        DrawUtil::DrawMeshRaw(*mesh, -1, m);
    }
    else if (light.type == kLightPoint)
    {
        Mesh* mesh = GetDeferredLightMesh(light.screenRects[0].height > kLightsIcosphereScreenHeight ? 1 : 0);
        if (mesh == nullptr)
            return;
        // Scaled so that the mesh's corners reach the range: the built-in volumes have a radius of
        // 0.5, and a scale of the range alone would cut the light off at half its reach.
        const float radius = mesh->GetLocalAABB().m_Extent.x;
        // A radius of 0.5 and a range of 10 give a scale of 20.
        const float scale = radius > 0.0f ? range / radius : range;
        Matrix4x4f m;
        m.SetTranslate(light.position);
        m.Scale(Vector3f(scale, scale, scale));
        DrawUtil::DrawMeshRaw(*mesh, -1, m);
    }
}

// Draws one light. The setup must supply a layer table, which is used without a check. The order
// matters: keywords, properties and shadow map come before the material's SetPass, and the device
// states after it.
void RenderDeferredLight(const DeferredLightsSetup& setup, const ActiveLight& light, ShaderPassContext& passContext)
{
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr || setup.camera == nullptr || setup.material == nullptr || light.light == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    Camera& camera = *setup.camera;
    const SharedLightData& data = *light.light;
    const int type = light.type;
    // Returns before any keyword, target or matrix has been touched.
    if (!DeferredLightRangeUsable(type, light.range))
        return;
    const LoopPropertyNames& names = GetLoopPropertyNames();
    Material& material = *setup.material;

    SetLightTypeKeyword(data, passContext.keywords);
    // Clears what an earlier light left on. It has to precede the shadow scope, whose keywords it
    // would otherwise wipe out.
    LightsDisableShadowKeywords(passContext.keywords);
    if (setup.shadowmaskMode == 0)
        passContext.keywords.Disable(kKeywordShadowsShadowmask);
    else
        passContext.keywords.Enable(kKeywordShadowsShadowmask);

    // World to light space, in the cookie's coordinates.
    Matrix4x4f worldToLight = data.m_WorldToLocal;
    if (type == kLightDirectional)
    {
        // Maps the light's axis to the middle of the cookie: with size 10, a point 5 units to the
        // side lands at 5 / 10 + 0.5 = 1, the edge. Size 0 gives scale 0, so every point reads the
        // centre.
        const float s = data.m_CookieSize != 0.0f ? 1.0f / data.m_CookieSize : 0.0f;
        Matrix4x4f m;
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        m.Scale(Vector3f(s, s, 0.0f));
        worldToLight = LightsMultiply(m, data.m_WorldToLocal);
    }
    else if (type == kLightSpot)
    {
        // Applied right to left: into light space, halved and mirrored, projected, then shifted by
        // half. After the divide by w, the spot's axis lies at 0.5 and its cone spans 0 to 1
        // across the cookie.
        Matrix4x4f t;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f p;
        p.SetPerspective(data.m_SpotAngle, 1.0f, 0.0f, light.range);
        Matrix4x4f s;
        s.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        worldToLight = LightsMultiply(LightsMultiply(LightsMultiply(t, p), s), data.m_WorldToLocal);
    }
    if (type != kLightArea)
        LightsSetBuiltinMatrix(device, "ondrel_WorldToLight", worldToLight);
    LightsSetLightCookieTexture(light, material);

    const DeferredLightVolume volume = ChooseDeferredLightVolume(type, light.intersectsNear, light.intersectsFar, light.bakedKind);
    passContext.properties.SetFloat(names.lightAsQuad, volume.asQuad ? 1.0f : 0.0f, 0);
    // A directional light's range does not matter to its pass; an unusable one gives 0, not inf.
    const float invRangeSquared = DeferredLightRangeUsable(kLightPoint, light.range) ? 1.0f / (light.range * light.range) : 0.0f;
    // The w component holds one over the range squared, 0.01 for range 10, so a squared distance
    // times w reaches 1 exactly at the range.
    passContext.properties.SetVector(names.lightPos, Vector4f(light.position.x, light.position.y, light.position.z, invRangeSquared), 0);
    const Vector3f direction = LightsLightDirection(data);
    passContext.properties.SetVector(names.lightDir, Vector4f(direction.x, direction.y, direction.z, 0.0f), 0);
    const ColorRGBAf& colour = data.m_FinalColor;
    passContext.properties.SetVector(names.lightColor, Vector4f(colour.r, colour.g, colour.b, colour.a), 0);
    FastPropertyName attenuationName;
    attenuationName.Init("_LightTextureB0");
    // The engine's own built-in texture: the resource file holds no "OndrelAttenuation", so asking
    // it would fail and log for every light.
    if (Texture2D* attenuation = GetBuiltinAttenuationTexture())
        material.SetTexture(attenuationName, attenuation);

    // Shadows: the light's map, sampled by the light pass's shadow variant.
    DeferredLightShadowScope shadow;
    // The result is not needed: without a map the shadow keywords simply stay off. The scope lives
    // to the end of this function, which keeps the map alive through the draw below.
    shadow.Render(setup.results, light, passContext);

    // The emission buffer with the G-buffer depth, unless already bound.
    if (device.GetActiveRenderColorSurface(0) != setup.emissionColor || device.GetActiveRenderDepthSurface() != setup.depth)
    {
        // Drawing a shadow map leaves another target bound. The viewport is kept because the
        // shadow scope has already restored it.
        RenderSurfaceBase* colors[1] = {setup.emissionColor};
        RenderTexture* textures[1] = {setup.emission};
        RenderTexture::SetActiveMRT(1, colors, setup.depth, textures, 0, -1, 0, kRTActivateKeepViewport);
    }

    const bool mixed = light.bakedKind == 1;
    const Vector4f& fade = setup.lightmapFade;
    // The z and w of the fade go to just one of the two vectors: here for a mixed light, in
    // "_LightShadowData" for the others.
    LightsSetBuiltinVector(device, "ondrel_LightmapFade", mixed ? fade : Vector4f(fade.x, fade.y, 0.0f, 0.0f));
    // Stored as the light left in full shadow: strength 0.8 writes 0.2.
    const float shadowStrength = data.m_Shadows.m_Strength;
    LightsSetBuiltinVector(device, "_LightShadowData",
        mixed ? Vector4f(1.0f - shadowStrength, fade.y, 0.0f, 0.0f) : Vector4f(1.0f - shadowStrength, fade.y, fade.z, fade.w));
    material.SetFloat(names.srcBlend, setup.hdr ? 1.0f : 2.0f);
    material.SetFloat(names.dstBlend, setup.hdr ? 1.0f : 0.0f);

    const uint32_t lightMask = LightStencilMask(light.cullingMask, *setup.layerTable);
    LightsWarnUnmarkedExcludedLayers(light, *setup.layerTable);
    // Read after the shadow map has been drawn and restored; both ways out below put these back.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    if (volume.asQuad)
    {
        // The quad is drawn in viewport units, with culling off (below) whatever the user's face culling.
        Matrix4x4f ortho;
        // Matches the 0 to 1 viewport units DrawScreenRectQuad emits. A quad is never marked as
        // well, so the marking draw below still sees the camera's own matrices.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetFar());
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(MathConstants::Identity4x4());
    }
    if (volume.marked)
    {
        MarkLightVolumeStencil(device, passContext, lightMask, 192);
        // The marking draw and the lighting draw have to use the same shape, so that the bits set
        // here are cleared again there.
        DrawLightShape(device, camera, light, false, g_LightsMarkChannels);
        RestoreColorWrites(device);
    }

    const DeferredLightStencil stencilValues = ComputeDeferredLightStencil(lightMask, light.bakedKind, volume.marked);
    if (g_LightsLightDrawHook != nullptr)
        g_LightsLightDrawHook(light, volume, stencilValues);
    // Comes after the marking, which sets a material pass of its own.
    const int channels = material.SetPass(0, passContext, 0);
    if (channels == -1)
    {
        // Nothing is drawn, but a quad light has already replaced the matrices.
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        return;
    }
    // These states follow SetPass, so they are the ones in force for the draw.
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = stencilValues.readMask;
    stencil.writeMask = stencilValues.writeMask;
    stencil.functionFront = stencil.functionBack = kLightsCompareEqual;
    stencil.passFront = stencil.passBack = stencilValues.operation;
    stencil.failFront = stencil.failBack = stencilValues.operation;
    stencil.zFailFront = stencil.zFailBack = stencilValues.operation;
    device.SetStencilState(device.CreateStencilState(stencil), stencilValues.reference);
    GfxRasterState raster;
    // With the near plane inside the volume its front faces may be clipped away, so the back faces
    // are drawn instead. The quad is drawn whichever way it faces.
    raster.cullMode = volume.inside ? kLightsCullFront : (volume.asQuad ? kLightsCullOff : kLightsCullBack);
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = 0;
    // A back face passes where it lies behind the surface, so surfaces beyond the light's far side
    // are left out. Front faces and the quad pass where they lie in front of the surface.
    depth.depthFunction = static_cast<int8_t>(volume.inside ? kLightsCompareGreater : kLightsCompareLessEqual);
    device.SetDepthState(device.CreateDepthState(depth));
    DrawLightShape(device, camera, light, volume.asQuad, static_cast<uint32_t>(channels));
    // Projection first: setting the view recomputes the view-projection the volume draws of the
    // next light read, from the projection then set (a quad light leaves its orthographic one).
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
}

// Draws the whole list and restores the matrices and wireframe mode it found. Stencil, raster and
// depth states end at defaults instead of their earlier values.
void RenderDeferredLights(const DeferredLightsSetup& setup, const DeferredLightList& list, ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || setup.camera == nullptr)
        return;
    Camera& camera = *setup.camera;
    const LoopPropertyNames& names = GetLoopPropertyNames();
    if (setup.normals != nullptr)
    {
        passContext.properties.SetTexture(FastTexturePropertyName(names.cameraNormalsTexture), setup.normals);
        passContext.properties.SetTexture(FastTexturePropertyName(names.lastCameraNormalsTexture), setup.normals);
    }
    // Lights have to fill their shapes even when the scene is drawn as wireframe; the mode is put
    // back at the end.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->SetOddNegativeScale(false);
    GfxStencilState off;
    off.stencilEnable = 0;
    off.functionFront = off.functionBack = kLightsCompareAlways;
    const DeviceStencilState* stencilOff = device->CreateStencilState(off);
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedProjection = device->GetProjectionMatrix();
    // The quads come in viewport units and the volumes bring their own matrix, so no leftover
    // object transform may apply.
    device->SetWorldMatrix(MathConstants::Identity4x4());
    RenderCameraCommandBuffers(camera, 6, passContext);
    for (const DeferredLightRecord& record : list.lights)
        if (record.light != nullptr)
            RenderDeferredLight(setup, *record.light, passContext);
    if (list.hasMainLight && list.mainLight.light != nullptr)
        RenderDeferredLight(setup, *list.mainLight.light, passContext);
    // Leaves no shadow keyword on for whatever is drawn next with this pass context.
    LightsDisableShadowKeywords(passContext.keywords);
    // The states of the last light are dropped before the second set of command buffers runs, so
    // those buffers start without its stencil test, culling or depth function.
    device->SetStencilState(stencilOff, 0);
    GfxRasterState raster;
    device->SetRasterState(device->CreateRasterState(raster));
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    RenderCameraCommandBuffers(camera, 7, passContext);
    // Restored after the command buffers, which may change the matrices, and with the projection
    // ahead of the view for the reason given in RenderDeferredLight.
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
    device->SetWireframe(wireframe);
}
