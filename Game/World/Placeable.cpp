/*
 * Registers Placeable with the managed runtime by name, with its constructor alone.
 */
#include "Game/World/Placeable.h"

MR_DESCRIBE(Brelloq::Placeable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Placeable");
    MR_CTOR(c, ctor);
}
