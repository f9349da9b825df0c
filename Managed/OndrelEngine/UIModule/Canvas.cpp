// The bindings of OndrelEngine.Canvas and its description.
#include "Managed/OndrelEngine/UIModule/Canvas.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using CanvasRef = mr::Ref<Canvas>;

int32_t Canvas::get_renderMode()
{
    return MR_ICALL("OndrelEngine.Canvas::get_renderMode()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
float Canvas::get_scaleFactor()
{
    return MR_ICALL("OndrelEngine.Canvas::get_scaleFactor()", float (*)(CanvasRef))(CanvasRef(this));
}
bool Canvas::get_pixelPerfect()
{
    return MR_ICALL("OndrelEngine.Canvas::get_pixelPerfect()", bool (*)(CanvasRef))(CanvasRef(this));
}
bool Canvas::get_overrideSorting()
{
    return MR_ICALL("OndrelEngine.Canvas::get_overrideSorting()", bool (*)(CanvasRef))(CanvasRef(this));
}
bool Canvas::get_isRootCanvas()
{
    return MR_ICALL("OndrelEngine.Canvas::get_isRootCanvas()", bool (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_renderMode(int32_t value)
{
    MR_ICALL("OndrelEngine.Canvas::set_renderMode(OndrelEngine.RenderMode)", void (*)(CanvasRef, int32_t))(CanvasRef(this), value);
}
void Canvas::set_pixelPerfect(bool value)
{
    MR_ICALL("OndrelEngine.Canvas::set_pixelPerfect(System.Boolean)", void (*)(CanvasRef, bool))(CanvasRef(this), value);
}
mr::Ref<Camera> Canvas::get_worldCamera()
{
    return MR_ICALL("OndrelEngine.Canvas::get_worldCamera()", mr::Ref<Camera> (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_worldCamera(mr::Ref<Camera> value)
{
    MR_ICALL("OndrelEngine.Canvas::set_worldCamera(OndrelEngine.Camera)", void (*)(CanvasRef, mr::Ref<Camera>))(CanvasRef(this), value);
}
float Canvas::get_planeDistance()
{
    return MR_ICALL("OndrelEngine.Canvas::get_planeDistance()", float (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_planeDistance(float value)
{
    MR_ICALL("OndrelEngine.Canvas::set_planeDistance(System.Single)", void (*)(CanvasRef, float))(CanvasRef(this), value);
}
int32_t Canvas::get_sortingLayerID()
{
    return MR_ICALL("OndrelEngine.Canvas::get_sortingLayerID()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_sortingLayerID(int32_t value)
{
    MR_ICALL("OndrelEngine.Canvas::set_sortingLayerID(System.Int32)", void (*)(CanvasRef, int32_t))(CanvasRef(this), value);
}
int32_t Canvas::get_sortingOrder()
{
    return MR_ICALL("OndrelEngine.Canvas::get_sortingOrder()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_sortingOrder(int32_t value)
{
    MR_ICALL("OndrelEngine.Canvas::set_sortingOrder(System.Int32)", void (*)(CanvasRef, int32_t))(CanvasRef(this), value);
}
mr::Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return MR_ICALL("OndrelEngine.Canvas::GetDefaultCanvasMaterial()", mr::Ref<Material> (*)())();
}
} // namespace OndrelEngine

MR_DESCRIBE_DELEGATE(OndrelEngine::Canvas::WillRenderCanvases, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "WillRenderCanvases");
}

MR_DESCRIBE(OndrelEngine::Canvas, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "Canvas").Sealed();
    MR_STATIC_FIELD(c, willRenderCanvases, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, add_willRenderCanvases, mr::Public);
    MR_STATIC_METHOD(c, remove_willRenderCanvases, mr::Public);
    MR_STATIC_METHOD(c, SendWillRenderCanvases, mr::Private);
    MR_PROPERTY(c, renderMode);
    MR_PROPERTY_GET(c, scaleFactor);
    MR_PROPERTY(c, pixelPerfect);
    MR_PROPERTY(c, worldCamera);
    MR_PROPERTY(c, planeDistance);
    MR_PROPERTY(c, sortingLayerID);
    MR_PROPERTY(c, sortingOrder);
    MR_PROPERTY_GET(c, overrideSorting);
    MR_PROPERTY_GET(c, isRootCanvas);
    MR_STATIC_METHOD(c, GetDefaultCanvasMaterial, mr::Public);
}
