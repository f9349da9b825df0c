/*
 * Describes the singleton class and its constructor to the runtime.
 */
#include "Game/Services/ServiceState.h"

MR_DESCRIBE(Brelloq::ServiceState, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ServiceState");
    MR_CTOR(c, ctor);
}
