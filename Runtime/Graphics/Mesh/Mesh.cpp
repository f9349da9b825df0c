#include "Runtime/Graphics/Mesh/Mesh.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const bool kMeshAttached = AttachClassImplementation(
    ClassType::Mesh, ClassImplementation{&Mesh::Produce, static_cast<int32_t>(sizeof(Mesh)), nullptr, nullptr, nullptr});
} // namespace

Mesh::Mesh(MemLabelId label)
    : NamedObject(label), m_Vertices(kMemVertexData), m_BindPose(kMemVertexData), m_Skin(kMemVertexData),
      m_CachedBonesAABB(label), m_MaxBoneIndex(-1), m_LocalAABB(AABB::zero)
{
}

Mesh::~Mesh() = default;

const TypeRecord* Mesh::GetType() const
{
    return &ClassType::Mesh;
}

Object* Mesh::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Mesh, label)(label);
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    m_Vertices.assign(positions, positions + count);
    m_CachedBonesAABB.clear();
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, size_t count)
{
    m_BindPose.assign(poses, poses + count);
    ClearSkinCaches();
}

void Mesh::SetBoneWeights(const BoneWeights4* weights, size_t count)
{
    m_Skin.assign(weights, weights + count);
    ClearSkinCaches();
}

void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_MaxBoneIndex = -1;
}

bool Mesh::CheckBoneIndices(uint32_t count)
{
    if (m_MaxBoneIndex == -1)
    {
        int32_t largest = 0;
        for (const BoneWeights4& w : m_Skin)
        {
            for (int i = 0; i < 4; ++i)
            {
                if (w.boneIndex[i] < 0)
                {
                    m_MaxBoneIndex = -2;
                    return false;
                }
                largest = std::max(largest, w.boneIndex[i]);
            }
        }
        m_MaxBoneIndex = largest;
    }
    if (m_MaxBoneIndex == -2)
        return false;
    // Weights with no vertices use no bone at all.
    return m_Skin.empty() || static_cast<uint32_t>(m_MaxBoneIndex) < count;
}

const dynamic_array<MinMaxAABB>& Mesh::GetBoneBounds()
{
    const uint32_t bones = GetBindPoseCount();
    if (m_CachedBonesAABB.size() == bones)
        return m_CachedBonesAABB;
    if (!CheckBoneIndices(bones))
    {
        ErrorStringObject("Bone index is not within the number of bones.", GetInstanceID());
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize_initialized(bones, MinMaxAABB());
    // Weights without a position (a vertex count that disagrees) add nothing.
    const size_t vertices = std::min(m_Vertices.size(), m_Skin.size());
    for (size_t v = 0; v < vertices; ++v)
    {
        const BoneWeights4& w = m_Skin[v];
        for (int i = 0; i < 4; ++i)
        {
            if (!(w.weight[i] > 0.0f))
                continue;
            const Matrix4x4f& pose = m_BindPose[w.boneIndex[i]];
            Vector3f p;
            TransformPointsStrided(pose, &m_Vertices[v], sizeof(Vector3f), &p, sizeof(Vector3f), 1);
            m_CachedBonesAABB[w.boneIndex[i]].Encapsulate(p);
        }
    }
    return m_CachedBonesAABB;
}
