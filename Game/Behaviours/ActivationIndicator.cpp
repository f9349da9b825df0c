/*
 * Registers the indicator's three fields and its constructor with the managed runtime; no
 * behaviour is coded here.
 */
#include "Game/Behaviours/ActivationIndicator.h"

MR_DESCRIBE(Brelloq::ActivationIndicator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ActivationIndicator");
    MR_FIELD(c, buttonSprites, mr::Public);
    MR_FIELD(c, materials, mr::Public);
    MR_FIELD(c, indicator, mr::Public);
    MR_CTOR(c, ctor);
}
