// OndrelEngine.BeforeRenderHelper: the ordered list of callbacks the engine's before-render step
// runs (Application.InvokeOnBeforeRender walks it under the list's monitor). Any attached thread
// that holds the list's monitor.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace OndrelEngine
{
class BeforeRenderHelper : public mr::Object
{
    MR_CLASS(BeforeRenderHelper, mr::Object)
public:
    struct OrderBlock
    {
        int32_t order;
        mr::Ref<System::Action<>> callback; // may be null
    };
    using OrderBlockList = System::Collections::Generic::List<OrderBlock>;

private:
    struct Statics
    {
        mr::Ref<OrderBlockList> s_OrderBlocks;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    // The list (the class initialised first).
    static mr::Ref<OrderBlockList> OrderBlocks() { return S().s_OrderBlocks; }
};
} // namespace OndrelEngine
