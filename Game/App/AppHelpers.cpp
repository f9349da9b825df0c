#include "Game/App/AppHelpers.h"

MR_DESCRIBE(Brelloq::AppHelpers, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppHelpers");
    MR_STATIC_FIELD(c, startupDone, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, RunStartup, mr::Public);
    MR_PROPERTY_GET(c, StartupDone);
    MR_STATIC_METHOD(c, AsTarget, mr::Public);
}
