// OndrelEngine.BeforeRenderHelper's static initialiser and descriptions.
#include "Managed/OndrelEngine/CoreModule/BeforeRenderHelper.h"

namespace OndrelEngine
{
void BeforeRenderHelper::cctor()
{
    // Runs once, at class initialisation, and leaves an empty list, so OrderBlocks() has a list to
    // return even before a callback is added. StaticsStorage() is used here because S() is the
    // accessor that initialises the class first.
    StaticsStorage().s_OrderBlocks = mr::New<OrderBlockList>();
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::BeforeRenderHelper::OrderBlock, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "OrderBlock");
    MR_FIELD(c, order, mr::Internal);
    MR_FIELD(c, callback, mr::Internal);
}

MR_DESCRIBE(OndrelEngine::BeforeRenderHelper, c)
{
    // Nested ties OrderBlock to this class; its own name is given without the outer class.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "BeforeRenderHelper").Nested<OndrelEngine::BeforeRenderHelper::OrderBlock>();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, s_OrderBlocks, mr::Private);
}
