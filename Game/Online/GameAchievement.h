// GameAchievement: one of the game's achievements, with the state the game knows locally (hidden,
// progress in percent, unlocked). Each request is checked against that state before it goes to
// the achievement platform in use (GameServicesRegistry::Achievements); the result reaches the
// caller's completion as an OperationResult<bool>. AchievementCatalog holds the game's eight
// achievements as public static properties, which the reconciliation after sign-in and the
// providers' definition registry find by reflection. Main thread (platform answers are delivered
// there too).
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Util/OperationResult.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
using OperationCallback = System::Action<mr::Ref<OperationResult<bool>>>;

class GameAchievement : public mr::Object
{
    MR_CLASS(GameAchievement, mr::Object)
public:
    mr::String internalId;
    bool isHidden = true;
    double progress = 0.0; // percent, 0 to 100
    mr::String platformId;
    bool isUnlocked = false;

    void ctor() { ctor(mr::String::Empty()); }
    // The platform knows it by the same identifier.
    void ctor(mr::String id);

    mr::String get_InternalId() { return internalId; }
    mr::String get_PlatformId() { return platformId; }
    void set_PlatformId(mr::String id) { platformId = id; }
    bool get_IsUnlocked() { return isUnlocked; }
    void set_IsUnlocked(bool value) { isUnlocked = value; }
    bool get_IsHidden() { return isHidden; }
    double get_Progress() { return progress; }
    // Only raises: a lower value is ignored, any other is kept, at most 100.
    void set_Progress(double value);

    // The completion may be null (the result is then dropped).
    void Unlock(mr::Ref<OperationCallback> completion);
    void Reveal(mr::Ref<OperationCallback> completion);
    // A negative percent raises ArgumentException; 0 reveals, 100 or more unlocks.
    void Increment(double percent, mr::Ref<OperationCallback> completion);
    // current / total as a percent; a total of 0 (or a quotient that is no number) fails locally.
    void Increment(double current, double total, mr::Ref<OperationCallback> completion);

    // Brings the local state and the platform's together after a sign-in.
    void ApplyPlatformState(bool completed, bool hidden, double percent);

private:
    // The handler of an unlock sent to the platform: on success the object is unlocked.
    mr::Ref<OperationCallback> UnlockHandler(mr::Ref<OperationCallback> completion);
};

class AchievementCatalog : public mr::Object
{
    MR_CLASS(AchievementCatalog, mr::Object)
public:
    struct Statics
    {
        mr::Ref<GameAchievement> firstLight;
        mr::Ref<GameAchievement> harbourFound;
        mr::Ref<GameAchievement> lanternLit;
        mr::Ref<GameAchievement> bridgeCrossed;
        mr::Ref<GameAchievement> towerClimbed;
        mr::Ref<GameAchievement> allPieces;
        mr::Ref<GameAchievement> nightWalk;
        mr::Ref<GameAchievement> longJourney;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    static mr::Ref<GameAchievement> get_FirstLight() { return S().firstLight; }
    static mr::Ref<GameAchievement> get_HarbourFound() { return S().harbourFound; }
    static mr::Ref<GameAchievement> get_LanternLit() { return S().lanternLit; }
    static mr::Ref<GameAchievement> get_BridgeCrossed() { return S().bridgeCrossed; }
    static mr::Ref<GameAchievement> get_TowerClimbed() { return S().towerClimbed; }
    static mr::Ref<GameAchievement> get_AllPieces() { return S().allPieces; }
    static mr::Ref<GameAchievement> get_NightWalk() { return S().nightWalk; }
    static mr::Ref<GameAchievement> get_LongJourney() { return S().longJourney; }
    static mr::String get_FirstLightId();
    static mr::String get_HarbourFoundId();
    static mr::String get_LanternLitId();
    static mr::String get_BridgeCrossedId();
    static mr::String get_TowerClimbedId();
    static mr::String get_AllPiecesId();
    static mr::String get_NightWalkId();
    static mr::String get_LongJourneyId();

    // Every public static property of type GameAchievement, by property name.
    static mr::Array<mr::Ref<GameAchievement>> All();
    // Loads the player's achievement states from the platform and applies each to the first
    // catalogue achievement with its platform id; unknown identifiers are skipped.
    static void Reconcile();
    // Puts the eight back as a new run has them (tests).
    static void ResetForTesting() { cctor(); }
};
} // namespace Brelloq
