#include "Runtime/Camera/Lighting/Skybox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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
const float kSkyboxCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

struct SkyboxCube
{
    SkyboxCubeVertex vertices[kSkyboxCubeVertexCount];
    SkyboxCube()
    {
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

void SkyboxHorizonPass(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out, float threshold)
{
    out.clear();
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f& p0 = in[t];
        const Vector3f& p1 = in[t + 1];
        const Vector3f& p2 = in[t + 2];
        const float top = std::max(std::fabs(p0.y), std::max(std::fabs(p1.y), std::fabs(p2.y)));
        if (top > threshold)
        {
            SkyboxEmit(out, p0, p1, p2);
            continue;
        }
        const float d01 = std::fabs(p0.y - p1.y), d12 = std::fabs(p1.y - p2.y), d02 = std::fabs(p0.y - p2.y);
        Vector3f apex, p, q;
        if (d01 < d12 && d01 < d02)
            apex = p2, p = p0, q = p1;
        else if (d01 > d12 && d12 < d02)
            apex = p0, p = p1, q = p2;
        else
            apex = p1, p = p2, q = p0;
        const Vector3f m = SkyboxMid(apex, p);
        const Vector3f n = SkyboxMid(apex, q);
        SkyboxEmit(out, apex, m, n);
        const Vector3f np = n - p, mq = m - q;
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

void SetSkyboxBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (!FindBuiltinVectorParam(name, index) || index < 0)
        return;
    device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{x, y, z, w};
    device.GetBuiltinParamValues().SetChanged(true);
}
} // namespace

const SkyboxCubeVertex* GetSkyboxCubeVertices()
{
    static const SkyboxCube s_Cube;
    return s_Cube.vertices;
}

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
            const Vector3f ab = SkyboxMid(a, b), bc = SkyboxMid(b, c), ca = SkyboxMid(c, a);
            SkyboxEmit(next, a, ab, ca);
            SkyboxEmit(next, ab, b, bc);
            SkyboxEmit(next, bc, ca, ab);
            SkyboxEmit(next, c, ca, bc);
        }
        std::swap(current, next);
    }
    SkyboxHorizonPass(current, next, 0.5f);
    SkyboxHorizonPass(next, current, 0.25f);
    out.assign(current.begin(), current.end());
}

void SetupSkyboxLighting(GfxDevice& device, const Light* sun, bool probeRendering)
{
    if (sun != nullptr)
    {
        Vector3f d(0.0f, 0.0f, -1.0f);
        if (GameObject* go = sun->GetGameObject())
            if (Transform* transform = go->QueryTransform())
                d = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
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
    for (const char* name : {"ondrel_SHAr", "ondrel_SHAg", "ondrel_SHAb", "ondrel_SHBr", "ondrel_SHBg", "ondrel_SHBb", "ondrel_SHC"})
        SetSkyboxBuiltinVector(device, name, 0.0f, 0.0f, 0.0f, 0.0f);
    if (ShaderPassContext* context = GetSharedPassContext())
        context->keywords.Disable(kKeywordLightProbeSH);
}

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
    m[10] = e - 1.0f;
    m[11] = -1.0f;
    m[14] = nearPrime * (e - 2.0f);
    return m;
}
