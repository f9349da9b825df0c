#include "Game/Config/GameConfig.h"

MR_DESCRIBE(Brelloq::GameConfig, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameConfig");
    MR_FIELD(c, checkUrlsOnline, mr::Public);
    MR_FIELD(c, offlineMode, mr::Public);
    MR_CTOR(c, ctor);
}
