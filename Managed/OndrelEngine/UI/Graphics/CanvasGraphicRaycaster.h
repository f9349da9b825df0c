// OndrelEngine.UI.CanvasGraphicRaycaster: the raycaster that makes UI graphics receive pointer
// events. It sits on a canvas's object and answers, for a pointer record, the graphics of its own
// canvas under the pointer, deepest first. Colliders between the camera and the canvas can block
// the graphics behind them (not on overlay canvases), and graphics turned away from the viewer can
// be ignored. Main thread; the sort scratch list is shared by all instances, so raycasts must not
// re-enter from a graphic's hit test.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"
#include "Managed/OndrelEngine/UI/Graphics/GraphicCanvasTable.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

namespace OndrelEngine::UI
{
enum class RaycastBlockers : int32_t
{
    NoBlockers = 0,
    Colliders2D = 1,
    Colliders3D = 2,
    AllColliders = 3,
};

class CanvasGraphicRaycaster : public UiRaycaster
{
    MR_CLASS(CanvasGraphicRaycaster, UiRaycaster)
public:
    using GraphicRefList = System::Collections::Generic::List<mr::Ref<UiGraphic>>;

    bool ignoreReversedGraphics;
    RaycastBlockers blockingObjects;
    int32_t blockingMask;
    mr::Ref<Canvas> cachedCanvas;
    mr::Ref<GraphicRefList> hitGraphics;

    struct Statics
    {
        mr::Ref<GraphicRefList> sortedGraphics;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    bool get_IgnoreReversedGraphics() { return ignoreReversedGraphics; }
    void set_IgnoreReversedGraphics(bool value) { ignoreReversedGraphics = value; }
    RaycastBlockers get_BlockingObjects() { return blockingObjects; }
    void set_BlockingObjects(RaycastBlockers value) { blockingObjects = value; }
    mr::Ref<Canvas> get_Canvas();

    mr::Ref<Camera> get_raycastCamera() override;
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    void Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results) override;

    // Appends the graphics under the point that can receive it, deepest first.
    static void CollectHitGraphics(mr::Ref<Camera> camera, Vector2 point, mr::Ref<GraphicCanvasTable::GraphicList> graphics,
        mr::Ref<GraphicRefList> out);
    static int32_t CompareDepthDescending(mr::Ref<UiGraphic> a, mr::Ref<UiGraphic> b);

private:
    bool IsOverlay(mr::Ref<Canvas> canvas) { return canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay; }
    float BlockingDistance(mr::Ref<Canvas> canvas, mr::Ref<Camera> camera, Ray ray);
};
} // namespace OndrelEngine::UI
