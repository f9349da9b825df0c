/*
 * Keeps camera ids in two depth-sorted lists and walks them each frame, culling and rendering
 * stack by stack, first the cameras with a target texture and then those of one display. While a
 * walk runs, m_Rendering makes additions and removals go to two queues, which are applied once the
 * flag is cleared, so the lists hold still under the loops. Cameras are held as instance ids and
 * resolved at each use, so one destroyed by a script reads as null instead of dangling. An active
 * script pipeline replaces both walks with a single call during the display pass. The projector
 * registry, the OnRenderObject list and the replaceable step functions are separate state that the
 * walk shares with other systems.
 */
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Drops every occurrence and keeps the order of the rest; an absent id changes nothing, so callers
// need not check first.
void RemoveId(dynamic_array<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

ProjectorAppendRenderNodeFunction g_ProjectorAppendRenderNode = nullptr;
RenderManagerFrameStep g_ReflectionProbeFrameStep = nullptr;
// The camera's own eye loop with its default eye render.
void RenderCameraStereo(Camera& camera, uint32_t renderFlags, int cullFlags)
{
    camera.RenderStereo(renderFlags, static_cast<uint32_t>(cullFlags), &Camera::GetDefaultPerformEyeRenderFunction());
}
StereoEyeLoopFunction g_StereoEyeLoop = &RenderCameraStereo;
RenderManager* g_RenderManager = nullptr;

// Only the first display is active on this platform.
bool IsDisplayActive(int display)
{
    return display == 0;
}

// The camera's own intermediate renderers go after each of its renders; their lists stay.
void ClearCameraList(int32_t cameraID)
{
    if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
        perCamera->ResizeCameraList(cameraID, 0);
}

Camera* CameraFromId(int32_t id)
{
    // Id 0 means no camera and is not looked up. The type test guards the static_cast, since an id
    // can resolve to an object of another class.
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Camera) ? static_cast<Camera*>(object) : nullptr;
}
} // namespace

RenderManager::RenderManager()
    : m_OnscreenCameras(kMemRenderer), m_OffscreenCameras(kMemRenderer), m_CamerasToAdd(kMemRenderer), m_CamerasToRemove(kMemRenderer),
      m_Projectors(kMemRenderer)
{
}

RenderManager::~RenderManager()
{
    m_RenderObjectBehaviours.clear();
}

RenderManagerFrameStep SetReflectionProbeFrameStep(RenderManagerFrameStep step)
{
    // Returns the previous step, so a caller can put it back afterwards.
    return std::exchange(g_ReflectionProbeFrameStep, step);
}

StereoEyeLoopFunction SetStereoEyeLoopFunction(StereoEyeLoopFunction function)
{
    // Null is swapped for the default, so the stored pointer is never left empty.
    return std::exchange(g_StereoEyeLoop, function != nullptr ? function : &RenderCameraStereo);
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
    // The first entry with a strictly greater queue marks the place, which keeps equal queues in
    // order of addition: with 2000, 3000, 3000 listed, a new 3000 goes last and a 2500 goes to
    // index 1.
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
        // The latest request wins: a queued removal is withdrawn, and the queued addition will
        // itself take the id out of both lists before inserting it again.
        RemoveId(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Adding a listed camera moves it. Its target texture or depth may have changed, so the id
    // leaves both lists before the right one is chosen, and it can never be listed twice.
    RemoveId(m_CamerasToAdd, id);
    RemoveId(m_CamerasToRemove, id);
    RemoveId(m_OnscreenCameras, id);
    RemoveId(m_OffscreenCameras, id);

    dynamic_array<int32_t>& list = camera.HasTargetTexture() ? m_OffscreenCameras : m_OnscreenCameras;
    // Before the first camera of strictly greater depth: equal depths keep the order of addition.
    const float depth = camera.GetDepth();
    // With depths 0, 1, 1, 2 a new camera of depth 1 is inserted at index 3, before the 2. An id
    // that no longer resolves never ends the search, and when nothing is deeper the camera goes
    // last.
    int32_t* position = std::find_if(list.begin(), list.end(), [depth](int32_t other) {
        const Camera* listed = CameraFromId(other);
        return listed != nullptr && listed->GetDepth() > depth;
    });
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    // Clearing both queues cancels an addition still waiting and leaves the id queued for removal
    // at most once.
    RemoveId(m_CamerasToAdd, id);
    RemoveId(m_CamerasToRemove, id);
    if (m_Rendering)
    {
        m_CamerasToRemove.push_back(id);
        return;
    }
    RemoveId(m_OnscreenCameras, id);
    RemoveId(m_OffscreenCameras, id);
    // Runs after the id has left the lists, so the removed camera cannot be picked as its own
    // successor.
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
        // A destroyed camera has no object to pass to RemoveCamera, so its id is taken out of the
        // lists directly.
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
        // An addition whose camera was destroyed while it waited is dropped.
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

// ---- the frame walk ----

void RenderManager::RenderOneCamera(Camera& camera, CameraRenderHook hook)
{
    if (RendererScene* scene = GetRendererScene())
        scene->UpdateStaticData();
    // The stack state is null when no stack is being drawn, and then only the manager's own
    // current camera is set.
    if (m_CurrentStackState != nullptr)
        SetStackCurrentCamera(*m_CurrentStackState, &camera);
    SetCurrentCamera(&camera);
    {
        // The inner block ends the life of the cull results before the camera's intermediate
        // renderers are emptied and the scene's pending changes are applied below.
        CullResults results;
        // The camera's own callbacks may disable it at each step.
        if (camera.GetEnabled())
            camera.Cull(results, 0);
        if (camera.GetEnabled())
        {
            camera.UpdateVelocity();
            camera.RenderWithDefaultFunction(results, GetSharedPassContext(), kCameraRenderSetupViewport, hook);
        }
    }
    // Reached even when the camera was disabled along the way, so nothing stays in its list for a
    // later render.
    ClearCameraList(camera.GetInstanceID());
    if (RendererScene* scene = GetRendererScene())
        scene->ApplyPendingChanges();
}

// A negative display selects the texture pass, which skips both the display filter and the stereo
// branch, so a stereo-enabled camera with a target texture renders the ordinary way.
void RenderManager::RenderCameraStacks(const dynamic_array<int32_t>& cameras, int display, CameraRenderHook hook)
{
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    BuildCameraStacks(cameras, stacks);
    for (size_t k = 0; k < stacks.size(); ++k)
    {
        CameraStackState state;
        state.Reset();
        // Points at a local of this iteration; it must be reset before the state goes out of scope
        // at the end of the loop body.
        m_CurrentStackState = &state;
        BeginCameraStack(state, stacks[k], k == 0);
        for (int32_t id : stacks[k].cameras)
        {
            Camera* camera = CameraFromId(id);
            if (display < 0)
                SetStackCurrentCamera(state, camera);
            // A camera destroyed by a script during the pass no longer resolves and is skipped.
            if (camera == nullptr || !camera->GetEnabled())
                continue;
            if (display >= 0)
            {
                // For display 1 every camera is skipped here, because only display 0 counts as
                // active.
                if (camera->GetTargetDisplay() != display || !IsDisplayActive(display))
                    continue;
                SetStackCurrentCamera(state, camera);
                if (camera->GetStereoEnabled())
                {
                    // Stereo cameras are culled per eye by the eye loop; without an active device
                    // they draw nothing this frame.
                    IVRDevice* device = GetVRDevice();
                    if (device != nullptr && device->IsStereoRendering() && g_StereoEyeLoop != nullptr)
                    {
                        // The stereo path bypasses RenderOneCamera, so it sets the current camera
                        // here and repeats the list clearing and scene update below.
                        SetCurrentCamera(camera);
                        g_StereoEyeLoop(*camera, kCameraRenderSetupViewport, 0);
                    }
                    ClearCameraList(camera->GetInstanceID());
                    if (RendererScene* scene = GetRendererScene())
                        scene->ApplyPendingChanges();
                    continue;
                }
            }
            RenderOneCamera(*camera, hook);
        }
        // The skips above leave only the camera loop, so each stack that was begun is also ended
        // and its textures released, even if none of its cameras drew.
        EndStereoCameraStack(state);
        ReleaseStackTextures(state);
        m_CurrentStackState = nullptr;
    }
}

void RenderManager::RenderOffscreenCameras()
{
    if (IsScriptablePipelineActive())
        return;
    m_Rendering = true;
    RenderCameraStacks(m_OffscreenCameras, -1, nullptr);
    // Still inside the rendering state, so camera changes made by this step are queued as well.
    if (g_ReflectionProbeFrameStep != nullptr)
        g_ReflectionProbeFrameStep();
    // Must be cleared before the queues are processed; otherwise AddCamera and RemoveCamera would
    // only queue the same changes again.
    m_Rendering = false;
    ProcessPendingCameraChanges();
}

void RenderManager::RenderCameras(int display, CameraRenderHook hook)
{
    // When a script pipeline is active it has already drawn by the time this returns true, and the
    // hook is not used.
    if (RenderWithScriptablePipeline(display))
        return;
    m_Rendering = true;
    RenderCameraStacks(m_OnscreenCameras, display, hook);
    m_Rendering = false;
    ProcessPendingCameraChanges();
}

void RenderManager::CollectScriptPipelineCameras(int display, dynamic_array<Camera*>& cameras) const
{
    cameras.clear();
    for (const dynamic_array<int32_t>* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            Camera* camera = CameraFromId(id);
            if (camera == nullptr)
                continue;
            const int target = camera->GetTargetDisplay();
            // Both tests must hold: with display -1 a camera that targets display 1 passes the
            // first and is still left out, since its display is not active.
            if ((display == -1 || target == display) && IsDisplayActive(target))
                cameras.push_back(camera);
        }
    }
}

bool RenderManager::RenderWithScriptablePipeline(int display)
{
    if (!IsScriptablePipelineActive())
        return false;
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    CollectScriptPipelineCameras(display, cameras);
    if (RendererScene* scene = GetRendererScene())
        scene->UpdateStaticData();
    ::RenderWithScriptablePipeline(cameras, nullptr, nullptr);
    // The pipeline drew all cameras in one call, so the lists of all cameras are emptied together,
    // before the scene's pending changes are applied.
    if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
        perCamera->ClearAll();
    if (RendererScene* scene = GetRendererScene())
        scene->ApplyPendingChanges();
    return true;
}

// ---- motion vectors ----

bool RenderManager::AnyCameraNeedsMotionVectors() const
{
    for (const dynamic_array<int32_t>* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            const Camera* camera = CameraFromId(id);
            // The mode is a set of flags, so only the motion vector bit is tested; the first match
            // ends the search.
            if (camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTextureMotionVectors) != 0)
                return true;
        }
    }
    return false;
}

void RenderManager::AdvanceMotionVectorFrame()
{
    for (const dynamic_array<int32_t>* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            // Unlike the query above, this does not test whether the camera is enabled: a disabled
            // camera that is still listed advances too.
            if (Camera* camera = CameraFromId(id))
                camera->AdvanceViewProjectionHistory();
        }
    }
}

// ---- OnRenderObject ----

void RenderManager::AddRenderObjectBehaviour(BehaviourListNode& node)
{
    // Unlinked first: the list's front insertion cannot move a node that is already the front.
    node.RemoveFromList();
    m_RenderObjectBehaviours.push_front(node);
}

void RenderManager::InvokeOnRenderObject()
{
    // The pass works on the components listed when it starts: each goes back to the list before
    // its call, so a call may unlink any node (its own or another's) without breaking the walk,
    // and components that join meanwhile wait for the next pass.
    List<Behaviour> pending;
    // Takes the whole list at once and leaves the member list empty, ready to be refilled node by
    // node.
    pending.splice_back(m_RenderObjectBehaviours);
    while (!pending.empty())
    {
        BehaviourListNode* node = pending.front();
        // Moving each node to the back restores the order: A, B, C come back as A, B, C, and a D
        // that joins during A's call ends up in front of them. A component still pending that adds
        // itself again leaves this pass and waits for the next.
        pending.MoveFrontToBack(m_RenderObjectBehaviours);
        // The cast is unchecked, so only nodes owned by a MonoBehaviour may be put in this list.
        static_cast<MonoBehaviour*>(node->GetOwner())->CallRenderObject();
    }
}

// ---- current camera ----

Camera* RenderManager::GetCurrentCamera() const
{
    // Null when no camera is set and also when the current one has been destroyed.
    return CameraFromId(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::SetCurrentCamera(Camera* camera, CameraStackState* stackState)
{
    SetCurrentCamera(camera);
    // Only the pointer is kept: the caller owns the state and must replace it here before the
    // state goes away.
    m_CurrentStackState = stackState;
}

void CreateRenderManager()
{
    // A repeated call keeps the existing manager, though the flare and halo creation below runs
    // each time.
    if (g_RenderManager == nullptr)
        g_RenderManager = ONDREL_NEW(RenderManager, kMemRenderer)();
    CreateFlareManager();
    CreateHaloManager();
}

void DestroyRenderManager()
{
    DestroyFlareManager();
    DestroyHaloManager();
    if (g_RenderManager != nullptr)
    {
        ONDREL_DELETE(g_RenderManager, kMemRenderer);
        // With the pointer reset, a later GetRenderManager makes a new manager instead of
        // returning the deleted one.
        g_RenderManager = nullptr;
    }
}

RenderManager& GetRenderManager()
{
    // Made on first use too: tests and tools run without the class start-up.
    if (g_RenderManager == nullptr)
        CreateRenderManager();
    return *g_RenderManager;
}
