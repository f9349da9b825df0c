#include "Game/UI/ScreenHost.h"

MR_DESCRIBE(Brelloq::ScreenHost, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ScreenHost");
    MR_CTOR(c, ctor);
}
