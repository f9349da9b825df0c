/*
 * Passes the group index to LevelGroup on each call and caches nothing, so the answer follows the
 * current progress.
 */
#include "Game/Levels/LevelGroupLink.h"

#include "Game/Scenes/LevelGroup.h"

namespace Brelloq
{
bool LevelGroupLink::IsUnlocked()
{
    return LevelGroup::IsUnlocked(group);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LevelGroupLink, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LevelGroupLink");
    MR_FIELD(c, group, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsUnlocked, mr::Public);
}
