// GameLeaderboard: one of the game's boards, reached through the leaderboard platform in use
// (GameServicesRegistry::Leaderboards) under its platform id. Main thread.
#pragma once

#include "Game/Online/GameAchievement.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"

namespace Brelloq
{
class GameLeaderboard : public mr::Object
{
    MR_CLASS(GameLeaderboard, mr::Object)
public:
    mr::String internalId;
    mr::String platformId;

    void ctor() { ctor(mr::String::Empty()); }
    void ctor(mr::String id)
    {
        Base::ctor();
        internalId = id;
        platformId = id;
    }

    mr::String get_InternalId() { return internalId; }
    mr::String get_PlatformId() { return platformId; }
    void set_PlatformId(mr::String id) { platformId = id; }

    void SubmitScore(int64_t score, mr::Ref<OperationCallback> completion);
    void Show();
    void LoadScores(mr::Ref<OndrelEngine::SocialPlatforms::ScoresCallback> callback);
};
} // namespace Brelloq
