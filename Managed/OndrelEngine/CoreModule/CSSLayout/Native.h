// OndrelEngine.CSSLayout.Native: the layout measure callback. Native layout code asks the managed
// measure function registered for a node for its size; a node whose function was collected (or
// is not exactly a MeasureFunction) is left unmeasured. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/WeakReference.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine::CSSLayout
{
struct CSSSize
{
    float width;
    float height;
};

class MeasureFunction : public mr::Delegate<CSSSize(mr::IntPtr, float, int32_t, float, int32_t)>
{
    MR_CLASS(MeasureFunction, MulticastDelegate)
};

class Native : public mr::Object
{
    MR_CLASS(Native, mr::Object)
public:
    using FunctionTable = System::Collections::Generic::Dictionary<mr::IntPtr, mr::Ref<System::WeakReference>>;
    struct Statics
    {
        mr::Ref<FunctionTable> s_MeasureFunctions;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static mr::Ref<FunctionTable> MeasureFunctions() { return S().s_MeasureFunctions; }
    static mr::Ref<MeasureFunction> GetMeasureFunction(mr::IntPtr node);
    // Writes width then height at resultAddress when the node has a live measure function.
    static void CSSNodeMeasureInvoke(mr::IntPtr node, float width, int32_t widthMode, float height, int32_t heightMode, mr::IntPtr resultAddress);
};
} // namespace OndrelEngine::CSSLayout
