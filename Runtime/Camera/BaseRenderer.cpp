#include "Runtime/Camera/BaseRenderer.h"

#include <cstring>
#include <mutex>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char* const kRendererTypeNames[kRendererTypeCount] = {"Unknown", "MeshRenderer", "SkinnedMeshRenderer",
    "SpriteRenderer", "TilemapRenderer", "ParticleRenderer", "TrailRenderer", "LineRenderer", "ParticleSystemRenderer",
    "BillboardRenderer", "SpriteMask", "IntermediateRenderer"};

const Renderer* AsRendererComponent(const BaseRenderer& renderer)
{
    return renderer.GetRendererType() <= kRendererSpriteMask ? static_cast<const Renderer*>(&renderer) : nullptr;
}

Material* AsMaterial(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

// Room for `count` material records in the node's page buffer; null (and one error per renderer)
// for a list whose byte size does not fit a page size.
RenderNodeMaterial* AllocateMaterialRecords(const BaseRenderer& renderer, LinearBlockBuffer& pageBuffer, int count)
{
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(RenderNodeMaterial);
    if (bytes > UINT32_MAX)
    {
        const Renderer* component = AsRendererComponent(renderer);
        // Flattening runs on job threads; the log-once set is not thread-safe on its own.
        static std::mutex s_ReportLock;
        std::lock_guard<std::mutex> report(s_ReportLock);
        ReportLogMessageOnce(Format("Renderer has too many materials to draw (%d); it is drawn without materials", count),
            kLogModeScriptingError, component != nullptr ? component->GetInstanceID() : 0);
        return nullptr;
    }
    return static_cast<RenderNodeMaterial*>(pageBuffer.Allocate(static_cast<size_t>(bytes)));
}

// A renderer's material ids as the flattening reads them: a Renderer component's list directly
// (the component's two material slots answer from it, and no subclass overrides them), any other
// renderer through its slots.
class MaterialIDs
{
public:
    explicit MaterialIDs(const BaseRenderer& renderer) : m_Renderer(renderer)
    {
        if (const Renderer* component = AsRendererComponent(renderer))
        {
            m_IDs = component->GetMaterialIDs().data();
            m_Count = static_cast<int>(component->GetMaterialIDs().size());
        }
        else
            m_Count = renderer.GetMaterialCount();
    }
    int Count() const { return m_Count; }
    int32_t Get(int index) const { return m_IDs != nullptr ? m_IDs[index] : m_Renderer.GetMaterial(index); }

private:
    const BaseRenderer& m_Renderer;
    const int32_t* m_IDs = nullptr;
    int m_Count = 0;
};

// The node's material count and the room for its list; null (and count 0) for no materials or a
// list that is refused.
RenderNodeMaterial* StartMaterialList(const BaseRenderer& renderer, const MaterialIDs& ids, LinearBlockBuffer& pageBuffer, RenderNode& node)
{
    const int count = ids.Count();
    node.materialCount = count > 0 ? count : 0;
    node.materials = nullptr;
    RenderNodeMaterial* materials = count > 0 ? AllocateMaterialRecords(renderer, pageBuffer, count) : nullptr;
    if (materials == nullptr)
        node.materialCount = 0;
    return materials;
}

// The material's record when acquiring it would only add a reference: built (for the shader,
// when it can have one), not stale. Null otherwise. Main thread.
SharedMaterialData* ReadyMaterialRecord(Material& material)
{
    SharedMaterialData* data = material.GetReadySharedMaterialDataThreaded();
    if (data == nullptr || (data->shaderInstanceID == 0 && material.GetShader() != nullptr))
        return nullptr;
    return data;
}

void ReleaseMaterialRecords(RenderNodeMaterial* materials, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (materials[i].sharedMaterial != nullptr)
            materials[i].sharedMaterial->Release();
    }
}
} // namespace

const char* GetRendererTypeName(int type)
{
    if (type < 0 || type >= kRendererTypeCount)
        return kRendererTypeNames[0];
    return kRendererTypeNames[type];
}

BaseRenderer::BaseRenderer(RendererType type)
{
    m_RendererFlags = (static_cast<uint32_t>(type) & RendererFlags::kTypeMask);
    SetCastShadows(1);
    SetReceiveShadows(true);
    SetMotionVectors(1);
    SetDynamicOccludee(true);
}

BaseRenderer::~BaseRenderer()
{
}

void BaseRenderer::FlattenBasicData(RenderNode& node, float lodFade, int layer) const
{
    node.geometryID = 0;
    node.sortingFudge = 0.0f;
    node.probeVolumeIndex = -1;
    node.subSortOrder = 0;
    node.probeAnchorIndices[0] = -1;
    node.batchingKey = 0;
    node.batchingKey2 = 0;
    node.lodMask = 0;

    node.worldMatrix = m_TransformInfo.worldMatrix;
    node.prevWorldMatrix = m_TransformInfo.prevWorldMatrix;
    node.worldBounds = m_TransformInfo.worldBounds;
    node.localBounds = m_TransformInfo.localBounds;
    node.transformType = m_TransformInfo.transformType;
    node.staticBatchInfo = m_StaticBatchInfo;
    node.sortingKey = m_SortingKey;
    node.sortingGroup = m_SortingGroup;
    node.customProperties = m_CustomProperties;
    node.lightmapScaleOffset = m_LightmapScaleOffset;
    node.realtimeLightmapScaleOffset = m_RealtimeLightmapScaleOffset;
    node.lightmapIndex = m_LightmapIndex;
    node.realtimeLightmapIndex = m_RealtimeLightmapIndex;
    node.lightProbeHint = m_LightProbeHint;
    node.rendererFlags = m_RendererFlags;

    if (m_CustomProperties != nullptr)
    {
        m_CustomProperties->AddRef();
        node.customPropertiesHash = m_CustomProperties->GetHash();
        node.customPropertiesLayoutHash = m_CustomProperties->GetLayoutHash();
    }
    else
    {
        node.customPropertiesHash = 0;
        node.customPropertiesLayoutHash = 0;
    }

    node.nodeKind = kRenderNodeRenderer;
    node.lodFade = lodFade;
    node.layer = layer;
    if (const Renderer* component = AsRendererComponent(*this))
    {
        node.lodMask = component->GetLODMask();
        node.rendererInstanceID = component->GetInstanceID();
    }
    else
        node.rendererInstanceID = 0;
    node.renderer = const_cast<BaseRenderer*>(this);
}

void BaseRenderer::FlattenLightingData(const LightProbeContext& probes, RenderNode& node) const
{
    Transform* anchor = nullptr;
    if (m_ProbeAnchor != 0)
    {
        Object* object = Object::IDToPointerThreadSafe(m_ProbeAnchor, true);
        if (object != nullptr && object->IsDerivedFrom(&ClassType::Transform))
            anchor = static_cast<Transform*>(object);
    }
    CalculateProbeAnchorBounds(anchor, node.worldBounds, node.probeAnchorBounds, node.probeAnchorIndices[0],
        node.probeAnchorIndices[1]);
    node.probeVolumeIndex = static_cast<int16_t>(GetLightProbeUsage() == 2 ? FindProbeVolumeIndex(*this) : -1);

    uint32_t usage = (node.rendererFlags & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
    if (node.probeVolumeIndex == -1 && usage == 2)
    {
        usage = 1;
        node.rendererFlags = (node.rendererFlags & ~RendererFlags::kLightProbeUsageMask) | (usage << RendererFlags::kLightProbeUsageShift);
    }
    if (usage != 1 && usage != 2)
        return;
    const Vector3f position = anchor != nullptr ? node.probeAnchorBounds.m_Center : node.worldBounds.m_Center;
    m_LightProbeHint = InterpolateLightProbes(probes, position, m_LightProbeHint, node.lightProbeSample);
}

bool BaseRenderer::FlattenSharedMaterialData(LinearBlockBuffer& pageBuffer, RenderNode& node,
    ThreadSharedReferenceBatch<SharedMaterialData>* references, LoadedObjectCache* lookup) const
{
    const MaterialIDs ids(*this);
    RenderNodeMaterial* materials = StartMaterialList(*this, ids, pageBuffer, node);
    if (materials == nullptr)
        return true;
    const int count = node.materialCount;
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = ids.Get(i);
        Object* object = id == 0 ? nullptr : lookup != nullptr ? lookup->Find(id) : Object::IDToPointer(id);
        Material* material = AsMaterial(object);
        const bool fallback = material == nullptr;
        if (fallback)
            material = GetDefaultMaterial();
        SharedMaterialData* data = nullptr;
        if (material != nullptr)
        {
            // A record that is built for the shader it can have and not stale needs nothing of
            // the acquisition but its reference, which the batch then takes. The verdict is noted
            // on the looked-up material: while nothing is loaded, the shader it can have stays.
            if (references != nullptr)
            {
                SharedMaterialData* ready = material->GetReadySharedMaterialDataThreaded();
                const bool noted = !fallback && lookup != nullptr && ready != nullptr && lookup->GetNote() == ready;
                data = noted ? ready : ReadyMaterialRecord(*material);
                if (data != nullptr && !fallback && lookup != nullptr)
                    lookup->SetNote(data);
            }
            if (data != nullptr)
                references->Take(data);
            else
            {
                // A rebuild may copy a record that looks unshared while references are only promised.
                if (references != nullptr)
                    references->Flush();
                data = material->AcquireSharedMaterialData();
            }
        }
        materials[i] = RenderNodeMaterial{data, fallback ? -1 : material->GetCustomRenderQueue()};
    }
    node.materials = materials;
    return true;
}

bool BaseRenderer::FlattenSharedMaterialDataThreaded(LinearBlockBuffer& pageBuffer, RenderNode& node,
    ThreadSharedReferenceBatch<SharedMaterialData>* references, LoadedObjectCache* lookup) const
{
    const MaterialIDs ids(*this);
    RenderNodeMaterial* materials = StartMaterialList(*this, ids, pageBuffer, node);
    if (materials == nullptr)
        return true;
    const int count = node.materialCount;
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = ids.Get(i);
        Material* material = id == 0 ? FindDefaultMaterial()
                                     : AsMaterial(lookup != nullptr ? lookup->FindThreadSafe(id) : Object::IDToPointerThreadSafe(id, true));
        SharedMaterialData* data = nullptr;
        if (material != nullptr)
            data = references != nullptr ? material->GetReadySharedMaterialDataThreaded() : material->AcquireSharedMaterialDataThreaded();
        if (data == nullptr)
        {
            if (references != nullptr)
            {
                for (int taken = 0; taken < i; ++taken)
                    references->Give(materials[taken].sharedMaterial);
            }
            else
                ReleaseMaterialRecords(materials, i);
            node.materialCount = 0;
            return false;
        }
        if (references != nullptr)
            references->Take(data);
        materials[i] = RenderNodeMaterial{data, id != 0 ? material->GetCustomRenderQueue() : -1};
    }
    node.materials = materials;
    return true;
}

void BaseRenderer::ClearNodeLighting(RenderNode& node)
{
    node.rendererFlags &= ~(RendererFlags::kReflectionProbeUsageMask | RendererFlags::kLightProbeUsageMask);
    node.probeVolumeIndex = -1;
    node.probeAnchorIndices[0] = -1;
}

int BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    if (context.nodeIndex >= queue.size())
    {
        ErrorString("BaseRenderer::AddAsRenderNode: the node index is outside the queue");
        return -1;
    }
    RenderNode& node = queue.GetNode(context.nodeIndex);
    FlattenBasicData(node, context.lodFade);
    LightProbeContext probes;
    BuildLightProbeContext(probes);
    FlattenLightingData(probes, node);
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    FlattenSharedMaterialData(pageBuffer, node);
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.customDrawCallback = nullptr;
    node.drawMultipleCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.batchingKey = 0;
    node.batchingKey2 = 0;
    return static_cast<int>(context.nodeIndex);
}

void BaseRenderer::InvokeBeforeRenderCallbacks()
{
    const int type = static_cast<int>(GetRendererType());
    if (type >= EngineCallbackLists::kRendererTypeListCount)
        return;
    auto& list = EngineCallbackLists::Get().rendererTypeVisible[type];
    if (list.GetNumRegistered() == 0)
        return;
    CameraCullingParameters parameters;
    const CameraCullingParameters* cullingParameters = nullptr;
    Matrix4x4f worldToCamera = MathConstants::Identity4x4();
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
    {
        if (BuildCameraCullingParameters(*camera, false, parameters))
        {
            cullingParameters = &parameters;
            worldToCamera = parameters.worldToCamera;
        }
    }
    BaseRenderer* self = this;
    list.Invoke(&self, 1, cullingParameters, worldToCamera);
}
