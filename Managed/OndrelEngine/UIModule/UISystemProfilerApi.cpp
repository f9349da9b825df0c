// The description of OndrelEngine.UISystemProfilerApi.
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

// Each string is paired with its enumerator by hand, so a new SampleType member needs its own
// Value entry here.
MR_DESCRIBE_ENUM(OndrelEngine::UISystemProfilerApi::SampleType, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "SampleType");
    c.Value("Layout", OndrelEngine::UISystemProfilerApi::SampleType::Layout)
        .Value("Render", OndrelEngine::UISystemProfilerApi::SampleType::Render);
}

MR_DESCRIBE(OndrelEngine::UISystemProfilerApi, c)
{
    using OndrelEngine::UISystemProfilerApi;
    // Nested makes SampleType a member type of this class, matching its place in the C++
    // declaration.
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "UISystemProfilerApi").Nested<UISystemProfilerApi::SampleType>();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, BeginSample, mr::Public);
    MR_STATIC_METHOD(c, EndSample, mr::Public);
    MR_STATIC_METHOD(c, AddMarker, mr::Public);
}
