// The particle system renderer's transform handler: for every renderer whose transform changed
// or whose system announced new bounds, the full world matrix (and the previous frame's), the
// transform type, the world bounds the simulation computed, and local bounds through an inverse
// that follows the system's scaling mode; near-singular matrices (a zero scale on an axis) are
// inverted through their singular value decomposition. Runs on the dispatch's job workers; each
// renderer writes only its own transform information and scene bounds entry.
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/ReciprocalSqrtEstimate.h"
#include "Runtime/Math/SymmetricEigen3.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Transform/Transform.h"

namespace ParticleRendererTransformDetail
{
using TransformJobData = SingleRendererTransformJobData<ParticleSystemRenderer>;

// A 3 × 3 matrix by rows.
struct M3
{
    float m[3][3];
};

M3 Columns(const Matrix4x4f& w)
{
    M3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row][col] = w[col * 4 + row];
    return r;
}

float Determinant(const M3& a)
{
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) - a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
        a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

// The inverse by cofactors (the cross products of the columns) over the determinant.
M3 Inverse(const M3& a, float det)
{
    M3 r;
    const float inv = 1.0f / det;
    r.m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) * inv;
    r.m[0][1] = (a.m[0][2] * a.m[2][1] - a.m[0][1] * a.m[2][2]) * inv;
    r.m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) * inv;
    r.m[1][0] = (a.m[1][2] * a.m[2][0] - a.m[1][0] * a.m[2][2]) * inv;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) * inv;
    r.m[1][2] = (a.m[0][2] * a.m[1][0] - a.m[0][0] * a.m[1][2]) * inv;
    r.m[2][0] = (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]) * inv;
    r.m[2][1] = (a.m[0][1] * a.m[2][0] - a.m[0][0] * a.m[2][1]) * inv;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) * inv;
    return r;
}

// The pseudo-inverse V Σ⁺ Uᵀ: Jacobi sweeps diagonalise AᵀA = V Σ² Vᵀ, the columns of A V are
// U Σ, and singular values below 1e-6 invert to 0.
M3 PseudoInverse(const M3& a)
{
    double s[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                s[i][j] += double(a.m[k][i]) * a.m[k][j];
    double v[3][3];
    JacobiEigenSymmetric3(s, v, 8);
    M3 r = {};
    for (int i = 0; i < 3; ++i)
    {
        const double sigma = std::sqrt(std::max(s[i][i], 0.0));
        if (sigma < 1e-6)
            continue;
        // u_i = A v_i / σ_i; A⁺ += v_i u_iᵀ / σ_i = v_i (A v_i)ᵀ / σ_i².
        double av[3] = {};
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k)
                av[row] += double(a.m[row][k]) * v[k][i];
        const double scale = 1.0 / (sigma * sigma);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                r.m[row][col] += static_cast<float>(v[row][i] * av[col] * scale);
    }
    return r;
}

inline float InverseSqrtEstimate(float x)
{
    return ReciprocalSqrtEstimate(x) * 1.0019569f;
}

Vector3f Apply(const M3& n, const Vector3f& v)
{
    return Vector3f(n.m[0][0] * v.x + n.m[0][1] * v.y + n.m[0][2] * v.z, n.m[1][0] * v.x + n.m[1][1] * v.y + n.m[1][2] * v.z,
        n.m[2][0] * v.x + n.m[2][1] * v.y + n.m[2][2] * v.z);
}

inline float Sign(float x)
{
    return std::signbit(x) ? -1.0f : 1.0f;
}

// Scaling modes other than hierarchy: the rotation of the hierarchy with each parent's scale
// kept only as its signs, which mirror the child's rotation.
M3 RotationOnlyInverse(Transform& transform)
{
    Quaternionf q = transform.GetLocalRotation();
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        const Vector3f s = parent->GetLocalScale();
        const float sx = Sign(s.x), sy = Sign(s.y), sz = Sign(s.z);
        const Quaternionf mirrored(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
        q = parent->GetLocalRotation() * mirrored;
    }
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    M3 n;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            n.m[row][col] = r.Get(col, row); // the transpose
    return n;
}

// World-space bounds of the system's simulated box (a point at the emitter while it is empty).
AABB SystemWorldBounds(const ParticleSystem& system, const Vector3f& position)
{
    const float* b = system.GetState().bounds;
    if (!(b[0] <= b[3] && b[1] <= b[4] && b[2] <= b[5]))
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    const AABB box(Vector3f((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f),
        Vector3f((b[3] - b[0]) * 0.5f, (b[4] - b[1]) * 0.5f, (b[5] - b[2]) * 0.5f));
    if (system.GetMainSettings().moveWithTransform == 1)
        return box;
    AABB world;
    TransformAABB(box, system.GetState().localToWorld, world);
    return world;
}

void UpdateRenderer(ParticleSystemRenderer& renderer, const TransformJobData* data)
{
    Transform* transform = renderer.GetTransformForRendering();
    if (transform == nullptr)
        return;
    RendererTransformInfo& info = renderer.GetTransformInfoInternal();
    Matrix4x4f world;
    transform->GetLocalToWorldMatrix(world);
    const Vector3f p = world.GetPosition();
    const ParticleSystem* system = renderer.GetParticleSystem();
    if (system == nullptr)
    {
        info.worldBounds = AABB(p, Vector3f(0.0f, 0.0f, 0.0f));
        info.localBounds = AABB::zero;
    }
    else
    {
        info.worldBounds = SystemWorldBounds(*system, p);
        M3 n = {};
        if (system->GetMainSettings().scalingMode != 0)
            n = RotationOnlyInverse(*transform);
        else
        {
            const M3 w = Columns(world);
            float s = 0.0f;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    s += w.m[row][col] * w.m[row][col];
            s *= 0.33333299f;
            if (s >= 1e-30f)
            {
                const float k = InverseSqrtEstimate(s);
                M3 a;
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col)
                        a.m[row][col] = k * w.m[row][col];
                const float det = Determinant(a);
                n = std::fabs(det) > 0.000001f ? Inverse(a, det) : PseudoInverse(a);
                for (auto& row : n.m)
                    for (float& x : row)
                        x *= k;
            }
        }
        const Vector3f t = Apply(n, p) * -1.0f;
        M3 absolute = n;
        for (auto& row : absolute.m)
            for (float& x : row)
                x = std::fabs(x);
        info.localBounds = AABB(Apply(n, info.worldBounds.m_Center) + t, Apply(absolute, info.worldBounds.m_Extent));
    }
    info.transformType = transform->GetWorldTransformType();
    const int32_t frame = data != nullptr ? data->header.frame : -1;
    if (renderer.GetTransformFrame() != frame || renderer.GetTransformFrame() == -1)
    {
        info.prevWorldMatrix = renderer.GetTransformFrame() == -1 ? world : info.worldMatrix;
        renderer.SetTransformFrame(frame);
    }
    info.worldMatrix = world;
    const int32_t handle = renderer.GetSceneHandle();
    if (data != nullptr && data->header.sceneBounds != nullptr && handle >= 0)
        data->header.sceneBounds[handle] = info.worldBounds;
}
} // namespace ParticleRendererTransformDetail

using namespace ParticleRendererTransformDetail;

void ParticleSystemRenderer::UpdateTransforms(void* jobData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    const TransformJobData* data = static_cast<const TransformJobData*>(jobData);
    if (data != nullptr && data->single != nullptr)
    {
        UpdateRenderer(*data->single, data);
        return;
    }
    ForEachChangedRendererComponent(transforms, count, ClassType::ParticleSystemRenderer, [](Component& renderer, const void* jobData) {
        UpdateRenderer(static_cast<ParticleSystemRenderer&>(renderer), static_cast<const TransformJobData*>(jobData));
    }, data);
}

void ParticleSystemRenderer::RegisterTransformHandler()
{
    RegisterRendererTransformHandler(kRendererParticleSystem, &ParticleSystemRenderer::UpdateTransforms, &TransformJobData::Create,
        &TransformJobData::CreateSingle, &DefaultFreeRendererJobData);
}

void ParticleSystemRenderer::UnregisterTransformHandler()
{
    if (RendererTransformHandlers* table = GetRendererTransformHandlers())
        table->UnregisterRendererTransformHandler(kRendererParticleSystem);
}

void ParticleSystemRenderer::BoundsChanged()
{
    MarkTransformChanged();
}
