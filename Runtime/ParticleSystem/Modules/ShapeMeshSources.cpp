// Mesh shape sources: resolving the mesh of a mesh, mesh renderer or skinned mesh renderer
// source, checking its data (every index against the vertex count, every bone index against the
// bone count, finite positions and normals), building the sorted primitive table, its buckets and
// the colour slots, the per-step preparation on the main thread, and the four-wide samplers.
#include "Runtime/ParticleSystem/Modules/ShapeMeshSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Graphics/Mesh/TriangleStrips.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Opaque white is the neutral colour: a slot without a tint and a source without vertex colours
// both use it, and MultiplyMeshColors returns the other operand unchanged when one operand is
// white.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The property ids of the two colours a source's materials may tint with, looked up when the
// slots are refreshed (the registry of names may be made again, as tests do).
struct MeshColorProperties
{
    MeshColorProperties() : color(GetPropertyNameId("_Color")), tintColor(GetPropertyNameId("_TintColor")) {}
    FastPropertyName color;
    FastPropertyName tintColor;
};

// Turns a stored instance ID into a typed pointer. ID 0, an ID that finds no object and an object
// of another class give null, so callers need just one null test.
template<class T>
T* ResolveObject(int32_t instanceID, const TypeRecord& type)
{
    if (instanceID == 0)
        return nullptr;
    // The class is checked at run time because static_cast does not check it; an ID that names an
    // object of another class must not be read as a T.
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(&type) ? static_cast<T*>(object) : nullptr;
}

bool IsFinite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Copies the three floats with memcpy, so an interleaved vertex layout need not be float-aligned.
// The index is widened to size_t before the multiplication, so the byte offset does not wrap at 32
// bits on a 64-bit build.
Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t index)
{
    float v[3];
    std::memcpy(v, base + size_t(index) * stride, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

// ReadVector and IsFinite3 read three consecutive floats per vertex. A channel must pass this test
// before either of them touches it; a fourth component is allowed and ignored.
bool HasFloat3(const VertexData& vertices, ShaderChannel channel)
{
    if (!vertices.HasChannel(channel))
        return false;
    const ChannelInfo& info = vertices.GetChannel(channel);
    return info.format == kVertexFormatFloat && info.dimension >= 3;
}

// The colour channel as the samplers read it: four floats, or four bytes; any other layout is
// not read (the slot colours stand in).
bool ReadableColors(const VertexData& vertices, bool& floatColors)
{
    if (!vertices.HasChannel(kShaderChannelColor))
        return false;
    const ChannelInfo& info = vertices.GetChannel(kShaderChannelColor);
    // The flag picks the branch in ReadVertexColor: 16 bytes per vertex for floats, 4 for bytes.
    // The dimension tests below make sure that the channel holds that many.
    floatColors = info.format == kVertexFormatFloat;
    if (floatColors)
        return info.dimension >= 4;
    return (info.format == kVertexFormatColor || info.format == kVertexFormatUNorm8) && info.dimension == 4;
}
} // namespace

// Packs with channel 0 in the lowest byte, the order in which the colour code here shifts
// channels. Each channel is clamped before scaling and then rounded: 0.5 gives 127.5 + 0.5 = 128,
// and 2.0 gives 255.
uint32_t MeshColorToRGBA32(const float rgba[4])
{
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c)
    {
        const float v = rgba[c] > 0.0f ? (rgba[c] < 1.0f ? rgba[c] : 1.0f) : 0.0f; // NaN gives 0
        result |= uint32_t(v * 255.0f + 0.5f) << (8 * c);
    }
    return result;
}

// Multiplies two packed colours channel by channel, treating 255 as 1. BlendCorners also uses it
// to scale a colour by a weight, by repeating the weight's byte in all four channels.
ShapeUInt4 MultiplyMeshColors(ShapeUInt4 a, ShapeUInt4 b)
{
    ShapeUInt4 result = {0u, 0u, 0u, 0u};
    for (int c = 0; c < 4; ++c)
    {
        // Adding 128 and folding the high byte back in gives the product divided by 255, rounded,
        // without a division. For 128 × 128: 16384 + 128 = 16512, plus 16512 >> 8 = 64 makes
        // 16576, and >> 8 gives 64 (exactly 64.25).
        const ShapeUInt4 x = ((a >> (8 * c)) & 0xFFu) * ((b >> (8 * c)) & 0xFFu) + 128u;
        result |= (((x + (x >> 8)) >> 8) & 0xFFu) << (8 * c);
    }
    return result;
}

// ---- the tables -----------------------------------------------------------------------------------

void ShapeModule::ReportBadMeshSource(const Mesh& mesh, const char* reason)
{
    WarningStringObject(Format("The particle system shape module cannot emit from mesh %s: %s", mesh.GetName(), reason).c_str(),
        m_System != nullptr ? m_System->GetInstanceID() : 0);
}

// Empties the tables and the total together, since the buckets hold indices into the primitives
// and sums of their weights. The cached mesh and the corner count are left to the caller.
void ShapeModule::ClearMeshTables()
{
    m_Primitives.clear();
    m_PrimitiveBuckets.clear();
    m_SlotColors.clear();
    m_TotalWeight = 0.0f;
}

namespace
{
// The primitives of one submesh's indices (every index already checked), appended to out.
template<class Index>
void AppendSubMeshPrimitives(const Index* indices, uint32_t count, uint32_t base, int topology, int32_t slot,
    dynamic_array<MeshPrimitive>& out, dynamic_array<uint32_t>& scratch)
{
    // The base vertex is added here, so the table holds final vertex numbers and the samplers need
    // no submesh data. The weight stays 0 until BuildMeshPrimitives has gathered all submeshes.
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) { out.push_back(MeshPrimitive{0.0f, a + base, b + base, c + base, slot}); };
    // A segment repeats its end as the third vertex. It thus fits the triangle record, and the
    // equal pair tells the weight step to take a length instead of an area.
    auto segment = [&](uint32_t a, uint32_t b) { out.push_back(MeshPrimitive{0.0f, a + base, b + base, b + base, slot}); };
    switch (topology)
    {
    case kPrimitiveTriangles:
        // Indices left over after the last whole triangle are ignored: 7 indices give two
        // triangles.
        for (uint32_t i = 0; i + 3 <= count; i += 3)
            triangle(indices[i], indices[i + 1], indices[i + 2]);
        break;
    case kPrimitiveTriangleStrip:
        // The scratch array is sized for the converted list before the conversion writes into it.
        // The caller owns it, so several strips can share one buffer.
        scratch.resize_uninitialized(size_t(CountTrianglesInStrip(indices, count)) * 3);
        ConvertStripToTriangleList(indices, count, scratch.data());
        for (size_t i = 0; i + 3 <= scratch.size(); i += 3)
            triangle(scratch[i], scratch[i + 1], scratch[i + 2]);
        break;
    case kPrimitiveLines:
        for (uint32_t i = 0; i + 2 <= count; i += 2)
            segment(indices[i], indices[i + 1]);
        break;
    default: // line strip
        // Stopping at i + 1 < count also covers an empty strip, where count - 1 would wrap. A
        // repeated index makes no segment. Odd steps are stored end first: the strip 4, 5, 6 gives
        // 4–5 and then 6–5, with lengths unaffected.
        for (uint32_t i = 0; i + 1 < count; ++i)
            if (indices[i] != indices[i + 1])
            {
                if (i % 2 == 1)
                    segment(indices[i + 1], indices[i]);
                else
                    segment(indices[i], indices[i + 1]);
            }
        break;
    }
}

// Whether every index + base lies below the vertex count.
template<class Index>
bool IndicesFit(const Index* indices, uint32_t count, uint32_t base, uint32_t vertexCount)
{
    // The sum is taken in 64 bits. In 32 bits, index 1 with base 0xFFFFFFFF would wrap to 0 and
    // pass as a valid vertex.
    for (uint32_t i = 0; i < count; ++i)
        if (uint64_t(indices[i]) + base >= vertexCount)
            return false;
    return true;
}
} // namespace

// Rebuilds the tables from m_CachedMesh in a fixed order: check the data, append the primitives,
// weigh them, sort, then make the buckets. If a check fails, the cached mesh becomes null and the
// tables stay empty, which TakeMeshData takes as nothing to sample.
void ShapeModule::BuildMeshPrimitives()
{
    ClearMeshTables();
    m_CornersPerPrimitive = 0;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    const SharedMeshData& data = mesh->GetSharedData();
    const VertexData& vertices = data.m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    // The warning comes first because it needs the mesh's name. Clearing the tables here also
    // discards primitives already appended from earlier submeshes, so one unusable submesh rejects
    // the whole source. A null reason rejects it silently.
    auto drop = [&](const char* reason) {
        if (reason != nullptr)
            ReportBadMeshSource(*mesh, reason);
        m_CachedMesh = nullptr;
        ClearMeshTables();
        m_CornersPerPrimitive = 0;
    };
    // Outside data: the positions and normals must be finite floats, every index must name a
    // vertex, and a skinned source's bone indices must name bones.
    if (vertexCount == 0)
        return drop("it has no vertices");
    if (!HasFloat3(vertices, kShaderChannelVertex))
        return drop("its positions are not three floats");
    const StrideIterator<const float> positions = vertices.MakeStrideIterator<const float>(kShaderChannelVertex);
    const bool normals = HasFloat3(vertices, kShaderChannelNormal);
    // The iterator is made whether or not the mesh has usable normals; the flag above decides
    // whether it is read.
    const StrideIterator<const float> normalIterator = vertices.MakeStrideIterator<const float>(kShaderChannelNormal);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        if (!IsFinite3(&positions[v]))
            return drop("a vertex position is not a finite number");
        if (normals && !IsFinite3(&normalIterator[v]))
            return drop("a vertex normal is not a finite number");
    }
    // Bones matter just for the skinned type, the one for which PrepareMeshSource takes a pose.
    if (type == kShapeFromSkinnedMeshRenderer && mesh->HasBoneWeights())
    {
        const uint32_t bones = mesh->GetBindPoseCount();
        const BoneWeights4* weights = mesh->GetBoneWeights();
        for (uint32_t v = 0; v < mesh->GetSkinWeightCount(); ++v)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += weights[v].weight[k];
                // An influence of weight 0 may carry any index, since it contributes nothing.
                // SkinVertex tests the index again before it reads a matrix.
                if (weights[v].weight[k] != 0.0f && (weights[v].boneIndex[k] < 0 || uint32_t(weights[v].boneIndex[k]) >= bones))
                    return drop("a bone index lies beyond its bones");
            }
            // The negated comparison also rejects a NaN sum, for which a plain "> 0.01f" would be
            // false.
            if (!(std::fabs(sum - 1.0f) <= 0.01f))
                return drop("the bone weights of a vertex do not sum to 1");
        }
    }

    dynamic_array<uint32_t> scratch(kMemTempAlloc);
    int32_t slot = 0;
    const uint32_t subMeshCount = mesh->GetSubMeshCount();
    for (uint32_t j = 0; j < subMeshCount; ++j)
    {
        // Skipped submeshes take no slot, so slots are dense: with material index 2 selected,
        // submesh 2 gets slot 0. UpdateMeshMaterialColors must skip the same submeshes, or colours
        // would land on the wrong primitives.
        if (m_UseMeshMaterialIndex && int32_t(j) != m_MeshMaterialIndex)
            continue;
        const SubMesh& s = data.m_SubMeshes[j];
        if (s.topology == kPrimitiveQuads || s.topology == kPrimitivePoints || s.topology < 0 || s.topology > kPrimitivePoints)
            return drop(nullptr); // a topology without a surface or a line: nothing to emit from
        if (data.m_IndexBuffer.empty())
            return drop(nullptr); // no index data
        const void* indices = mesh->GetSubMeshIndexData(j);
        // A null pointer is an error just when the submesh claims indices. An empty submesh adds
        // no primitives but still takes its slot, which keeps the slots in step with the colour
        // pass.
        if (indices == nullptr && s.indexCount > 0)
            return drop("a submesh's index range lies beyond its index data");
        if (indices != nullptr)
        {
            const bool fits = data.m_IndexFormat == kMeshIndexFormat32
                ? IndicesFit(static_cast<const uint32_t*>(indices), s.indexCount, s.baseVertex, vertexCount)
                : IndicesFit(static_cast<const uint16_t*>(indices), s.indexCount, s.baseVertex, vertexCount);
            // This check must come before the append: the weight step below reads positions
            // through these vertex numbers without testing them again.
            if (!fits)
                return drop("an index lies at or beyond its vertex count");
            if (data.m_IndexFormat == kMeshIndexFormat32)
                AppendSubMeshPrimitives(static_cast<const uint32_t*>(indices), s.indexCount, s.baseVertex, s.topology, slot, m_Primitives, scratch);
            else
                AppendSubMeshPrimitives(static_cast<const uint16_t*>(indices), s.indexCount, s.baseVertex, s.topology, slot, m_Primitives, scratch);
        }
        m_CornersPerPrimitive = s.topology == kPrimitiveLines || s.topology == kPrimitiveLineStrip ? 2 : 3;
        ++slot;
    }
    // Weights: triangle areas, segment lengths.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&positions[0]);
    const uint32_t stride = positions.stride;
    for (MeshPrimitive& p : m_Primitives)
    {
        const Vector3f a = ReadVector(base, stride, p.vertex0), b = ReadVector(base, stride, p.vertex1);
        p.weight = p.vertex1 == p.vertex2 ? Magnitude(b - a) : TriangleArea(a, b, ReadVector(base, stride, p.vertex2));
        m_TotalWeight += p.weight;
    }
    // Slots start white so that SlotColors has a usable value even when UpdateMeshMaterialColors
    // returns early because mesh colours are off.
    m_SlotColors.resize_initialized(size_t(slot), kWhite);
    // Heaviest first, so the search in ChooseMeshPrimitive meets the primitives most likely to be
    // drawn early. The buckets store positions in this order and must be built after the sort.
    std::sort(m_Primitives.begin(), m_Primitives.end(), [](const MeshPrimitive& a, const MeshPrimitive& b) { return a.weight > b.weight; });
    // Without buckets ChooseMeshPrimitive still works; it walks from the first primitive.
    if (placementMode == 0 || m_Primitives.empty())
        return;
    // Bucket k starts at the primitive where the running weight reaches k / L of the total.
    const size_t n = m_Primitives.size();
    const size_t L = std::min(n, kMaxMeshPrimitiveBuckets);
    // Weights 4, 2, 1, 1 give a total of 8, four buckets and a step of 2. The targets 0, 2, 4 and
    // 6 make the buckets {0, 0}, {0, 0}, {4, 1} and {6, 2}, written as cumulative weight and first
    // primitive. A heavy primitive spans several buckets.
    const float step = m_TotalWeight / float(L);
    size_t j = 0;
    float cumulative = 0.0f;
    for (size_t k = 0; k < L; ++k)
    {
        const float target = step * float(k);
        // The test j + 1 < n keeps j on a real primitive even if rounding, or weights that are all
        // 0, would let the sum pass every entry. j and the sum carry over between buckets, so the
        // whole build is one pass.
        while (j + 1 < n && cumulative + m_Primitives[j].weight <= target)
            cumulative += m_Primitives[j++].weight;
        m_PrimitiveBuckets.push_back(MeshPrimitiveBucket{cumulative, uint32_t(j)});
    }
}

// Fills one colour per slot from the renderer's materials. A plain mesh source has no renderer, so
// its slots become white. It runs each time mesh data is taken, because a material's colour can
// change without making the cache invalid.
void ShapeModule::UpdateMeshMaterialColors()
{
    if (!m_UseMeshColors || m_SlotColors.empty() || m_CachedMesh == nullptr)
        return;
    const Renderer* renderer = type == kShapeFromMeshRenderer ? static_cast<const Renderer*>(ResolveObject<MeshRenderer>(m_MeshRenderer, ClassType::MeshRenderer))
        : type == kShapeFromSkinnedMeshRenderer ? ResolveObject<SkinnedMeshRenderer>(m_SkinnedMeshRenderer, ClassType::SkinnedMeshRenderer)
                                                : nullptr;
    // The slot advances just for submeshes that the build kept, so j indexes materials while slot
    // indexes colours. The bound on slot guards the table if the mesh has gained submeshes since
    // the build.
    size_t slot = 0;
    for (uint32_t j = 0; j < m_CachedMesh->GetSubMeshCount() && slot < m_SlotColors.size(); ++j)
    {
        if (m_UseMeshMaterialIndex && int32_t(j) != m_MeshMaterialIndex)
            continue;
        uint32_t color = kWhite;
        Material* material = renderer != nullptr && int(j) < renderer->GetMaterialCount()
            ? ResolveObject<Material>(renderer->GetMaterial(int(j)), ClassType::Material)
            : nullptr;
        if (material != nullptr)
        {
            const MeshColorProperties names;
            const bool hasColor = names.color.IsValid() && material->HasProperty(names.color);
            // _Color wins when a material has both properties; _TintColor is the fallback, and a
            // material with neither leaves the slot white.
            if (hasColor || (names.tintColor.IsValid() && material->HasProperty(names.tintColor)))
            {
                const ColorRGBAf c = material->GetColor(hasColor ? names.color : names.tintColor);
                const float rgba[4] = {c.r, c.g, c.b, c.a};
                color = MeshColorToRGBA32(rgba);
            }
        }
        m_SlotColors[slot++] = color;
    }
}

// Finds the mesh behind the source and its bounds, registers for the mesh's change reports, clamps
// the material index and rebuilds the tables. m_System must be set beforehand, since the user node
// takes it as its owner.
void ShapeModule::ResolveMeshSource()
{
    Mesh* mesh = nullptr;
    AABB bounds = AABB::zero;
    if (type == kShapeFromMeshRenderer)
    {
        if (MeshRenderer* renderer = ResolveObject<MeshRenderer>(m_MeshRenderer, ClassType::MeshRenderer))
        {
            mesh = renderer->GetCachedMesh();
            bounds = renderer->GetLocalBounds();
        }
    }
    else if (type == kShapeFromSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* renderer = ResolveObject<SkinnedMeshRenderer>(m_SkinnedMeshRenderer, ClassType::SkinnedMeshRenderer))
        {
            mesh = renderer->GetMesh();
            bounds = renderer->GetLocalBounds();
        }
    }
    else
    {
        mesh = ResolveObject<Mesh>(m_Mesh, ClassType::Mesh);
        // A plain mesh takes the bounds of its first submesh alone, while the renderer types use
        // the renderer's local bounds.
        if (mesh != nullptr && mesh->GetSubMeshCount() > 0)
            bounds = mesh->GetSubMesh(0).localAABB;
    }
    m_CachedMesh = mesh;
    m_MeshBoundsCenter = mesh != nullptr ? bounds.m_Center : Vector3f(0.0f, 0.0f, 0.0f);
    m_MeshBoundsExtent = mesh != nullptr ? bounds.m_Extent : Vector3f(0.0f, 0.0f, 0.0f);
    // The stored ID is set to 0 below, so the next step resolves no mesh and the warning is not
    // repeated. The rebuild with a null mesh then empties the tables.
    if (mesh != nullptr && IsInsidePlayerLoop() && !mesh->IsReadable() && !mesh->GetKeepVertices())
    {
        WarningString(Format("Mesh %s requires Read/Write Enabled to be set in the importer to work on the particle system shape module",
            mesh->GetName())
                          .c_str());
        (type == kShapeFromMeshRenderer ? m_MeshRenderer : type == kShapeFromSkinnedMeshRenderer ? m_SkinnedMeshRenderer : m_Mesh) = 0;
        m_CachedMesh = nullptr;
        m_MeshBoundsCenter = m_MeshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
        BuildMeshPrimitives();
        return;
    }
    if (mesh != nullptr)
    {
        m_MeshUserNode.SetOwner(m_System);
        // The node is linked again just when the mesh differs from the one it already watches, and
        // it is cleared before it joins the new list.
        if (!mesh->GetUsers().IsLinkedWith(m_MeshUserNode))
        {
            m_MeshUserNode.Clear();
            mesh->GetUsers().AddUser(m_MeshUserNode);
        }
        const int32_t last = int32_t(mesh->GetSubMeshCount()) - 1;
        // The lower bound is applied last, so a mesh without submeshes (last = -1) gives 0 and not
        // -1. With three submeshes, an index of 5 becomes 2.
        m_MeshMaterialIndex = std::max(std::min(m_MeshMaterialIndex, last), 0);
    }
    BuildMeshPrimitives();
}

// Compares the settings and the source's present mesh with those the tables were built for.
// Changes inside the same mesh do not show here; they arrive through m_MeshChangePending.
bool ShapeModule::IsMeshCacheValid() const
{
    if (m_UseMeshMaterialIndex != m_CachedUseMeshMaterialIndex || m_MeshMaterialIndex != m_CachedMeshMaterialIndex ||
        m_UseMeshColors != m_CachedUseMeshColors)
        return false;
    const Mesh* current = nullptr;
    if (type == kShapeFromMeshRenderer)
    {
        const MeshRenderer* renderer = ResolveObject<MeshRenderer>(m_MeshRenderer, ClassType::MeshRenderer);
        if (renderer == nullptr)
            return false;
        current = renderer->GetCachedMesh();
    }
    else if (type == kShapeFromSkinnedMeshRenderer)
    {
        const SkinnedMeshRenderer* renderer = ResolveObject<SkinnedMeshRenderer>(m_SkinnedMeshRenderer, ClassType::SkinnedMeshRenderer);
        if (renderer == nullptr)
            return false;
        current = renderer->GetMesh();
    }
    else
    {
        current = ResolveObject<Mesh>(m_Mesh, ClassType::Mesh);
        if (current == nullptr)
            return false;
    }
    // Both sides can be null, when a renderer has no mesh. That counts as valid, which is why
    // PrepareMeshSource also tests m_CachedMesh.
    return current == m_CachedMesh;
}

// Acquires the shared data that the samplers will read. It must follow the build, which sets
// m_CachedMesh to null when the mesh is rejected; then nothing is taken.
void ShapeModule::TakeMeshData()
{
    if (m_CachedMesh == nullptr)
        return;
    m_MeshData = m_CachedMesh->AcquireSharedMeshData();
    UpdateMeshMaterialColors();
}

// Gathers what skinning needs on the main thread: blend-shape weights and bone matrices. Null
// means there is nothing to deform, or that the renderer's mesh is not the one the tables
// describe; the samplers then use the vertices as stored.
SkinningData* ShapeModule::TakeSkinnedPose(const Matrix4x4f& emitterMatrix)
{
    SkinnedMeshRenderer* renderer = ResolveObject<SkinnedMeshRenderer>(m_SkinnedMeshRenderer, ClassType::SkinnedMeshRenderer);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr || mesh != m_CachedMesh)
        return nullptr;
    // The active blend-shape weights, in order, and the bone matrices relative to the emitter.
    const dynamic_array<float>& weights = renderer->GetBlendShapeWeights();
    const uint32_t bones = mesh->HasBoneWeights() ? mesh->GetBindPoseCount() : 0;
    // The smaller count is used because the renderer's weight list and the mesh's channel list can
    // differ in length; the copy below must not run past either.
    const int32_t channels = int32_t(std::min<size_t>(weights.size(), mesh->GetBlendShapeData().channels.size()));
    if (bones == 0 && channels == 0)
        return nullptr;
    SkinningData* pose = SkinningData::Create(int32_t(bones), channels);
    if (pose == nullptr)
        return nullptr;
    pose->vertexCount = int32_t(mesh->GetVertexCount());
    if (channels > 0)
    {
        std::copy(weights.begin(), weights.begin() + channels, pose->blendShapeWeights);
        pose->blendShapeCount = channels;
        // This pointer, like boneInfluences below, refers to the mesh's own data and not to a
        // copy, so that data must stay in place while the pose is in use.
        pose->blendShapes = &mesh->GetBlendShapeData();
        pose->hasNormals = mesh->GetVertexData().HasChannel(kShaderChannelNormal) ? 1 : 0;
    }
    if (bones > 0)
    {
        Matrix4x4f emitterInverse;
        // With the inverse, the bones' positions are expressed relative to the emitter, so sampled
        // vertices come out in the emitter's space. The affine inverse assumes a matrix without
        // projection.
        InvertMatrix4x4Affine(emitterMatrix, emitterInverse);
        SkinnedMeshRendererManager* manager = SkinnedMeshRendererManager::Get();
        if (manager == nullptr || !manager->CalculateSkinMatrices(*renderer, emitterInverse, mesh->GetBindPoses(), pose->skinMatrices, bones))
            pose->boneCount = 0; // no pose: the bind pose stands
        else
        {
            pose->boneCount = int32_t(bones);
            pose->bonesPerVertex = 4;
            pose->boneInfluences = mesh->GetBoneWeights();
        }
    }
    return pose;
}

// The main-thread step before sampling: it refreshes the cached tables if needed, takes the mesh
// data and, for a skinned source, the pose. GetMeshSamplingSource returns an empty source until
// this has taken data.
void ShapeModule::PrepareMeshSource(ParticleSystem& system, const Matrix4x4f& emitterMatrix)
{
    // Data still held means that the source is already prepared. Going on would rebuild tables
    // that may be in use.
    if (!IsMeshShapeType(type) || m_MeshData != nullptr)
        return;
    m_System = &system;
    // A change reported by the mesh while a job read the tables is applied now, on the main
    // thread, before the next job starts.
    const bool changed = m_MeshChangePending.exchange(false);
    // The same mesh with the same settings needs a rebuild just after a reported change; otherwise
    // the sorted table and its buckets are reused.
    if (IsMeshCacheValid() && m_CachedMesh != nullptr)
    {
        if (changed)
            BuildMeshPrimitives();
        TakeMeshData();
    }
    else
    {
        // The settings are recorded before resolving, so the next validity check compares against
        // the values this build used. A valid cache with a null mesh skips this and is simply
        // resolved again.
        if (!IsMeshCacheValid())
        {
            m_CachedMesh = nullptr;
            m_MeshBoundsCenter = m_MeshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
            m_CachedUseMeshMaterialIndex = m_UseMeshMaterialIndex;
            m_CachedMeshMaterialIndex = m_MeshMaterialIndex;
            m_CachedUseMeshColors = m_UseMeshColors;
        }
        ResolveMeshSource();
        // The clamp of the material index is part of the cached state.
        m_CachedMeshMaterialIndex = m_MeshMaterialIndex;
        TakeMeshData();
    }
    if (type == kShapeFromSkinnedMeshRenderer && m_MeshData != nullptr)
        m_SkinningData = TakeSkinnedPose(emitterMatrix);
    if (m_TotalWeight == 0.0f && placementMode != 0)
        WarningStringObject("Particle System is trying to spawn on a mesh with zero surface area", system.GetInstanceID());
}

// Bundles plain pointers into the module's tables and the held mesh data. The result owns nothing
// and is good just while those tables, the data and the pose stay unchanged. Callers must check
// primitiveCount before sampling.
MeshSamplingSource ShapeModule::GetMeshSamplingSource() const
{
    MeshSamplingSource s;
    if (m_MeshData == nullptr)
        return s;
    const VertexData& vertices = m_MeshData->m_VertexData;
    s.primitives = m_Primitives.data();
    s.primitiveCount = m_Primitives.size();
    s.buckets = m_PrimitiveBuckets.data();
    s.bucketCount = m_PrimitiveBuckets.size();
    s.totalWeight = m_TotalWeight;
    // The corner count is 0 while the tables are empty. The fallback of 3 keeps the modulo in
    // SampleMeshVertices from dividing by zero.
    s.cornersPerPrimitive = m_CornersPerPrimitive > 0 ? uint32_t(m_CornersPerPrimitive) : 3u;
    s.slotColors = m_SlotColors.data();
    s.slotColorCount = m_SlotColors.size();
    s.vertexCount = vertices.GetVertexCount();
    // The tables were checked against the data they were built from; the held data may be a
    // newer copy (the mesh changed since), so a smaller one is not sampled at all.
    for (const MeshPrimitive& p : m_Primitives)
        if (std::max(p.vertex0, std::max(p.vertex1, p.vertex2)) >= s.vertexCount)
        {
            s.primitiveCount = 0;
            break;
        }
    if (!HasFloat3(vertices, kShaderChannelVertex))
    {
        s.primitiveCount = 0;
        return s;
    }
    s.positions = reinterpret_cast<const uint8_t*>(vertices.MakeStrideIterator<const float>(kShaderChannelVertex).pointer);
    s.positionStride = vertices.MakeStrideIterator<const float>(kShaderChannelVertex).stride;
    // Without usable normals the pointer is left unset, and GatherMeshCorners supplies zero
    // normals, so the normal offset moves nothing.
    if (HasFloat3(vertices, kShaderChannelNormal))
    {
        s.normals = reinterpret_cast<const uint8_t*>(vertices.MakeStrideIterator<const float>(kShaderChannelNormal).pointer);
        s.normalStride = vertices.MakeStrideIterator<const float>(kShaderChannelNormal).stride;
    }
    bool floatColors = false;
    // With mesh colours off, or a layout that cannot be read, the colour pointer is left unset,
    // and the samplers take that as the sign to use the slot colours.
    if (m_UseMeshColors && ReadableColors(vertices, floatColors))
    {
        s.colors = vertices.MakeStrideIterator<const uint8_t>(kShaderChannelColor).pointer;
        s.colorStride = vertices.MakeStrideIterator<const uint8_t>(kShaderChannelColor).stride;
        s.floatColors = floatColors;
    }
    s.skinning = m_SkinningData;
    s.normalOffset = m_MeshNormalOffset;
    return s;
}

// ---- sampling --------------------------------------------------------------------------------------

uint32_t ChooseMeshPrimitive(const MeshSamplingSource& s, float u)
{
    const float target = s.totalWeight * u;
    size_t j = 0;
    float sum = 0.0f;
    if (s.bucketCount > 0)
    {
        const float scaled = u * float(s.bucketCount);
        // Rounding to nearest can pick the bucket after the target, hence the walk in either
        // direction. The clamp covers u near 1, where the rounded value equals the bucket count.
        size_t k = size_t(std::nearbyint(scaled));
        k = std::min(k, s.bucketCount - 1);
        j = s.buckets[k].firstPrimitive;
        sum = s.buckets[k].cumulativeWeight;
    }
    // At or before the target: walk forward until the running sum reaches it. With weights 4, 2,
    // 1, 1 and u = 0.8 the target is 6.4; bucket 3 starts at sum 6 with primitive 2, whose weight
    // brings it to 7, so 2 is returned.
    if (sum <= target)
    {
        for (; j < s.primitiveCount; ++j)
        {
            sum += s.primitives[j].weight;
            if (target <= sum)
                return uint32_t(j);
        }
        // Float rounding can leave the sum just short of the target at u near 1. The first
        // primitive, the heaviest, is then returned. An empty table also gives 0, so the caller
        // must have ruled that out.
        return 0;
    }
    // Past the target: take weights off until the sum falls below it. With the same weights and u
    // = 0.4 the target is 3.2; bucket 2 starts at sum 4 with primitive 1, and removing primitive 0
    // leaves 0, so 0 is returned.
    for (size_t k = j; k-- > 0;)
    {
        sum -= s.primitives[k].weight;
        if (sum < target)
            return uint32_t(k);
    }
    return 0;
}

namespace
{
// Draws one word per lane and advances the generator. The number and order of these calls in a
// sampler decide the placements that a given random state produces, so reordering them changes
// existing effects.
ShapeUInt4 DrawMeshWords(ParticleRandom4& random)
{
    uint32_t words[4];
    GetParticleRandomWords4(random, words);
    return ShapeUInt4{words[0], words[1], words[2], words[3]};
}

// Needs s.colors to be set; GatherMeshCorners tests that first. Float colours are packed to bytes
// here, so the blending code handles one format.
uint32_t ReadVertexColor(const MeshSamplingSource& s, uint32_t v)
{
    const uint8_t* p = s.colors + size_t(v) * s.colorStride;
    if (s.floatColors)
    {
        float rgba[4];
        std::memcpy(rgba, p, sizeof(rgba));
        return MeshColorToRGBA32(rgba);
    }
    uint32_t c;
    std::memcpy(&c, p, sizeof(c));
    return c;
}

// position ← M × (position, 1), normal ← M3×3 × normal, M the weight-blended bone matrices.
void SkinVertex(const SkinningData& skin, uint32_t v, float p[3], float n[3])
{
    // Returning early leaves the vertex as it came in. This is how a pose whose boneCount was set
    // to 0 keeps the bind pose, with any blend shapes already applied.
    if (skin.boneCount <= 0 || skin.skinMatrices == nullptr || skin.boneInfluences == nullptr || int64_t(v) >= skin.vertexCount)
        return;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t bones[4] = {0, 0, 0, 0};
    int count = 0;
    // boneInfluences is untyped, and bonesPerVertex alone says how to read it: a bare index for 1,
    // weight and index records for 2 and 4. The two must be set together, as TakeSkinnedPose does
    // for 4.
    switch (skin.bonesPerVertex)
    {
    case 1:
        bones[0] = static_cast<const int32_t*>(skin.boneInfluences)[v];
        weights[0] = 1.0f;
        count = 1;
        break;
    case 2:
    {
        const BoneWeights2& w = static_cast<const BoneWeights2*>(skin.boneInfluences)[v];
        for (int k = 0; k < 2; ++k)
            weights[k] = w.weight[k], bones[k] = w.boneIndex[k];
        count = 2;
        break;
    }
    case 4:
    {
        const BoneWeights4& w = static_cast<const BoneWeights4*>(skin.boneInfluences)[v];
        for (int k = 0; k < 4; ++k)
            weights[k] = w.weight[k], bones[k] = w.boneIndex[k];
        count = 4;
        break;
    }
    default: return;
    }
    float m[16] = {};
    for (int k = 0; k < count; ++k)
    {
        // A bone index outside the pose adds nothing (it is never read).
        if (bones[k] < 0 || bones[k] >= skin.boneCount)
            continue;
        const float* b = skin.skinMatrices[bones[k]].m_Data;
        for (int e = 0; e < 16; ++e)
            m[e] += weights[k] * b[e];
    }
    // The old coordinates are copied first because p is overwritten in place: p[1] and p[2] still
    // need the original x. The matrix is stored by columns, with the translation in elements 12 to
    // 14, which the normal leaves out.
    const float x = p[0], y = p[1], z = p[2];
    p[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    p[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    p[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
    const float nx = n[0], ny = n[1], nz = n[2];
    n[0] = m[0] * nx + m[4] * ny + m[8] * nz;
    n[1] = m[1] * nx + m[5] * ny + m[9] * nz;
    n[2] = m[2] * nx + m[6] * ny + m[10] * nz;
}
} // namespace

// Fetches one corner for each of four particles and deforms it: blend shapes first, then bones,
// since the bone matrices act on the already shaped vertex. Each lane may use a different
// primitive and corner. The primitive numbers must be below primitiveCount.
void GatherMeshCorners(const MeshSamplingSource& s, const uint32_t primitive[4], const uint32_t corner[4], ShapeFloat4 position[3],
    ShapeFloat4 normal[3], ShapeUInt4& color, bool& hasColor)
{
    uint32_t vertex[4];
    for (int k = 0; k < 4; ++k)
    {
        const MeshPrimitive& p = s.primitives[primitive[k]];
        vertex[k] = corner[k] == 0 ? p.vertex0 : (corner[k] == 1 ? p.vertex1 : p.vertex2);
    }
    // Grouped by axis, four lanes each: lane k of an axis is at 4 * axis + k, so the y of lane 2
    // is pos[6]. The blend-shape call and the final vector loads both use this layout.
    float pos[12], nrm[12];
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f v = ReadVector(s.positions, s.positionStride, vertex[k]);
        const Vector3f n = s.normals != nullptr ? ReadVector(s.normals, s.normalStride, vertex[k]) : Vector3f(0.0f, 0.0f, 0.0f);
        pos[k] = v.x, pos[4 + k] = v.y, pos[8 + k] = v.z;
        nrm[k] = n.x, nrm[4 + k] = n.y, nrm[8 + k] = n.z;
    }
    if (s.skinning != nullptr)
    {
        const SkinningData& skin = *s.skinning;
        if (skin.blendShapeCount > 0 && skin.blendShapes != nullptr)
        {
            BlendShapeApplyJob job;
            job.hasNormals = s.normals != nullptr;
            job.weights = skin.blendShapeWeights;
            job.weightCount = skin.blendShapeCount;
            job.blendShapes = skin.blendShapes;
            ApplyBlendShapesToSampledVertices(job, vertex, pos, nrm);
        }
        for (int k = 0; k < 4; ++k)
        {
            float p[3] = {pos[k], pos[4 + k], pos[8 + k]}, n[3] = {nrm[k], nrm[4 + k], nrm[8 + k]};
            SkinVertex(skin, vertex[k], p, n);
            pos[k] = p[0], pos[4 + k] = p[1], pos[8 + k] = p[2];
            nrm[k] = n[0], nrm[4 + k] = n[1], nrm[8 + k] = n[2];
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        position[axis] = ShapeFloat4{pos[4 * axis], pos[4 * axis + 1], pos[4 * axis + 2], pos[4 * axis + 3]};
        normal[axis] = ShapeFloat4{nrm[4 * axis], nrm[4 * axis + 1], nrm[4 * axis + 2], nrm[4 * axis + 3]};
    }
    // It depends on the source alone, so it is the same for all lanes and all corners. When false,
    // the colour is just white and the caller replaces it with the slot colours.
    hasColor = s.colors != nullptr;
    color = ShapeUInt4{kWhite, kWhite, kWhite, kWhite};
    if (hasColor)
        for (int k = 0; k < 4; ++k)
            color[k] = ReadVertexColor(s, vertex[k]);
}

namespace
{
ShapeUInt4 SlotColors(const MeshSamplingSource& s, const uint32_t primitive[4])
{
    ShapeUInt4 c = {kWhite, kWhite, kWhite, kWhite};
    for (int k = 0; k < 4; ++k)
    {
        const int32_t slot = s.primitives[primitive[k]].colorSlot;
        if (slot >= 0 && size_t(slot) < s.slotColorCount)
            c[k] = s.slotColors[slot];
    }
    return c;
}

// Runs after deformation and blending. The normal is not brought back to unit length here, so the
// shift is the offset times the normal's present length.
void ApplyNormalOffset(const MeshSamplingSource& s, MeshSampleGroup& g)
{
    for (int axis = 0; axis < 3; ++axis)
        g.position[axis] += s.normalOffset * g.normal[axis];
}

// The weighted sums of three corners' positions, normals and colours (the colours as saturating
// sums of each corner times its weight byte).
MeshSampleGroup BlendCorners(const MeshSamplingSource& s, const uint32_t primitive[4], const ShapeFloat4 w[3])
{
    MeshSampleGroup g;
    for (int axis = 0; axis < 3; ++axis)
        g.position[axis] = g.normal[axis] = ShapeSplat(0.0f);
    ShapeUInt4 sum[4] = {};
    bool hasColor = false;
    for (uint32_t c = 0; c < 3; ++c)
    {
        const uint32_t corner[4] = {c, c, c, c};
        ShapeFloat4 p[3], n[3];
        ShapeUInt4 color;
        GatherMeshCorners(s, primitive, corner, p, n, color, hasColor);
        for (int axis = 0; axis < 3; ++axis)
        {
            g.position[axis] += w[c] * p[axis];
            g.normal[axis] += w[c] * n[axis];
        }
        if (hasColor)
        {
            // The conversion goes through signed integers and truncates toward zero, so a weight
            // that rounding left slightly below 0 becomes 0. A weight of 0.5 gives the byte 127,
            // which is then copied into all four channels for MultiplyMeshColors.
            const ShapeUInt4 weightByte = __builtin_convertvector(__builtin_convertvector(w[c] * 255.0f, ShapeInt4), ShapeUInt4);
            const ShapeUInt4 byteWeight = weightByte | (weightByte << 8) | (weightByte << 16) | (weightByte << 24);
            const ShapeUInt4 product = MultiplyMeshColors(color, byteWeight);
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += (product >> (8 * ch)) & 0xFFu;
        }
    }
    if (hasColor)
    {
        g.color = ShapeUInt4{0u, 0u, 0u, 0u};
        for (int ch = 0; ch < 4; ++ch)
        {
            // The cap keeps a sum above 255 from spilling into the next channel when the four are
            // shifted together.
            const ShapeUInt4 saturated = ShapeUInt4{std::min(sum[ch][0], 255u), std::min(sum[ch][1], 255u), std::min(sum[ch][2], 255u),
                std::min(sum[ch][3], 255u)};
            g.color |= saturated << (8 * ch);
        }
    }
    else
        g.color = SlotColors(s, primitive);
    ApplyNormalOffset(s, g);
    return g;
}
} // namespace

// Places particles on vertices by drawing a primitive and then a corner. A vertex shared by
// several primitives comes up more often. primitiveCount must not be 0, as it is the divisor
// below.
MeshSampleGroup SampleMeshVertices(const MeshSamplingSource& s, ParticleRandom4& random)
{
    // Every primitive is equally likely, whatever its weight.
    const ShapeUInt4 pick = DrawMeshWords(random) % uint32_t(s.primitiveCount);
    // For segments the divisor is 2, so the repeated third vertex is not drawn as a corner of its
    // own.
    const ShapeUInt4 cornerPick = DrawMeshWords(random) % s.cornersPerPrimitive;
    const uint32_t primitive[4] = {pick[0], pick[1], pick[2], pick[3]};
    const uint32_t corner[4] = {cornerPick[0], cornerPick[1], cornerPick[2], cornerPick[3]};
    MeshSampleGroup g;
    bool hasColor = false;
    GatherMeshCorners(s, primitive, corner, g.position, g.normal, g.color, hasColor);
    if (!hasColor)
        g.color = SlotColors(s, primitive);
    ApplyNormalOffset(s, g);
    return g;
}

// Places particles along primitive outlines. The primitive is chosen by weight, then a second draw
// gives the point on its outline, and BlendCorners mixes the corners.
MeshSampleGroup SampleMeshEdges(const MeshSamplingSource& s, ParticleRandom4& random)
{
    const ShapeFloat4 u = ShapeUniform(DrawMeshWords(random));
    uint32_t primitive[4];
    for (int k = 0; k < 4; ++k)
        primitive[k] = ChooseMeshPrimitive(s, u[k]);
    // Each edge equally likely whatever its length: w in [0, 3) walks c0→c1, c1→c2, c2→c0.
    const ShapeFloat4 w = 3.0f * ShapeUniform(DrawMeshWords(random));
    auto clamp01 = [](ShapeFloat4 x) { return ShapeSelect(x < 0.0f, ShapeSplat(0.0f), ShapeSelect(x > 1.0f, ShapeSplat(1.0f), x)); };
    // The clamped ramps give three weights that sum to 1 without branches. For w = 1.25, A = 0 and
    // C = 0.25, so the weights are 0, 0.75 and 0.25, a quarter of the way from c1 to c2. At w = 3
    // they return to c0.
    const ShapeFloat4 A = clamp01(w - 2.0f), C = clamp01(w - 1.0f);
    const ShapeFloat4 weights[3] = {A + clamp01(1.0f - w), clamp01(w) - C, C - A};
    return BlendCorners(s, primitive, weights);
}

// Places particles inside primitives, using weight for the choice and two more draws for the
// point. Since larger triangles are picked in proportion to their area, the density is even over
// the surface.
MeshSampleGroup SampleMeshTriangles(const MeshSamplingSource& s, ParticleRandom4& random)
{
    const ShapeFloat4 u = ShapeUniform(DrawMeshWords(random));
    uint32_t primitive[4];
    for (int k = 0; k < 4; ++k)
        primitive[k] = ChooseMeshPrimitive(s, u[k]);
    ShapeFloat4 a = ShapeUniform(DrawMeshWords(random));
    ShapeFloat4 b = ShapeUniform(DrawMeshWords(random));
    // The pair (a, b) fills a unit square, and half of it lies outside the triangle. Mirroring
    // that half back keeps the spread even without drawing again: 0.8 and 0.7 become 0.2 and 0.3,
    // leaving 0.5 for the third corner.
    const ShapeInt4 outside = a + b > 1.0f;
    a = ShapeSelect(outside, 1.0f - a, a);
    b = ShapeSelect(outside, 1.0f - b, b);
    // On a segment the third corner repeats the second, so the blended point still lies on the
    // segment.
    const ShapeFloat4 weights[3] = {a, b, 1.0f - a - b};
    return BlendCorners(s, primitive, weights);
}
