#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_SubBatches(kMemRenderer)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    for (SubBatch& subBatch : m_SubBatches)
        if (subBatch.properties != nullptr)
            subBatch.properties->Release();
    if (m_Buffers != nullptr)
        m_Buffers->Release();
    if (m_Canvas != nullptr)
        m_Canvas->RemoveUser(this);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(UI::Canvas& canvas, UI::CanvasGeometryBuffers* buffers,
    void* vertexDeclaration, const ChannelInfoArray& channels, const Matrix4x4f& localToWorld, int counter, const Vector3f& boundsCenter,
    const Vector3f& boundsExtents, int32_t material, int layer, Camera* camera, bool clipping)
{
    IntermediateRendererList* list = nullptr;
    if (camera != nullptr)
        list = &GetRenderManager().GetCameraIntermediateRenderers(camera->GetInstanceID());
    else if (RendererScene* scene = GetRendererScene())
        list = &scene->GetIntermediateRenderers();
    if (list == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = ONDREL_NEW(CanvasBatchIntermediateRenderer, kMemRenderer)();
    renderer->m_Canvas = &canvas;
    canvas.AddUser(renderer);
    renderer->m_Buffers = buffers;
    if (buffers != nullptr)
        buffers->AddRef();
    renderer->m_VertexDeclaration = vertexDeclaration;
    renderer->m_Channels = channels;
    renderer->m_Material = material;
    renderer->m_Layer = layer;
    renderer->m_Counter = counter;
    renderer->m_CameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    renderer->m_Clipping = clipping;
    RendererTransformInfo& info = renderer->GetTransformInfoInternal();
    info.worldMatrix = localToWorld;
    info.prevWorldMatrix = localToWorld;
    info.localBounds = AABB(boundsCenter, boundsExtents);
    TransformAABB(info.localBounds, localToWorld, info.worldBounds);
    list->Add(renderer, layer, info.worldBounds);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.push_back(SubBatch{range, properties});
}
