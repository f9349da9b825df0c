#include "Game/Services/AppServiceRoot.h"

MR_DESCRIBE(Brelloq::AppServiceRoot, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppServiceRoot");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, gameKey, mr::Private);
    MR_STATIC_FIELD(c, secretKey, mr::Private);
    MR_STATIC_METHOD(c, SetKeys, mr::Public);
    MR_PROPERTY_GET(c, GameKey);
    MR_PROPERTY_GET(c, SecretKey);
}
