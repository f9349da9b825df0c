/*
 * Picks the layer class that suits a rendering interface and gives the view a layer of that class
 * while it is being constructed. InitializeForAPI stores the choice in a global that the
 * one-argument constructor reads, so it must run before such a view is built. The two-argument
 * constructor works from its own argument and leaves the global alone.
 */
#include "Classes/UI/OndrelRenderingView.h"

#include "Platform/Foundation/NSBundle.h"

namespace OndrelRenderingViewDetail
{
// What the replaced class method answers: 0 nil (not replaced or another interface), 2 the EAGL
// layer, 4 the Metal layer by name.
int g_LayerClassKind = 0;

const CALayerClass* LayerClassForKind(int kind)
{
    if (kind == 2)
        return CAEAGLLayerClass();
    if (kind == 4)
    {
        // The framework has to be loaded before its class can be looked up by name; a failed load
        // means no replacement layer.
        NSRef<NSBundle> bundle = NSBundle::BundleWithPath(kQuartzCoreFrameworkPath);
        if (!bundle || !bundle->Load())
            return nullptr;
        return static_cast<const CALayerClass*>(bundle->FunctionPointerForName("CAMetalLayer"));
    }
    return nullptr;
}

} // namespace OndrelRenderingViewDetail

OndrelRenderingView::OndrelRenderingView(CGRect frame) : UIView(frame)
{
    if (const CALayerClass* layerClass = LayerClass())
        SetLayer(layerClass->make());
}

OndrelRenderingView::OndrelRenderingView(CGRect frame, int api) : UIView(frame)
{
    const int kind = api == 2 || api == 3 ? 2 : api == 4 ? 4 : 0;
    if (const CALayerClass* layerClass = OndrelRenderingViewDetail::LayerClassForKind(kind))
        SetLayer(layerClass->make());
}

const CALayerClass* OndrelRenderingView::LayerClass()
{
    return OndrelRenderingViewDetail::LayerClassForKind(OndrelRenderingViewDetail::g_LayerClassKind);
}

void OndrelRenderingView::InitializeForAPI(int api)
{
    OndrelRenderingViewDetail::g_LayerClassKind = api == 2 || api == 3 ? 2 : api == 4 ? 4 : 0;
}

void OndrelRenderingView::ResetLayerClass()
{
    OndrelRenderingViewDetail::g_LayerClassKind = 0;
}
