// OndrelEngine.Canvas: the engine component a UI hierarchy draws into. Its static will-render
// event is raised by the engine ("SendWillRenderCanvases") once per rendered frame before the
// canvases render; the UI library rebuilds layout and geometry there. The settings below are read
// through the engine. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Platform/ManagedRuntime/Delegate.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine
{
class Canvas : public Behaviour
{
    MR_CLASS(Canvas, Behaviour)
public:
    class WillRenderCanvases : public mr::Delegate<void()>
    {
        MR_CLASS(WillRenderCanvases, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Event<WillRenderCanvases> willRenderCanvases;
    };
    MR_STATICS(Statics)

public:
    void ctor() { Base::ctor(); }

    // Handlers run in subscription order.
    static void add_willRenderCanvases(mr::Ref<WillRenderCanvases> value) { S().willRenderCanvases.Add(value); }
    static void remove_willRenderCanvases(mr::Ref<WillRenderCanvases> value) { S().willRenderCanvases.Remove(value); }
    // Called by the engine by name before the canvases render.
    static void SendWillRenderCanvases() { S().willRenderCanvases.Invoke(); }

    // 0 screen-space overlay, 1 screen-space camera, 2 world space.
    int32_t get_renderMode();
    void set_renderMode(int32_t value);
    float get_scaleFactor();
    bool get_pixelPerfect();
    void set_pixelPerfect(bool value);
    // The camera of a screen-space camera or world-space canvas.
    mr::Ref<Camera> get_worldCamera();
    void set_worldCamera(mr::Ref<Camera> value);
    // A screen-space camera canvas's distance in front of its camera.
    float get_planeDistance();
    void set_planeDistance(float value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    bool get_overrideSorting();
    bool get_isRootCanvas();
    static mr::Ref<Material> GetDefaultCanvasMaterial();
};
} // namespace OndrelEngine
