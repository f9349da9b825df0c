#include "Game/App/AppHelpers.h"

MR_DESCRIBE(Brelloq::AppHelpers, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppHelpers");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, AsTarget, mr::Public);
}
