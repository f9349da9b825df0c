// OndrelEngine.UISystemProfilerApi: the UI library's profiler samples and markers. This platform
// has no UI profiler, so every call does nothing.
#pragma once

#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class UISystemProfilerApi : public mr::Object
{
    MR_CLASS(UISystemProfilerApi, mr::Object)
public:
    enum class SampleType : int32_t
    {
        Layout = 0,
        Render = 1,
    };
    static void BeginSample(SampleType) {}
    static void EndSample(SampleType) {}
    static void AddMarker(mr::String, mr::Ref<mr::Object>) {}
};
} // namespace OndrelEngine
