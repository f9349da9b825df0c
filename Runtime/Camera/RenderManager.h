// RenderManager: the cameras in the order in which they render (screen cameras and cameras with
// a target texture, each by ascending depth, equal depths in the order they were added), the
// camera rendering now, and the additions and removals queued while a render pass runs.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

class Camera;
class LinearBlockBuffer;
class Projector;
class RenderNodeQueue;

// A projector in the render manager's registry, under the render queue of its material.
struct RenderManagerProjector
{
    int32_t renderQueue;
    Projector* projector;
};

// What a projector does when render-node preparation reaches it: appends its node at `nodeIndex`
// when it affects the current camera's visible nodes and returns how many it appended (0 or 1).
// The projector code installs it; without one projectors append nothing.
using ProjectorAppendRenderNodeFunction = int (*)(int renderQueue, uint32_t nodeIndex, Projector& projector,
    RenderNodeQueue& queue, LinearBlockBuffer& pageBuffer);
void SetProjectorAppendRenderNodeFunction(ProjectorAppendRenderNodeFunction function);
ProjectorAppendRenderNodeFunction GetProjectorAppendRenderNodeFunction();

class RenderManager
{
public:
    RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // A camera was enabled, or its target texture or depth changed. Queued while rendering.
    void AddCamera(Camera& camera);
    // A camera was disabled or goes away. Queued while rendering; otherwise a removed current
    // camera hands over to the first screen camera (or none).
    void RemoveCamera(Camera& camera);
    // Removals, then additions, each in the order queued.
    void ProcessPendingCameraChanges();
    // ResetAspect of every screen camera whose aspect follows its rectangle (the screen's size
    // changed).
    void UpdateImplicitAspects();

    // The per-frame render passes. Each enabled camera a pass draws becomes the current camera,
    // and its render runs OnRenderObject of the script components listed in the renderer scene;
    // culling and drawing the scene come with the camera's own render. Camera changes made
    // meanwhile are applied at the end of the pass.
    void RenderOffscreenCameras();
    // The screen cameras whose target display is `display` (only display 0 is active).
    void RenderCameras(int display);
    // OnRenderObject of every listed script component (the renderer scene's list).
    void InvokeOnRenderObject();

    // The projector registry: ascending render queue, equal queues in the order added. Removal
    // drops every entry of the projector.
    void AddProjector(Projector& projector, int32_t renderQueue);
    void RemoveProjector(Projector& projector);
    const dynamic_array<RenderManagerProjector>& GetProjectors() const { return m_Projectors; }

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    bool IsRendering() const { return m_Rendering; }
    // Set by the render passes; camera changes meanwhile are queued.
    void SetRendering(bool rendering) { m_Rendering = rendering; }

    // Instance ids, in render order.
    const dynamic_array<int32_t>& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const dynamic_array<int32_t>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    int32_t GetCameraCount() const { return int32_t(m_OnscreenCameras.size() + m_OffscreenCameras.size()); }

private:
    // Renders each listed camera that exists, is active and enabled and targets `display` (any
    // display for -1).
    void RenderCameraList(const dynamic_array<int32_t>& cameras, int display);

    int32_t m_CurrentCamera = 0;
    dynamic_array<int32_t> m_OnscreenCameras;
    dynamic_array<int32_t> m_OffscreenCameras;
    dynamic_array<int32_t> m_CamerasToAdd;
    dynamic_array<int32_t> m_CamerasToRemove;
    dynamic_array<RenderManagerProjector> m_Projectors;
    bool m_Rendering = false;
};

RenderManager& GetRenderManager();
