// The skinning function the animation module publishes for skinned meshes under animators with
// an optimised hierarchy: the bone matrices come from the animator's global skeleton pose,
// relative to the renderer's root bone and multiplied by the mesh's bind poses. Runs in the
// renderer's skinning job, which depends on the animator's pose fence.
#include "Runtime/Animation/AnimatorSkinning.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Where SSE2 is not detected the macro stays undefined, which #if reads as 0, so the scalar
// versions below are built. Both sets must keep the same signatures and results.
#define ANIMATOR_SKINNING_SSE2 1
#endif

namespace
{
using quorrel::affineX;
using quorrel::float4;

/// Four columns of an affine matrix (w lanes 0, 0, 0, 1).
struct Columns
{
#if ANIMATOR_SKINNING_SSE2
    __m128 c[4];
#else
    float c[4][4];
#endif
};

#if ANIMATOR_SKINNING_SSE2
Columns LoadAffine(const float* m)
{
    // The mask clears each column's w lane, so whatever the source holds there is dropped; the
    // last column then gets w = 1. The unaligned loads let m point at any float array.
    const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    Columns r;
    r.c[0] = _mm_and_ps(_mm_loadu_ps(m + 0), keep);
    r.c[1] = _mm_and_ps(_mm_loadu_ps(m + 4), keep);
    r.c[2] = _mm_and_ps(_mm_loadu_ps(m + 8), keep);
    r.c[3] = _mm_or_ps(_mm_and_ps(_mm_loadu_ps(m + 12), keep), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
    return r;
}
// a times the column v. A direction column has w = 0 and picks up none of a's translation; the
// translation column has w = 1 and picks it up once.
__m128 Apply(const Columns& a, __m128 v)
{
    __m128 r = _mm_mul_ps(a.c[0], _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)));
    r = _mm_add_ps(r, _mm_mul_ps(a.c[1], _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
    r = _mm_add_ps(r, _mm_mul_ps(a.c[2], _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
    return _mm_add_ps(r, _mm_mul_ps(a.c[3], _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))));
}
// The product a·b, which applies b first and then a. Because a's w lanes are 0, 0, 0, 1, each
// result column keeps the w of b's column, so the product is affine again and can be multiplied
// further.
Columns Multiply(const Columns& a, const Columns& b)
{
    Columns r;
    for (int i = 0; i < 4; ++i)
        r.c[i] = Apply(a, b.c[i]);
    return r;
}
void Store(const Columns& a, float* out, bool aligned)
{
    for (int i = 0; i < 4; ++i)
    {
        // _mm_store_ps faults on an address that is not a multiple of 16, so aligned must be true
        // only for such an output. Matrices are 64 bytes apart, so one test of the first address
        // holds for all of them.
        if (aligned)
            _mm_store_ps(out + 4 * i, a.c[i]);
        else
            _mm_storeu_ps(out + 4 * i, a.c[i]);
    }
}
#else
Columns LoadAffine(const float* m)
{
    Columns r;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            r.c[i][k] = k < 3 ? m[4 * i + k] : (i == 3 ? 1.0f : 0.0f);
    return r;
}
Columns Multiply(const Columns& a, const Columns& b)
{
    Columns r;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            r.c[i][k] = a.c[0][k] * b.c[i][0] + a.c[1][k] * b.c[i][1] + a.c[2][k] * b.c[i][2] + a.c[3][k] * b.c[i][3];
    return r;
}
void Store(const Columns& a, float* out, bool)
{
    // memcpy accepts any alignment, so the flag has no use here.
    std::memcpy(out, a.c, sizeof a.c);
}
#endif

/// Output matrix i as floats: the output may be misaligned, so no Matrix4x4f is accessed there.
float* OutputAt(Matrix4x4f* output, int32_t i)
{
    return reinterpret_cast<float*>(output) + 16 * static_cast<size_t>(i);
}

void StoreIdentities(Matrix4x4f* output, int32_t count)
{
    // The pose function calls this before it has ruled out a null output, so null has to be
    // accepted here.
    if (output == nullptr)
        return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(OutputAt(output, i), kIdentity, sizeof kIdentity);
}

/// [R | −R·t] with R the rotation of conj(q) and t the root bone's position.
Columns InverseRoot(const float4& q, const affineX& root)
{
    // Negating x, y and z conjugates the unit quaternion, which inverts its rotation. Only
    // rotation and position are inverted: a scale on the root bone is not cancelled.
    const float x = -q.x, y = -q.y, z = -q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    float m[16] = {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,
                   2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,
                   2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f,
                   0.0f, 0.0f, 0.0f, 1.0f};
    const float t[3] = {root.m_Col[3].x, root.m_Col[3].y, root.m_Col[3].z};
    // The translation is the root position turned by R and negated. For a root turned 90° about z
    // at (1, 2, 3), R takes the position to (2, -1, 3), so the translation is (-2, 1, -3) and the
    // root's own position maps to the origin.
    for (int r = 0; r < 3; ++r)
        m[12 + r] = -(m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2]);
    return LoadAffine(m);
}

void Release(SkinningRequest& request)
{
    if (request.meshData != nullptr)
        request.meshData->Release();
    // Clearing the pointer keeps a second call from dropping the same reference twice.
    request.meshData = nullptr;
}
}

void ComputeSkinMatricesFromPose(SkinningRequest& r, const AnimatorSkinningPose* pose)
{
    // A negative bone count is treated as zero, so the loops and the size comparison below never
    // see one.
    const int32_t count = r.boneCount > 0 ? r.boneCount : 0;
    if (pose == nullptr || pose->global == nullptr)
    {
        ErrorString("no animated pose. thread failure.");
        StoreIdentities(r.output, count);
        return;
    }
    // A misaligned output is reported but still filled, through the unaligned stores. A null
    // output passes this test and is caught further down.
    const bool aligned = (reinterpret_cast<uintptr_t>(r.output) & 15u) == 0;
    if (!aligned)
        ErrorString("Skin matrices must be 16-byte aligned");
    const quorrel::SkeletonMatrixPose& global = *pose->global;
    // A map made for another skeleton (the avatar changed under the renderer) cannot be
    // followed: identities, and the renderer rebinds before its next request.
    bool stale = r.boneIndices == nullptr && count > 0;
    for (int32_t i = 0; i < count && !stale; ++i)
        stale = r.boneIndices[i] >= global.m_Count;
    // Raw requests never read the root bone, so it is checked only for the others. The sign test
    // comes first because the cast would turn a negative index into a huge one.
    if (!r.rawMatrices && count > 0 && (r.rootBone < 0 || static_cast<uint32_t>(r.rootBone) >= global.m_Count))
        stale = true;
    if (stale || r.output == nullptr)
    {
        StoreIdentities(r.output, count);
        // Only a stale map is reported to the renderer; a null output alone ends the call quietly.
        if (stale && r.renderer != nullptr)
            r.renderer->ReportStaleSkeletonMap();
        return;
    }
    // Raw requests get the global matrices as they are, with neither the root bone nor the bind
    // poses applied.
    if (r.rawMatrices)
    {
        for (int32_t i = 0; i < count; ++i)
            Store(LoadAffine(&global.m_X[r.boneIndices[i]].m_Col[0].x), OutputAt(r.output, i), aligned);
        return;
    }
    // With no bones the root index was not checked above, so the function must return before using
    // it.
    if (count == 0)
        return;
    const Columns inverseRoot = InverseRoot(pose->rootRotation, global.m_X[r.rootBone]);
    const SharedMeshData* mesh = r.meshData;
    // Bind poses are used only if the mesh has one for every requested bone; otherwise all bones
    // go without, rather than some reading past the array.
    const Matrix4x4f* bindPoses = mesh != nullptr && mesh->m_BindPose.size() >= static_cast<size_t>(count) ? mesh->m_BindPose.data() : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const Columns bone = Multiply(inverseRoot, LoadAffine(&global.m_X[r.boneIndices[i]].m_Col[0].x));
        // Read right to left: bind pose, bone's global matrix, inverse root. With an unrotated
        // root at (1, 0, 0), a bone at (1, 2, 0) and a bind pose translating by (0, -2, 0), the
        // result is the identity; moving the bone to (1, 3, 0) gives a translation of (0, 1, 0).
        Store(bindPoses != nullptr ? Multiply(bone, LoadAffine(bindPoses[i].m_Data)) : bone, OutputAt(r.output, i), aligned);
    }
}

void ComputeSkinMatrices(SkinningRequest* request)
{
    if (request == nullptr)
        return;
    SkinningRequest& r = *request;
    Animator* animator = r.animator != nullptr ? dynamic_cast<Animator*>(r.animator) : nullptr;
    AnimatorSkinningPose pose;
    // Any failure here becomes a null pose, which makes the call below log an error and write
    // identities, so the output is still filled.
    const bool posed = animator != nullptr && animator->GetSkinningPose(r.rootBone, r.animatorTransform, pose) && pose.global != nullptr;
    ComputeSkinMatricesFromPose(r, posed ? &pose : nullptr);
    // A temporary pose is the same object as pose.global, so it can be freed only after the
    // matrices are written.
    if (pose.temporary != nullptr)
    {
        quorrel::memory::QuorrelAllocator allocator(kMemTempJobAlloc);
        quorrel::DestroySkeletonMatrixPose(pose.temporary, allocator);
    }
    if (r.releaseAfterUse)
    {
        // The mesh reference is dropped while the request still exists. After the delete r
        // dangles, so nothing may follow that uses it.
        Release(r);
        ONDREL_DELETE(request, kMemTempJobAlloc);
    }
}

namespace AnimatorSkinningDetail
{
/// The affine matrix of a placement (rotation and scale columns, then the translation).
affineX AffineOf(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    affineX a;
    for (int c = 0; c < 4; ++c)
        a.m_Col[c] = float4{m.m_Data[4 * c], m.m_Data[4 * c + 1], m.m_Data[4 * c + 2], c == 3 ? 1.0f : 0.0f};
    return a;
}
}

void Animator::PublishSkinningPose()
{
    HumanoidWorkspace& h = m_Humanoid;
    const quorrel::AvatarConstant* constant = m_AvatarBindings.constant;
    // On an early return m_SkinningPose keeps its previous value.
    if (h.globalMatrices == nullptr || h.localMatrices == nullptr || h.skeletonPose == nullptr || constant == nullptr || h.localMatrices->m_Count == 0)
        return;
    // This conversion fills the local matrices, node 0 included, so the root's world placement has
    // to be written after it and before the global matrices are computed.
    quorrel::PoseToMatrixPose(*h.skeletonPose, *h.localMatrices);
    // The root node is the animator itself: its bones' global matrices are world matrices.
    const AvatarBindings& a = m_AvatarBindings;
    h.localMatrices->m_X[0] = AnimatorSkinningDetail::AffineOf(a.worldPosition, a.worldRotation, a.worldScale);
    quorrel::ComputeGlobalMatrixPose(*constant->m_AvatarSkeleton, *h.localMatrices, *h.globalMatrices);
    // The pointer refers to the workspace's own matrices, which the next publish overwrites in
    // place; readers therefore have to wait on the pose fence.
    m_SkinningPose = h.globalMatrices;
}

bool Animator::GetSkinningPose(int32_t rootBone, const TransformAccess& animatorTransform, AnimatorSkinningPose& out) const
{
    (void)animatorTransform;
    out.global = m_SkinningPose;
    out.temporary = nullptr;
    // Identity stands as the rotation when the root bone index is out of range.
    out.rootRotation = float4{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_SkinningPose == nullptr)
    {
        // Nothing evaluated yet: the avatar's default pose, placed where the animator stands,
        // in temporary job memory the caller frees.
        const quorrel::AvatarConstant* constant = m_AvatarBindings.bound ? m_AvatarBindings.constant : nullptr;
        if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_DefaultPose.IsNull() || constant->m_AvatarSkeleton->m_NodeCount == 0)
            return false;
        quorrel::memory::QuorrelAllocator allocator(kMemTempJobAlloc);
        const quorrel::Skeleton& skeleton = *constant->m_AvatarSkeleton;
        quorrel::SkeletonMatrixPose* local = quorrel::CreateSkeletonMatrixPose(skeleton, allocator);
        quorrel::SkeletonMatrixPose* global = quorrel::CreateSkeletonMatrixPose(skeleton, allocator);
        if (local == nullptr || global == nullptr)
        {
            // One of the two allocations may have succeeded, so both are handed back before
            // failing.
            quorrel::DestroySkeletonMatrixPose(local, allocator);
            quorrel::DestroySkeletonMatrixPose(global, allocator);
            return false;
        }
        quorrel::PoseToMatrixPose(*constant->m_DefaultPose, *local);
        const AvatarBindings& a = m_AvatarBindings;
        local->m_X[0] = AnimatorSkinningDetail::AffineOf(a.worldPosition, a.worldRotation, a.worldScale);
        quorrel::ComputeGlobalMatrixPose(skeleton, *local, *global);
        quorrel::DestroySkeletonMatrixPose(local, allocator);
        out.global = global;
        // A non-null temporary tells the caller it owns the pose. A published pose leaves it null
        // and must not be freed.
        out.temporary = global;
    }
    const quorrel::SkeletonMatrixPose& pose = *out.global;
    // A bad root index still counts as success, since raw requests need only the global matrices;
    // for others the skinning function treats it as a stale map.
    if (rootBone < 0 || static_cast<uint32_t>(rootBone) >= pose.m_Count)
        return true;
    // The rotation of the root bone's matrix with its scale divided out of each column.
    const affineX& m = pose.m_X[rootBone];
    float c[3][3];
    for (int i = 0; i < 3; ++i)
    {
        const float4& col = m.m_Col[i];
        const float length = std::sqrt(col.x * col.x + col.y * col.y + col.z * col.z);
        // A column (0, 2, 0) has length 2 and becomes (0, 1, 0). A zero column stays zero instead
        // of dividing by zero.
        const float k = length > 0.0f ? 1.0f / length : 0.0f;
        c[i][0] = col.x * k;
        c[i][1] = col.y * k;
        c[i][2] = col.z * k;
    }
    Matrix4x4f rotation;
    rotation.SetBasis(Vector3f(c[0][0], c[0][1], c[0][2]), Vector3f(c[1][0], c[1][1], c[1][2]), Vector3f(c[2][0], c[2][1], c[2][2]));
    Quaternionf q;
    MatrixToQuaternion(rotation, q);
    out.rootRotation = float4{q.x, q.y, q.z, q.w};
    return true;
}

const quorrel::AvatarConstant* Animator::GetAvatarConstant() const
{
    // The bound constant wins over the assigned avatar's; the result is null when there is
    // neither.
    if (m_AvatarBindings.constant != nullptr)
        return m_AvatarBindings.constant;
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
}
