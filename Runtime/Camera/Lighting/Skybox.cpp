/*
 * Draws a camera's sky from two static vertex buffers, a 36-vertex cube and a tessellated sphere.
 * RenderSkybox saves the device's matrices, sets a world and projection that suit the sky, loads
 * the sun values and lets the material's pass count choose the geometry. Each pass goes through
 * the apply callback before its range is drawn, and the saved matrices are put back last. The
 * buffers live in one unlocked global record, stamped with the device generation, which the draw,
 * count and release functions share.
 */
#include "Runtime/Camera/Lighting/Skybox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/ReflectionProbes.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/StereoSupport.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kSkyboxWhite = 0xFFFFFFFFu;

// Corners A, B, C, D of each face; the face is (A, B, C) and (A, C, D).
const float kSkyboxFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// Texture coordinates for corners A to D, the same on every face: A is (0, 1) and the opposite
// corner C is (1, 0).
const float kSkyboxCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Expands the corner tables into a plain triangle list once, so the cube can be drawn without an
// index buffer.
struct SkyboxCube
{
    SkyboxCubeVertex vertices[kSkyboxCubeVertexCount];
    SkyboxCube()
    {
        // Both triangles share the diagonal A to C, so corners 0 and 2 appear twice. Face 2 with k
        // = 3 writes vertex 15 from corner A.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int face = 0; face < 6; ++face)
            for (int k = 0; k < 6; ++k)
            {
                const float* p = kSkyboxFaceCorners[face][order[k]];
                const float* uv = kSkyboxCornerUV[order[k]];
                vertices[6 * face + k] = SkyboxCubeVertex{Vector3f(p[0], p[1], p[2]), kSkyboxWhite, Vector2f(uv[0], uv[1])};
            }
    }
};

// Pushes the midpoint of an edge back out to the unit sphere: (1, 0, 0) and (0, 1, 0) average to
// (0.5, 0.5, 0), which becomes about (0.707, 0.707, 0). Opposite points would average to zero and
// have no direction; the octahedron's edges span only 90 degrees, so tessellation never passes
// such a pair.
Vector3f SkyboxMid(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

void SkyboxEmit(dynamic_array<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Refines the triangles that lie wholly within `threshold` of the horizon plane y = 0, turning
// each into three, and copies the others unchanged. `out` is cleared before `in` is read, so the
// two must be different arrays.
void SkyboxHorizonPass(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out, float threshold)
{
    out.clear();
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f& p0 = in[t];
        const Vector3f& p1 = in[t + 1];
        const Vector3f& p2 = in[t + 2];
        // One vertex above the threshold is enough to keep a triangle whole: with 0.25, heights 0,
        // 0.2 and 0.3 are copied as they are.
        const float top = std::max(std::fabs(p0.y), std::max(std::fabs(p1.y), std::fabs(p2.y)));
        if (top > threshold)
        {
            SkyboxEmit(out, p0, p1, p2);
            continue;
        }
        // The most level edge becomes the base p to q and the remaining vertex the apex. Heights
        // 0, 0.02 and 0.2 differ by 0.02, 0.18 and 0.2, so p2 is the apex. A tie for the smallest
        // difference falls to the last branch. Each branch takes p and q in cyclic order, which
        // keeps the winding.
        const float d01 = std::fabs(p0.y - p1.y), d12 = std::fabs(p1.y - p2.y), d02 = std::fabs(p0.y - p2.y);
        Vector3f apex, p, q;
        if (d01 < d12 && d01 < d02)
            apex = p2, p = p0, q = p1;
        else if (d01 > d12 && d12 < d02)
            apex = p0, p = p1, q = p2;
        else
            apex = p1, p = p2, q = p0;
        // Only the two sides that meet at the apex are halved; the base along the horizon stays
        // whole. That leaves a small triangle at the apex and a four-sided strip m, p, q, n below
        // it.
        const Vector3f m = SkyboxMid(apex, p);
        const Vector3f n = SkyboxMid(apex, q);
        SkyboxEmit(out, apex, m, n);
        const Vector3f np = n - p, mq = m - q;
        // The strip is cut along its shorter diagonal to avoid thin triangles; squared lengths are
        // enough for the comparison. When n to p is the longer one, the cut runs from m to q.
        if (Dot(np, np) > Dot(mq, mq))
        {
            SkyboxEmit(out, m, p, q);
            SkyboxEmit(out, n, m, q);
        }
        else
        {
            SkyboxEmit(out, n, m, p);
            SkyboxEmit(out, n, p, q);
        }
    }
}

// The sphere's vertex: position, white colour and the position again as a 3-component coordinate.
struct SkyboxSphereVertex
{
    Vector3f position;
    uint32_t color;
    Vector3f uv;
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "a sphere vertex is 28 bytes");

// The two vertex buffers of the device generation that made them.
struct SkyboxBuffers
{
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    // Independent of the device, so it survives a device change; 0 means the sphere has not been
    // tessellated yet.
    int sphereVertexCount = 0;
    uint32_t generation = 0;
};
SkyboxBuffers g_SkyboxBuffers;

// Offsets 0, 12 and 16 fit both vertex structs, which differ only in the size of the last member:
// `uvDimension` is 2 for the cube and 3 for the sphere. A change to either struct must be matched
// here.
MeshVertexFormat* GetSkyboxVertexFormat(int uvDimension)
{
    ChannelInfoArray layout{};
    layout[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    layout[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, static_cast<uint8_t>(uvDimension)};
    return GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
}

GfxBuffer* MakeSkyboxBuffer(GfxDevice& device, const void* data, size_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStatic;
    desc.stride = stride;
    return device.CreateBuffer(desc, data, 0);
}

// The buffers for this device; made on first use, and again after the device was replaced (an
// earlier device's buffers went with it).
SkyboxBuffers& GetSkyboxBuffers(GfxDevice& device)
{
    SkyboxBuffers& b = g_SkyboxBuffers;
    const uint32_t generation = GetGfxDeviceGeneration();
    // The old pointers are dropped without a delete, since they must not be given to the new
    // device. The vertex count is carried over.
    if (b.generation != generation)
        b = SkyboxBuffers{nullptr, nullptr, b.sphereVertexCount, generation};
    if (b.cube == nullptr)
        b.cube = MakeSkyboxBuffer(device, GetSkyboxCubeVertices(), sizeof(SkyboxCubeVertex) * kSkyboxCubeVertexCount, sizeof(SkyboxCubeVertex));
    // Tried again on the next call if creation gave null; until then DrawSkyboxRange skips the
    // missing buffer.
    if (b.sphere == nullptr)
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        TessellateSkyboxSphere(positions);
        dynamic_array<SkyboxSphereVertex> vertices(kMemTempAlloc);
        vertices.reserve(positions.size());
        for (const Vector3f& p : positions)
            vertices.push_back(SkyboxSphereVertex{p, kSkyboxWhite, p});
        b.sphere = MakeSkyboxBuffer(device, vertices.data(), sizeof(SkyboxSphereVertex) * vertices.size(), sizeof(SkyboxSphereVertex));
        b.sphereVertexCount = static_cast<int>(vertices.size());
    }
    return b;
}

// A pass the material skips: its light mode's tag is among the material's disabled passes.
bool IsSkyboxPassSkipped(const Material& material, const ShaderPass& pass)
{
    const SharedMaterialData* data = material.GetSharedMaterialDataPeek();
    if (data == nullptr || data->disabledPasses.empty())
        return false;
    const int mode = pass.GetLightMode();
    // The light mode indexes the tag table below, so a pass whose mode is outside the table is
    // treated as not skipped.
    if (mode < 0 || mode >= kShaderPassTypeCount)
        return false;
    for (int32_t tag : data->disabledPasses)
        if (tag == g_ShaderPassTypeTags[mode])
            return true;
    return false;
}

// Applies one pass and draws one vertex range with it. The apply result serves as the mask of
// vertex channels for the declaration and the draw; a negative result leaves the range undrawn.
// The statistics grow only after a draw has been issued, so skipped passes are not counted.
void DrawSkyboxRange(GfxDevice& device, Material& material, int passIndex, int subShaderIndex, SkyboxApplyPass applyPass,
    ShaderPassContext& passContext, GfxBuffer* buffer, MeshVertexFormat* format, uint32_t stride, uint32_t firstVertex,
    uint32_t vertexCount, SkyboxDrawStats& stats)
{
    const int channels = applyPass(material, passIndex, subShaderIndex, passContext);
    if (channels < 0 || buffer == nullptr || format == nullptr)
        return;
    const ShaderChannelMask requested = static_cast<ShaderChannelMask>(channels);
    VertexStreamSource stream{buffer, stride};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, format->GetVertexDeclaration(requested, nullptr, false), requested);
    ++stats.draws;
    stats.vertices += static_cast<int>(vertexCount);
}

// Writes a built-in shader vector by name and marks the values as changed. A name that the lookup
// does not know is ignored without a message.
void SetSkyboxBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (!FindBuiltinVectorParam(name, index) || index < 0)
        return;
    device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{x, y, z, w};
    device.GetBuiltinParamValues().SetChanged(true);
}
} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// pointer.
const SkyboxCubeVertex* GetSkyboxCubeVertices()
{
    static const SkyboxCube s_Cube;
    return s_Cube.vertices;
}

// Starts from the 8 faces of an octahedron. Three passes that each multiply the triangles by four
// give 8 × 64 = 512 triangles, or 1536 vertices; each later horizon split adds two more triangles.
void TessellateSkyboxSphere(dynamic_array<Vector3f>& out)
{
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    dynamic_array<Vector3f> current(kMemTempAlloc);
    SkyboxEmit(current, py, nz, px);
    SkyboxEmit(current, py, px, pz);
    SkyboxEmit(current, py, pz, nx);
    SkyboxEmit(current, py, nx, nz);
    SkyboxEmit(current, ny, px, nz);
    SkyboxEmit(current, ny, pz, px);
    SkyboxEmit(current, ny, nx, pz);
    SkyboxEmit(current, ny, nz, nx);
    dynamic_array<Vector3f> next(kMemTempAlloc);
    for (int pass = 0; pass < 3; ++pass)
    {
        next.clear();
        for (size_t t = 0; t + 2 < current.size(); t += 3)
        {
            const Vector3f a = current[t], b = current[t + 1], c = current[t + 2];
            // A shared edge gives the same midpoint from either side, because adding a and b does
            // not depend on their order; neighbouring triangles therefore meet without gaps.
            const Vector3f ab = SkyboxMid(a, b), bc = SkyboxMid(b, c), ca = SkyboxMid(c, a);
            SkyboxEmit(next, a, ab, ca);
            SkyboxEmit(next, ab, b, bc);
            SkyboxEmit(next, bc, ca, ab);
            SkyboxEmit(next, c, ca, bc);
        }
        std::swap(current, next);
    }
    // The arrays swap roles so that input and output differ each time, and the result ends in
    // `current`. Triangles within 0.25 of the horizon are refined by both passes, those only
    // within 0.5 just by the first.
    SkyboxHorizonPass(current, next, 0.5f);
    SkyboxHorizonPass(next, current, 0.25f);
    out.assign(current.begin(), current.end());
}

void SetupSkyboxLighting(GfxDevice& device, const Light* sun, bool probeRendering)
{
    if (sun != nullptr)
    {
        // The light's local -z axis in world space, sent with w = 0 as a direction. It stays (0,
        // 0, -1) when the sun has no game object or transform, which is also the value used
        // without a sun.
        Vector3f d(0.0f, 0.0f, -1.0f);
        if (GameObject* go = sun->GetGameObject())
            if (Transform* transform = go->QueryTransform())
                d = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
        // Only the colour turns black for probe rendering or missing light data; the sun's
        // direction is still sent.
        const ColorRGBAf c = probeRendering || sun->GetSharedLightData() == nullptr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f)
                                                                                      : sun->GetSharedLightData()->m_FinalColor;
        SetSkyboxBuiltinVector(device, "_LightColor0", c.r, c.g, c.b, c.a);
        SetSkyboxBuiltinVector(device, "_WorldSpaceLightPos0", d.x, d.y, d.z, 0.0f);
    }
    else
    {
        SetSkyboxBuiltinVector(device, "_LightColor0", 0.0f, 0.0f, 0.0f, 0.0f);
        SetSkyboxBuiltinVector(device, "_WorldSpaceLightPos0", 0.0f, 0.0f, -1.0f, 0.0f);
    }
    SetupVertexLights(device, device.GetViewMatrix(), 0, nullptr);
    // Built-in values and keywords persist between draws, so the ambient terms of an earlier
    // object would otherwise reach the sky shader. The keyword is not switched back on here.
    for (const char* name : {"ondrel_SHAr", "ondrel_SHAg", "ondrel_SHAb", "ondrel_SHBr", "ondrel_SHBg", "ondrel_SHBb", "ondrel_SHC"})
        SetSkyboxBuiltinVector(device, name, 0.0f, 0.0f, 0.0f, 0.0f);
    if (ShaderPassContext* context = GetSharedPassContext())
        context->keywords.Disable(kKeywordLightProbeSH);
}

// The scale acts on the unit geometry first and the translation then centres it on the camera.
// With a far plane of 1000 the sphere's radius is 10000, beyond the normal far plane, so this
// matrix has to be paired with the infinite projection.
Matrix4x4f GetSkyboxWorldMatrix(const Vector3f& cameraPosition, float farPlane)
{
    const float scale = farPlane * 10.0f;
    Matrix4x4f m;
    m.SetTranslate(cameraPosition);
    m.Scale(Vector3f(scale, scale, scale));
    return m;
}

Matrix4x4f GetSkyboxProjectionMatrix(const Matrix4x4f& projection, float nearPrime, float epsilonFactor)
{
    const float e = epsilonFactor * 0.000001f;
    Matrix4x4f m = projection;
    // For a point far in front, depth over w tends to 1 - e, about 0.999999 with a factor of 1, so
    // the sky stays just inside the depth range however large it is. A point at near' still maps
    // to -1.
    m[10] = e - 1.0f;
    m[11] = -1.0f;
    m[14] = nearPrime * (e - 2.0f);
    return m;
}

int ApplySkyboxPass(Material& material, int passIndex, int subShaderIndex, ShaderPassContext& passContext)
{
    return material.SetPass(passIndex, passContext, subShaderIndex);
}

// Works without a device by tessellating into a temporary array when no buffer has set the count
// yet. The result is cached in the same field that GetSkyboxBuffers fills.
int GetSkyboxSphereVertexCount()
{
    if (g_SkyboxBuffers.sphereVertexCount == 0)
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        TessellateSkyboxSphere(positions);
        g_SkyboxBuffers.sphereVertexCount = static_cast<int>(positions.size());
    }
    return g_SkyboxBuffers.sphereVertexCount;
}

void ReleaseSkyboxBuffers()
{
    SkyboxBuffers& b = g_SkyboxBuffers;
    GfxDevice* device = IsGfxDeviceCreated() ? GetUncheckedGfxDevice() : nullptr;
    // Buffers made by a replaced device must not be handed to the current one, so a generation
    // mismatch only forgets the pointers. Clearing them makes the next draw create new buffers.
    if (device != nullptr && b.generation == GetGfxDeviceGeneration())
    {
        if (b.cube != nullptr)
            device->DeleteBuffer(b.cube);
        if (b.sphere != nullptr)
            device->DeleteBuffer(b.sphere);
    }
    b.cube = nullptr;
    b.sphere = nullptr;
}

SkyboxDrawStats RenderSkybox(Material* material, Camera& camera, SkyboxApplyPass applyPass)
{
    SkyboxDrawStats stats;
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    // Returns with zero counts before any device state has been touched, so there is nothing to
    // put back.
    if (material == nullptr || device == nullptr || passContext == nullptr)
        return stats;
    if (applyPass == nullptr)
        applyPass = &ApplySkyboxPass;

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedProjection = device->GetProjectionMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();

    const Vector3f position = camera.GetPosition();
    const float farPlane = camera.GetFar();
    const bool stereo = camera.GetStereoEnabled() && GetVRDevice() != nullptr;
    if (stereo)
    {
        // The cube's corners just inside the far plane; the eyes' projections stay.
        const float scale = farPlane * 0.99f * 0.57735026f;
        // 0.57735026 is 1/√3, the ratio of a cube's half side to its corner distance. A far plane
        // of 1000 gives a half side of about 571.6 and corners 990 away.
        Matrix4x4f world;
        world.SetTranslate(position);
        world.Scale(Vector3f(scale, scale, scale));
        device->SetWorldMatrix(world);
    }
    else
    {
        device->SetWorldMatrix(GetSkyboxWorldMatrix(position, farPlane));
        // The base projection has to be computed with this same reduced near value, because the
        // infinite matrix writes it into its depth row. A near plane of 0.3 becomes 0.003.
        const float nearPrime = camera.GetNear() * 0.01f;
        const float epsilonFactor = 1.0f;
        auto infinite = [&](const Matrix4x4f& base) { return GetSkyboxProjectionMatrix(base, nearPrime, epsilonFactor); };
        if (device->GetSinglePassStereo() != 0)
        {
            for (int eye = 0; eye < 2; ++eye)
            {
                Matrix4x4f eyeProjection;
                camera.GetStereoProjectionMatrixWithNear(eye, eyeProjection, nearPrime);
                device->SetStereoMatrix(eye, kStereoMatrixProjection, infinite(eyeProjection));
                device->SetStereoMatrix(eye, kStereoMatrixView, camera.GetStereoViewMatrix(eye));
            }
        }
        else
        {
            // An orthographic projection would show one sky direction across the whole view. The
            // identity base, once made infinite, acts as a perspective of roughly 90 degrees
            // instead.
            Matrix4x4f base;
            if (camera.GetOrthographic())
                base.SetIdentity();
            else
                camera.CalculateProjectionMatrix(base, nearPrime, farPlane, camera.GetFov(), camera.GetAspect());
            device->SetProjectionMatrix(infinite(base));
            // The combined view-projection is refreshed after its parts change, here and again
            // after the restore below.
            device->UpdateViewProjectionMatrix();
        }
    }

    RenderSettings* settings = GetRenderSettings();
    SetupSkyboxLighting(*device, settings != nullptr ? settings->GetSun() : nullptr, GetReflectionProbeRenderingCount() != 0);

    Shader* shader = material->GetShader();
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
    const int subShaderIndex = form != nullptr ? form->GetActiveSubShaderIndex() : 0;
    const SubShader* subShader = form != nullptr ? form->GetSubShader(subShaderIndex) : nullptr;
    SkyboxBuffers& buffers = GetSkyboxBuffers(*device);
    if (subShader != nullptr)
    {
        // The pass count alone picks the geometry: exactly six passes means one per cube face, any
        // other count means the sphere. Light modes are checked only for the sphere.
        if (material->GetPassCount() == 6)
        {
            MeshVertexFormat* format = GetSkyboxVertexFormat(2);
            for (int face = 0; face < 6; ++face)
            {
                // A missing or disabled pass leaves just its own face undrawn; the vertex ranges
                // of the other faces do not shift.
                const ShaderPass* pass = subShader->GetPass(face);
                if (pass == nullptr || IsSkyboxPassSkipped(*material, *pass))
                    continue;
                DrawSkyboxRange(*device, *material, face, subShaderIndex, applyPass, *passContext, buffers.cube, format, sizeof(SkyboxCubeVertex),
                    static_cast<uint32_t>(6 * face), 6, stats);
            }
        }
        else
        {
            MeshVertexFormat* format = GetSkyboxVertexFormat(3);
            for (int p = 0; p < subShader->GetPassCount(); ++p)
            {
                const ShaderPass* pass = subShader->GetPass(p);
                if (pass == nullptr || IsSkyboxPassSkipped(*material, *pass))
                    continue;
                const int mode = pass->GetLightMode();
                if (mode != kPassLightModeAlways && mode != kPassLightModeVertex && mode != kPassLightModeForwardBase)
                    continue;
                DrawSkyboxRange(*device, *material, p, subShaderIndex, applyPass, *passContext, buffers.sphere, format, sizeof(SkyboxSphereVertex), 0,
                    static_cast<uint32_t>(buffers.sphereVertexCount), stats);
            }
        }
    }

    device->SetWorldMatrix(savedWorld);
    device->SetViewMatrix(savedView);
    device->SetProjectionMatrix(savedProjection);
    device->UpdateViewProjectionMatrix();
    return stats;
}
