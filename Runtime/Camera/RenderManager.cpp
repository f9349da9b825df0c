#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClear.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
void RemoveId(dynamic_array<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

ProjectorAppendRenderNodeFunction g_ProjectorAppendRenderNode = nullptr;

Camera* CameraFromId(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Camera) ? static_cast<Camera*>(object) : nullptr;
}
} // namespace

RenderManager::RenderManager()
    : m_OnscreenCameras(kMemRenderer), m_OffscreenCameras(kMemRenderer), m_CamerasToAdd(kMemRenderer), m_CamerasToRemove(kMemRenderer),
      m_Projectors(kMemRenderer)
{
}

void SetProjectorAppendRenderNodeFunction(ProjectorAppendRenderNodeFunction function)
{
    g_ProjectorAppendRenderNode = function;
}

ProjectorAppendRenderNodeFunction GetProjectorAppendRenderNodeFunction()
{
    return g_ProjectorAppendRenderNode;
}

void RenderManager::AddProjector(Projector& projector, int32_t renderQueue)
{
    RenderManagerProjector* position = std::find_if(m_Projectors.begin(), m_Projectors.end(),
        [renderQueue](const RenderManagerProjector& entry) { return entry.renderQueue > renderQueue; });
    m_Projectors.insert(position, RenderManagerProjector{renderQueue, &projector});
}

void RenderManager::RemoveProjector(Projector& projector)
{
    m_Projectors.erase(std::remove_if(m_Projectors.begin(), m_Projectors.end(),
                           [&projector](const RenderManagerProjector& entry) { return entry.projector == &projector; }),
        m_Projectors.end());
}

void RenderManager::AddCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    if (m_Rendering)
    {
        RemoveId(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveId(m_CamerasToAdd, id);
    RemoveId(m_CamerasToRemove, id);
    RemoveId(m_OnscreenCameras, id);
    RemoveId(m_OffscreenCameras, id);

    dynamic_array<int32_t>& list = camera.HasTargetTexture() ? m_OffscreenCameras : m_OnscreenCameras;
    // Before the first camera of strictly greater depth: equal depths keep the order of addition.
    const float depth = camera.GetDepth();
    int32_t* position = std::find_if(list.begin(), list.end(), [depth](int32_t other) {
        const Camera* listed = CameraFromId(other);
        return listed != nullptr && listed->GetDepth() > depth;
    });
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    RemoveId(m_CamerasToAdd, id);
    RemoveId(m_CamerasToRemove, id);
    if (m_Rendering)
    {
        m_CamerasToRemove.push_back(id);
        return;
    }
    RemoveId(m_OnscreenCameras, id);
    RemoveId(m_OffscreenCameras, id);
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
}

void RenderManager::ProcessPendingCameraChanges()
{
    // The lists are taken first: the calls below edit them.
    dynamic_array<int32_t> removals(m_CamerasToRemove);
    m_CamerasToRemove.clear();
    for (int32_t id : removals)
    {
        if (Camera* camera = CameraFromId(id))
            RemoveCamera(*camera);
        else
        {
            RemoveId(m_OnscreenCameras, id);
            RemoveId(m_OffscreenCameras, id);
        }
    }
    dynamic_array<int32_t> additions(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (int32_t id : additions)
    {
        if (Camera* camera = CameraFromId(id))
            AddCamera(*camera);
    }
}

void RenderManager::UpdateImplicitAspects()
{
    for (int32_t id : m_OnscreenCameras)
    {
        if (Camera* camera = CameraFromId(id))
            camera->UpdateImplicitAspect();
    }
}

void RenderManager::RenderCameraList(const dynamic_array<int32_t>& cameras, int display)
{
    m_Rendering = true;
    // The list does not change while rendering (changes are queued); a camera destroyed by a
    // script during the pass no longer resolves and is skipped.
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera* camera = CameraFromId(cameras[i]);
        if (camera == nullptr || !camera->IsActiveAndEnabled())
            continue;
        if (display != -1 && camera->GetTargetDisplay() != display)
            continue;
        SetCurrentCamera(camera);
        // Until the render loops draw the scene, a camera's frame is its clear.
        if (!camera->HasTargetTexture())
            if (GfxDevice* device = GetGfxDevice())
                ClearCameraTarget(*camera, *device);
        InvokeOnRenderObject();
    }
    m_Rendering = false;
    ProcessPendingCameraChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameraList(m_OffscreenCameras, -1);
}

void RenderManager::RenderCameras(int display)
{
    constexpr int kOnlyActiveDisplay = 0;
    if (display != kOnlyActiveDisplay)
        return;
    RenderCameraList(m_OnscreenCameras, display);
}

void RenderManager::InvokeOnRenderObject()
{
    if (RendererScene* scene = GetRendererScene())
        scene->CallRenderObjects();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return CameraFromId(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}
