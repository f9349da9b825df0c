#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderNodeFlatten.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Transform/Transform.h"

namespace MeshRendererDetail
{
void InitializeMeshRendererClass()
{
    MeshRenderer::InitializeClass();
}

void CleanupMeshRendererClass()
{
    MeshRenderer::CleanupClass();
}

const bool kMeshRendererAttached = AttachClassImplementation(ClassType::MeshRenderer,
    ClassImplementation{&MeshRenderer::Produce, static_cast<int32_t>(sizeof(MeshRenderer)), &InitializeMeshRendererClass, nullptr,
        &CleanupMeshRendererClass});

constexpr uint8_t kPendingUpload = Mesh::kDirtyVertexData | Mesh::kDirtyIndexData;

bool HasPendingUpload(const Mesh* mesh)
{
    return mesh != nullptr && (mesh->GetDirtyFlags() & kPendingUpload) != 0;
}

// The transform handler's job data: the table's header, and the renderer of a single update
// (whose transform for rendering may belong to another game object).
using MeshRendererTransformJobData = SingleRendererTransformJobData<MeshRenderer>;

void UpdateMeshRendererTransform(MeshRenderer& renderer, const MeshRendererTransformJobData* data)
{
    Transform* transform = renderer.GetTransformForRendering();
    if (transform == nullptr)
        return;
    RendererTransformInfo& info = renderer.GetTransformInfoInternal();
    Matrix4x4f world;
    transform->GetLocalToWorldMatrix(world);
    info.transformType = transform->GetWorldTransformType();
    const int32_t frame = data != nullptr ? data->header.frame : -1;
    if (renderer.GetTransformFrame() != frame)
    {
        info.prevWorldMatrix = renderer.GetTransformFrame() == -1 ? world : info.worldMatrix;
        renderer.SetTransformFrame(frame);
    }
    info.worldMatrix = world;
    TransformAABB(info.localBounds, world, info.worldBounds);
    // A renderer that is not in the scene has no bounds entry to write.
    const int32_t handle = renderer.GetSceneHandle();
    if (data != nullptr && data->header.sceneBounds != nullptr && handle >= 0)
        data->header.sceneBounds[handle] = info.worldBounds;
}

// The references a walk takes on the mesh most of its nodes share: its geometry and buffer
// records, counted once per node of a run of one mesh and added when the run ends. The records
// are read when the run starts: nothing but an upload (CreateMesh, after a flush) replaces them
// while the main thread flattens, and a worker's walk uploads nothing.
struct MeshReferenceRun
{
    const Mesh* mesh = nullptr;
    SharedMeshData* meshData = nullptr;
    MeshBuffers* meshBuffers = nullptr;
    int32_t pending = 0;

    MeshReferenceRun() = default;
    MeshReferenceRun(const MeshReferenceRun&) = delete;
    MeshReferenceRun& operator=(const MeshReferenceRun&) = delete;
    ~MeshReferenceRun() { Flush(); }

    // One reference on each of the mesh's two records.
    void Take(const Mesh& taken)
    {
        if (&taken != mesh)
        {
            Flush();
            mesh = &taken;
            meshData = const_cast<SharedMeshData*>(&taken.GetSharedData());
            meshBuffers = const_cast<MeshBuffers*>(&taken.GetMeshBuffersRecord());
        }
        ++pending;
    }
    void Flush()
    {
        if (pending > 0)
        {
            meshData->AddRefs(pending);
            meshBuffers->AddRefs(pending);
        }
        mesh = nullptr;
        pending = 0;
    }
};

// The references a walk takes on the records most of its nodes share (the mesh's geometry and
// buffers, the material's record): counted here and added once per run of equal records.
struct FlattenReferences
{
    MeshReferenceRun mesh;
    ThreadSharedReferenceBatch<SharedMaterialData> materials;

    void Flush()
    {
        mesh.Flush();
        materials.Flush();
    }
};

// The node's mesh id, its draw record (filled by `fill`, from the page buffer) and callbacks.
template <class Fill>
void AttachMeshRenderData(RenderNode& node, LinearBlockBuffer& pageBuffer, const Mesh& mesh, Fill&& fill)
{
    node.geometryID = static_cast<int32_t>(mesh.GetInternalMeshID());
    MeshRenderData* record = new (pageBuffer.Allocate(sizeof(MeshRenderData))) MeshRenderData();
    fill(*record);
    node.customData = record;
    node.drawCallback = &DrawMeshRenderNode;
    node.drawMultipleCallback = &DrawMeshRenderNodes;
    node.cleanupCallback = &CleanupMeshRenderNode;
}

// A walk's draw record: the mesh's own geometry and buffer records, as AcquireSharedMeshData and
// AcquireMeshBuffers hand them out, with their references counted in the walk's run (only the
// counts change here); an additional-streams mesh is rare, and its references are taken at once,
// leaving the run to the mesh most nodes share. Written once, field by field.
void WriteWalkMeshRenderData(MeshRenderData& record, const Mesh& mesh, const Mesh* additional, int32_t rendererInstanceID,
    FlattenReferences& references)
{
    references.mesh.Take(mesh);
    record.meshData = references.mesh.meshData;
    record.meshBuffers = references.mesh.meshBuffers;
    record.additionalMeshData = additional != nullptr ? additional->AcquireSharedMeshData() : nullptr;
    record.additionalMeshBuffers = additional != nullptr ? additional->AcquireMeshBuffers() : nullptr;
    record.rendererInstanceID = rendererInstanceID;
    record.stream0Replacement = nullptr;
    record.appendedNormalStream = nullptr;
}

// What a walk reads first of a renderer: its pointer and, for a mesh renderer, its mesh.
struct WalkHead
{
    const MeshRenderer* renderer = nullptr; // null: the run of mesh renderers ends here
    Mesh* mesh = nullptr;
};

[[gnu::always_inline]] inline WalkHead ReadWalkHead(const RenderNodePrepareContext& context, int32_t position)
{
    WalkHead head;
    if (position >= static_cast<int32_t>(context.end))
        return head;
    BaseRenderer* base = context.sceneList.entries[context.visibleIndices[position]].renderer;
    if (base == nullptr || base->GetRendererType() != kRendererMesh)
        return head;
    head.renderer = static_cast<const MeshRenderer*>(static_cast<Renderer*>(base));
    head.mesh = head.renderer->GetCachedMesh();
    return head;
}

// Nodes of the main-thread walk's common case, from the context's position on, in a loop of its
// own: renderers that draw the mesh of the walk's current reference run without additional
// streams, outside an LOD group, whose only material slot names the material the walk resolved
// last, while the preparation does not ask for the lighting step and the page has room for their
// records. What is the same for all of them (mesh records and id, the material's record, the
// callbacks, the page's room) is read once, the references are counted once for the whole
// stretch, and each node is written in one pass. The nodes, records and references are those
// the general step gives. Stops at the first renderer it does not take; the general step takes
// that one.
void FlattenCommonMeshRenderers(RenderNodePrepareContext& context, FlattenReferences& references, const RenderNodeFlattener::MaterialRun& run)
{
    const Mesh* const mesh = references.mesh.mesh;
    LinearBlockBuffer& pageBuffer = *context.pageBuffer;
    constexpr uint32_t kRecordBytes = sizeof(RenderNodeMaterial) + sizeof(MeshRenderData);
    static_assert(sizeof(RenderNodeMaterial) % 8 == 0 && sizeof(MeshRenderData) % 8 == 0, "records carved back to back");
    const int32_t start = context.position;
    const int32_t end = static_cast<int32_t>(context.end);
    // The room left in the page: the stretch's records are carved from its start, back to back,
    // where one Allocate per record would put them.
    const uint32_t room = pageBuffer.GetPage() != nullptr ? pageBuffer.GetPageSize() - pageBuffer.GetUsed() : 0;
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(end, int64_t(start) + room / kRecordBytes));
    const RendererSceneEntry* const entries = context.sceneList.entries;
    const int32_t* const visible = context.visibleIndices;
    RenderNode* node = context.nodes + context.writeIndex;
    uint8_t* records = pageBuffer.GetPage() + pageBuffer.GetUsed();
    const int32_t runID = run.id;
    const RenderNodeMaterial material = run.record;
    SharedMeshData* const meshData = references.mesh.meshData;
    MeshBuffers* const meshBuffers = references.mesh.meshBuffers;
    RenderNodeFlattener::TypeNodeData type{&DrawMeshRenderNode, &DrawMeshRenderNodes, &CleanupMeshRenderNode, 0,
        static_cast<int32_t>(mesh->GetInternalMeshID()), nullptr, 1, nullptr};
    int32_t position = start;
    for (; position < limit; ++position)
    {
        const RendererSceneEntry& entry = entries[visible[position]];
        const BaseRenderer* const base = entry.renderer;
        if (base == nullptr || base->GetRendererType() != kRendererMesh ||
            (entry.cullingFlags & (RendererSceneEntry::kRemovedWhileBusyBit | RendererSceneEntry::kLODGroupMask)) != 0)
            break;
        const MeshRenderer& renderer = *static_cast<const MeshRenderer*>(static_cast<const Renderer*>(base));
        if (renderer.GetCachedMesh() != mesh || renderer.GetCachedAdditionalMesh() != nullptr)
            break;
        const dynamic_array<int32_t>& ids = renderer.GetMaterialIDs();
        if (ids.size() != 1 || ids[0] != runID)
            break;
        RenderNodeFlattener::PrefetchAhead(entries, visible, position, end);
        RenderNodeMaterial* const slot = reinterpret_cast<RenderNodeMaterial*>(records);
        MeshRenderData* const record = reinterpret_cast<MeshRenderData*>(records + sizeof(RenderNodeMaterial));
        records += kRecordBytes;
        *slot = material;
        record->meshData = meshData;
        record->additionalMeshData = nullptr;
        record->meshBuffers = meshBuffers;
        record->additionalMeshBuffers = nullptr;
        record->rendererInstanceID = renderer.GetInstanceID();
        record->stream0Replacement = nullptr;
        record->appendedNormalStream = nullptr;
        type.materials = slot;
        type.customData = record;
        // May batch unless the node-flag switch is set; the instancing keywords unless statically batched.
        type.batchingKey = (renderer.GetNodeFlagSwitch() ? 0u : DrawBatcher::kKeyMayBatch) +
                           (renderer.GetStaticBatchInfo().subMeshCount == 0 ? DrawBatcher::kKeyInstancingKeywords : 0u);
        RenderNodeFlattener::WriteComponentNode(renderer, entry.layer, type, *node);
        ++node;
    }
    const int32_t count = position - start;
    if (count == 0)
        return;
    // The stretch's records as one block: the room they were written into.
    pageBuffer.Allocate(static_cast<size_t>(count) * kRecordBytes);
    references.mesh.pending += count;
    for (int32_t i = 0; i < count; ++i)
        references.materials.Take(material.sharedMaterial);
    context.writeIndex += static_cast<uint32_t>(count);
    context.position = position;
}

// One walk over a run of mesh renderers; the worker variant leaves renderers whose meshes wait
// for an upload to the main thread. Every step is inline here: per renderer the walk is a few
// loads of the renderer (requested well ahead) and the node's stores. A node's work is longer
// than the processor's window of instructions in flight, so the chain of loads that starts a
// renderer (scene entry, renderer, type, mesh) is read one renderer early, while the previous
// node is written, instead of waiting at the top of each step.
template <bool kOnWorker>
void FlattenMeshRenderers(RenderNodePrepareContext& context)
{
    // Flushed when the walk returns (the destructors), before any node it wrote can be released.
    FlattenReferences references;
    RenderNodeFlattener::MaterialRun materialRun;
    const uint32_t flags = context.GetFlags();
    WalkHead next = ReadWalkHead(context, context.position);
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        if (!kOnWorker && materialRun.id != 0 && references.mesh.mesh != nullptr && (flags & kPrepareFlattenLightingData) == 0)
        {
            const int32_t before = context.position;
            FlattenCommonMeshRenderers(context, references, materialRun);
            if (context.position != before)
            {
                if (context.position >= static_cast<int32_t>(context.end))
                    break;
                next = ReadWalkHead(context, context.position);
            }
        }
        const WalkHead head = next;
        next = ReadWalkHead(context, context.position + 1);
        if (head.renderer == nullptr)
            break;
        if ((context.Entry().cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0)
            continue;
        const MeshRenderer& renderer = *head.renderer;
        Mesh* mesh = head.mesh;
        if (mesh == nullptr)
            continue;
        if (kOnWorker)
        {
            // Uploads belong to the main thread: the renderer waits for it there.
            if (HasPendingUpload(mesh) || HasPendingUpload(renderer.GetCachedAdditionalMesh()))
            {
                context.DeferToMainThread();
                continue;
            }
        }
        else if (HasPendingUpload(mesh))
        {
            // The upload copies buffers that look unshared: the promised references count first.
            references.Flush();
            materialRun.Forget();
            mesh->CreateMesh();
            // The upload tells the mesh's users: what was read ahead is read again.
            next = ReadWalkHead(context, context.position + 1);
        }
        const Mesh* additional = renderer.GetCachedAdditionalMesh();
        RenderNode& node = context.nodes[context.writeIndex];
        RenderNodeFlattener::ClearUnwrittenBytes(node);
        if (!RenderNodeFlattener::RendererData<kOnWorker>(context, renderer, node, flags, &references.materials, kOnWorker ? nullptr : &materialRun))
            continue;
        node.geometryID = static_cast<int32_t>(mesh->GetInternalMeshID());
        MeshRenderData* record = static_cast<MeshRenderData*>(context.pageBuffer->Allocate(sizeof(MeshRenderData)));
        WriteWalkMeshRenderData(*record, *mesh, additional, renderer.GetInstanceID(), references);
        node.customData = record;
        node.drawCallback = &DrawMeshRenderNode;
        node.drawMultipleCallback = &DrawMeshRenderNodes;
        node.cleanupCallback = &CleanupMeshRenderNode;
        // The mesh flags are the node's batching key: it may batch unless the node-flag switch is
        // set, and it takes the instancing keywords unless it is statically batched.
        node.batchingKey = (renderer.GetNodeFlagSwitch() ? 0u : DrawBatcher::kKeyMayBatch) +
                           (node.staticBatchInfo.subMeshCount == 0 ? DrawBatcher::kKeyInstancingKeywords : 0u);
        ++context.writeIndex;
    }
}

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
    using namespace MeshRendererDetail;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::MeshRenderer, kDidModifyMeshBounds, &MeshRenderer::OnMeshChanged, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::MeshRenderer, kDidModifyMesh, &MeshRenderer::OnMeshChanged, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::MeshRenderer, kDidModifyMeshDelete, &MeshRenderer::OnMeshDeleted, &ClassType::Mesh);
    RegisterRenderCallbacks();
}

void MeshRenderer::RegisterRenderCallbacks()
{
    using namespace MeshRendererDetail;
    RegisterRenderNodeCallbacks(kRendererMesh, &MeshRenderer::FlattenRenderNodes, &MeshRenderer::FlattenRenderNodesThreaded);
    RegisterRendererTransformHandler(kRendererMesh, &MeshRenderer::OnTransformChanged, &MeshRendererTransformJobData::Create,
        &MeshRendererTransformJobData::CreateSingle, &DefaultFreeRendererJobData);
}

void MeshRenderer::CleanupClass()
{
    UnregisterRenderNodeCallbacks(kRendererMesh);
    if (RendererTransformHandlers* table = GetRendererTransformHandlers())
        table->UnregisterRendererTransformHandler(kRendererMesh);
}

void MeshRenderer::FlattenRenderNodes(RenderNodePrepareContext& context)
{
    MeshRendererDetail::FlattenMeshRenderers<false>(context);
}

void MeshRenderer::FlattenRenderNodesThreaded(RenderNodePrepareContext& context)
{
    MeshRendererDetail::FlattenMeshRenderers<true>(context);
}

void MeshRenderer::CompleteRenderNode(RenderNode& node, LinearBlockBuffer& pageBuffer) const
{
    MeshRendererDetail::AttachMeshRenderData(node, pageBuffer, *m_CachedMesh, [this](MeshRenderData& record) {
        FillMeshRenderData(record, *m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID(), nullptr, nullptr);
    });
}

int MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    if (m_CachedMesh == nullptr)
        return -1;
    if (MeshRendererDetail::HasPendingUpload(m_CachedMesh))
        m_CachedMesh->CreateMesh();
    const int index = BaseRenderer::AddAsRenderNode(queue, context);
    if (index == -1)
        return -1;
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    CompleteRenderNode(queue.GetNode(static_cast<size_t>(index)), pageBuffer);
    return index;
}

void MeshRenderer::OnTransformChanged(void* jobData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    using namespace MeshRendererDetail;
    const MeshRendererTransformJobData* data = static_cast<const MeshRendererTransformJobData*>(jobData);
    if (data != nullptr && data->single != nullptr)
    {
        UpdateMeshRendererTransform(*data->single, data);
        return;
    }
    ForEachChangedRendererComponent(transforms, count, ClassType::MeshRenderer, [](Component& renderer, const void* jobData) {
        UpdateMeshRendererTransform(static_cast<MeshRenderer&>(renderer), static_cast<const MeshRendererTransformJobData*>(jobData));
    }, data);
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
    CheckAdditionalStreamCount();
    MarkTransformChanged();
}

void MeshRenderer::CheckAdditionalStreamCount()
{
    if (m_WarnedStreamCount || m_CachedMesh == nullptr || m_CachedAdditionalMesh == nullptr)
        return;
    const uint32_t streams = m_CachedMesh->GetVertexData().GetStreamCount() + m_CachedAdditionalMesh->GetVertexData().GetStreamCount();
    if (streams <= static_cast<uint32_t>(kMaxVertexStreams))
        return;
    m_WarnedStreamCount = true;
    WarningStringObject("Additional vertex streams exceed 4 streams; extra streams ignored", GetInstanceID());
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
