/*
 * Hands score submissions, the board display and score loading straight to the leaderboard
 * platform, which is fetched from GameServicesRegistry on each call, so a platform exchanged there
 * takes effect with the next one.
 */
#include "Game/Online/GameLeaderboard.h"

#include "Game/Services/GameServicesRegistry.h"

namespace Brelloq
{
// No local state is checked or kept, so the completion is passed on unwrapped, unlike an
// achievement's.
void GameLeaderboard::SubmitScore(int64_t score, mr::Ref<OperationCallback> completion)
{
    GameServicesRegistry::get_Leaderboards()->SubmitScore(platformId, score, completion, internalId);
}

void GameLeaderboard::Show()
{
    GameServicesRegistry::get_Leaderboards()->Show(platformId, internalId);
}

void GameLeaderboard::LoadScores(mr::Ref<OndrelEngine::SocialPlatforms::ScoresCallback> callback)
{
    GameServicesRegistry::get_Leaderboards()->LoadScores(platformId, callback);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GameLeaderboard, c)
{
    using L = Brelloq::GameLeaderboard;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameLeaderboard");
    MR_FIELD(c, internalId, mr::Private);
    MR_FIELD(c, platformId, mr::Private);
    // Casts choose between the two constructors, whose shared name is ambiguous.
    c.Method<static_cast<void (L::*)()>(&L::ctor)>(".ctor", mr::Public);
    c.Method<static_cast<void (L::*)(mr::String)>(&L::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, InternalId);
    MR_PROPERTY(c, PlatformId);
    MR_METHOD(c, SubmitScore, mr::Public);
    MR_METHOD(c, Show, mr::Public);
    MR_METHOD(c, LoadScores, mr::Public);
}
