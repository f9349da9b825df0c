// The view a display renders into: its layer is the EAGL layer under OpenGL ES (interfaces 2 and 3),
// the Metal layer under Metal (4) and a plain layer otherwise, chosen when the view is made. Main
// thread only.
#pragma once

#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/UIKit/UIView.h"

class OndrelRenderingView : public UIView
{
public:
    /// A view of the frame whose layer suits interface `api`.
    OndrelRenderingView(CGRect frame, int api) : UIView(frame)
    {
        if (api == 2 || api == 3)
            SetLayer(MakeNSRef<CAEAGLLayer>());
        else if (api == 4)
            SetLayer(MakeNSRef<CAMetalLayer>());
    }
    const char* ClassName() const override { return "OndrelRenderingView"; }
};
