#include "Game/Analytics/UserEventBuilder.h"

MR_DESCRIBE(Brelloq::UserEventBuilder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UserEventBuilder");
    MR_CTOR(c, ctor);
}
