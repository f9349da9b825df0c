#include "Game/Analytics/EventReporter.h"

MR_DESCRIBE(Brelloq::EventReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventReporter");
    MR_CTOR(c, ctor);
}
