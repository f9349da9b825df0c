// The particle renderer's cached geometry description: the active stream list, layout and vertex
// format under a hash of the list; the meshes of mesh particles resolved from the stored
// references (strips converted to triangle lists); and each frame's mesh draw data with its
// totals under the index format's vertex limit. Main thread.
#include <cmath>
#include <cstring>

#include <xxhash.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/MeshParticleGeometry.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr uint32_t kStreamListHashSeed = 0x8F37154Bu;
// Offset of the per-particle random value that picks one of several meshes.

ParticleMeshStreamInfo GetMeshStreamInfo(const Mesh& mesh)
{
    // The UV count is the highest channel present plus one, not the number of channels: a mesh
    // with only channels 0 and 2 reports 3.
    ParticleMeshStreamInfo info;
    const VertexData& vertices = mesh.GetVertexData();
    for (int k = 0; k < 4; ++k)
        if (vertices.GetChannel(kShaderChannelTexCoord0 + k).dimension != 0)
            info.uvChannelCount = k + 1;
    info.hasNormals = vertices.GetChannel(kShaderChannelNormal).dimension != 0;
    info.hasTangents = vertices.GetChannel(kShaderChannelTangent).dimension != 0;
    return info;
}

// The geometry reads the vertex bytes, so a nonzero vertex count alone is not enough.
bool HoldsVertexData(const SharedMeshData& data)
{
    return data.GetVertexCount() != 0 && data.m_VertexData.GetDataSize() != 0;
}
} // namespace

uint32_t HashParticleStreamList(const uint8_t* list)
{
    // Covers the whole fixed-size list, so the bytes after the last used entry count too and must
    // be filled the same way each time.
    return XXH32(list, kParticleStreamListSize, kStreamListHashSeed);
}

uint32_t ParticleSystemRenderer::UpdateVertexLayout()
{
    // A hash of 0 means that the layout is out of date. Code that changes the streams, the render
    // mode or the first mesh has to reset it to 0, or the old stride and format stay in use.
    if (m_LayoutHash != 0)
        return m_LayoutHash;
    ++m_LayoutResolveCount;
    m_VertexStride = m_PackedSize = m_UVStreamCount = 0;
    ParticleMeshStreamInfo meshInfo;
    const bool haveMesh = m_Meshes[0] != nullptr;
    // Only the first resolved mesh decides which mesh channels the streams can use; without one
    // the resolver gets a null pointer.
    if (haveMesh)
        meshInfo = GetMeshStreamInfo(*m_Meshes[0]);
    const uint16_t extra =
        ResolveParticleStreamList(m_UseCustomVertexStreams, m_VertexStreams, m_RenderMode, haveMesh ? &meshInfo : nullptr, m_ActiveStreams);
    ParticleVertexLayout layout;
    ComputeParticleVertexLayout(m_ActiveStreams, m_UseCustomVertexStreams, extra, layout);
    m_VertexStride = layout.stride;
    m_PackedSize = layout.packedSize;
    m_UVStreamCount = layout.uvCount;
    m_NeedsNoiseTotal = layout.needsNoiseTotal ? 1 : 0;
    m_NeedsNoiseStep = layout.needsNoiseStep ? 1 : 0;
    ChannelInfoArray channels;
    MakeDefaultVertexChannelsInfo(layout.channelMask, layout.channels, channels);
    m_RenderData.vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    // Set last, since a nonzero hash marks the fields above as valid.
    m_LayoutHash = HashParticleStreamList(m_ActiveStreams);
    return m_LayoutHash;
}

// Turns a strip into separate triangles with 32-bit indices, replacing what the output held. The
// strip 0, 1, 2, 3 becomes 0, 1, 2 and 2, 1, 3.
void ConvertParticleMeshStrip(const void* indices, uint32_t count, uint32_t indexSize, dynamic_array<uint32_t>& out)
{
    out.clear();
    // The count check also keeps count - 2 from wrapping around in the reserve below.
    if (indices == nullptr || count < 3)
        return;
    auto at = [&](uint32_t i) -> uint32_t {
        if (indexSize == 4)
        {
            uint32_t v;
            // Copying the bytes avoids any alignment demand on the index pointer. An index size
            // other than 4 is read as 16-bit.
            std::memcpy(&v, static_cast<const uint8_t*>(indices) + 4u * i, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(indices) + 2u * i, 2);
        return v;
    };
    out.reserve(3u * (count - 2));
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        uint32_t a = at(j), b = at(j + 1);
        const uint32_t c = at(j + 2);
        // Triangles with a repeated index have no area and are dropped. The position j still
        // advances, so the winding of later triangles keeps following their place in the strip.
        if (a == b || b == c || a == c)
            continue;
        // Odd triangles of a strip run the other way round, so two corners are swapped to give the
        // whole list one winding.
        if (j & 1u)
        {
            const uint32_t swap = a;
            a = b;
            b = swap;
        }
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    }
}

void ParticleSystemRenderer::ResolveMeshes()
{
    // Rewrites the strip indices that the last frame's geometry jobs may still read.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->SyncRenderJobs();
    // From here i walks the stored references and k counts the accepted meshes, packing them to
    // the front. As k never passes i, clearing slot i for a skipped mesh cannot touch one already
    // accepted.
    m_LargestMeshExtent = 0.0f;
    int k = 0;
    for (int i = 0; i < kParticleMaxMeshes; ++i)
    {
        m_Meshes[i] = nullptr;
        Mesh* mesh = m_Mesh[i].Dereference();
        bool rejected = false;
        if (mesh != nullptr && !mesh->IsReadable() && !mesh->GetKeepVertices() && IsWorldPlaying())
        {
            WarningStringObject(Format("No mesh data available for mesh %s on particle system %s. Make sure Read/Write Enabled is set in "
                                       "the importer to work on the particle system renderer",
                                    mesh->GetName(), GetName()),
                GetInstanceID());
            // Dropping the stored reference also stops the warning from repeating at the next
            // resolve.
            m_Mesh[i] = PPtr<Mesh>();
            rejected = true;
        }
        // Only meshes with exactly one submesh are accepted.
        if (mesh == nullptr || rejected || mesh->GetSubMeshCount() != 1)
        {
            m_MeshUsers[i].Clear();
            m_ConvertedIndices[i].clear_and_free();
            continue;
        }
        m_Meshes[k] = mesh;
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        // An empty converted list tells CheckParticleMeshes to use the mesh's own index buffer, so
        // the list is freed for topologies other than strips.
        if (subMesh.topology == kPrimitiveTriangleStrip)
            // Read in the mesh's own index format: 32-bit strips are not 16-bit pairs.
            ConvertParticleMeshStrip(mesh->GetSubMeshIndexData(0), subMesh.indexCount, mesh->GetSharedData().GetIndexSize(),
                m_ConvertedIndices[k]);
        else
            m_ConvertedIndices[k].clear_and_free();
        // Looks through all the links, not just slot k, so a mesh used in two slots is registered
        // once.
        bool linked = false;
        for (UserList& link : m_MeshUsers)
            linked |= mesh->GetUsers().IsLinkedWith(link);
        if (!linked)
        {
            m_MeshUsers[i].Clear();
            m_MeshUsers[k].Clear();
            mesh->GetUsers().AddUser(m_MeshUsers[k]);
        }
        const Vector3f& e = mesh->GetLocalAABB().m_Extent;
        // The length of the extent vector: (1, 2, 2) gives 3. The largest over the accepted meshes
        // is kept.
        const float extent = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        if (extent > m_LargestMeshExtent)
            m_LargestMeshExtent = extent;
        ++k;
    }
}

// Nulls each pointer after its release, so a second call does nothing. Index pointers into the
// shared data must not be used afterwards.
void ReleaseParticleMeshDrawData(ParticleMeshDrawData& data)
{
    for (int i = 0; i < data.meshCount; ++i)
        if (data.meshes[i].sharedData != nullptr)
        {
            data.meshes[i].sharedData->Release();
            data.meshes[i].sharedData = nullptr;
        }
}

// On true the caller owns one reference per entry of the draw data and must release them; on false
// they are already released.
bool CheckParticleMeshes(ParticleSystemRenderer& renderer, ParticleMeshDrawData& out, const ParticleSystem& system,
    bool supports32BitIndices)
{
    // Overwrites the old contents without releasing them, so the draw data must hold no references
    // on entry.
    out = ParticleMeshDrawData();
    const ParticleSystemParticles& particles = system.GetParticles();
    const size_t particleCount = particles.GetParticleCount();
    int n = 0;
    // Stops at the first empty slot or mesh without vertex data, so later meshes are not used even
    // if they are valid.
    while (n < kParticleMaxMeshes && renderer.GetResolvedMesh(n) != nullptr && HoldsVertexData(renderer.GetResolvedMesh(n)->GetSharedData()))
        ++n;
    out.meshCount = n;
    for (int i = 0; i < n; ++i)
    {
        const Mesh& mesh = *renderer.GetResolvedMesh(i);
        ParticleMeshEntry& entry = out.meshes[i];
        entry.sharedData = mesh.AcquireSharedMeshData();
        const dynamic_array<uint32_t>& converted = renderer.GetConvertedIndices(i);
        if (!converted.empty())
        {
            // Points into the renderer's own array, which ResolveMeshes rewrites; that is why it
            // syncs the render jobs first.
            entry.indices = converted.data();
            entry.indexCount = static_cast<int32_t>(converted.size());
            entry.indexFormat = kMeshIndexFormat32;
        }
        else
        {
            entry.indices = entry.sharedData->m_IndexBuffer.data();
            entry.indexCount = static_cast<int32_t>(entry.sharedData->m_IndexBuffer.size() / entry.sharedData->GetIndexSize());
            entry.indexFormat = entry.sharedData->m_IndexFormat;
        }
    }
    // One format serves all the meshes, and the loop ends with the first mesh that makes it
    // nonzero.
    for (int i = 0; i < n && out.indexFormat == 0; ++i)
    {
        out.indexFormat = out.meshes[i].indexFormat;
        // Counts as if each particle used this mesh, in 64 bits so that the product cannot wrap.
        // With 1000 vertices, 65 particles stay below the threshold and 66 reach it.
        if (supports32BitIndices && static_cast<uint64_t>(out.meshes[i].sharedData->GetVertexCount()) * particleCount >= 65536u)
            out.indexFormat = kMeshIndexFormat32;
        if (!renderer.GetConvertedIndices(i).empty())
            out.indexFormat = kMeshIndexFormat32;
    }
    const uint32_t limit = supports32BitIndices ? 4294967295u : 65535u;
    bool exceeding = false;
    if (n > 0)
    {
        for (size_t p = 0; p < particleCount; ++p)
        {
            // The generators' own rule, so that the budget and the geometry agree on every mesh.
            const int chosen = n > 1 ? ChooseParticleMesh(ParticleStreamRandom(particles.randomSeed[p], kParticleMeshChoiceOffset), n) : 0;
            const ParticleMeshEntry& entry = out.meshes[chosen];
            const uint64_t vertices = entry.sharedData->GetVertexCount();
            // The total stays strictly below the limit. With 100 vertices per mesh and a limit of
            // 65535, 655 particles give 65500 and the next one ends the loop, so it and those
            // after it are left out of both totals.
            if (out.vertexTotal + vertices >= limit)
            {
                exceeding = true;
                break;
            }
            out.vertexTotal += static_cast<uint32_t>(vertices);
            out.indexTotal += static_cast<uint32_t>(entry.indexCount);
        }
    }
    if (exceeding && out.vertexTotal != 0)
    {
        // Only an estimate, as it takes the first mesh for each particle. Without 32-bit indices
        // it is raised to 65536, so the message does not quote a number below the limit.
        size_t estimate = static_cast<size_t>(out.meshes[0].sharedData->GetVertexCount()) * particleCount;
        if (!supports32BitIndices && estimate < 65536u)
            estimate = 65536u;
        WarningString(Format("Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %u)", estimate,
            limit));
    }
    if (out.indexFormat == kMeshIndexFormat32 && !supports32BitIndices)
    {
        // The references were taken above, so this failure path has to drop them before returning.
        ReleaseParticleMeshDrawData(out);
        return false;
    }
    return true;
}
