// The achievement and leaderboard platforms behind GameAchievement, GameLeaderboard and the two
// service objects: the interfaces, the Game Center implementations over the engine's social
// platform (progress reports go through the Game Center layer, whose answers arrive on the main
// thread one per frame) and the do-nothing implementations for a build without game services.
// Main thread.
#pragma once

#include "Game/Online/GameAchievement.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class IAchievementPlatform : public virtual mr::Interface
{
public:
    virtual void Unlock(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId) = 0;
    virtual void Reveal(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId) = 0;
    virtual void Increment(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent) = 0;
    virtual void ShowOverlay() = 0;
    virtual void LoadDescriptions(mr::Ref<OndrelEngine::SocialPlatforms::DescriptionsCallback> callback) = 0;
    virtual void LoadStates(mr::Ref<OndrelEngine::SocialPlatforms::AchievementsCallback> callback) = 0;
};

class ILeaderboardPlatform : public virtual mr::Interface
{
public:
    virtual void SubmitScore(mr::String platformId, int64_t score, mr::Ref<OperationCallback> completion, mr::String internalId) = 0;
    virtual void Show(mr::String platformId, mr::String internalId) = 0;
    virtual void LoadScores(mr::String platformId, mr::Ref<OndrelEngine::SocialPlatforms::ScoresCallback> callback) = 0;
};

class GameCenterAchievements : public mr::Object, public IAchievementPlatform
{
    MR_CLASS(GameCenterAchievements, mr::Object)
public:
    // One slot of pending handlers per request kind; a platform answer of a kind goes to every
    // handler of its slot, which is then empty.
    struct Statics
    {
        mr::Event<System::Action<bool>> unlockHandlers;
        mr::Event<System::Action<bool>> revealHandlers;
        mr::Event<System::Action<bool>> incrementHandlers;
    };
    MR_STATICS(Statics)
public:
    enum class Kind : int32_t
    {
        Unlock = 0,
        Reveal = 1,
        Increment = 2,
    };

    void ctor() { Base::ctor(); }
    void Unlock(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId) override;
    void Reveal(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId) override;
    void Increment(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent) override;
    void ShowOverlay() override;
    void LoadDescriptions(mr::Ref<OndrelEngine::SocialPlatforms::DescriptionsCallback> callback) override;
    void LoadStates(mr::Ref<OndrelEngine::SocialPlatforms::AchievementsCallback> callback) override;

    // The platform's answer to a report of the kind: every pending handler of the slot.
    static void Answer(Kind kind, bool success);
    // Forgets pending handlers (tests).
    static void ResetForTesting();

private:
    static void Report(Kind kind, mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent);
};

class GameCenterLeaderboards : public mr::Object, public ILeaderboardPlatform
{
    MR_CLASS(GameCenterLeaderboards, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void SubmitScore(mr::String platformId, int64_t score, mr::Ref<OperationCallback> completion, mr::String internalId) override;
    void Show(mr::String platformId, mr::String internalId) override;
    void LoadScores(mr::String platformId, mr::Ref<OndrelEngine::SocialPlatforms::ScoresCallback> callback) override;
};

class NullAchievements : public mr::Object, public IAchievementPlatform
{
    MR_CLASS(NullAchievements, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void Unlock(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId) override;
    void Reveal(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId) override;
    void Increment(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent) override;
    void ShowOverlay() override;
    void LoadDescriptions(mr::Ref<OndrelEngine::SocialPlatforms::DescriptionsCallback> callback) override;
    void LoadStates(mr::Ref<OndrelEngine::SocialPlatforms::AchievementsCallback> callback) override;
};

class NullLeaderboards : public mr::Object, public ILeaderboardPlatform
{
    MR_CLASS(NullLeaderboards, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void SubmitScore(mr::String platformId, int64_t score, mr::Ref<OperationCallback> completion, mr::String internalId) override;
    void Show(mr::String platformId, mr::String internalId) override;
    void LoadScores(mr::String platformId, mr::Ref<OndrelEngine::SocialPlatforms::ScoresCallback> callback) override;
};

// The facade's two service objects: requests by platform id (no internal id, no local checks)
// forwarded to the registry's platforms.
class AchievementService : public mr::Object
{
    MR_CLASS(AchievementService, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void Unlock(mr::String id, mr::Ref<OperationCallback> completion);
    void Reveal(mr::String id, mr::Ref<OperationCallback> completion);
    // A negative percent raises ArgumentException, 0 reveals, 100 or more unlocks.
    void Increment(mr::String id, mr::Ref<OperationCallback> completion, double percent);
    void Increment(mr::String id, mr::Ref<OperationCallback> completion, double current, double total);
    void ShowOverlay();
    void LoadDescriptions(mr::Ref<OndrelEngine::SocialPlatforms::DescriptionsCallback> callback);
    void LoadStates(mr::Ref<OndrelEngine::SocialPlatforms::AchievementsCallback> callback);
};

class LeaderboardService : public mr::Object
{
    MR_CLASS(LeaderboardService, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void SubmitScore(mr::String id, int64_t score, mr::Ref<OperationCallback> completion);
    void Show(mr::String id);
    void LoadScores(mr::String id, mr::Ref<OndrelEngine::SocialPlatforms::ScoresCallback> callback);
};

// The texts of the achievement layer's results (game data).
struct AchievementTexts
{
    static mr::String Text(const std::string& text) { return mr::String::FromUtf8(text.c_str(), text.size()); }
    static std::string Utf8(mr::String text) { return text ? text.ToUtf8() : std::string(); }
    // A fresh result for a completion; nothing when the completion is null.
    static void Complete(mr::Ref<OperationCallback> completion, bool success, mr::String error);
};
} // namespace Brelloq
