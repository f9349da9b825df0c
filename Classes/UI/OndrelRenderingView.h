// The view a display renders into. Its layer class is chosen once the rendering interface is
// known (`InitializeForAPI`): the EAGL layer for OpenGL ES (2 and 3), the class named
// "CAMetalLayer" of the QuartzCore framework bundle for Metal (4, looked up on every call), none
// before or for another interface (a plain layer). Main thread only.
#pragma once

#include "Platform/QuartzCore/LayerClass.h"
#include "Platform/UIKit/UIView.h"

class OndrelRenderingView : public UIView
{
public:
    /// A view whose layer is of the current layer class.
    explicit OndrelRenderingView(CGRect frame);
    /// A view whose layer suits interface `api`, whatever the current layer class.
    OndrelRenderingView(CGRect frame, int api);
    const char* ClassName() const override { return "OndrelRenderingView"; }

    /// Null until InitializeForAPI has run, and for interfaces other than 2, 3 and 4.
    static const CALayerClass* LayerClass();
    static void InitializeForAPI(int api);
    /// Back to no layer class (tests).
    static void ResetLayerClass();
};
