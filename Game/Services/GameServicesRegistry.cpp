/*
 * Fills both platform slots with Game Center objects in the static constructor and describes the
 * class to the runtime.
 */
#include "Game/Services/GameServicesRegistry.h"

void Brelloq::GameServicesRegistry::cctor()
{
    // Both getters return these same objects on later calls.
    StaticsStorage().achievements = mr::New<GameCenterAchievements>();
    StaticsStorage().leaderboards = mr::New<GameCenterLeaderboards>();
}

MR_DESCRIBE(Brelloq::GameServicesRegistry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameServicesRegistry");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, achievements, mr::Private);
    MR_STATIC_FIELD(c, leaderboards, mr::Private);
    MR_PROPERTY_GET(c, Achievements);
    MR_PROPERTY_GET(c, Leaderboards);
}
