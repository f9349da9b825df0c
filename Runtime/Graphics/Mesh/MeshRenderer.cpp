#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace MeshRendererDetail
{
void InitializeMeshRendererClass()
{
    MeshRenderer::InitializeClass();
}

const bool kMeshRendererAttached = AttachClassImplementation(ClassType::MeshRenderer,
    ClassImplementation{&MeshRenderer::Produce, static_cast<int32_t>(sizeof(MeshRenderer)), &InitializeMeshRendererClass, nullptr, nullptr});

Mesh* ResolveMesh(int32_t id)
{
    Object* object = PPtr<Object>(id).Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Mesh) ? static_cast<Mesh*>(object) : nullptr;
}

// Re-points one cached mesh and its user link; true when the mesh changed.
bool Relink(Mesh*& cached, UserList& user, Mesh* resolved)
{
    if (resolved == cached)
        return false;
    if (cached != nullptr)
        cached->GetUsers().RemoveUser(user);
    cached = resolved;
    if (cached != nullptr)
        cached->GetUsers().AddUser(user);
    return true;
}
} // namespace MeshRendererDetail

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, kRendererMesh, mode), m_MeshUser(this), m_AdditionalMeshUser(this)
{
}

MeshRenderer::~MeshRenderer()
{
}

const TypeRecord* MeshRenderer::GetType() const
{
    return &ClassType::MeshRenderer;
}

Object* MeshRenderer::Produce(MemLabelId label, ObjectCreationMode mode)
{
    return ONDREL_NEW(MeshRenderer, label)(label, mode);
}

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::MeshRenderer, kDidModifyMeshBounds, &MeshRenderer::OnMeshChanged, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::MeshRenderer, kDidModifyMesh, &MeshRenderer::OnMeshChanged, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::MeshRenderer, kDidModifyMeshDelete, &MeshRenderer::OnMeshDeleted, &ClassType::Mesh);
}

void MeshRenderer::OnMeshChanged(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void MeshRenderer::OnMeshDeleted(Object* receiver, int, MessageData&)
{
    // The mesh is going: the links go with its user list; only the pointers are dropped here.
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
    renderer.m_CachedMesh = nullptr;
    renderer.m_CachedAdditionalMesh = nullptr;
    renderer.UpdateLocalAABB();
}

void MeshRenderer::CleanupOnMainThread()
{
    m_MeshUser.Clear();
    m_AdditionalMeshUser.Clear();
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
    Renderer::CleanupOnMainThread();
}

void MeshRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetMeshInstanceID(int32_t id)
{
    m_MeshID = id;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    using namespace MeshRendererDetail;
    Mesh* const previous = m_CachedMesh;
    if (Relink(m_CachedMesh, m_MeshUser, ResolveMesh(m_MeshID)) && previous != nullptr)
        ClearStaticBatchInfo();
    Relink(m_CachedAdditionalMesh, m_AdditionalMeshUser, ResolveMesh(m_AdditionalVertexStreams.GetInstanceID()));
    UpdateLocalAABB();
}

AABB MeshRenderer::ComputeLocalAABB() const
{
    if (m_CachedMesh == nullptr)
        return AABB::zero;
    const StaticBatchInfo& batch = m_StaticBatchInfo;
    const uint32_t count = m_CachedMesh->GetSubMeshCount();
    if (batch.subMeshCount == 0 || count == 0)
        return m_CachedMesh->GetLocalAABB();
    // A stored range may reach past the mesh: only the submeshes it has count.
    const uint32_t first = std::min<uint32_t>(batch.firstSubMesh, count - 1);
    const uint32_t end = std::min<uint32_t>(static_cast<uint32_t>(batch.firstSubMesh) + batch.subMeshCount, count);
    if (end <= first + 1)
        return m_CachedMesh->GetSubMesh(first).localAABB;
    Vector3f minimum = m_CachedMesh->GetSubMesh(first).localAABB.GetMin();
    Vector3f maximum = m_CachedMesh->GetSubMesh(first).localAABB.GetMax();
    for (uint32_t s = first + 1; s < end; ++s)
    {
        const AABB& box = m_CachedMesh->GetSubMesh(s).localAABB;
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        minimum = Vector3f(std::min(minimum.x, lo.x), std::min(minimum.y, lo.y), std::min(minimum.z, lo.z));
        maximum = Vector3f(std::max(maximum.x, hi.x), std::max(maximum.y, hi.y), std::max(maximum.z, hi.z));
    }
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

void MeshRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localBounds = ComputeLocalAABB();
    MarkTransformChanged();
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && m_StaticBatchInfo.subMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", static_cast<TransferMetaFlags>(1));
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
