#include "Game/Services/GameServicesRegistry.h"

MR_DESCRIBE(Brelloq::GameServicesRegistry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameServicesRegistry");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}
