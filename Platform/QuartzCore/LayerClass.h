// Layer classes of the QuartzCore stand-in as values a view can be given: a name and a maker, so
// a class found by name in a framework bundle (the Metal layer) is used without linking it.
// Any thread.
#pragma once

#include "Platform/Foundation/NSObject.h"
#include "Platform/QuartzCore/EAGLLayer.h"

struct CALayerClass
{
    const char* name;
    NSRef<CALayer> (*make)();
};

/// The EAGL layer class.
const CALayerClass* CAEAGLLayerClass();

inline constexpr const char* kQuartzCoreFrameworkPath = "/System/Library/Frameworks/QuartzCore.framework";
