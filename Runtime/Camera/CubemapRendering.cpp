/*
 * Renders, blurs, blends and copies cube textures face by face, and gives the reflection probes
 * their renderer. Camera::RenderToCubemap draws the scene into a square temporary texture for each
 * face, then blits or reads it into the target. The other cube operations go through DrawFaces,
 * which sets a material pass, fills a property sheet and has DrawCubeFace draw a quad with cube
 * directions at its corners. They share materials cached by instance identifier and a scope object
 * that gives the device matrices back. Convolution alternates between two textures, as each level
 * is blurred from the one before.
 */
#include "Runtime/Camera/CubemapRendering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrixScopes.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Camera/Lighting/ReflectionProbes.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows/ShadowSetupJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace CubemapRenderingDetail
{
constexpr uint32_t kHideAndDontSave = 61;
constexpr int kTexDimensionCube = 4;
// The depth of the first face quad; every further face of a convolution is drawn a step nearer.
constexpr float kFaceDepthStep = 1.0f / 65536.0f;
// Filter modes: point for exact level reads while the chain is built, trilinear for sampling.
constexpr int kCubeFilterPoint = 0;
constexpr int kCubeFilterTrilinear = 2;
// RenderTexture::SetActive flags of the face copy: load neither colour nor depth.
constexpr uint32_t kFaceCopyActivateFlags = kRTActivateDontLoadColor | kRTActivateDontLoadDepth;
// Camera render flags of a face render: even for a disabled camera, with its viewport set up.
constexpr uint32_t kFaceRenderFlags = kCameraRenderEvenIfInactive | kCameraRenderSetupViewport;
// The texture format a Cubemap stored with format -1 has.
constexpr int kDefaultStoredFormat = 5;

// The values index both kCubeShaderNames and g_CubeMaterials, so a new kind goes before
// kCubeMaterialCount and needs its shader name at the same position.
enum CubeMaterialKind
{
    kCubeBlendMaterial,
    kCubeBlurMaterial,
    kCubeCopyMaterial,
    kCubeMaterialCount,
};
const char* const kCubeShaderNames[kCubeMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy"};
// Identifiers are kept instead of pointers, so a material destroyed elsewhere is noticed by
// GetCubeMaterial and made again. 0 stands for none.
int32_t g_CubeMaterials[kCubeMaterialCount] = {};
// The variable exists so that its initialiser makes the registration call during static
// initialisation.
[[maybe_unused]] const bool g_CubeMaterialsForgotten = RegisterRunTimeIDCache(g_CubeMaterials, kCubeMaterialCount);

// The cube direction at the quad corners (0, 0), (1, 0), (1, 1), (0, 1) per face.
const float kFaceCorners[kCubeFaceCount][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

struct CubePropertyNames
{
    FastTexturePropertyName mainTex, texA, texB;
    FastPropertyName texel, level, scale, radius, value;
};

const CubePropertyNames& GetCubeNames()
{
    static CubePropertyNames names;
    // Two of the names are tested on behalf of all eight, which are set together here. While
    // either index is still negative, the next call sets them again.
    if (names.level.index < 0 || names.mainTex.name.index < 0)
    {
        names.mainTex.Init("_MainTex");
        names.texA.Init("_TexA");
        names.texB.Init("_TexB");
        names.texel = MakePropertyNameNow("_Texel");
        names.level = MakePropertyNameNow("_Level");
        names.scale = MakePropertyNameNow("_Scale");
        names.radius = MakePropertyNameNow("_Radius");
        names.value = MakePropertyNameNow("_value");
    }
    return names;
}

// The cached material of the kind, made on first use; null when its shader is not found.
Material* GetCubeMaterial(int kind)
{
    // The identifier is looked up on every call, and the class is checked before the cast in case
    // it now belongs to another kind of object.
    Object* cached = Object::IDToPointer(g_CubeMaterials[kind]);
    if (cached != nullptr && cached->IsDerivedFrom(&ClassType::Material))
        return static_cast<Material*>(cached);
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kCubeShaderNames[kind]) : nullptr;
    // Nothing is cached on this path, so a shader that becomes available later is found by the
    // next call.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    g_CubeMaterials[kind] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Rendering into a texture that is sampled top-down flips the projection, unless the device's
// render textures need no flip.
bool NeedsFlip(const RenderTexture* texture)
{
    return texture != nullptr && (texture->GetCreationFlags() & kRTDescRenderedUpsideDown) != 0 && RenderTexture::NeedsProjectionFlip(texture);
}

// The matrices a face quad is drawn with: a unit orthographic projection over the quad and an
// identity view; the device's are given back when it ends.
class FaceQuadMatrices
{
public:
    // The old matrices and inversion flag are captured in the initialiser list, before the body
    // overwrites them. The projection spans 0 to 1 in x and y, so a quad from (0, 0) to (1, 1)
    // covers the whole target at any mip size.
    FaceQuadMatrices(GfxDevice& device, const RenderTexture* flipBy)
        : m_Device(device), m_Saved(device), m_Flip(device.GetInvertProjectionMatrix())
    {
        Matrix4x4f projection, identity;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device.SetInvertProjectionMatrix(NeedsFlip(flipBy));
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }
    // The body runs before the members are destroyed, so the inversion flag is back before m_Saved
    // goes.
    ~FaceQuadMatrices() { m_Device.SetInvertProjectionMatrix(m_Flip); }
    FaceQuadMatrices(const FaceQuadMatrices&) = delete;
    FaceQuadMatrices& operator=(const FaceQuadMatrices&) = delete;

private:
    GfxDevice& m_Device;
    DeviceMVPMatricesState m_Saved;
    bool m_Flip;
};

// Begins a frame when the device is outside one; ends it when it goes.
class FrameScope
{
public:
    // Remembering who began the frame keeps nesting right: a scope opened inside a running frame
    // neither begins nor ends one, and leaves EndFrame to the owner.
    explicit FrameScope(GfxDevice& device) : m_Device(device), m_Began(!device.IsInsideFrame())
    {
        if (m_Began)
            device.BeginFrame();
    }
    ~FrameScope()
    {
        if (m_Began)
            m_Device.EndFrame();
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Began;
};

// A texture without mipmaps counts as one level and a count of 0 is raised to 1, so a loop over
// the levels always reaches level 0.
int MipCountOf(const RenderTexture& texture)
{
    return texture.GetMipMap() ? std::max(texture.CountMipmaps(), 1) : 1;
}

// Draws the faces of `mask` of the material's pass into `destination` at `mip`; `fill` sets the
// per-face properties of the sheet.
template <class Fill>
void DrawFaces(GfxDevice& device, Material& material, RenderTexture& destination, int mip, int mask, float& z, Fill fill)
{
    // One sheet serves all the faces. DrawCubeFace empties it after use, which is why `fill` runs
    // again for each face.
    ShaderPropertySheet sheet(kMemTempAlloc);
    for (int face = 0; face < kCubeFaceCount; ++face)
    {
        if ((mask & (1 << face)) == 0)
            continue;
        // The result is the vertex channel mask that the quad is drawn with. -1 means the pass
        // cannot be used and ends the call, leaving the remaining faces undrawn.
        const int channels = material.SetPass(0, *GetSharedPassContext(), 0);
        if (channels == -1)
            return;
        fill(sheet);
        DrawCubeFace(device, sheet, channels, destination, mip, face, z);
        // `z` belongs to the caller, so the steps run on across faces and levels. Starting at 1 -
        // 1/65536, six faces leave the next quad at 1 - 7/65536.
        z -= kFaceDepthStep;
    }
}

// The level the specular refill of mip `e` reads from the blurred chain.
float SpecularSourceLevel(int size, int e)
{
    // A mip less than two texels wide takes the fixed level 7. For size 128 that is e = 7, where
    // 128 >> 7 is 1.
    if ((size >> e) < 2)
        return 7.0f;
    // For size 128 and e = 1, r is 1/6 and the importance is about 0.0332 * 128 * 2 = 8.5. At e =
    // 6, r is 1 and the importance is 256.
    const float r = static_cast<float>(e) / 6.0f;
    const float importance = std::pow(r, 1.9f) * static_cast<float>(size) * 2.0f;
    // Finds the largest l from 0 to 8 whose power of two does not exceed the importance: 8.5 gives
    // 3, and 256 gives 8. Anything below 1 ends at 0.
    int l = 8;
    while (l > 0 && std::ldexp(1.0f, l) > importance)
        --l;
    const float low = std::ldexp(1.0f, l);
    // Interpolates between neighbouring powers of two, one level down. With l = 3 and low = 8, an
    // importance of 8.5 gives 3 - 1 + 0.5 / 8, about 2.06, and 256 gives exactly 7. An importance
    // below 1 makes the sum negative, so it is raised to 0.
    return std::max(0.0f, static_cast<float>(l) - 1.0f + (importance - low) / (2.0f * low - low));
}

// The reflection probes' renderer: the camera's cubemap render, a card probe's plain render, the
// convolution and the copy into the probe's texture.
void RenderProbeCubeFaces(Camera& camera, RenderTexture& target, int faceMask)
{
    camera.RenderToCubemap(&target, faceMask, 1);
}

// StandaloneRender draws into the target the camera holds, so the probe's texture is set just for
// this call and the camera's own target is put back afterwards.
void RenderProbeCard(Camera& camera, RenderTexture& target)
{
    Texture* saved = camera.GetTargetTexture();
    camera.SetTargetTexture(&target);
    camera.StandaloneRender(0, nullptr, "", nullptr);
    camera.SetTargetTexture(saved);
}

// `source` receives the finished levels and `work` is the second texture of the alternation. A
// negative lastMip becomes 31, which lies past the end of any chain because a positive int shifted
// right by 31 is 0.
void ConvolveProbe(RenderTexture& source, RenderTexture& work, int faceMask, int firstMip, int lastMip)
{
    // A split refill's later steps find the level before their first in the work texture, where
    // the earlier step left it.
    ConvolveCubemap(&source, &work, firstMip > 1 ? kConvolveSourceInWork : 0u, faceMask, firstMip, lastMip < 0 ? 31 : lastMip, false);
}

// Only a RenderTexture is filled. For any other texture class the call does nothing, and the
// caller gets no result in either case.
void CopyProbe(RenderTexture& source, Texture& destination)
{
    if (RenderTexture* target = dynamic_cast<RenderTexture*>(&destination))
        CopyCubemap(source, *target);
}

void InstallOnStartup(void*)
{
    InstallReflectionProbeRendering();
}

void RemoveOnCleanup(void*)
{
    RemoveReflectionProbeRendering();
    // The materials went with the objects of the run; only the cached ids are left to forget.
    for (int32_t& id : g_CubeMaterials)
        id = 0;
}
} // namespace CubemapRenderingDetail

// Start-up and clean-up call these hooks, so the probes have a renderer between the two.
RegisterRuntimeInitializeAndCleanup s_CubemapRenderingRegistration(&CubemapRenderingDetail::InstallOnStartup,
    &CubemapRenderingDetail::RemoveOnCleanup);

// Gives only the rotation of the face; the caller has to multiply in the translation to the camera
// position. A face out of range gives the identity.
Matrix4x4f GetCubeFaceViewBasis(int face)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (face < 0 || face >= kCubeFaceCount)
        return m;
    // Rows of the world-to-camera rotation: the faces' basis the shadow maps' cube faces use too.
    Vector3f rows[3];
    GetCubeFaceBasis(face, rows[0], rows[1], rows[2]);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = rows[row][column];
    return m;
}

// The directions are corners of a cube with coordinates of -1 or 1, not unit vectors. Interpolated
// across the quad they stay on the face's plane, and cube sampling does not need them normalised.
// An index out of range gives the zero vector.
Vector3f GetCubeFaceCornerDirection(int face, int corner)
{
    if (face < 0 || face >= kCubeFaceCount || corner < 0 || corner > 3)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float* d = CubemapRenderingDetail::kFaceCorners[face][corner];
    return Vector3f(d[0], d[1], d[2]);
}

// The caller must have set the material pass that `channels` came from, and the unit projection of
// FaceQuadMatrices. The destination face is still the active target on return.
void DrawCubeFace(GfxDevice& device, ShaderPropertySheet& sheet, int channels, RenderTexture& destination, int mip, int face, float z)
{
    RenderTexture::SetActive(&destination, mip, face, 0, 0);
    device.ApplyShaderProperties(sheet);
    // Emptied once applied, so that no property of this face carries over to the next.
    sheet.Clear(true);
    // Corners in the order (0, 0), (0, 1), (1, 1), (1, 0); the table's corner index of each.
    static const int kQuadCorners[4][3] = {{0, 0, 0}, {0, 1, 3}, {1, 1, 2}, {1, 0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
    for (const auto& corner : kQuadCorners)
    {
        // The third number picks the table entry for the position: (0, 1) uses index 3, which for
        // face 4 is the direction (-1, -1, 1). The coordinate is set before the vertex that takes
        // it.
        const Vector3f d = GetCubeFaceCornerDirection(face, corner[2]);
        device.ImmediateTexCoordAll(d.x, d.y, d.z);
        device.ImmediateVertex(static_cast<float>(corner[0]), static_cast<float>(corner[1]), z);
    }
    device.ImmediateEnd();
}

bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float blend)
{
    using namespace CubemapRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    Material* material = GetCubeMaterial(kCubeBlendMaterial);
    if (material == nullptr || device == nullptr || destination == nullptr)
        return false;
    if (!destination->IsCreated() && !destination->Create())
        return false;
    const CubePropertyNames& names = GetCubeNames();
    // NaN counts as the first texture alone.
    const float value = std::isnan(blend) ? 0.0f : std::clamp(blend, 0.0f, 1.0f);
    {
        // The enclosing block gives the matrices back before the target is unbound below.
        FaceQuadMatrices matrices(*device, destination);
        // When the destination generates its own mips, only level 0 is drawn and the others are
        // left to that generation.
        const bool oneLevel = !destination->GetMipMap() || (destination->GetCreationFlags() & kRTDescGenerateMips) != 0;
        const int levels = oneLevel ? 1 : MipCountOf(*destination);
        float z = 1.0f - kFaceDepthStep;
        // Each level is blended from the same level of both inputs, so their own mips are used
        // instead of a shrunken level 0. The width test ends the loop once the shift reaches 0.
        for (int mip = 0; mip < levels && (destination->GetWidth() >> mip) > 0; ++mip)
            DrawFaces(*device, *material, *destination, mip, kCubeFaceMaskAll, z, [&](ShaderPropertySheet& sheet) {
                sheet.SetTexture(names.texA, a);
                sheet.SetTexture(names.texB, b);
                sheet.SetFloat(names.value, value, 0);
                sheet.SetFloat(names.level, static_cast<float>(mip), 0);
            });
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

// Blurs mips `first` to `last` of the faces in `mask`, each from the level before it. Odd levels
// are drawn from `a` into `b` and even ones from `b` into `a`, so no draw samples its own target
// when the two differ. For size 8, level 1 goes to `b`, level 2 to `a` and level 3 to `b`, and
// then 1 and 3 are copied back. A missing texture, device or material returns the failure value
// before anything is drawn.
uint32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, uint32_t flags, int mask, int first, int last, bool specular)
{
    using namespace CubemapRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    if (a == nullptr || b == nullptr || device == nullptr)
        return kConvolveCubemapFailed;
    Material* blur = GetCubeMaterial(kCubeBlurMaterial);
    Material* copy = GetCubeMaterial(kCubeCopyMaterial);
    if (blur == nullptr || copy == nullptr)
        return kConvolveCubemapFailed;
    if ((!a->IsCreated() && !a->Create()) || (!b->IsCreated() && !b->Create()))
        return kConvolveCubemapFailed;
    const CubePropertyNames& names = GetCubeNames();
    const int size = a->GetWidth();
    a->SetFilterMode(kCubeFilterPoint);
    b->SetFilterMode(kCubeFilterPoint);
    uint32_t result = 0;
    {
        FrameScope frame(*device);
        // Declared after the frame scope and therefore destroyed before it, so the matrices are
        // given back while the frame is still open.
        FaceQuadMatrices matrices(*device, b);
        float z = 1.0f - kFaceDepthStep;
        // `mip` is the level written and `level` the one read. They differ only in the specular
        // refill, where the level read can lie between two mips.
        auto copyLevel = [&](RenderTexture& from, RenderTexture& into, int mip, float level) {
            DrawFaces(*device, *copy, into, mip, mask, z, [&](ShaderPropertySheet& sheet) {
                sheet.SetTexture(names.mainTex, &from);
                sheet.SetFloat(names.level, level, 0);
            });
        };

        bool finished = false;
        if (size >= 2)
            for (int i = 1; (size >> i) >= 1; ++i)
            {
                // The width of one texel at level i as a fraction of the face: for size 128 and i
                // = 1 it is 2 / 128, matching the 64 texels of that level.
                const float texel = std::ldexp(1.0f, i) / static_cast<float>(size);
                const bool odd = (i & 1) != 0;
                // A range that starts at an even level needs a seed. With first = 4, level 4 is
                // blurred from `b`, so the other branch first copies level 3 from `a` into `b`,
                // unless the flag says an earlier call left it there. An odd start reads from `a`
                // and needs no copy.
                if (last >= i && i >= first)
                {
                    RenderTexture& source = odd ? *a : *b;
                    RenderTexture& into = odd ? *b : *a;
                    DrawFaces(*device, *blur, into, i, mask, z, [&](ShaderPropertySheet& sheet) {
                        sheet.SetTexture(names.mainTex, &source);
                        sheet.SetFloat(names.texel, texel, 0);
                        sheet.SetFloat(names.scale, 1.0f, 0);
                        sheet.SetFloat(names.radius, 3.0f, 0);
                        sheet.SetFloat(names.level, static_cast<float>(i - 1), 0);
                    });
                }
                else if (last >= i && a != b && i == first - 1 && odd && (flags & kConvolveSourceInWork) == 0)
                    copyLevel(*a, *b, i, static_cast<float>(first - 1)); // the next blur reads its source from B
                // Finished means that the range reaches the level of one texel. For size 128 this
                // is i = 7, so last = 5 leaves it false and the specular refill does not run.
                if ((size >> i) == 1 && last >= i)
                    finished = true;
            }

        if (finished && specular)
        {
            const int levels = MipCountOf(*a);
            // Completes `b` before it is sampled. The odd levels from `first` on were blurred into
            // it, so the even ones and those before `first` are missing. For size 128 and first =
            // 1 these are levels 0, 2, 4 and 6.
            for (int j = 0; j < levels && (size >> j) > 0; ++j)
                if (j < first || (j & 1) == 0)
                    copyLevel(*a, *b, j, static_cast<float>(j));
            // The refill asks for levels such as 2.06, which need blending between two mips.
            b->SetFilterMode(kCubeFilterTrilinear);
            // Overwrites every level of `a` except 0. This has to wait until `b` is complete,
            // because a mip can read from further down the chain: at size 128, mip 1 reads near
            // level 2.
            for (int e = 1; (size >> e) >= 1; ++e)
                copyLevel(*b, *a, e, SpecularSourceLevel(size, e));
            // Bit 5 is the last face, so a mask of 63 or 32 reports 1, while a mask of 1 reports
            // 0.
            result = (mask & (1 << 5)) != 0 ? 1u : 0u;
        }
        else if (a != b && size >= 2)
        {
            // Brings the odd levels back so that `a` holds the whole range; the even ones were
            // drawn into it directly. With a single texture there is nothing to bring back.
            for (int i = 1; (size >> i) >= 1; i += 2)
            {
                if (first <= i && i <= last)
                {
                    copyLevel(*b, *a, i, static_cast<float>(i));
                    if ((mask & (1 << 5)) != 0 && (size >> i) == 1)
                        result = 1;
                }
                // The next odd level is four times smaller, so below 4 texels there is none left:
                // 2 >> 2 is 0.
                if ((size >> i) < 4)
                    break;
            }
        }
        // Unbinds the last face, so that neither texture is still the render target when it is
        // sampled later.
        RenderTexture::SetActive(nullptr);
        if (result == 1)
            a->SetFilterMode(kCubeFilterTrilinear);
    }
    return result;
}

// Copies level by level into the destination, creating it if needed. False means that nothing was
// drawn because the device or material is missing, creation failed, or both arguments are the same
// texture, which would be read while being written.
bool CopyCubemap(RenderTexture& source, RenderTexture& destination)
{
    using namespace CubemapRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || &source == &destination)
        return false;
    // Unless both textures are cubes there are no faces to pair up, so a plain blit does the copy.
    // This is also the path for a flat probe texture that arrives through CopyProbe.
    if (source.GetDimension() != kTexDimensionCube || destination.GetDimension() != kTexDimensionCube)
    {
        Blit(*GetSharedPassContext(), &source, &destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
        return true;
    }
    Material* copy = GetCubeMaterial(kCubeCopyMaterial);
    if (copy == nullptr || (!destination.IsCreated() && !destination.Create()))
        return false;
    const CubePropertyNames& names = GetCubeNames();
    // Levels are paired by number, so the shorter chain sets the limit: 8 levels copied into a
    // texture with 1 fill just level 0.
    const int levels = std::min(MipCountOf(source), MipCountOf(destination));
    {
        FrameScope frame(*device);
        FaceQuadMatrices matrices(*device, &destination);
        float z = 1.0f - kFaceDepthStep;
        for (int mip = 0; mip < levels; ++mip)
            DrawFaces(*device, *copy, destination, mip, kCubeFaceMaskAll, z, [&](ShaderPropertySheet& sheet) {
                sheet.SetTexture(names.mainTex, &source);
                sheet.SetFloat(names.level, static_cast<float>(mip), 0);
            });
        RenderTexture::SetActive(nullptr);
    }
    return true;
}

// Destroys the cached materials during a run. As each identifier is reset too, GetCubeMaterial
// makes a new one on the next use, and one whose object is already gone is simply forgotten.
void ClearCubemapMaterials()
{
    for (int32_t& id : CubemapRenderingDetail::g_CubeMaterials)
    {
        if (Object* material = Object::IDToPointer(id))
            DestroyObjectHighLevel(material, true);
        id = 0;
    }
}

void InstallReflectionProbeRendering()
{
    using namespace CubemapRenderingDetail;
    ReflectionProbeRenderer renderer;
    renderer.renderCubeFaces = &RenderProbeCubeFaces;
    renderer.renderCard = &RenderProbeCard;
    renderer.convolve = &ConvolveProbe;
    renderer.copy = &CopyProbe;
    SetReflectionProbeRenderer(renderer);
}

void RemoveReflectionProbeRendering()
{
    // A default-constructed renderer replaces the installed one, so the probes no longer hold the
    // function pointers set above.
    SetReflectionProbeRenderer(ReflectionProbeRenderer());
}

// Renders each face set in `faceMask` into a temporary texture, then moves it into the target.
// Every failure returns before the camera is changed, so a false result leaves its settings as
// they were. A `sizeFactor` below 1 counts as 1.
bool Camera::RenderToCubemap(Texture* target, int faceMask, int sizeFactor)
{
    using namespace CubemapRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    // At most one of the two pointers is non-null. From here on they decide how a finished face
    // reaches the target: by ReadPixels for a Cubemap, by a blit for a render texture.
    Cubemap* cubemap = target != nullptr && target->IsDerivedFrom(&ClassType::Cubemap) ? static_cast<Cubemap*>(target) : nullptr;
    RenderTexture* renderTexture =
        cubemap == nullptr && target != nullptr && target->IsDerivedFrom(&ClassType::RenderTexture) ? static_cast<RenderTexture*>(target) : nullptr;
    int colorFormat = 0;
    int antiAliasing = 1;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorStringObject("Unable to render to cubemap, make sure it's marked as'Readable'", GetInstanceID());
            return false;
        }
        const int format = cubemap->GetTextureFormat() == -1 ? kDefaultStoredFormat : cubemap->GetTextureFormat();
        // The faces of a Cubemap are filled through ReadPixels, so its format must be one that
        // call can write.
        if (!IsReadPixelsFormat(format, device != nullptr ? device->GetRenderer() : 0))
        {
            ErrorStringObject("Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf",
                GetInstanceID());
            return false;
        }
        colorFormat = device != nullptr ? device->GetDefaultRTFormat() : 0;
    }
    else if (renderTexture == nullptr)
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", GetInstanceID());
        return false;
    }
    else
    {
        if (renderTexture->GetDimension() != kTexDimensionCube)
        {
            ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
            return false;
        }
        // Faces are square: a cube render texture of another shape has no faces to draw into.
        if (renderTexture->GetWidth() != renderTexture->GetHeight())
        {
            ErrorStringObject("Render texture must be a cubemap of square faces", GetInstanceID());
            return false;
        }
        colorFormat = renderTexture->GetColorFormat();
        antiAliasing = renderTexture->GetAntiAliasing();
    }
    if (device == nullptr || !GetGraphicsCaps().hasRenderToCubemap)
        return false;

    // The scope's destructor ends a frame begun here on the early returns below as well.
    FrameScope frame(*device);
    if (!device->IsValidState())
        return false;
    const int size = target->GetDataWidth();
    const int factor = std::max(sizeFactor, 1);
    RenderBufferManager& pool = GetRenderBufferManager();
    // A factor of 2 on 128-texel faces renders at 256 by 256. A size of 0 never reaches the pool
    // and ends in the same error as a failed request.
    RenderTexture* intermediate = size > 0 ? pool.GetTempBuffer(size * factor, size * factor, 2, colorFormat, 0, 0, antiAliasing) : nullptr;
    if (intermediate == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        return false;
    }

    // What the render changes of the device, given back at the end.
    RenderTexture* activeTexture = RenderTexture::GetActive();
    const RectInt viewport = device->GetViewport();
    const bool scissorOn = device->IsScissorEnabled();
    const RectInt scissor = device->GetScissorRect();
    const Matrix4x4f deviceView = device->GetViewMatrix();
    const Matrix4x4f deviceProjection = device->GetProjectionMatrix();

    // The target is kept both as the identifier in the state and as the current pointer, because
    // the render changes the two separately.
    const int32_t savedTarget = m_State.m_TargetTexture;
    RenderTexture* savedCurrentTarget = m_CurrentTargetTexture;
    SetTargetTexture(intermediate);
    {
        // Lasts until the end of this block, so the camera's fields are already back when the
        // scope ends.
        StandaloneCameraStackScope stackScope(*this);
        m_State.m_TargetTexture = intermediate->GetInstanceID();

        const int32_t savedPath = m_State.m_RenderingPath;
        const float savedFov = m_State.m_FieldOfView;
        const float savedAspect = m_State.m_Aspect;
        const bool savedImplicitAspect = m_State.m_ImplicitAspect;
        // Six square views of 90 degrees meet edge to edge and together cover every direction.
        // Another angle or aspect would leave gaps or overlaps between faces.
        m_State.m_FieldOfView = 90.0f;
        m_State.m_SavedFieldOfView = 0.0f;
        m_State.m_Aspect = 1.0f;
        m_State.m_ImplicitAspect = false;
        MarkProjectionDirty();
        // Only paths 1 and 3 are kept for the faces; any other resolved path is replaced by 1
        // until the saved value is put back after the loop.
        const int resolved = ResolveRenderingPath();
        if (resolved != 1 && resolved != 3)
            m_State.m_RenderingPath = 1;

        Matrix4x4f translation;
        // Moves the camera position to the origin; a camera at (0, 2, 0) shifts the world by (0,
        // -2, 0). It is the same for all faces, so it is built once.
        translation.SetTranslate(-GetPosition());
        device->SetUserBackfaceMode(true);
        if (renderTexture != nullptr)
            RenderTexture::DiscardContents(renderTexture, true, true);

        Material* copy = GetBuiltinBlitMaterial(kBuiltinBlitCopy);
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            if ((faceMask & (1 << face)) == 0)
                continue;
            // Set again for each face, so a face does not depend on what the previous render left
            // as the current target.
            m_CurrentTargetTexture = intermediate;
            // The product applies the translation first and the face's rotation second, so the
            // view turns about the camera's position and not the world origin.
            Matrix4x4f view = GetCubeFaceViewBasis(face);
            view *= translation;
            SetWorldToCameraMatrix(view);
            {
                // The results are culled for this face's view and live only until its render is
                // over, so no face draws with another's visibility.
                CullResults results;
                StandaloneCull(nullptr, static_cast<int32_t>(0), results);
                UpdateVelocity();
                Render(results, GetSharedPassContext(), kFaceRenderFlags, &GetDefaultPerformRenderFunction(), nullptr);
                if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
                    perCamera->ResizeCameraList(GetInstanceID(), 0);
            }
            if (renderTexture != nullptr)
            {
                // The face is bound without loading its old contents, since the blit covers all of
                // it.
                RenderTexture::SetActive(renderTexture, 0, face, 0, kFaceCopyActivateFlags);
                if (copy != nullptr)
                    BlitMaterial(*GetSharedPassContext(), intermediate, renderTexture, 0, *copy, -1, 0, face, Vector2f(1.0f, 1.0f),
                        Vector2f(0.0f, 0.0f));
            }
            else if (factor < 2)
            {
                // ReadPixels takes its pixels from the active target, so the rendered texture has
                // to be bound first.
                RenderTexture::SetActive(intermediate);
                cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device->GetInvertProjectionMatrix() ? 1 : 0);
            }
            else
            {
                // The rendered face is larger than the cubemap's, while ReadPixels takes a block
                // of size by size. The blit therefore shrinks the face first, which also smooths
                // it.
                RenderTexture* downsampled = pool.GetTempBuffer(size, size, 0, colorFormat, 0, 0, 1);
                if (downsampled == nullptr)
                    ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
                else
                {
                    RenderTexture::SetActive(downsampled);
                    if (copy != nullptr)
                        BlitMaterial(*GetSharedPassContext(), intermediate, downsampled, 0, *copy, -1, kBlitSetRenderTarget, -1,
                            Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
                    cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device->GetInvertProjectionMatrix() ? 1 : 0);
                    pool.ReleaseTempBuffer(downsampled);
                }
            }
        }

        // The loop left an explicit view matrix for the last face. Going back to the implicit one
        // and dropping the cached matrices lets the camera follow its transform again.
        m_State.m_ImplicitWorldToCameraMatrix = true;
        InvalidateMatrixCaches();
        m_State.m_RenderingPath = savedPath;
        m_State.m_FieldOfView = savedFov;
        m_State.m_Aspect = savedAspect;
        m_State.m_ImplicitAspect = savedImplicitAspect;
        MarkProjectionDirty();
        m_State.m_TargetTexture = savedTarget;
        // The old target is looked up again by identifier, so no texture pointer has to stay valid
        // across the renders.
        SetTargetTexture(static_cast<Texture*>(Object::IDToPointer(savedTarget)));
        device->SetUserBackfaceMode(false);
        // The target goes back before the viewport and scissor, so the saved rectangles have the
        // last word over anything the binding sets.
        RenderTexture::SetActive(activeTexture, 0, -1, 0, 0);
        device->SetViewport(viewport);
        if (scissorOn)
            device->SetScissorRect(scissor);
        else
            device->DisableScissor();
        device->SetProjectionMatrix(deviceProjection);
        device->SetViewMatrix(deviceView);
        // Released only now that the intermediate is neither the active target nor the camera's,
        // since the pool may hand it out again.
        pool.ReleaseTempBuffer(intermediate);
        m_CurrentTargetTexture = savedCurrentTarget;

        // Only a Cubemap needs this step, as a render texture was drawn into directly. It runs
        // once after the loop, so all faces read are applied together.
        if (cubemap != nullptr)
        {
            cubemap->SetStoredColorSpaceNoApply(1);
            cubemap->Apply(false, false);
        }
    }
    return true;
}
