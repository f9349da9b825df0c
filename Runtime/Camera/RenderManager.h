// RenderManager: the cameras in the order in which they render (screen cameras and cameras with
// a target texture, each by ascending depth, equal depths in the order they were added), the
// camera rendering now, the additions and removals queued while a render pass runs, the
// projector registry and the script components that receive "OnRenderObject". It drives the
// frame's two camera passes, emptying each camera's own intermediate renderers (kept in the
// per-camera render data map) after the camera rendered. One instance, made by the
// graphics settings' class start-up (or on first use) and destroyed by their class clean-up.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"

class Behaviour;
class LinearBlockBuffer;
class Projector;
class RenderNodeQueue;
struct CameraStackState;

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

// The frame walk's outside steps:
// - the reflection probes' three per-frame steps, run once after the render-texture pass
//   (installed by their owner; none by default);
// - the stereo eye loop that renders a stereo-enabled screen camera once per eye while a stereo
//   device is active (render flags 4, culling flags 0): Camera::RenderStereo by default, which
//   null restores.
using RenderManagerFrameStep = void (*)();
using StereoEyeLoopFunction = void (*)(Camera& camera, uint32_t renderFlags, int argument);
RenderManagerFrameStep SetReflectionProbeFrameStep(RenderManagerFrameStep step);
StereoEyeLoopFunction SetStereoEyeLoopFunction(StereoEyeLoopFunction function);

class RenderManager
{
public:
    RenderManager();
    ~RenderManager();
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

    // The frame's first pass: the cameras with a target texture, stack by stack. Per enabled
    // camera: the scene's static data, the current camera, its cull, its velocity and render,
    // its intermediate renderers emptied and the scene's pending changes applied. A camera that
    // its cull disables is not rendered. Then the reflection-probe steps. Nothing while a
    // script pipeline is active (it renders every camera in the second pass).
    void RenderOffscreenCameras();
    // The second pass, for one display (only display 0 is active): the screen cameras that
    // target it, as above, with `hook` handed to each render. A stereo-enabled camera goes to
    // the stereo eye loop while a stereo device is active and draws nothing otherwise.
    void RenderCameras(int display, CameraRenderHook hook = nullptr);
    // With a script pipeline active: hands it the cameras of CollectScriptPipelineCameras in one
    // list and returns true; false otherwise.
    bool RenderWithScriptablePipeline(int display);
    // Screen cameras, then texture cameras, that exist and target `display` (-1: any).
    void CollectScriptPipelineCameras(int display, dynamic_array<Camera*>& cameras) const;

    // Motion vectors: whether an enabled listed camera asks for them, and the once-per-frame
    // advance of every listed camera's view-projection history.
    bool AnyCameraNeedsMotionVectors() const;
    void AdvanceMotionVectorFrame();

    // "OnRenderObject": a script component's node joins at the front (newest first); it leaves by
    // unlinking its node. InvokeOnRenderObject calls each component listed when it starts, in
    // list order; one that leaves meanwhile is not called, one that joins is called from the
    // next pass on.
    void AddRenderObjectBehaviour(BehaviourListNode& node);
    const List<Behaviour>& GetRenderObjectBehaviours() const { return m_RenderObjectBehaviours; }
    void InvokeOnRenderObject();

    // The projector registry: ascending render queue, equal queues in the order added. Removal
    // drops every entry of the projector.
    void AddProjector(Projector& projector, int32_t renderQueue);
    void RemoveProjector(Projector& projector);
    const dynamic_array<RenderManagerProjector>& GetProjectors() const { return m_Projectors; }

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    // Both at once, for renders of single cameras outside the frame walk.
    void SetCurrentCamera(Camera* camera, CameraStackState* stackState);
    // The state of the stack being drawn; null outside a stack.
    CameraStackState* GetCurrentStackState() const { return m_CurrentStackState; }
    bool IsRendering() const { return m_Rendering; }
    // Set by the render passes; camera changes meanwhile are queued.
    void SetRendering(bool rendering) { m_Rendering = rendering; }

    // Instance ids, in render order.
    const dynamic_array<int32_t>& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const dynamic_array<int32_t>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    int32_t GetCameraCount() const { return int32_t(m_OnscreenCameras.size() + m_OffscreenCameras.size()); }

private:
    // The stacks of one list; `display` -1 for the texture pass.
    void RenderCameraStacks(const dynamic_array<int32_t>& cameras, int display, CameraRenderHook hook);
    void RenderOneCamera(Camera& camera, CameraRenderHook hook);

    int32_t m_CurrentCamera = 0;
    CameraStackState* m_CurrentStackState = nullptr;
    dynamic_array<int32_t> m_OnscreenCameras;
    dynamic_array<int32_t> m_OffscreenCameras;
    dynamic_array<int32_t> m_CamerasToAdd;
    dynamic_array<int32_t> m_CamerasToRemove;
    bool m_Rendering = false;
    dynamic_array<RenderManagerProjector> m_Projectors;
    List<Behaviour> m_RenderObjectBehaviours;
};

RenderManager& GetRenderManager();
// The per-frame renderer update before any culling: particle jobs, then each renderer type's
// frame update and the renderers' transform processing (both with the renderer scene).
void UpdateAllRenderers();
// The graphics settings' class start-up and clean-up make and destroy the manager.
void CreateRenderManager();
void DestroyRenderManager();
