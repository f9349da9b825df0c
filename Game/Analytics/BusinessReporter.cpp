#include "Game/Analytics/BusinessReporter.h"

MR_DESCRIBE(Brelloq::BusinessReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BusinessReporter");
    MR_CTOR(c, ctor);
}
