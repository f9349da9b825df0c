// UI::CanvasManager: the canvas module's IUISystem. It keeps the ordered list of canvases drawn
// as units (roots and canvases that override sorting), the renderers changed since the last
// update, and the engine hooks through which the frame reaches the canvases: rect-transform
// driving, the update that calls the managed UI rebuild and schedules the geometry jobs, handing
// canvases to cameras and drawing overlay canvases per display. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/IUISystem.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

// The screen and display sizes canvases lay themselves out on; installed by the player (and by
// tests). Without a count there is one display; without a size query a display uses the screen.
struct CanvasScreenQueries
{
    int (*displayCount)() = nullptr;
    bool (*displayRenderingSize)(int display, int& width, int& height) = nullptr;
    bool (*screenSize)(int& width, int& height) = nullptr;
};

class CanvasManager final : public IUISystem
{
public:
    CanvasManager();
    ~CanvasManager() override;

    void Hook() override {}

    // ---- the canvas list ----
    void Insert(Canvas& canvas);
    void Remove(Canvas& canvas);
    void Sort();
    // The canvas's position, or the list length when it is not listed.
    int IndexOf(const Canvas& canvas) const;
    bool Contains(const Canvas& canvas) const { return IndexOf(canvas) < static_cast<int>(m_Canvases.size()); }
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }
    static bool SortCanvasesLess(const Canvas* a, const Canvas* b);

    // ---- dirty renderers ----
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderers(Canvas* canvas);
    void Flush(Canvas* canvas);
    size_t GetDirtyRendererCount(Canvas* canvas) const;

    // ---- the frame ----
    // Hook 1: every listed canvas's root rect-transform update, without placing camera canvases.
    void UpdateRectTransforms();
    // Hook 2, first half: every listed ScreenSpaceCamera root in front of its camera.
    void PlaceCameraCanvases();
    // Hook 2: the managed "SendWillRenderCanvases", then every listed canvas's update.
    void UpdateCanvases();
    // Hook 3: the canvases handed to the cameras of one of the render manager's lists.
    void AddCanvasesToCameraList(const dynamic_array<int32_t>& cameras);
    // The before-camera-render hook.
    void AddCanvasesToCamera(Camera& camera);
    // Hook 4: the overlay canvases targeting the display.
    void RenderOverlays(int display);
    void ResetVRWarning() { m_VRWarningShown = false; }
    bool IsVRWarningShown() const { return m_VRWarningShown; }

    // The managed rebuild; tests replace it. Null calls nothing.
    using WillRenderCanvasesFunction = void (*)();
    WillRenderCanvasesFunction SetWillRenderCanvases(WillRenderCanvasesFunction function);

    CanvasScreenQueries& GetScreenQueries() { return m_Screen; }
    int GetDisplayCount() const;
    // The rendering size of display d: that display's when 0 < d < count, else the screen's.
    void GetRenderingSize(int display, int& width, int& height) const;

private:
    dynamic_array<Canvas*> m_Canvases;
    // Per canvas, its renderers in the order they were first recorded; each renderer notes the
    // canvas whose list holds it, so that recording it again costs one comparison.
    std::map<Canvas*, dynamic_array<CanvasRenderer*>> m_DirtyRenderers;
    Canvas* m_LastDirtyCanvas = nullptr;
    dynamic_array<CanvasRenderer*>* m_LastDirtyList = nullptr;
    dynamic_array<CanvasRenderer*>& DirtyListOf(Canvas* canvas);
    void ForgetDirtyList(Canvas* canvas);
    bool m_VRWarningShown = false;
    WillRenderCanvasesFunction m_WillRenderCanvases;
    CanvasScreenQueries m_Screen;
};

// The process-wide manager (made by the canvas class start-up), or null.
CanvasManager* GetCanvasManager();
// Installs the engine hooks of the manager (player-loop slots and camera callbacks) or removes them.
void InstallCanvasManagerHooks(CanvasManager* manager);
void RemoveCanvasManagerHooks();
// The managed "SendWillRenderCanvases" of the UI module.
void SendWillRenderCanvasesToScripts();
} // namespace UI
