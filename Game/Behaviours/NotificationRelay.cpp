/*
 * Creates the shared empty handler in the static constructor; each relay's ctor fetches it through
 * DoNothing() and adds it to its own Notified.
 */
#include "Game/Behaviours/NotificationRelay.h"

namespace Brelloq
{
void RelayHandlers::cctor()
{
    StaticsStorage().doNothing = mr::New<System::Action<>>(mr::FromLambda([] {}));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::RelayHandlers, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RelayHandlers");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, doNothing, mr::Private);
    MR_STATIC_METHOD(c, DoNothing, mr::Public);
}
