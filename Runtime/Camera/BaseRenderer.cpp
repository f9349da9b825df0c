/*
 * Turns a renderer's state into a render node in three steps: basic data, lighting, then
 * materials. The basic step comes first because the lighting step reads the bounds and flag word
 * it puts in the node. AddAsRenderNode runs all three on the main thread, while jobs call the
 * steps themselves and use the threaded material variant. The basic and material steps forward to
 * RenderNodeFlattener; lighting is worked out here.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include <cstring>
#include <mutex>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeFlatten.h"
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
// Indexed by RendererType, so the order must follow the enum; a new type needs its name at the
// same position.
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
    // This assignment replaces the whole flag word, so it must precede the setters, which each
    // change only their own bits. A mesh renderer (type 1) ends up with 0x1 + 0x40 + 0x100 + 0x400
    // + 0x40000 = 0x40541.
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
    RenderNodeFlattener::Basic(*this, node, lodFade, layer);
}

void BaseRenderer::FlattenLightingData(const LightProbeContext& probes, RenderNode& node) const
{
    // Stays null when no anchor is set, the id finds no object, or the object is not a Transform;
    // the world bounds' centre is then the sampling position.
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

    // Usage is read from and changed in the node only. When usage 2 finds no volume, the node's
    // field drops from 2 to 1 (0x20000 becomes 0x10000), while the renderer keeps 2 and searches
    // again at its next flatten.
    uint32_t usage = (node.rendererFlags & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
    if (node.probeVolumeIndex == -1 && usage == 2)
    {
        usage = 1;
        node.rendererFlags = (node.rendererFlags & ~RendererFlags::kLightProbeUsageMask) | (usage << RendererFlags::kLightProbeUsageShift);
    }
    if (usage != 1 && usage != 2)
        return;
    const Vector3f position = anchor != nullptr ? node.probeAnchorBounds.m_Center : node.worldBounds.m_Center;
    // The previous result is passed in as the starting hint and replaced by the new one. This
    // writes a mutable member from a const method, so two jobs must not flatten the same renderer
    // at once.
    m_LightProbeHint = InterpolateLightProbes(probes, position, m_LightProbeHint, node.lightProbeSample);
}

bool BaseRenderer::FlattenSharedMaterialData(LinearBlockBuffer& pageBuffer, RenderNode& node,
    ThreadSharedReferenceBatch<SharedMaterialData>* references, LoadedObjectCache* lookup) const
{
    return RenderNodeFlattener::MaterialsOnMainThread(*this, pageBuffer, node, references, lookup);
}

bool BaseRenderer::FlattenSharedMaterialDataThreaded(LinearBlockBuffer& pageBuffer, RenderNode& node,
    ThreadSharedReferenceBatch<SharedMaterialData>* references, LoadedObjectCache* lookup) const
{
    return RenderNodeFlattener::MaterialsOnWorker(*this, pageBuffer, node, references, lookup);
}

void RenderNodeFlattener::ReportTooManyMaterials(const BaseRenderer& renderer, int count)
{
    // A renderer that is not a component gives null here and is reported with instance id 0.
    const Renderer* component = AsComponent(renderer);
    // Flattening runs on job threads; the log-once set is not thread-safe on its own.
    static std::mutex s_ReportLock;
    std::lock_guard<std::mutex> report(s_ReportLock);
    ReportLogMessageOnce(Format("Renderer has too many materials to draw (%d); it is drawn without materials", count),
        kLogModeScriptingError, component != nullptr ? component->GetInstanceID() : 0);
}

// Changes the node and not the renderer's own settings, so it must follow the basic step, which
// writes the node's flag word.
void BaseRenderer::ClearNodeLighting(RenderNode& node)
{
    node.rendererFlags &= ~(RendererFlags::kReflectionProbeUsageMask | RendererFlags::kLightProbeUsageMask);
    node.probeVolumeIndex = -1;
    node.probeAnchorIndices[0] = -1;
}

int BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    // The node must already exist: a queue of 4 accepts indices 0 to 3, and index 4 is reported
    // and refused before anything is written.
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
    // A subclass must set its callbacks and batching keys after this method returns, since values
    // set earlier are overwritten here.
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
    // Leaves before the culling parameters are built when nobody is listening.
    if (list.GetNumRegistered() == 0)
        return;
    CameraCullingParameters parameters;
    // Stays null, with the identity matrix beside it, both when there is no current camera and
    // when building its parameters fails.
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
    // The list takes an array of renderers, so a local pointer serves as an array of one; it is
    // valid only during the call.
    BaseRenderer* self = this;
    list.Invoke(&self, 1, cullingParameters, worldToCamera);
}
