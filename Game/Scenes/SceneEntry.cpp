#include "Game/Scenes/SceneEntry.h"

MR_DESCRIBE(Brelloq::SceneEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneEntry");
    MR_STATIC_FIELD(c, isLoading, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, IsLoading);
}
