/*
 * Creates each shared do-nothing handler when its getter is first called and returns that same
 * object from then on.
 */
#include "Game/Behaviours/DelegateSources.h"

namespace Brelloq
{
mr::Ref<DelegateSourceA::Handler> DelegateSourceA::get_Handler()
{
    Statics& statics = S();
    // The test and the assignment are not locked, so the single shared instance relies on
    // main-thread use.
    if (!statics.handler)
        statics.handler = mr::New<Handler>(mr::Bind<&DelegateSourceA::Nothing>());
    return statics.handler;
}

mr::Ref<DelegateSourceB::Handler> DelegateSourceB::get_Handler()
{
    Statics& statics = S();
    // This type has its own statics, so its handler is created independently of DelegateSourceA's.
    if (!statics.handler)
        statics.handler = mr::New<Handler>(mr::Bind<&DelegateSourceB::Nothing>());
    return statics.handler;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DelegateSourceA, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DelegateSourceA");
    MR_STATIC_FIELD(c, handler, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Handler);
    MR_STATIC_METHOD(c, Nothing, mr::Private);
}

MR_DESCRIBE(Brelloq::DelegateSourceB, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DelegateSourceB");
    MR_STATIC_FIELD(c, handler, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Handler);
    MR_STATIC_METHOD(c, Nothing, mr::Private);
}
