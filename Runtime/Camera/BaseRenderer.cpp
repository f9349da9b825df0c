#include "Runtime/Camera/BaseRenderer.h"

#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/CallbackArray.h"

namespace
{
const char* const kRendererTypeNames[kRendererTypeCount] = {"Unknown", "MeshRenderer", "SkinnedMeshRenderer",
    "SpriteRenderer", "TilemapRenderer", "ParticleRenderer", "TrailRenderer", "LineRenderer", "ParticleSystemRenderer",
    "BillboardRenderer", "SpriteMask", "IntermediateRenderer"};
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

void BaseRenderer::FlattenBasicData(RenderNode& node, float lodFade) const
{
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
    node.rendererFlags = m_RendererFlags & ~RendererFlags::kSkinnedMotionVectorsBit;
    node.nodeKind = 0;
    node.layer = GetLayer();
    node.geometryID = 0;
    node.lodFade = lodFade;
    node.sortingFudge = 0.0f;
    node.batchingKey = 0;
    node.batchingKey2 = 0;
    node.renderer = const_cast<BaseRenderer*>(this);
}

void BaseRenderer::FlattenLightingData(RenderNode& node) const
{
    // Without light probes in the scene no sample is taken; the anchor bounds are the node's own.
    node.probeVolumeIndex = -1;
    node.probeAnchorIndices[0] = -1;
    node.probeAnchorIndices[1] = -1;
    node.probeAnchorBounds = node.worldBounds;
    node.lightProbeTetrahedron = -1;
}

bool BaseRenderer::FlattenSharedMaterialData(LinearBlockBuffer& pageBuffer, RenderNode& node) const
{
    const int count = GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
    if (count < 1)
        return true;
    // Shared material data belongs to the material system; until it exists a node records its
    // material slots with no data and the default render queue.
    node.materials = static_cast<RenderNodeMaterial*>(pageBuffer.Allocate(sizeof(RenderNodeMaterial) * count));
    for (int i = 0; i < count; ++i)
        node.materials[i] = RenderNodeMaterial{nullptr, -1};
    return true;
}

bool BaseRenderer::FlattenSharedMaterialDataThreaded(LinearBlockBuffer& pageBuffer, RenderNode& node) const
{
    // No material can be unready without a material system; the job's own buffer serves.
    return FlattenSharedMaterialData(pageBuffer, node);
}

int BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    RenderNode& node = queue.AddNode();
    const int index = static_cast<int>(queue.size()) - 1;
    FlattenBasicData(node, context.lodFade);
    if (context.flattenLightingData)
        FlattenLightingData(node);
    FlattenSharedMaterialData(queue.GetLinearBuffer(), node);
    return index;
}

void BaseRenderer::InvokeBeforeRenderCallbacks()
{
    const int type = static_cast<int>(GetRendererType());
    if (type >= EngineCallbackLists::kRendererTypeListCount)
        return;
    auto& list = EngineCallbackLists::Get().rendererTypeVisible[type];
    if (list.GetNumRegistered() == 0)
        return;
    BaseRenderer* self = this;
    list.Invoke(&self, 1, nullptr, MathConstants::Identity4x4());
}
