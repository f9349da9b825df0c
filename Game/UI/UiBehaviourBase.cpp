#include "Game/UI/UiBehaviourBase.h"

MR_DESCRIBE(Brelloq::UiBehaviourBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiBehaviourBase");
    MR_CTOR(c, ctor);
}
