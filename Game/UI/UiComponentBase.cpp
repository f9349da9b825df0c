#include "Game/UI/UiComponentBase.h"

MR_DESCRIBE(Brelloq::UiComponentBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiComponentBase");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::DerivedTextHolder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DerivedTextHolder");
    MR_CTOR(c, ctor);
}
