/*
 * Makes the shared empty handler and gives it to each new relay as its first Raised handler.
 */
#include "Game/View/UiEventRelay.h"

namespace Brelloq
{
void UiEventRelay::cctor()
{
    // The lambda captures nothing, so one instance can serve every relay.
    StaticsStorage().emptyHandler = mr::New<System::Action<>>(mr::FromLambda([] {}));
}

void UiEventRelay::ctor()
{
    raised.Set(S().emptyHandler);
    Base::ctor();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::UiEventRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiEventRelay");
    MR_FIELD(c, raised, mr::Private);
    MR_STATIC_FIELD(c, emptyHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Raised, mr::Public);
    MR_METHOD(c, remove_Raised, mr::Public);
    MR_METHOD(c, Raise, mr::Public);
    MR_METHOD(c, Refresh, mr::Public).Virtual();
}
