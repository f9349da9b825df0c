#include "Game/Analytics/SessionTracker.h"

MR_DESCRIBE(Brelloq::SessionTracker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SessionTracker");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Run, mr::Public);
}
