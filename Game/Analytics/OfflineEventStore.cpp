#include "Game/Analytics/OfflineEventStore.h"

#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void OfflineEventStore::ctor()
{
    Base::ctor();
    fileName = TextOf(kFileName);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::OfflineEventStore, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "OfflineEventStore");
    MR_FIELD(c, fileName, mr::Private);
    MR_CTOR(c, ctor);
}
