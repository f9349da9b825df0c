#include "Game/Tweens/FloatTweenBehaviour.h"

MR_DESCRIBE(Brelloq::FloatTweenBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FloatTweenBehaviour");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Interpolate, mr::Public);
}
