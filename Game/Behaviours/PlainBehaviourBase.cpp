/*
 * Registers PlainBehaviourBase with the runtime and keeps routeCallback, which code sets, out of
 * serialisation.
 */
#include "Game/Behaviours/PlainBehaviourBase.h"

MR_DESCRIBE(Brelloq::PlainBehaviourBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlainBehaviourBase");
    MR_FIELD(c, routeCallback, mr::Public).NonSerialized();
    MR_CTOR(c, ctor);
}
