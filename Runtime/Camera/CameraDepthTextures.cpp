// The camera depth textures: which of the depth and depth-normals textures a camera render needs,
// rendering them with the depth pass and the depth-normals replacement pass into temporaries,
// publishing them to shaders, and giving them back at the end of the render. Every failure is
// silent: the texture concerned is left out and the other decisions stand. Main thread.
#include <algorithm>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Decides once per camera render which depth textures are needed, draws them into pooled
// temporaries and publishes them as global shader textures. UpdateDepthTextures turns the camera's
// requested mode, the rendering path and the device caps into a bit mask, then calls one render
// method per remaining bit. Both render methods take their target from MakeDepthTarget, set up the
// camera, draw between two command-buffer events, and keep the texture in a camera member.
// ReleaseDepthTextures must run after the last shader that samples them, because it hands both
// textures back to the pool.
extern FastPropertyName kSLPropCameraDepthTexture;
extern FastPropertyName kSLPropCameraDepthNormalsTexture;
extern FastPropertyName kSLPropLastCameraDepthTexture;
extern FastPropertyName kSLPropLastCameraDepthNormalsTexture;

namespace
{
constexpr int kRTFormatARGB32 = 0;
constexpr int kRTFormatDepth = 1;
constexpr int kRTFormatShadowMap = 3;
constexpr int kDepthFormatLarge = 2;
constexpr uint32_t kDynamicScaleCreationFlag = 0x40;
constexpr int kReadWriteLinear = 1;
constexpr int kFilterPoint = 0;

// The shadow system's test with its distance flag: the build has shadows, the device can make
// shadow maps, and the quality level casts shadows up to a positive distance.
bool ShadowsActive()
{
    const BuildSettings* build = GetBuildSettings();
    // Missing build settings count as a build with shadows, whereas missing quality settings
    // further down count as no shadows.
    if (build != nullptr && !build->GetHasShadows())
        return false;
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatShadowMap])
        return false;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr && quality->GetCurrent().shadows != 0 && quality->GetCurrent().shadowDistance > 0.0f;
}

// Null covers three cases alike: no graphics settings, an unassigned slot, and a slot that holds
// something other than a shader. The type check must precede the cast, since the reference yields
// a plain Object.
Shader* BuiltinShader(int type)
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (settings == nullptr)
        return nullptr;
    Object* object = settings->m_BuiltinShaders[type].m_Shader.Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(object) : nullptr;
}

void SetGlobalTexture(ShaderPassContext& passContext, FastPropertyName name, RenderTexture* texture)
{
    passContext.properties.SetTexture(FastTexturePropertyName(name), texture);
}

// The events run with the camera's own queue for their draws; the queue goes with the call.
void RunEvent(Camera& camera, int event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    if (camera.HasCommandBuffers())
        camera.ExecuteCommandBuffers(event, passContext, queue);
}
} // namespace

void Camera::UpdateDepthTextures(CullResults& results, ShaderPassContext* passContext, uint32_t renderFlags)
{
    if (passContext == nullptr)
        return;
    ShaderPassContext& context = *passContext;
    // Keywords live in the shared pass context, so the state left by an earlier camera is cleared
    // before this camera decides for itself.
    context.keywords.Disable(kKeywordSoftParticlesOn);
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const bool softParticles = !m_State.m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const int path = ResolveRenderingPath();
    // Paths 2 and 3 are handled as deferred. They get the soft-particle keyword at once, while the
    // other paths get it further down, and only if a depth texture is part of the mode.
    const bool deferred = path == 2 || path == 3;
    if (softParticles && deferred)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t mode = m_State.m_DepthTextureMode;
    if (deferred && !caps.deferredRendersDepthTexture)
        mode |= kDepthTextureDepth;
    if (!deferred)
    {
        // Screen-space cascaded shadows of the main light are resolved from the depth texture.
        const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
        if (settings != nullptr && settings->GetCurrentTierSettings().useCascadedShadowMaps &&
            BuiltinShader(GraphicsSettings::kScreenSpaceShadows) != nullptr && results.mainLightShadows && ShadowsActive())
            mode |= kDepthTextureDepth;
    }
    // Example: a deferred camera asks for both textures. If the device's deferred path already
    // yields the depth texture, both bits go and the method returns below without an extra pass;
    // if it does not, the depth bit stays and only the depth pass runs.
    if (deferred)
    {
        if (caps.deferredRendersDepthTexture)
            mode &= ~kDepthTextureDepth;
        mode &= ~kDepthTextureDepthNormals;
    }
    // Past this point the mode has at least one bit set. Returning here leaves the soft-particle
    // keyword off on non-deferred paths, since there would be no depth texture to fade against.
    if ((mode & (kDepthTextureDepth | kDepthTextureDepthNormals)) == 0 || !caps.supportsRenderTextureFormat[kRTFormatDepth] ||
        !IsValidToRender())
        return;
    // Soft particles do not request a depth texture themselves; they are switched on here only
    // when something else has put the depth bit into the mode.
    if ((mode & kDepthTextureDepth) != 0 && softParticles)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    if ((mode & kDepthTextureDepth) != 0)
        RenderDepthTexture(results, context, renderFlags);
    if ((mode & kDepthTextureDepthNormals) != 0)
        RenderDepthNormalsTexture(results, context, renderFlags);
    GfxDevice* device = GetGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : -1;
    const bool glFamily = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    // MakeDepthTarget left its own texture active, so on the OpenGL renderers the camera's target
    // is bound again here. With both members null there is nothing to undo.
    if (glFamily && (m_DepthTexture != nullptr || m_DepthNormalsTexture != nullptr))
        RenderTexture::SetActive(m_CurrentTargetTexture, 0, -1, 0, 0);
}

namespace
{
// A temporary of the camera's pixel size for one of the two textures, named, point-filtered,
// active and cleared; null when the pool cannot make it.
RenderTexture* MakeDepthTarget(Camera& camera, int colorFormat, const char* name)
{
    const uint32_t flags = camera.UsesDynamicResolution() ? kDynamicScaleCreationFlag : 0u;
    // The camera's pixel size (what a relative size means while this camera is the current one).
    const RectInt rect = camera.GetPixelRectInt();
    // Width and height are raised to at least 1, so a camera rectangle of 0 x 720 still requests a
    // 1 x 720 texture.
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(std::max(rect.width, 1), std::max(rect.height, 1), kDepthFormatLarge, colorFormat, flags, kReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kFilterPoint);
    // Binding comes before the viewport, which then covers the whole texture from 0, 0 and not the
    // camera's offset on screen. Nothing is cleared here: each caller clears straight afterwards
    // with its own colour.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    if (GfxDevice* device = GetGfxDevice())
        device->SetViewport(RectInt{0, 0, texture->GetWidth(), texture->GetHeight()});
    return texture;
}
} // namespace

void Camera::RenderDepthTexture(CullResults& results, ShaderPassContext& passContext, uint32_t renderFlags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A texture left from an earlier call goes back to the pool before a new one is requested. The
    // exchange nulls the member first, so it never refers to a texture already given back.
    if (m_DepthTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(std::exchange(m_DepthTexture, nullptr));
    m_DepthTexture = MakeDepthTarget(*this, kRTFormatDepth, "Camera DepthTexture");
    if (m_DepthTexture == nullptr)
        return;
    // Colour and depth both start at 1, the value that pixels not covered by any object keep.
    device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    // The texture stays the target: the set-up's viewport step would bind the camera's own.
    SetupRender(&passContext, GetRenderParams(), renderFlags & ~kCameraRenderSetupViewport);
    device->SetViewport(RectInt{0, 0, m_DepthTexture->GetWidth(), m_DepthTexture->GetHeight()});
    // Stereo stays set up for the first event and the depth pass, and is ended before the texture
    // is published and the closing event runs.
    SetupStereo(*device, &passContext, renderFlags);
    RenderNodeQueue queue(kMemTempAlloc);
    RunEvent(*this, 0, passContext, queue);
    ReplacementSelector selector;
    // The depth pass receives the replacement shader and tag that the cull results carry, so it
    // can choose its objects by the same replacement.
    selector.shader = results.replacementShader;
    selector.tag = results.replacementTag;
    RenderDepthPass(GetSharedRendererData(results), selector, false, passContext);
    EndSinglePassStereo(*device, &passContext, renderFlags);
    // Drawing mirrored objects can leave the device's negative-scale state on; resetting it keeps
    // that from reaching later draws.
    device->SetOddNegativeScale(false);
    SetGlobalTexture(passContext, kSLPropCameraDepthTexture, m_DepthTexture);
    SetGlobalTexture(passContext, kSLPropLastCameraDepthTexture, m_DepthTexture);
    // This event runs after both global names are set, so its command buffers can already sample
    // the finished texture.
    RunEvent(*this, 1, passContext, queue);
}

void Camera::RenderDepthNormalsTexture(CullResults& results, ShaderPassContext& passContext, uint32_t renderFlags)
{
    GfxDevice* device = GetGfxDevice();
    Shader* shader = BuiltinShader(GraphicsSettings::kDepthNormals);
    // The shader is checked before any temporary is taken, so this early return has nothing to
    // give back.
    if (device == nullptr || shader == nullptr || shader->GetRuntimeShaderConst() == nullptr)
        return;
    if (m_DepthNormalsTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(std::exchange(m_DepthNormalsTexture, nullptr));
    m_DepthNormalsTexture = MakeDepthTarget(*this, kRTFormatARGB32, "Camera DepthNormalsTexture");
    if (m_DepthNormalsTexture == nullptr)
        return;
    GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth | GraphicsHelper::kClearStencil,
        ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, passContext);
    SetupRender(&passContext, GetRenderParams(), renderFlags & ~kCameraRenderSetupViewport);
    device->SetViewport(RectInt{0, 0, m_DepthNormalsTexture->GetWidth(), m_DepthNormalsTexture->GetHeight()});
    SetupStereo(*device, &passContext, renderFlags);
    RenderNodeQueue queue(kMemTempAlloc);
    RunEvent(*this, 2, passContext, queue);
    // Objects are drawn with the built-in shader in place of their own, matched through their
    // "RenderType" tag.
    RenderReplacementPass(GetSharedRendererData(results), shader, "RenderType", passContext);
    EndSinglePassStereo(*device, &passContext, renderFlags);
    device->SetOddNegativeScale(false);
    SetGlobalTexture(passContext, kSLPropCameraDepthNormalsTexture, m_DepthNormalsTexture);
    SetGlobalTexture(passContext, kSLPropLastCameraDepthNormalsTexture, m_DepthNormalsTexture);
    RunEvent(*this, 3, passContext, queue);
}

// Can be called when neither texture was made, or twice in a row: each member is nulled as it is
// released, so a texture goes back to the pool only once.
void Camera::ReleaseDepthTextures()
{
    if (m_DepthTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(std::exchange(m_DepthTexture, nullptr));
    if (m_DepthNormalsTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(std::exchange(m_DepthNormalsTexture, nullptr));
}
