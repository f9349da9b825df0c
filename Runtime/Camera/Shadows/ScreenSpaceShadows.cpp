/*
 * Turns a light's shadow map into a screen-sized mask by drawing one full-screen quad with the
 * built-in collection material. ScreenSpaceShadows drives the sequence: it fetches the material
 * and the mask, sets the collection keywords, picks a subshader by filter tag, draws, restores the
 * device matrices and leaves the lit-pass keywords behind. For a non-stereo camera it also uses up
 * the incoming map, which is back in the pool when it returns, whether or not a mask was made.
 */
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Instance id of the process-wide collection material (0: none yet).
int32_t g_ScreenSpaceShadowMaterial = 0;
// The bool exists so that the registration runs during static initialization; its value is not
// read.
[[maybe_unused]] const bool g_ScreenSpaceShadowMaterialForgotten = RegisterRunTimeIDCache(&g_ScreenSpaceShadowMaterial);

Vector4f MultiplyPoint4(const Matrix4x4f& m, const Vector4f& p)
{
    // The matrix is column-major, d[row + 4 * column], so d[12] to d[14] hold the translation. The
    // result's w is not divided out here.
    const float* d = m.GetPtr();
    return Vector4f(d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12] * p.w, d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13] * p.w,
        d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14] * p.w, d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15] * p.w);
}

// The order walks around the square's edge, as a quad primitive needs; swapping the last two
// corners would make the quad cross itself.
constexpr float kViewportCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
} // namespace

Material* GetScreenSpaceShadowMaterial(RenderTexture* shadowMap, bool stereo, RenderBufferManager& pool)
{
    Material* material = nullptr;
    bool on = false;
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(GraphicsSettings::kBuiltinScreenSpaceShadows);
        material = PrepareBuiltinShaderMaterial(setting, g_ScreenSpaceShadowMaterial, 1);
        on = IsBuiltinShaderFeatureOn(setting, material);
    }
    if (on)
        return material;
    // This is also reached without any graphics settings, since the flag then stays false, and
    // when a material was made but the feature is off.
    ErrorString("Screenspace cascaded shadow map support is disabled in graphics settings");
    // A stereo camera's map is kept because its second eye reuses it.
    if (!stereo && shadowMap != nullptr)
        pool.ReleaseTempBuffer(shadowMap);
    return nullptr;
}

void CleanupScreenSpaceShadowMaterial()
{
    // Only the ID is forgotten; the material object is not destroyed here.
    g_ScreenSpaceShadowMaterial = 0;
}

void GetScreenSpaceShadowFilterTags(bool soft, bool forceInverseProjection, const char* outTags[2])
{
    outTags[0] = outTags[1] = nullptr;
    if (soft && forceInverseProjection)
    {
        // The order is a preference: a shader without the inverse-projection variant still gets
        // its soft subshader. The hard case has no second tag and falls through to subshader 0.
        outTags[0] = "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS";
        outTags[1] = "PCF_SOFT";
    }
    else if (soft)
        outTags[0] = "PCF_SOFT";
    else if (forceInverseProjection)
        outTags[0] = "HardShadow_FORCE_INV_PROJECTION_IN_PS";
}

int ChooseScreenSpaceShadowSubShader(const Shader& shader, bool soft, bool forceInverseProjection)
{
    const char* tags[2];
    GetScreenSpaceShadowFilterTags(soft, forceInverseProjection, tags);
    const int32_t filterTag = GetShaderTagID("ShadowmapFilter");
    for (const char* tag : tags)
    {
        if (tag == nullptr)
            continue;
        const int index = shader.GetSubShaderWithTagValue(filterTag, GetShaderTagID(tag));
        if (index >= 0)
            return index;
    }
    return 0;
}

bool ScreenSpaceSoftFilter(const ShadowSettingsSnapshot& settings, int shadowType, const ShadowDeviceCaps& caps)
{
    // Type 2 is a soft-shadowed light. With qualityShadows at 1 such a light gets no soft filter
    // tag here, although SetScreenSpaceLitKeywords still enables the soft keyword for it.
    return settings.buildHasShadows && settings.buildHasSoftShadows && shadowType == 2 && settings.qualityShadowDistance > 0.0f &&
           settings.qualityShadows > 1 && !caps.disallowSoftShadows && caps.wideSoftFilter;
}

bool ScreenSpaceForcesInverseProjection(bool customProjection, const Matrix4x4f& projection)
{
    // A custom orthographic matrix with bottom row (0, 0, 0, 1) gives false; a custom perspective
    // one with (0, 0, -1, 0) gives true.
    return customProjection && (projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f || projection.Get(3, 2) != 0.0f ||
                                   projection.Get(3, 3) != 1.0f);
}

void ComputeMonoShadowRays(const Matrix4x4f& cameraToWorld, const Matrix4x4f& projection, float farDistance, Vector3f out[4])
{
    // The viewport corner's view ray in camera space (-z forward), taken to the far distance,
    // then to world and back through scale(1, 1, -1) × world-to-camera.
    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(projection, inverseProjection);
    Matrix4x4f worldToCamera;
    InvertMatrix4x4Full(cameraToWorld, worldToCamera);
    for (int k = 0; k < 4; ++k)
    {
        // Viewport 0 to 1 becomes clip -1 to 1, so corner (1, 0) maps to (1, -1).
        const Vector4f clip(kViewportCorners[k][0] * 2.0f - 1.0f, kViewportCorners[k][1] * 2.0f - 1.0f, 0.95f, 1.0f);
        const Vector4f eye = MultiplyPoint4(inverseProjection, clip);
        Vector3f direction = std::fabs(eye.w) > 1e-7f ? Vector3f(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w) : Vector3f();
        // Forward is -z here: an unprojected z of -2 with a far distance of 100 gives scale 50 and
        // z = -100, which is negated to +100 on output. A zero z yields scale 0 rather than a
        // division by zero.
        const float scale = direction.z != 0.0f ? -farDistance / direction.z : 0.0f;
        direction = direction * scale;
        const Vector4f world = MultiplyPoint4(cameraToWorld, Vector4f(direction.x, direction.y, direction.z, 1.0f));
        const Vector4f camera = MultiplyPoint4(worldToCamera, world);
        out[k] = Vector3f(camera.x, camera.y, -camera.z);
    }
}

void ComputeStereoImplicitShadowRays(float fieldOfView, float aspect, float farDistance, Vector3f out[4])
{
    // The field of view is vertical and in degrees. At 90 degrees, far 100 and aspect 2, t is 100
    // and the corners lie at x = ±200, y = ±100.
    const float t = farDistance * std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    out[0] = Vector3f(-aspect * t, -t, farDistance);
    out[1] = Vector3f(aspect * t, -t, farDistance);
    out[2] = Vector3f(aspect * t, t, farDistance);
    out[3] = Vector3f(-aspect * t, t, farDistance);
}

void ComputeStereoCustomShadowRays(const Matrix4x4f& eyeProjection, float farDistance, Vector3f out[4])
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(eyeProjection, inverse);
    for (int k = 0; k < 4; ++k)
    {
        const Vector4f clip(kViewportCorners[k][0] * 2.0f - 1.0f, kViewportCorners[k][1] * 2.0f - 1.0f, 0.95f, 1.0f);
        const Vector4f p = MultiplyPoint4(inverse, clip);
        // Negating z already makes forward positive, so the scale below is far / z without the
        // minus sign ComputeMonoShadowRays needs.
        Vector3f ray = std::fabs(p.w) > 1e-7f ? Vector3f(p.x / p.w, p.y / p.w, -p.z / p.w) : Vector3f();
        ray = ray.z != 0.0f ? ray * (farDistance / ray.z) : Vector3f();
        out[k] = ray;
    }
}

void SetScreenSpaceCollectKeywords(ShaderKeywordSet& keywords, int shadowType, int shadowProjection)
{
    // This relies on the shadow keyword ids being contiguous between these two; one numbered
    // outside the range would stay set from an earlier pass.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSplitSpheres; ++keyword)
        keywords.Disable(keyword);
    if (shadowType != 0 && shadowProjection == kShadowProjectionStableFit)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    keywords.Enable(kKeywordShadowsDepth);
}

void SetScreenSpaceLitKeywords(ShaderKeywordSet& keywords, int shadowType, int shadowProjection)
{
    auto set = [&keywords](int keyword, bool on) { on ? keywords.Enable(keyword) : keywords.Disable(keyword); };
    set(kKeywordShadowsSoft, shadowType == 2);
    set(kKeywordShadowsSplitSpheres, shadowType != 0 && shadowProjection == kShadowProjectionStableFit);
    // The collection pass enabled this keyword; the lit pass samples the finished mask instead of
    // the depth map.
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsScreen);
}

namespace
{
constexpr int kScreenSpaceMaskFormat = 0; // 32-bit colour
constexpr int kScreenSpaceMaskReadWriteLinear = 1;
} // namespace

RenderTexture* ScreenSpaceShadows(Camera& camera, RenderTexture* shadowMap, const SharedLightData* light, int shadowType,
    int shadowProjection, ShaderPassContext& passContext, uint32_t renderFlags)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    const bool stereo = camera.GetStereoEnabled();
    Material* material = GetScreenSpaceShadowMaterial(shadowMap, stereo, pool);
    GfxDevice* device = GetGfxDevice();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderTexture* mask = nullptr;
    if (material != nullptr && device != nullptr && shader != nullptr)
        mask = pool.GetTempBuffer(-1, -1, 0, kScreenSpaceMaskFormat, 0u, kScreenSpaceMaskReadWriteLinear, 1);
    if (mask == nullptr)
    {
        // Disabled (already logged and given back), or nothing to draw into.
        if (material != nullptr && !stereo && shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        // On this path the keywords, the render target and the matrices are still as the caller
        // left them.
        return nullptr;
    }
    SetScreenSpaceCollectKeywords(passContext.keywords, shadowType, shadowProjection);
    mask->SetName(kScreenSpaceShadowMapName);
    RenderTexture::SetActive(mask, 0, -1, 0, renderFlags);
    // White means fully lit, so if the pass below cannot be applied the mask simply shows no
    // shadow.
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    // These are copies, taken before the full-screen matrices replace the device's own.
    const Matrix4x4f savedView = device->GetViewMatrix(), savedProjection = device->GetProjectionMatrix(),
                     savedWorld = device->GetWorldMatrix();
    LoadFullScreenOrthoMatrix(*device, -1.0f, 100.0f);
    device->SetWorldMatrix(MathConstants::Identity4x4());
    material->SetTexture(FastPropertyName(GetPropertyNameId("_ShadowMapTexture")), shadowMap);
    // These command buffers run with the cleared mask bound and the full-screen matrices loaded,
    // before the quad is drawn.
    RunLightCommandBuffers(light, kLightEventBeforeScreenspaceMask, 0xFFFFFFFFu, passContext);

    const ShadowDeviceCaps caps = ShadowDeviceCapsFromGraphicsCaps(GetGraphicsCaps());
    const bool soft = ScreenSpaceSoftFilter(CaptureShadowSettings(), shadowType, caps);
    const bool forceInverseProjection =
        ScreenSpaceForcesInverseProjection(!camera.GetState().m_ImplicitProjectionMatrix, camera.GetProjectionMatrix());
    const int subShader = ChooseScreenSpaceShadowSubShader(*shader, soft, forceInverseProjection);
    // The keywords and the map texture must be set by now, as the pass is applied with them. A
    // result of -1 skips the quad, but the cleanup below still runs.
    const int channels = material->SetPass(0, passContext, subShader);
    if (channels != -1)
    {
        // One eye: the far-plane points under the viewport corners, in camera space with +z forward.
        // This build has no stereo device, so a stereo camera is collected like a mono one.
        const float far = camera.GetFar();
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        device->ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
        for (int k = 0; k < 4; ++k)
        {
            const float x = kViewportCorners[k][0], y = kViewportCorners[k][1];
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(x, y, far));
            const Vector4f view = MultiplyPoint4(worldToCamera, Vector4f(world.x, world.y, world.z, 1.0f));
            // Texture coordinates go before the vertex that carries them. Set 1 is interpolated
            // across the quad, giving each pixel its own ray to the far plane, with z flipped so
            // that it equals the far distance.
            device->ImmediateTexCoord(0, x, y, 0.0f);
            device->ImmediateTexCoord(1, view.x, view.y, -view.z);
            // The depth 0.1 lies inside the -1 to 100 range loaded above.
            device->ImmediateVertex(x, y, 0.1f);
        }
        device->ImmediateEnd();
    }
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
    // The map can go back only now, because the quad samples it.
    if (!stereo && shadowMap != nullptr)
        pool.ReleaseTempBuffer(shadowMap);
    // The material keeps no reference to a map that is back in the pool.
    material->SetTexture(FastPropertyName(GetPropertyNameId("_ShadowMapTexture")), nullptr);
    // This has to follow the draw, since it clears the depth keyword the collection needed, and it
    // precedes the command buffers so that they see the lit-pass keywords.
    SetScreenSpaceLitKeywords(passContext.keywords, shadowType, shadowProjection);
    RunLightCommandBuffers(light, kLightEventAfterScreenspaceMask, 0xFFFFFFFFu, passContext);
    // The previously active render target is not restored, so the caller has to bind its own
    // before drawing on.
    return mask;
}
