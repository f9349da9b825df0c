/*
 * Copies textures to render targets by drawing a full-screen quad with a material, and adjusts
 * targets' resolve flags and contents. Blit either grabs the current screen or picks a built-in
 * material and goes through BlitMaterial to DrawBlitPasses, which binds the target, fills one quad
 * and draws it for each eye and pass. BlitMultiTap goes its own way with immediate-mode vertices
 * that carry one texture coordinate per offset. Both drawing paths save the device matrices first
 * and then enter a stereo scope that overwrites them, so that order matters. The destination is
 * left bound as the active target. Built-in materials are made on first use and remembered by
 * instance id.
 */
#include "Runtime/Camera/ImageEffects.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/Format.h"

namespace ImageEffectsDetail
{
// Engine-made objects: hidden, never saved.
constexpr uint32_t kHideAndDontSave = 61;
// The three dimensions for which ActivateBlitTarget honours a depth slice; with others the slice
// becomes 0.
constexpr int kTextureDimension3D = 3;
constexpr int kTextureDimension2DArray = 5;
constexpr int kTextureDimensionCubeArray = 6;
// A source whose usage mode is this holds its content in part of its allocation.
constexpr int kUsageModeContentInAllocation = 6;
// The activation flag a blit passes when the target it replaces was multisampled.
constexpr uint32_t kActivateFromMultisampled = 2;
// Both eyes side by side (or in slices) in one texture.
constexpr int kEyeUsageBothEyes = 2;
// The per-blit sheet's reserved room.
constexpr size_t kBlitSheetProperties = 8;

// The position in this table is also the position in g_BuiltinBlitMaterials, so both follow the
// order of the built-in material indices.
const char* const kBuiltinBlitShaders[kBuiltinBlitMaterialCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
};
// Instance ids, with 0 for a material not made yet. An id can be looked up again after its
// material has been destroyed, which a raw pointer would not allow.
int32_t g_BuiltinBlitMaterials[kBuiltinBlitMaterialCount] = {};
// The flag is not read anywhere; initialising it is what makes the registration run along with the
// other statics.
[[maybe_unused]] const bool g_BuiltinBlitMaterialsForgotten = RegisterRunTimeIDCache(g_BuiltinBlitMaterials, kBuiltinBlitMaterialCount);

struct BlitPropertyNames
{
    FastTexturePropertyName mainTex;
    FastPropertyName depthST[4];
    bool ready = false;
};

const BlitPropertyNames& GetNames()
{
    static BlitPropertyNames names;
    // Names are resolved on first use and again if the main texture's index is negative, so a lost
    // registration is repaired for the whole set at once.
    if (!names.ready || names.mainTex.name.index < 0)
    {
        names.mainTex.Init("_MainTex");
        const char* const st[4] = {"_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST", "_LastCameraDepthTexture_ST",
            "_LastCameraDepthNormalsTexture_ST"};
        for (int i = 0; i < 4; ++i)
            names.depthST[i] = MakePropertyNameNow(st[i]);
        names.ready = true;
    }
    return names;
}

// A null texture counts as single-sampled, so a blit that begins with no active texture passes no
// multisample flag.
bool IsMultisampled(const RenderTexture* texture)
{
    return texture != nullptr && texture->GetAntiAliasing() > 1;
}

// Single-pass stereo for a blit into a texture holding both eyes; otherwise the device leaves any
// stereo mode for the blit. Restores the device's mode and the context's keywords when it ends.
class BlitStereoScope
{
public:
    BlitStereoScope(GfxDevice& device, ShaderPassContext& context, const RenderTexture* destination)
        : m_Device(device), m_Context(context), m_PreviousMode(device.GetSinglePassStereo()), m_PreviousEye(device.GetStereoActiveEye())
    {
        // Both eyes in one flat texture select mode 1 (side by side); more than one slice selects
        // mode 2. Other destinations, including null, leave mode 0.
        if (destination != nullptr && destination->GetDescriptor().vrUsage == kEyeUsageBothEyes)
            m_Mode = destination->GetVolumeDepth() > 1 ? 2 : 1;
        // Keywords and device mode change together and only when the mode differs, and the
        // destructor tests the same condition, so the two always undo each other.
        if (m_Mode != m_PreviousMode)
        {
            SwapKeywords(m_PreviousMode, m_Mode);
            m_Device.SetSinglePassStereo(m_Mode);
        }
        // The matrices are replaced in every mode and the destructor does not put them back. A
        // caller therefore needs a DeviceMVPMatricesState declared before the scope, so that it is
        // destroyed after it.
        Matrix4x4f identity;
        identity.SetIdentity();
        LoadFullScreenOrthoMatrix(m_Device, -1.0f, 100.0f);
        m_Device.SetWorldMatrix(identity);
    }
    ~BlitStereoScope()
    {
        // The active eye is changed only while a stereo mode is in force, so it needs restoring
        // only then.
        if (m_Mode != 0)
            m_Device.SetStereoActiveEye(m_PreviousEye);
        if (m_Mode != m_PreviousMode)
        {
            SwapKeywords(m_Mode, m_PreviousMode);
            m_Device.SetSinglePassStereo(m_PreviousMode);
        }
    }
    bool IsActive() const { return m_Mode != 0; }

private:
    // The constructor itself picks only modes 0 to 2; mode 3 can come in solely as the device's
    // previous mode. Mode 0 and values outside the table give -1.
    static int KeywordOf(int mode)
    {
        static const char* const names[4] = {nullptr, "ONDREL_SINGLE_PASS_STEREO", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON"};
        return mode > 0 && mode < 4 ? GetShaderKeywordIndex(names[mode]) : -1;
    }
    void SwapKeywords(int from, int to)
    {
        m_Context.keywords.Disable(KeywordOf(from));
        m_Context.keywords.Enable(KeywordOf(to));
    }

    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    int m_Mode = 0;
    int m_PreviousMode;
    int m_PreviousEye;
};

// Binds the destination (null: the back buffer) as the one colour target.
void ActivateBlitTarget(RenderTexture* target, int depthSlice, uint32_t flags, int cubeFace)
{
    GfxDevice& device = *GetGfxDevice();
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (target != nullptr)
    {
        // The surfaces are read just below, so the texture has to be created first.
        if (!target->IsCreated())
            target->Create();
        color = target->m_ColorSurface;
        depth = target->m_DepthSurface;
        const int dimension = target->GetDimension();
        if (dimension != kTextureDimension3D && dimension != kTextureDimension2DArray && dimension != kTextureDimensionCubeArray)
            depthSlice = 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        // The back buffer has no slices, so a requested one is dropped.
        depthSlice = 0;
    }
    RenderTexture::SetActiveMRT(1, &color, depth, &target, 0, cubeFace, depthSlice, flags);
}

// The eye's scale and offset: outside single-pass stereo the whole texture.
Vector4f GetBlitEyeScaleOffset(const BlitStereoScope& scope, GfxDevice& device, int eye)
{
    // Scale in x and y, offset in z and w. In side-by-side mode eye 0 gets (0.5, 1, 0, 0) and eye
    // 1 gets (0.5, 1, 0.5, 0).
    Vector4f e(1.0f, 1.0f, 0.0f, 0.0f);
    if (scope.IsActive() && device.GetSinglePassStereo() == 1)
    {
        // Besides giving the numbers, the call selects the eye on the device, so it has to come
        // before that eye's draws.
        device.SetStereoActiveEye(eye);
        e.x *= 0.5f;
        e.z = eye * 0.5f + e.z;
    }
    return e;
}

// Writes the values that differ between eyes into the per-blit sheet; the texture itself is bound
// once by the caller.
void SetBlitEyeProperties(const BlitStereoScope& scope, GfxDevice& device, int eye, ShaderPropertySheet& local, bool bindMain,
    const Vector2f& scale, const Vector2f& offset, const Texture* source)
{
    const BlitPropertyNames& names = GetNames();
    const Vector4f e = GetBlitEyeScaleOffset(scope, device, eye);
    if (bindMain)
    {
        Vector2f s = scale, o = offset;
        // Only a source that is itself a stereo render texture is narrowed to the eye's half; an
        // ordinary texture is shown whole to each eye.
        if (const RenderTexture* rt = dynamic_cast<const RenderTexture*>(source); rt != nullptr && rt->GetDescriptor().vrUsage != 0)
        {
            s = Vector2f(scale.x * e.x, scale.y * e.y);
            // The caller's offset is shrunk into the eye's half and then shifted: an x offset of
            // 0.2 for eye 1 becomes 0.2 * 0.5 + 0.5 = 0.6.
            o = Vector2f(offset.x * e.x + e.z, offset.y * e.y + e.w);
        }
        local.SetTextureScaleOffset(names.mainTex, s, o);
    }
    // The depth textures' scale and offset are set even when the main texture is not bound, since
    // a material may sample them by themselves.
    for (const FastPropertyName& name : names.depthST)
        local.SetVector(name, e, 0);
}
} // namespace ImageEffectsDetail

const char* GetBuiltinBlitShaderName(int index)
{
    return index >= 0 && index < kBuiltinBlitMaterialCount ? ImageEffectsDetail::kBuiltinBlitShaders[index] : nullptr;
}

Material* GetBuiltinBlitMaterial(int index)
{
    using namespace ImageEffectsDetail;
    if (index < 0 || index >= kBuiltinBlitMaterialCount)
        return nullptr;
    // The id is resolved and its type checked on each call, so a material destroyed in the
    // meantime is simply made again.
    Object* cached = Object::IDToPointer(g_BuiltinBlitMaterials[index]);
    if (cached != nullptr && cached->IsDerivedFrom(&ClassType::Material))
        return static_cast<Material*>(cached);
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kBuiltinBlitShaders[index]) : nullptr;
    // Nothing is cached on this path, so a later call tries again once the shader can be found.
    if (shader == nullptr)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    // Storing 0 on failure leaves the slot empty for the next attempt.
    g_BuiltinBlitMaterials[index] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ClearBuiltinBlitMaterials()
{
    for (int32_t& id : ImageEffectsDetail::g_BuiltinBlitMaterials)
    {
        if (Object* material = Object::IDToPointer(id))
            DestroyObjectHighLevel(material, true);
        // With the id cleared, the next GetBuiltinBlitMaterial call builds a new material.
        id = 0;
    }
}

void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, const Vector2f& scale,
    const Vector2f& offset, bool keepViewport)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // No source but a destination means grabbing what is on screen: the current camera's target
    // rectangle, or an area of the destination's size when there is no camera.
    if (source == nullptr && destination != nullptr)
    {
        if (!destination->IsCreated() && !destination->Create())
            return;
        Rectf area{0.0f, 0.0f, static_cast<float>(destination->GetWidth()), static_cast<float>(destination->GetHeight())};
        if (Camera* camera = GetRenderManager().GetCurrentCamera())
            area = camera->GetCameraTargetRect();
        device->GrabIntoRenderTexture(destination->m_ColorSurface, destination->m_DepthSurface, RoundRectToInt(area));
        return;
    }
    // The two pointer types are compared through their common base. Copying a texture onto itself
    // does nothing, and neither does a call with both null, which also ends here.
    if (static_cast<Object*>(source) == static_cast<Object*>(destination))
        return;
    const RenderTexture* sourceRT = dynamic_cast<const RenderTexture*>(source);
    // A depth-format render texture needs the depth copy shader; other sources use the plain one.
    Material* material = GetBuiltinBlitMaterial(sourceRT != nullptr && sourceRT->IsDepthFormat() ? kBuiltinBlitCopyDepth : kBuiltinBlitCopy);
    if (material == nullptr)
        return;
    // Pass -1 draws all passes of the material.
    BlitMaterial(context, source, destination, depthSlice, *material, -1, kBlitSetRenderTarget | (keepViewport ? kBlitKeepViewport : 0u), -1,
        scale, offset);
}

void BlitMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material, int pass,
    uint32_t flags, int cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    const ImageEffectsDetail::BlitPropertyNames& names = ImageEffectsDetail::GetNames();
    // The main texture is bound without being asked for when the material has such a property; the
    // flag lets a caller force it for one that does not.
    if ((flags & kBlitBindMainTex) == 0 && material.HasProperty(names.mainTex.name))
        flags |= kBlitBindMainTex;
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        return;
    // The reference is taken and released here, around the call, so the early returns inside
    // DrawBlitPasses cannot leak it. A null shader leaves before it is taken.
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    DrawBlitPasses(context, source, destination, depthSlice, *data, material.GetName(), *shader, pass, flags, cubeFace, scale, offset);
    data->Release();
}

void DrawBlitPasses(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, SharedMaterialData& materialData,
    const char* materialName, Shader& shader, int pass, uint32_t flags, int cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    using namespace ImageEffectsDetail;
    const BlitPropertyNames& names = GetNames();
    GfxDevice* device = GetGfxDevice();
    RuntimeShader* form = shader.GetRuntimeShader();
    SubShader* subShader = form != nullptr && form->GetSubShaderCount() > 0 ? form->GetSubShader(0) : nullptr;
    const int passCount = subShader != nullptr ? subShader->GetPassCount() : 0;
    // Without a sub-shader the pass count is 0, so any explicit pass is reported as invalid, while
    // -1 gets past this test and returns quietly below.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ErrorString(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, materialName, passCount));
        return;
    }
    if (device == nullptr || subShader == nullptr)
        return;
    // The range is half open: pass 2 gives 2 up to 3, and -1 with three passes gives 0 up to 3.
    const int firstPass = pass == -1 ? 0 : pass;
    const int endPass = pass == -1 ? passCount : pass + 1;

    // Declared outside the inner block so that it outlives the stereo scope, which overwrites the
    // matrices it has saved.
    DeviceMVPMatricesState matrices(*device);
    const bool wireframe = device->GetWireframe();
    // The quad must be filled even while the scene is drawn as wireframe; the old setting returns
    // at the end.
    device->SetWireframe(false);
    {
        // Comes before the passes are applied, because they pick their shader variant from the
        // keywords this scope changes in the context.
        BlitStereoScope stereo(*device, context, destination);
        // Read before the new target is bound, as the flags describe the target being replaced.
        RenderTexture* active = RenderTexture::GetActive();
        // Even without the request flag the destination is bound when the active texture is
        // multisampled or a random-write target is in use.
        if ((flags & kBlitSetRenderTarget) != 0 || IsMultisampled(active) || device->HasActiveRandomWriteTarget())
            ActivateBlitTarget(destination, depthSlice, (IsMultisampled(active) ? kActivateFromMultisampled : 0u) |
                (flags & kBlitKeepViewport ? kRTActivateKeepViewport : 0u), cubeFace);

        Rectf rect{0.0f, 0.0f, 1.0f, 1.0f};
        bool flipped = false;
        if (source != nullptr)
        {
            // When content fills only part of the allocation, the quad samples just that part: 960
            // used of 1920 allocated gives a width of 0.5. Zero sizes keep the full rectangle and
            // avoid dividing by zero.
            if (source->GetUsageMode() == kUsageModeContentInAllocation && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
            {
                rect.width = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGLWidth());
                rect.height = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGLHeight());
            }
            // A negative texel height marks a source stored upside down.
            flipped = source->GetTexelSize().y < 0.0f;
        }

        // Holds this blit's own values, so the material's shared data is not modified.
        ShaderPropertySheet local(kMemTempAlloc);
        local.Reserve(kBlitSheetProperties);
        const bool bindMain = (flags & kBlitBindMainTex) != 0;
        if (bindMain)
            local.SetTexture(names.mainTex, source);

        // A dynamic buffer without room draws nothing; everything above is still undone.
        if (GraphicsHelper::FillBlitQuad(*device, flipped, rect))
        {
            // Only side-by-side stereo needs a draw for each eye; in modes 2 and 3 one draw serves
            // both.
            const int eyes = stereo.IsActive() && device->GetSinglePassStereo() != 2 && device->GetSinglePassStereo() != 3 ? 2 : 1;
            for (int eye = 0; eye < eyes; ++eye)
            {
                // Has to precede the passes, since it also selects the active eye.
                SetBlitEyeProperties(stereo, *device, eye, local, bindMain, scale, offset, source);
                for (int j = firstPass; j < endPass; ++j)
                {
                    const int channels = ApplyMaterialPass(materialData, context, &shader, subShader->GetPass(j), j, nullptr, nullptr);
                    // A pass that cannot be applied is skipped and the remaining ones still draw.
                    if (channels == -1)
                        continue;
                    // Applied after the material pass so that the blit's own texture and scale are
                    // the last values set before the draw.
                    device->ApplyShaderProperties(local);
                    GraphicsHelper::DrawBlitQuad(*device, static_cast<uint32_t>(channels));
                }
            }
        }
    }
    device->SetWireframe(wireframe);
}

void BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
    int offsetCount, const Vector2f* offsets, int cubeFace)
{
    using namespace ImageEffectsDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Null offsets count as none; the quad is then drawn without texture coordinates.
    if (offsets == nullptr)
        offsetCount = 0;
    const BlitPropertyNames& names = GetNames();
    ActivateBlitTarget(destination, depthSlice, IsMultisampled(RenderTexture::GetActive()) ? kActivateFromMultisampled : 0u, cubeFace);
    ShaderPropertySheet local(kMemTempAlloc);
    local.Reserve(kBlitSheetProperties);
    const bool bindMain = material.HasProperty(names.mainTex.name);
    if (bindMain)
        local.SetTexture(names.mainTex, source);
    const bool flipped = source != nullptr && source->GetTexelSize().y < 0.0f;
    // Offsets are given in texels, so this is the size of one texel in texture coordinates. A
    // missing or empty source gives 0, which collapses the taps onto the corner.
    const Vector2f texel = source != nullptr && source->GetGLWidth() > 0 && source->GetGLHeight() > 0
        ? Vector2f(1.0f / static_cast<float>(source->GetGLWidth()), 1.0f / static_cast<float>(source->GetGLHeight()))
        : Vector2f(0.0f, 0.0f);
    static FastPropertyName blurOffsets;
    blurOffsets = MakePropertyNameNow("_BlurOffsets");
    {
        // Saved before the stereo scope below replaces the matrices, and restored after that scope
        // ends.
        DeviceMVPMatricesState matrices(*device);
        BlitStereoScope stereo(*device, context, destination);
        material.BuildProperties();
        const int eyes = stereo.IsActive() ? 2 : 1;
        for (int eye = 0; eye < eyes; ++eye)
        {
            SetBlitEyeProperties(stereo, *device, eye, local, bindMain, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), source);
            const int passCount = material.GetPassCount();
            for (int j = 0; j < passCount; ++j)
            {
                const Vector2f first = offsetCount > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
                // Carries the first offset in x and y and the flip in w. It is written to the
                // material itself, before SetPass so that the pass picks it up, and the value
                // stays there afterwards.
                material.SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0.0f, flipped ? 1.0f : 0.0f));
                const int channels = material.SetPass(j, context, 0);
                if (channels == -1)
                    continue;
                device->ApplyShaderProperties(local);
                device->ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
                // The corners of the unit square serve both as vertex positions and, apart from
                // the flip, as texture coordinates.
                const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
                for (const auto& corner : corners)
                {
                    const float u = corner[0];
                    // Swaps top and bottom for a flipped source: the corner at 0 samples v = 1 and
                    // the corner at 1 samples v = 0.
                    const float v = corner[1] == 0.0f ? (flipped ? 1.0f : 0.0f) : (flipped ? 0.0f : 1.0f);
                    // The offset must turn with v, or the taps would move the wrong way in a
                    // flipped source. With a height of 256 and a y offset of 1, the lower corner
                    // samples 1 - 1/256 = 0.99609375.
                    const float sign = flipped ? -1.0f : 1.0f;
                    // Each offset fills its own texture coordinate set, so one pass can read all
                    // taps. The sets are given before the vertex they belong to.
                    for (int i = 0; i < offsetCount; ++i)
                        device->ImmediateTexCoord(i, offsets[i].x * texel.x + u, sign * offsets[i].y * texel.y + v, 0.0f);
                    device->ImmediateVertex(corner[0], corner[1], 0.1f);
                }
                device->ImmediateEnd();
            }
        }
    }
    // The source was bound through the local sheet; the material's own main texture is null after
    // the call, whatever it held before.
    if (bindMain)
        material.SetTexture(names.mainTex.name, nullptr);
}

// A null target means the back buffer. Single-sampled surfaces have nothing to resolve and are
// left unchanged, and the colour surface's sample count decides for depth too.
void SetTargetResolveFlags(RenderTexture* target, bool on)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    RenderSurfaceBase* color = target != nullptr ? target->m_ColorSurface : device->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = target != nullptr ? target->m_DepthSurface : device->GetBackBufferDepthSurface();
    if (color == nullptr || color->samples <= 1)
        return;
    // Flag 4 asks the device to resolve the surface when it stops being the target.
    constexpr uint32_t kSurfaceResolve = 4;
    // Touches only the one bit: flags of 1 become 5 when switched on and 1 again when switched
    // off.
    color->flags = on ? (color->flags | kSurfaceResolve) : (color->flags & ~kSurfaceResolve);
    if (depth != nullptr)
        depth->flags = on ? (depth->flags | kSurfaceResolve) : (depth->flags & ~kSurfaceResolve);
}

void DiscardTargetContents(RenderTexture* target)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A target that cannot be created has no contents to discard.
    if (target != nullptr && !target->IsCreated() && !target->Create())
        return;
    RenderSurfaceBase* color = target != nullptr ? target->m_ColorSurface : device->GetBackBufferColorSurface();
    // Only the colour surface is discarded, never depth, and a surface marked as a back buffer is
    // left alone.
    if (color != nullptr && color->backBuffer == 0)
        device->DiscardContents(color);
}
