// OndrelEngine.Canvas: the engine component a UI hierarchy draws into. Its static render event
// (onWillRenderCanvases) is raised by the engine ("SendWillRenderCanvases") once each time it
// updates all canvases, before the first; the UI library rebuilds layout and geometry there. The
// settings below are read and written through the engine (scale factor and reference pixels per
// unit read from the root canvas). Main thread (the event's add and remove: any attached thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Platform/ManagedRuntime/Delegate.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine
{
enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

class Canvas : public Behaviour
{
    MR_CLASS(Canvas, Behaviour)
public:
    class WillRenderCanvasesHandler : public mr::Delegate<void()>
    {
        MR_CLASS(WillRenderCanvasesHandler, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Event<WillRenderCanvasesHandler> onWillRenderCanvases;
    };
    MR_STATICS(Statics)

public:
    void ctor() { Base::ctor(); }

    // Lock-free (compare-and-exchange with retry); handlers run in subscription order, and one
    // that throws stops the rest, its exception going to the sender.
    static void add_onWillRenderCanvases(mr::Ref<WillRenderCanvasesHandler> value) { S().onWillRenderCanvases.Add(value); }
    static void remove_onWillRenderCanvases(mr::Ref<WillRenderCanvasesHandler> value) { S().onWillRenderCanvases.Remove(value); }
    // Called by the engine by name before it updates the canvases.
    static void SendWillRenderCanvases() { S().onWillRenderCanvases.Invoke(); }
    // Runs the render event's handlers now.
    static void UpdateCanvasesNow() { SendWillRenderCanvases(); }

    RenderMode get_renderMode();
    void set_renderMode(RenderMode value);
    bool get_isRootCanvas();
    // The camera of a screen-space camera or world-space canvas.
    mr::Ref<Camera> get_worldCamera();
    void set_worldCamera(mr::Ref<Camera> value);
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    void set_pixelPerfect(bool value);
    // A screen-space camera canvas's distance in front of its camera.
    float get_planeDistance();
    void set_planeDistance(float value);
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    // The order of the nearest canvas (this or above) that overrides sorting, else of the root;
    // stored as a signed 16-bit number.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    // The topmost canvas above this one (itself when it is the root).
    mr::Ref<Canvas> get_rootCanvas();
    static mr::Ref<Material> GetDefaultCanvasMaterial();
    static mr::Ref<Material> GetETC1SupportedCanvasMaterial();
};
} // namespace OndrelEngine
