/*
 * Carries the frame from the player loop to the canvases: free hook functions look up the manager
 * and call one of its frame methods, which walks the ordered canvas list. The frame methods
 * iterate over a temporary copy, so that a canvas or script that changes the list meanwhile does
 * not disturb the walk. Changed renderers wait in one list per canvas until Flush synchronises
 * them; the list and the canvas noted in each renderer must change together. The screen sizes and
 * the managed rebuild are reached through replaceable function pointers.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/IUISystem.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/Format.h"

namespace UI
{
namespace
{
// Keys of the overlay and camera orders: a NaN plane distance sorts after every number, so that
// the list order stays a strict weak order.
float PlaneDistanceKey(float distance)
{
    return std::isnan(distance) ? -std::numeric_limits<float>::infinity() : distance;
}

int DefaultDisplayCount()
{
    // One display is assumed until the player installs its query.
    const PlayerDisplayQueries& queries = GetPlayerDisplayQueries();
    return queries.getDisplayCount != nullptr ? queries.getDisplayCount() : 1;
}

bool DefaultScreenSize(int& width, int& height)
{
    ScreenManager* screen = GetScreenManager();
    // The outputs stay untouched on failure, so the caller must have set them beforehand.
    if (screen == nullptr)
        return false;
    width = screen->GetWidth();
    height = screen->GetHeight();
    return true;
}

void SetGUIZTestMode(float value)
{
    // The property sits in the shared pass context and outlives the call, so the camera paths and
    // the overlay path each write their own value before handing out canvases. Without a context
    // nothing is written.
    if (ShaderPassContext* context = GetSharedPassContext())
        context->properties.SetFloat(FastPropertyName(GetPropertyNameId("ondrel_GUIZTestMode")), value, 0);
}

int TargetDisplayOf(const Canvas& canvas)
{
    const int display = canvas.GetTargetDisplay();
    // Negative display numbers count as display 0, so such a canvas is still drawn with the first
    // display.
    return display < 0 ? 0 : display;
}

// ---- the engine hooks ----
void RectTransformsHook()
{
    // The hooks are plain function pointers without a receiver, so each one fetches the manager
    // when it runs and does nothing when there is none.
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateRectTransforms();
}
void PlaceCameraCanvasesHook()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->PlaceCameraCanvases();
}
void UpdateCanvasesHook()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateCanvases();
}
void FirstCameraListHook()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvasesToCameraList(GetRenderManager().GetOnscreenCameras());
}
void SecondCameraListHook()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvasesToCameraList(GetRenderManager().GetOffscreenCameras());
}
void RenderOverlaysHook(int display)
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->RenderOverlays(display);
}
void CanvasesToStandaloneCameraHook(Camera& camera)
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvasesToCamera(camera);
}
} // namespace

CanvasManager* GetCanvasManager()
{
    // The cast is unchecked: the installed UI system has to be a CanvasManager. Null stays null.
    return static_cast<CanvasManager*>(GetIUISystem());
}

void SendWillRenderCanvasesToScripts()
{
    // Without the managed runtime there is no UI rebuild to run.
    if (Scripting::GetScriptingInvoker() == nullptr)
        return;
    UIScriptingClasses* classes = GetUIScriptingClasses();
    if (classes == nullptr || classes->sendWillRenderCanvases == nullptr)
        return;
    // The invoker logs a managed exception; the update goes on.
    Scripting::InvokeStatic(classes->sendWillRenderCanvases);
}

void InstallCanvasManagerHooks(CanvasManager* manager)
{
    // The argument only decides whether to install; the hooks themselves go through
    // GetCanvasManager, so that is the manager they reach.
    if (manager == nullptr)
        return;
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table.phases[kPlayerLoopCanvasUpdateSlot] = &RectTransformsHook;
    table.phases[kPlayerLoopCanvasLateUpdateSlot] = &RectTransformsHook;
    table.subSlots[kPlayerLoopSubSlotCanvasStep1] = &PlaceCameraCanvasesHook;
    table.subSlots[kPlayerLoopSubSlotCanvasStep2] = &UpdateCanvasesHook;
    // Phase 95 calls mode 2, then mode 1: the second camera list first.
    table.subSlots[kPlayerLoopSubSlotCanvasUpdateMode2] = &SecondCameraListHook;
    table.subSlots[kPlayerLoopSubSlotCanvasUpdateMode1] = &FirstCameraListHook;
    table.intSubSlots[kPlayerLoopSubSlotCanvasRender] = &RenderOverlaysHook;
    // A camera a script renders on its own gets the canvases it shows before it is culled.
    CallbackArrayWithArgs<Camera&>& standalone = EngineCallbackLists::Get().beforeStandaloneRender;
    // The table slots above are simply overwritten on a second install, but the callback list is
    // asked first, so that repeated installs do not register the function twice.
    if (!standalone.IsRegistered(&CanvasesToStandaloneCameraHook))
        standalone.Register(&CanvasesToStandaloneCameraHook);
}

void RemoveCanvasManagerHooks()
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    // A slot is emptied only while it still holds this module's function, so a hook someone else
    // has put there since stays in place.
    if (table.phases[kPlayerLoopCanvasUpdateSlot] == &RectTransformsHook)
        table.phases[kPlayerLoopCanvasUpdateSlot] = nullptr;
    if (table.phases[kPlayerLoopCanvasLateUpdateSlot] == &RectTransformsHook)
        table.phases[kPlayerLoopCanvasLateUpdateSlot] = nullptr;
    if (table.subSlots[kPlayerLoopSubSlotCanvasStep1] == &PlaceCameraCanvasesHook)
        table.subSlots[kPlayerLoopSubSlotCanvasStep1] = nullptr;
    if (table.subSlots[kPlayerLoopSubSlotCanvasStep2] == &UpdateCanvasesHook)
        table.subSlots[kPlayerLoopSubSlotCanvasStep2] = nullptr;
    if (table.subSlots[kPlayerLoopSubSlotCanvasUpdateMode2] == &SecondCameraListHook)
        table.subSlots[kPlayerLoopSubSlotCanvasUpdateMode2] = nullptr;
    if (table.subSlots[kPlayerLoopSubSlotCanvasUpdateMode1] == &FirstCameraListHook)
        table.subSlots[kPlayerLoopSubSlotCanvasUpdateMode1] = nullptr;
    if (table.intSubSlots[kPlayerLoopSubSlotCanvasRender] == &RenderOverlaysHook)
        table.intSubSlots[kPlayerLoopSubSlotCanvasRender] = nullptr;
    EngineCallbackLists::Get().beforeStandaloneRender.Unregister(&CanvasesToStandaloneCameraHook);
}

CanvasManager::CanvasManager() : m_Canvases(kMemRenderer), m_WillRenderCanvases(&SendWillRenderCanvasesToScripts)
{
    m_Screen.displayCount = &DefaultDisplayCount;
    m_Screen.screenSize = &DefaultScreenSize;
}

CanvasManager::~CanvasManager() = default;

CanvasManager::WillRenderCanvasesFunction CanvasManager::SetWillRenderCanvases(WillRenderCanvasesFunction function)
{
    WillRenderCanvasesFunction previous = m_WillRenderCanvases;
    m_WillRenderCanvases = function;
    // The old function is returned so that a caller can put it back later.
    return previous;
}

int CanvasManager::GetDisplayCount() const
{
    return m_Screen.displayCount != nullptr ? m_Screen.displayCount() : 1;
}

void CanvasManager::GetRenderingSize(int display, int& width, int& height) const
{
    // Zeroed first, so that the size is 0 by 0 when no query supplies one.
    width = 0;
    height = 0;
    // Display 0 and numbers outside the count skip the per-display query and use the screen. With
    // two displays only display 1 asks it, and it too falls back to the screen when the query
    // returns false.
    if (display > 0 && display < GetDisplayCount() && m_Screen.displayRenderingSize != nullptr &&
        m_Screen.displayRenderingSize(display, width, height))
        return;
    if (m_Screen.screenSize != nullptr)
        m_Screen.screenSize(width, height);
}

// ---- the list -----------------------------------------------------------------------------------

bool CanvasManager::SortCanvasesLess(const Canvas* a, const Canvas* b)
{
    // Render mode is the first key, so canvases of one mode are contiguous after a sort.
    // World-space canvases have no second key and go straight to the instance ID.
    const int modeA = a->GetRenderMode(), modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == kRenderModeScreenSpaceCamera)
    {
        // Larger distances come first: 10, NaN and 100 sort as 100, 10, NaN, because the key of
        // NaN is negative infinity and the order is descending.
        const float da = PlaneDistanceKey(a->GetPlaneDistance()), db = PlaneDistanceKey(b->GetPlaneDistance());
        if (da != db)
            return da > db;
    }
    else if (modeA == kRenderModeScreenSpaceOverlay)
    {
        const int16_t oa = a->GetSortingOrder(), ob = b->GetSortingOrder();
        if (oa != ob)
            return oa < ob;
    }
    // Breaks ties by ID, so that the result does not depend on the previous list order; std::sort
    // does not keep equal elements in place.
    return a->GetInstanceID() < b->GetInstanceID();
}

void CanvasManager::Insert(Canvas& canvas)
{
    // A canvas is listed at most once; inserting it again leaves its position alone.
    if (Contains(canvas))
        return;
    if (canvas.GetRenderMode() == kRenderModeScreenSpaceOverlay)
    {
        const int16_t order = canvas.GetSortingOrder();
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            // Goes before the first canvas with a greater order, thus behind its equals: 2
            // inserted into 0, 2, 5 gives 0, 2, 2, 5. The scan compares orders only, not render
            // modes; Sort applies the full order.
            if (m_Canvases[i]->GetSortingRoot().GetOwnSortingOrder() > order)
            {
                m_Canvases.insert(m_Canvases.begin() + i, &canvas);
                return;
            }
        }
    }
    // Reached by the other render modes and by an overlay canvas that found no greater order.
    m_Canvases.push_back(&canvas);
}

void CanvasManager::Remove(Canvas& canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    // Runs even when the canvas was not listed, since a dirty list can exist for a canvas outside
    // the list.
    ForgetDirtyList(&canvas);
}

void CanvasManager::Sort()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), &SortCanvasesLess);
}

int CanvasManager::IndexOf(const Canvas& canvas) const
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i] == &canvas)
            return static_cast<int>(i);
    return static_cast<int>(m_Canvases.size());
}

// ---- dirty renderers ----------------------------------------------------------------------------

dynamic_array<CanvasRenderer*>& CanvasManager::DirtyListOf(Canvas* canvas)
{
    // Remembers the last list used, so that a run of renderers of one canvas needs a single map
    // lookup. The pointer may be kept because std::map does not move its values when other entries
    // come or go.
    if (canvas != m_LastDirtyCanvas || m_LastDirtyList == nullptr)
    {
        // Creates an empty list only when the canvas has none yet; an existing one is returned
        // unchanged.
        auto it = m_DirtyRenderers.try_emplace(canvas, kMemRenderer).first;
        m_LastDirtyCanvas = canvas;
        m_LastDirtyList = &it->second;
    }
    return *m_LastDirtyList;
}

void CanvasManager::ForgetDirtyList(Canvas* canvas)
{
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    // The renderers must stop naming this canvas before the list goes, or AddDirtyRenderer would
    // take them for already recorded and ignore them.
    for (CanvasRenderer* renderer : it->second)
        renderer->SetDirtyListCanvas(nullptr);
    // The erase below destroys the list that the remembered pointer refers to.
    if (m_LastDirtyCanvas == canvas)
    {
        m_LastDirtyCanvas = nullptr;
        m_LastDirtyList = nullptr;
    }
    m_DirtyRenderers.erase(it);
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    // The renderer's own note answers whether it is already in this list, without a search.
    if (canvas == nullptr || renderer == nullptr || renderer->GetDirtyListCanvas() == canvas)
        return;
    GameObject* go = canvas->GetGameObject();
    if (go == nullptr || !go->IsActive())
        return;
    // A renderer is in one list at most, so it leaves the old canvas's list before joining the new
    // one.
    if (renderer->GetDirtyListCanvas() != nullptr)
        RemoveDirtyRenderer(renderer->GetDirtyListCanvas(), renderer);
    DirtyListOf(canvas).push_back(renderer);
    renderer->SetDirtyListCanvas(canvas);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    // A renderer recorded for another canvas is left alone, so a late call with the old canvas
    // cannot undo a newer record.
    if (renderer == nullptr || renderer->GetDirtyListCanvas() != canvas)
        return;
    renderer->SetDirtyListCanvas(nullptr);
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    dynamic_array<CanvasRenderer*>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == renderer)
        {
            // Erases in place rather than swapping with the last entry, which keeps the order of
            // first recording.
            list.erase(list.begin() + i);
            return;
        }
}

void CanvasManager::RemoveDirtyRenderers(Canvas* canvas)
{
    ForgetDirtyList(canvas);
}

void CanvasManager::Flush(Canvas* canvas)
{
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end() || it->second.empty())
        return;
    // A synchronisation may record further renderers of this canvas: take the list first.
    dynamic_array<CanvasRenderer*> renderers(kMemRenderer);
    // The swap leaves the map entry in place but empty, so records made during the synchronisation
    // go to a fresh list and wait for the next flush.
    renderers.swap(it->second);
    // All notes are cleared before the first synchronisation: a renderer that still named this
    // canvas would be turned away by AddDirtyRenderer, and its new change would be lost.
    for (CanvasRenderer* renderer : renderers)
        renderer->SetDirtyListCanvas(nullptr);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncDirtyState();
    // The emptied list keeps its memory for the next frame.
    it = m_DirtyRenderers.find(canvas);
    // Looked up again because a synchronisation may have erased the entry. The memory is handed
    // back only to an empty list; swapping into a filled one would drop what was just recorded.
    if (it != m_DirtyRenderers.end() && it->second.empty())
    {
        renderers.clear();
        it->second.swap(renderers);
    }
}

size_t CanvasManager::GetDirtyRendererCount(Canvas* canvas) const
{
    auto it = m_DirtyRenderers.find(canvas);
    return it != m_DirtyRenderers.end() ? it->second.size() : 0;
}

// ---- the frame ----------------------------------------------------------------------------------

void CanvasManager::UpdateRectTransforms()
{
    dynamic_array<Canvas*> canvases(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : canvases)
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::PlaceCameraCanvases()
{
    dynamic_array<Canvas*> canvases(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : canvases)
        if (canvas->IsRoot() && canvas->GetRenderMode() == kRenderModeScreenSpaceCamera)
            canvas->PlaceCanvasInFrontOfCamera();
}

void CanvasManager::UpdateCanvases()
{
    // The rebuild runs before the list is copied, so canvases it adds are updated in the same
    // frame and those it removes are not.
    if (m_WillRenderCanvases != nullptr)
        m_WillRenderCanvases();
    dynamic_array<Canvas*> canvases(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : canvases)
        if (Contains(*canvas))
            canvas->UpdateCanvas(false);
}

void CanvasManager::AddCanvasesToCameraList(const dynamic_array<int32_t>& cameras)
{
    SetGUIZTestMode(4.0f);
    // Declared outside both loops, so it is not reset between canvases or cameras.
    int counter = 0;
    dynamic_array<Canvas*> canvases(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : canvases)
    {
        const int mode = canvas->GetRenderMode();
        if (mode == kRenderModeScreenSpaceOverlay)
            continue;
        for (int32_t id : cameras)
        {
            Object* object = Object::IDToPointer(id);
            // An ID that gives no object, or one that is not a camera, is passed over.
            if (object == nullptr || !object->IsDerivedFrom(&ClassType::Camera))
                continue;
            Camera& camera = *static_cast<Camera*>(object);
            if (!camera.IsActiveAndEnabled())
                continue;
            // Overlay canvases are already gone here, so what is not world-space belongs to one
            // camera, the one named by its root canvas. World-space canvases go to every active
            // camera in the list.
            if (mode == kRenderModeWorldSpace || canvas->GetRootCanvas().GetWorldCameraID() == id)
                canvas->AddIntermediateRenderers(camera, counter);
        }
    }
}

void CanvasManager::AddCanvasesToCamera(Camera& camera)
{
    SetGUIZTestMode(4.0f);
    int counter = 0;
    dynamic_array<Canvas*> canvases(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : canvases)
    {
        const int mode = canvas->GetRenderMode();
        // No earlier test has dropped the overlay canvases here, so the screen-space camera mode
        // is named explicitly. The camera's enabled state is not asked.
        if (mode == kRenderModeWorldSpace ||
            (mode == kRenderModeScreenSpaceCamera && canvas->GetRootCanvas().GetWorldCameraID() == camera.GetInstanceID()))
            canvas->AddIntermediateRenderers(camera, counter);
    }
}

void CanvasManager::RenderOverlays(int display)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    bool first = true;
    dynamic_array<Canvas*> canvases(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : canvases)
    {
        // The display is read from the root canvas, so a nested canvas in the list follows its
        // root whatever its own setting.
        if (TargetDisplayOf(canvas->GetRootCanvas()) != display || canvas->GetRenderMode() != kRenderModeScreenSpaceOverlay)
            continue;
        // The target is prepared on the first matching canvas, so a display without overlay
        // canvases is neither cleared nor given a new viewport.
        if (first)
        {
            first = false;
            device->Clear(4, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
            int width = 0, height = 0;
            GetRenderingSize(display, width, height);
            device->SetViewport(RectInt{0, 0, width, height});
            const float w = static_cast<float>(width), h = static_cast<float>(height);
            // Holds the size and one plus its reciprocal: 1920 by 1080 gives about (1920, 1080,
            // 1.00052, 1.00093).
            device->GetBuiltinParamValues().GetWritableVectorParam(kShaderVecScreenParams) =
                BuiltinShaderVector{w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h};
            SetGUIZTestMode(8.0f);
        }
        IVRDevice* vr = GetVRDevice();
        // The flag belongs to the manager, not to a canvas: only the first overlay canvas met in
        // stereo is reported, until ResetVRWarning. It is drawn all the same.
        if (vr != nullptr && vr->IsStereoRendering() && !m_VRWarningShown)
        {
            GameObject* go = canvas->GetGameObject();
            const char* name = go != nullptr ? go->GetName() : "";
            // A missing or empty name selects the text without quotes.
            const core::string text = name != nullptr && name[0] != '\0'
                ? Format("A Canvas named \"%s\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas "
                         "will continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?",
                      name)
                : core::string("A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will "
                               "continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?");
            ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeWarning | kLogModeNoStackTrace, go != nullptr ? go->GetInstanceID() : 0);
            m_VRWarningShown = true;
        }
        canvas->DrawOverlay();
    }
}
} // namespace UI
