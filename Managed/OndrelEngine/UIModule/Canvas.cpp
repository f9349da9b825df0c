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
    MR_PROPERTY_GET(c, renderMode);
    MR_PROPERTY_GET(c, scaleFactor);
    MR_PROPERTY_GET(c, pixelPerfect);
    MR_PROPERTY_GET(c, overrideSorting);
    MR_PROPERTY_GET(c, isRootCanvas);
    MR_STATIC_METHOD(c, GetDefaultCanvasMaterial, mr::Public);
}
