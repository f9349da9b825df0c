// The bindings of OndrelEngine.Canvas and its description.
#include "Managed/OndrelEngine/UIModule/Canvas.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using CanvasRef = mr::Ref<Canvas>;

// Forwards each canvas setting to the engine through a native function bound by its managed
// signature, then describes the class, its render mode enum and its event handler type to the
// managed runtime. Instance accessors pass the canvas itself as the first argument and return the
// engine's answer as it comes. No value is kept or checked on this side, so each read is a fresh
// engine call and a setter hands on whatever it is given.
RenderMode Canvas::get_renderMode()
{
    // The text carries the managed name and parameter types but no return type; that appears only
    // in the function pointer type. The two describe one native, so they have to change together.
    return MR_ICALL("OndrelEngine.Canvas::get_renderMode()", RenderMode (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_renderMode(RenderMode value)
{
    // The enum is spelled with its managed full name in the text and crosses as its 32-bit value,
    // so WorldSpace arrives as 2.
    MR_ICALL("OndrelEngine.Canvas::set_renderMode(OndrelEngine.RenderMode)", void (*)(CanvasRef, RenderMode))(CanvasRef(this), value);
}
bool Canvas::get_isRootCanvas()
{
    return MR_ICALL("OndrelEngine.Canvas::get_isRootCanvas()", bool (*)(CanvasRef))(CanvasRef(this));
}
mr::Ref<Camera> Canvas::get_worldCamera()
{
    return MR_ICALL("OndrelEngine.Canvas::get_worldCamera()", mr::Ref<Camera> (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_worldCamera(mr::Ref<Camera> value)
{
    MR_ICALL("OndrelEngine.Canvas::set_worldCamera(OndrelEngine.Camera)", void (*)(CanvasRef, mr::Ref<Camera>))(CanvasRef(this), value);
}
float Canvas::get_scaleFactor()
{
    // Because the answer comes from the root canvas, a value set on a nested canvas need not be
    // what this returns for it.
    return MR_ICALL("OndrelEngine.Canvas::get_scaleFactor()", float (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_scaleFactor(float value)
{
    MR_ICALL("OndrelEngine.Canvas::set_scaleFactor(System.Single)", void (*)(CanvasRef, float))(CanvasRef(this), value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return MR_ICALL("OndrelEngine.Canvas::get_referencePixelsPerUnit()", float (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    MR_ICALL("OndrelEngine.Canvas::set_referencePixelsPerUnit(System.Single)", void (*)(CanvasRef, float))(CanvasRef(this), value);
}
bool Canvas::get_pixelPerfect()
{
    return MR_ICALL("OndrelEngine.Canvas::get_pixelPerfect()", bool (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_pixelPerfect(bool value)
{
    MR_ICALL("OndrelEngine.Canvas::set_pixelPerfect(System.Boolean)", void (*)(CanvasRef, bool))(CanvasRef(this), value);
}
float Canvas::get_planeDistance()
{
    return MR_ICALL("OndrelEngine.Canvas::get_planeDistance()", float (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_planeDistance(float value)
{
    MR_ICALL("OndrelEngine.Canvas::set_planeDistance(System.Single)", void (*)(CanvasRef, float))(CanvasRef(this), value);
}
int32_t Canvas::get_renderOrder()
{
    return MR_ICALL("OndrelEngine.Canvas::get_renderOrder()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
bool Canvas::get_overrideSorting()
{
    return MR_ICALL("OndrelEngine.Canvas::get_overrideSorting()", bool (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_overrideSorting(bool value)
{
    MR_ICALL("OndrelEngine.Canvas::set_overrideSorting(System.Boolean)", void (*)(CanvasRef, bool))(CanvasRef(this), value);
}
int32_t Canvas::get_sortingOrder()
{
    // Not always the number last set here: a canvas given 5 without overriding sorting, under a
    // root of order 2 and no overriding canvas between, reads 2.
    return MR_ICALL("OndrelEngine.Canvas::get_sortingOrder()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_sortingOrder(int32_t value)
{
    // Passes 32 bits with no range check, while the stored order has 16: keep values within -32768
    // to 32767, since 40000 would not read back as itself.
    MR_ICALL("OndrelEngine.Canvas::set_sortingOrder(System.Int32)", void (*)(CanvasRef, int32_t))(CanvasRef(this), value);
}
int32_t Canvas::get_targetDisplay()
{
    return MR_ICALL("OndrelEngine.Canvas::get_targetDisplay()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
int32_t Canvas::get_sortingLayerID()
{
    return MR_ICALL("OndrelEngine.Canvas::get_sortingLayerID()", int32_t (*)(CanvasRef))(CanvasRef(this));
}
void Canvas::set_sortingLayerID(int32_t value)
{
    MR_ICALL("OndrelEngine.Canvas::set_sortingLayerID(System.Int32)", void (*)(CanvasRef, int32_t))(CanvasRef(this), value);
}
CanvasRef Canvas::get_rootCanvas()
{
    return MR_ICALL("OndrelEngine.Canvas::get_rootCanvas()", CanvasRef (*)(CanvasRef))(CanvasRef(this));
}
mr::Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    // A static native takes no canvas, so its pointer type has an empty parameter list.
    return MR_ICALL("OndrelEngine.Canvas::GetDefaultCanvasMaterial()", mr::Ref<Material> (*)())();
}
mr::Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return MR_ICALL("OndrelEngine.Canvas::GetETC1SupportedCanvasMaterial()", mr::Ref<Material> (*)())();
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::RenderMode, c)
{
    using OndrelEngine::RenderMode;
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "RenderMode");
    // The names are separate text from the C++ enumerators, so a new or renamed mode has to be
    // entered here as well.
    c.Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::Canvas::WillRenderCanvasesHandler, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "WillRenderCanvasesHandler");
}

MR_DESCRIBE(OndrelEngine::Canvas, c)
{
    using OndrelEngine::Canvas;
    // Nested ties the handler type to Canvas; the handler's own description gives only its short
    // name.
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "Canvas").Sealed().Nested<Canvas::WillRenderCanvasesHandler>();
    MR_STATIC_FIELD(c, onWillRenderCanvases, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, add_onWillRenderCanvases, mr::Public);
    MR_STATIC_METHOD(c, remove_onWillRenderCanvases, mr::Public);
    // Private to managed code but still described, because the engine calls it by this name;
    // renaming it would break that call.
    MR_STATIC_METHOD(c, SendWillRenderCanvases, mr::Private);
    MR_STATIC_METHOD(c, UpdateCanvasesNow, mr::Public);
    MR_PROPERTY(c, renderMode);
    // The get-only form is for settings whose class has no setter, as here and for renderOrder,
    // targetDisplay and rootCanvas.
    MR_PROPERTY_GET(c, isRootCanvas);
    MR_PROPERTY(c, worldCamera);
    MR_PROPERTY(c, scaleFactor);
    MR_PROPERTY(c, referencePixelsPerUnit);
    MR_PROPERTY(c, pixelPerfect);
    MR_PROPERTY(c, planeDistance);
    MR_PROPERTY_GET(c, renderOrder);
    MR_PROPERTY(c, overrideSorting);
    MR_PROPERTY(c, sortingOrder);
    MR_PROPERTY_GET(c, targetDisplay);
    MR_PROPERTY(c, sortingLayerID);
    MR_PROPERTY_GET(c, rootCanvas);
    MR_STATIC_METHOD(c, GetDefaultCanvasMaterial, mr::Public);
    MR_STATIC_METHOD(c, GetETC1SupportedCanvasMaterial, mr::Public);
}
