/*
 * Draws a source texture over a whole target as a quad per material pass, or grabs the current
 * target when there is no source. The two-argument blit picks a cached copy material and hands
 * over to the full one, while the multi-tap blit repeats the quad for each offset. A drawing blit
 * binds the target, sets the source on the material, fills the quad and then draws it; a target or
 * quad that fails ends the blit. The matrices are put back afterwards, but the bound target and
 * the material's texture stay changed.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace ImageFiltersDetail
{
// Engine-made objects: hidden, never saved.
constexpr uint32_t kHideAndDontSave = 61;
// The texture dimension of a 2D texture array, whose blits read slice -1 (every slice).
constexpr int kTextureDimension2DArray = 5;

// Instance IDs rather than pointers, so that each use looks the object up again and a material
// that has gone is made anew. Zero means none made yet.
int32_t g_BlitMaterialIDs[3] = {0, 0, 0};
// Indexed by the same kind as the IDs above; a new entry needs both arrays and the range check in
// GetBlitCopyMaterial to grow together.
const char* const kBlitShaderNames[3] = {"Hidden/BlitCopy", "Hidden/VR/BlitTexArraySlice", "Hidden/BlitCopyDepth"};

// Saves the device's three matrices and puts the unit square on the target; restores them when it goes.
class UnitSquareScope
{
public:
    // The initialiser list copies the matrices by value before the body changes the device;
    // reading them later would save the unit square's own.
    explicit UnitSquareScope(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        GLImmediate::LoadOrtho();
        m_Device.SetWorldMatrix(identity);
    }
    ~UnitSquareScope()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Draws the quad last filled with each requested pass of the material.
void DrawQuadPasses(GfxDevice& device, Material& material, int pass)
{
    ShaderPassContext* context = GetSharedPassContext();
    if (context == nullptr)
        return;
    const int count = material.GetPassCount();
    for (int p = 0; p < count; ++p)
    {
        // With three passes, -1 draws all of them, 1 draws only the second, and 5 draws nothing
        // and logs nothing.
        if (pass >= 0 && p != pass)
            continue;
        // A result of -1 skips this draw but not the later passes; other values go to the quad as
        // its vertex channels.
        const int channels = material.SetPass(p, *context, 0);
        if (channels != -1)
            GraphicsHelper::DrawBlitQuad(device, static_cast<uint32_t>(channels));
    }
}

// The copy of the current target's area (the current camera's viewport, or the destination's
// size at the origin) into the destination.
void GrabCurrentTarget(GfxDevice& device, RenderTexture& dest)
{
    // The grab writes into the destination's surfaces, so they must exist first; if creation
    // fails, nothing is copied.
    if (!dest.IsCreated() && !dest.Create())
        return;
    RectInt area{0, 0, dest.GetWidth(), dest.GetHeight()};
    // A camera's rectangle replaces the default entirely, so the area can differ in size from the
    // destination.
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        area = camera->GetPixelRectInt();
    device.GrabIntoRenderTexture(dest.m_ColorSurface, dest.m_DepthSurface, area);
}
} // namespace ImageFiltersDetail

Material* ImageFilters::GetBlitCopyMaterial(int kind)
{
    using namespace ImageFiltersDetail;
    if (kind < 0 || kind > 2)
        return nullptr;
    Object* cached = Object::IDToPointer(g_BlitMaterialIDs[kind]);
    // The type check guards the cast below; an ID that finds some other object leads to a new
    // material.
    if (cached != nullptr && cached->IsDerivedFrom(&ClassType::Material))
        return static_cast<Material*>(cached);
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitShaderNames[kind]) : nullptr;
    if (shader == nullptr)
    {
        // The cached ID is left alone here, so the next call searches for the shader again.
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    g_BlitMaterialIDs[kind] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ImageFilters::ReleaseBlitCopyMaterials()
{
    for (int32_t& id : ImageFiltersDetail::g_BlitMaterialIDs)
    {
        if (Object* material = Object::IDToPointer(id))
            DestroyObjectHighLevel(material, true);
        // Clearing the ID makes the next GetBlitCopyMaterial build a new material.
        id = 0;
    }
}

void ImageFilters::Blit(Texture* source, RenderTexture* dest, int slice, Material& material, int pass, bool setRT, const Vector2f& scale,
    const Vector2f& offset)
{
    using namespace ImageFiltersDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (source == nullptr)
    {
        if (dest != nullptr)
            GrabCurrentTarget(*device, *dest);
        return;
    }
    // Without setRT the quad goes to whatever target is already bound, and dest and slice are not
    // used.
    if (setRT && !RenderTexture::SetActive(dest, 0, -1, slice < 0 ? 0 : slice))
        return;
    static FastPropertyName mainTexture;
    if (mainTexture.index < 0)
        mainTexture.Init("_MainTex");
    // Has to precede DrawQuadPasses, whose SetPass calls apply the material.
    material.SetTexture(mainTexture, source);
    // The rectangle is in texture coordinates: offset (0.5, 0) with scale (0.5, 1) samples the
    // right half of the source.
    if (!GraphicsHelper::FillBlitQuad(*device, false, Rectf{offset.x, offset.y, scale.x, scale.y}))
        return;
    UnitSquareScope square(*device);
    DrawQuadPasses(*device, material, pass);
}

void ImageFilters::Blit(Texture* source, RenderTexture* dest)
{
    // The two types are compared through their common base; two nulls are equal as well, so that
    // case also ends here.
    if (static_cast<Object*>(source) == static_cast<Object*>(dest))
        return;
    if (source == nullptr)
    {
        if (GfxDevice* device = GetGfxDevice(); device != nullptr && dest != nullptr)
            ImageFiltersDetail::GrabCurrentTarget(*device, *dest);
        return;
    }
    Material* material = GetBlitCopyMaterial(kBlitCopy);
    if (material == nullptr)
        return;
    const int slice = source->GetDimension() == ImageFiltersDetail::kTextureDimension2DArray ? -1 : 0;
    Blit(source, dest, slice, *material, -1, true, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* dest, int slice, Material& material, int offsetCount, const Vector2f* offsets)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || source == nullptr || offsets == nullptr)
        return;
    if (!RenderTexture::SetActive(dest, 0, -1, slice < 0 ? 0 : slice))
        return;
    static FastPropertyName mainTexture;
    if (mainTexture.index < 0)
        mainTexture.Init("_MainTex");
    material.SetTexture(mainTexture, source);
    const Vector2f texel = source->GetTexelSize();
    // Opened once around all taps; its destructor also restores the matrices when a quad fails
    // midway.
    ImageFiltersDetail::UnitSquareScope square(*device);
    // One quad per tap, its texture coordinates shifted by the offset in texels; the material's
    // blending combines the taps.
    for (int i = 0; i < offsetCount; ++i)
    {
        // Offsets are turned from texels into texture coordinates: with a texel size of 1/256, an
        // offset of 2 shifts the quad's coordinates by 2/256.
        if (!GraphicsHelper::FillBlitQuad(*device, false, Rectf{offsets[i].x * texel.x, offsets[i].y * texel.y, 1.0f, 1.0f}))
            return;
        ImageFiltersDetail::DrawQuadPasses(*device, material, -1);
    }
}
