/*
 * Describes the tween base to the managed runtime, registering only its constructor.
 */
#include "Game/Behaviours/VectorTweenBase.h"

MR_DESCRIBE(Brelloq::VectorTweenBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "VectorTweenBase");
    MR_CTOR(c, ctor);
}
