/*
 * Checks an unlock, reveal or progress request against the achievement's own flags and percent,
 * answers refused ones on the spot and sends the rest to the platform that GameServicesRegistry
 * returns. For such a request, the flags and percent change in the handler of the platform's
 * answer, after a success and before the caller's completion runs. Reconcile works the other way:
 * it loads the platform's states, finds the achievement by platformId, and ApplyPlatformState
 * either takes the state over or sends the local one back. The catalogue is listed by reflection,
 * so it rests on the property descriptions at the end.
 */
#include "Game/Online/GameAchievement.h"

#include <cmath>
#include <cstdio>

#include "Game/Online/AchievementPlatforms.h"
#include "Game/Services/GameServicesRegistry.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace Brelloq
{
namespace
{
using Texts = AchievementTexts;
namespace social = OndrelEngine::SocialPlatforms;

std::string Percent(double value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 75.0 gives "75", 33.33333333 gives
    // "33.3333". Even an infinity or NaN prints as a short word, so 32 characters are enough.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string Named(mr::Ref<GameAchievement> achievement)
{
    return "Achievement " + Texts::Utf8(achievement->internalId) + " (" + Texts::Utf8(achievement->platformId) + ")";
}
} // namespace

// Both identifiers start equal. Only platformId has a setter, so it can later differ from
// internalId, which is why requests carry both.
void GameAchievement::ctor(mr::String id)
{
    Base::ctor();
    internalId = id;
    platformId = id;
    isHidden = true;
}

void GameAchievement::set_Progress(double value)
{
    // The negated test also turns away NaN, for which each comparison is false. With progress at
    // 50, a value of 30 is ignored and 120 is stored as 100.
    if (!(value >= progress))
        return;
    progress = value > 100.0 ? 100.0 : value;
}

// Wraps the caller's completion so that the achievement is updated first: a completion that reads
// IsUnlocked or Progress sees the new state. A missing result counts as a failure and leaves the
// state alone.
mr::Ref<OperationCallback> GameAchievement::UnlockHandler(mr::Ref<OperationCallback> completion)
{
    mr::Ref<GameAchievement> self(this);
    return mr::New<OperationCallback>(mr::FromLambda([self, completion](mr::Ref<OperationResult<bool>> result) {
        if (result && result->get_Value())
        {
            self->isUnlocked = true;
            self->isHidden = false;
            // An unlock implies full progress, whatever percent was reached before: 40 becomes
            // 100.
            if (!(self->progress > 100.0))
                self->progress = 100.0;
        }
        Texts::Complete(completion, result && result->get_Value(), result ? result->get_Error() : mr::String::Empty());
    }));
}

void GameAchievement::Unlock(mr::Ref<OperationCallback> completion)
{
    // A refusal reaches the completion before Unlock returns. An accepted request leaves
    // isUnlocked as it is until the handler hears of success.
    if (isUnlocked)
    {
        Texts::Complete(completion, false, Texts::Text("Achievement " + Texts::Utf8(platformId) + " is already unlocked"));
        return;
    }
    GameServicesRegistry::get_Achievements()->Unlock(platformId, UnlockHandler(completion), internalId);
}

void GameAchievement::Reveal(mr::Ref<OperationCallback> completion)
{
    // Only the hidden flag decides here, so an achievement already shown by a successful unlock or
    // increment is refused too.
    if (!isHidden)
    {
        Texts::Complete(completion, false, Texts::Text("Achievement " + Texts::Utf8(platformId) + " is already revealed"));
        return;
    }
    mr::Ref<GameAchievement> self(this);
    GameServicesRegistry::get_Achievements()->Reveal(platformId, mr::New<OperationCallback>(mr::FromLambda([self, completion](mr::Ref<OperationResult<bool>> result) {
        const bool success = result && result->get_Value();
        if (success)
            self->isHidden = false;
        Texts::Complete(completion, success, result ? result->get_Error() : mr::String::Empty());
    })),
        internalId);
}

// The percent is the new total, not an amount to add: with progress at 40, a call with 60 asks for
// 60. The order of the checks matters, as the first one that applies ends the call.
void GameAchievement::Increment(double percent, mr::Ref<OperationCallback> completion)
{
    mr::Ref<GameAchievement> self(this);
    // Tested before the sign of the percent, so an unlocked achievement answers a negative percent
    // with a failed result and not with an exception.
    if (isUnlocked)
    {
        Texts::Complete(completion, false, Texts::Text(Named(self) + " is already unlocked; no progress is reported"));
        return;
    }
    if (percent < 0.0)
        mr::Throw<System::ArgumentException>(Texts::Text("The progress of " + Named(self) + " cannot be negative: " + Percent(percent)));
    if (percent == 0.0)
    {
        Reveal(completion);
        return;
    }
    if (percent >= 100.0)
    {
        Unlock(completion);
        return;
    }
    // Equal progress is refused as well, and NaN, which passes the earlier tests unnoticed, ends
    // here because it is not greater than anything.
    if (!(percent > progress))
    {
        Texts::Complete(completion, false,
            Texts::Text(Named(self) + ": " + Percent(percent) + "% does not raise its progress of " + Percent(progress) + "%"));
        return;
    }
    GameServicesRegistry::get_Achievements()->Increment(platformId, mr::New<OperationCallback>(mr::FromLambda([self, completion, percent](mr::Ref<OperationResult<bool>> result) {
        const bool success = result && result->get_Value();
        if (success)
        {
            // Goes through the setter because progress may have risen further before the answer
            // came: if it is 70 by then, a late success for 60 does not lower it.
            self->set_Progress(percent);
            self->isHidden = false;
        }
        Texts::Complete(completion, success, result ? result->get_Error() : mr::String::Empty());
    })),
        internalId, percent);
}

void GameAchievement::Increment(double current, double total, mr::Ref<OperationCallback> completion)
{
    // 3 of 4 gives 75. A quotient below zero, such as -1 of 4, is passed on and raises the
    // exception of the other overload; 5 of 4 gives 125 and unlocks.
    const double percent = current / total * 100.0;
    // A total of 0 gives no percent at all (an infinity or no number), which no platform can take.
    if (total == 0.0 || std::isnan(percent))
    {
        const mr::String error = Texts::Text(Named(mr::Ref<GameAchievement>(this)) + ": a progress of " + Percent(current) + " out of " + Percent(total) +
            " is no percentage; nothing is reported");
        OndrelEngine::Debug::LogError(error);
        Texts::Complete(completion, false, error);
        return;
    }
    Increment(percent, completion);
}

// The further state wins. With 60 here and 40 on the platform, 60 is sent and nothing local
// changes; with 40 here and 60 there, the local progress becomes 60 and both flags are taken over.
void GameAchievement::ApplyPlatformState(bool completed, bool hidden, double percent)
{
    mr::Ref<IAchievementPlatform> platform = GameServicesRegistry::get_Achievements();
    if (isUnlocked && !completed)
    {
        // Calls the platform directly, since the achievement's own Unlock would refuse: isUnlocked
        // is already true here. The local state stays unlocked whatever the answer.
        platform->Unlock(platformId, UnlockHandler(nullptr), internalId);
        return;
    }
    if (progress > percent)
    {
        // The platform lags behind what this device reached: it is sent the local progress, so
        // that progress made while signed out is not lost.
        platform->Increment(platformId, nullptr, internalId, progress);
        return;
    }
    const double capped = percent > 100.0 ? 100.0 : percent;
    isUnlocked = completed;
    progress = capped;
    isHidden = hidden;
    // The platform has the full percent but no completion, for instance at 100 or at 120 capped to
    // 100, so the unlock is requested; isUnlocked turns true when that succeeds.
    if (!completed && capped == 100.0)
        platform->Unlock(platformId, UnlockHandler(nullptr), internalId);
}

// Makes new objects on each run, all hidden, locked and at 0 percent. After ResetForTesting, a
// reference obtained earlier still points to the old object, so tests must read the property
// again.
void AchievementCatalog::cctor()
{
    Statics& s = StaticsStorage();
    s.firstLight = mr::New<GameAchievement>(get_FirstLightId());
    s.harbourFound = mr::New<GameAchievement>(get_HarbourFoundId());
    s.lanternLit = mr::New<GameAchievement>(get_LanternLitId());
    s.bridgeCrossed = mr::New<GameAchievement>(get_BridgeCrossedId());
    s.towerClimbed = mr::New<GameAchievement>(get_TowerClimbedId());
    s.allPieces = mr::New<GameAchievement>(get_AllPiecesId());
    s.nightWalk = mr::New<GameAchievement>(get_NightWalkId());
    s.longJourney = mr::New<GameAchievement>(get_LongJourneyId());
}

// These identifiers become both the internal and the platform id of the catalogue's achievements,
// and Reconcile compares platform ids with them. A changed text no longer matches the states
// stored under the old one.
mr::String AchievementCatalog::get_FirstLightId()
{
    return u"brelloq.first_light"_ms;
}
mr::String AchievementCatalog::get_HarbourFoundId()
{
    return u"brelloq.harbour_found"_ms;
}
mr::String AchievementCatalog::get_LanternLitId()
{
    return u"brelloq.lantern_lit"_ms;
}
mr::String AchievementCatalog::get_BridgeCrossedId()
{
    return u"brelloq.bridge_crossed"_ms;
}
mr::String AchievementCatalog::get_TowerClimbedId()
{
    return u"brelloq.tower_climbed"_ms;
}
mr::String AchievementCatalog::get_AllPiecesId()
{
    return u"brelloq.all_pieces"_ms;
}
mr::String AchievementCatalog::get_NightWalkId()
{
    return u"brelloq.night_walk"_ms;
}
mr::String AchievementCatalog::get_LongJourneyId()
{
    return u"brelloq.long_journey"_ms;
}

mr::Array<mr::Ref<GameAchievement>> AchievementCatalog::All()
{
    S();
    using System::Reflection::BindingFlags;
    mr::Array<mr::Ref<System::Reflection::PropertyInfo>> properties =
        mr::TypeOf<AchievementCatalog>()->GetProperties(BindingFlags::Public | BindingFlags::Static);
    mr::Ref<System::Type> achievementType = mr::TypeOf<GameAchievement>();
    std::vector<mr::Ref<GameAchievement>> found;
    for (int32_t i = 0; i < properties.get_Length(); ++i)
    {
        mr::Ref<System::Reflection::PropertyInfo> property = properties[i];
        // The identifier properties are public and static too, but of type String; this comparison
        // of type objects drops them and leaves the eight achievements.
        if (property->get_PropertyType().ObjectStart() != achievementType.ObjectStart())
            continue;
        // A static property has no target object and takes no index, hence the two nulls.
        found.push_back(mr::Cast<GameAchievement>(property->GetValue(nullptr, nullptr)));
    }
    // The managed array gets its length on creation, so the matches are gathered in a vector first
    // and copied once their number is known.
    mr::Array<mr::Ref<GameAchievement>> all = mr::Array<mr::Ref<GameAchievement>>::New(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        all[static_cast<int32_t>(i)] = found[i];
    return all;
}

void AchievementCatalog::Reconcile()
{
    // Taken before the request and captured by the callback, so the answer is applied to the
    // objects that were in the catalogue when the load began.
    mr::Array<mr::Ref<GameAchievement>> all = All();
    social::SocialFront::LoadAchievements(mr::New<social::AchievementsCallback>(mr::FromLambda([all](social::AchievementArray states) {
        if (!states)
            return;
        for (int32_t i = 0; i < states.get_Length(); ++i)
        {
            mr::Ref<social::SocialAchievement> state = states[i];
            if (!state)
                continue;
            // The try stands inside the loop, so an exception from reading or applying one state
            // leaves the loop running for the states after it.
            try
            {
                mr::String id = state->get_achievementId();
                for (int32_t j = 0; j < all.get_Length(); ++j)
                {
                    mr::Ref<GameAchievement> achievement = all[j];
                    if (achievement && achievement->platformId && id && mr::String::Equals(achievement->platformId, id))
                    {
                        achievement->ApplyPlatformState(state->get_isCompleted(), state->get_isHidden(), state->get_percent());
                        break;
                    }
                }
            }
            catch (const mr::MirrakExceptionWrapper& e)
            {
                // One state that cannot be applied skips only that state.
                OndrelEngine::Debug::LogWarning(
                    mr::String::Concat(u"An achievement state from the platform was skipped: "_ms, e.Get()->get_Message()));
            }
        }
    })));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GameAchievement, c)
{
    using A = Brelloq::GameAchievement;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameAchievement");
    MR_FIELD(c, internalId, mr::Private);
    MR_FIELD(c, isHidden, mr::Private);
    MR_FIELD(c, progress, mr::Private);
    MR_FIELD(c, platformId, mr::Private);
    MR_FIELD(c, isUnlocked, mr::Private);
    // The constructors and Increment are overloaded, so a cast to the exact member function type
    // must pick the one meant; the bare name would be ambiguous.
    c.Method<static_cast<void (A::*)()>(&A::ctor)>(".ctor", mr::Public);
    c.Method<static_cast<void (A::*)(mr::String)>(&A::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, InternalId);
    MR_PROPERTY(c, PlatformId);
    MR_PROPERTY(c, IsUnlocked);
    MR_PROPERTY_GET(c, IsHidden);
    MR_PROPERTY(c, Progress);
    MR_METHOD(c, Unlock, mr::Public);
    MR_METHOD(c, Reveal, mr::Public);
    c.Method<static_cast<void (A::*)(double, mr::Ref<Brelloq::OperationCallback>)>(&A::Increment)>("Increment", mr::Public);
    c.Method<static_cast<void (A::*)(double, double, mr::Ref<Brelloq::OperationCallback>)>(&A::Increment)>("Increment", mr::Public);
    MR_METHOD(c, ApplyPlatformState, mr::Public);
}

MR_DESCRIBE(Brelloq::AchievementCatalog, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AchievementCatalog");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, firstLight, mr::Private);
    MR_STATIC_FIELD(c, harbourFound, mr::Private);
    MR_STATIC_FIELD(c, lanternLit, mr::Private);
    MR_STATIC_FIELD(c, bridgeCrossed, mr::Private);
    MR_STATIC_FIELD(c, towerClimbed, mr::Private);
    MR_STATIC_FIELD(c, allPieces, mr::Private);
    MR_STATIC_FIELD(c, nightWalk, mr::Private);
    MR_STATIC_FIELD(c, longJourney, mr::Private);
    // All finds an achievement through its entry here. A new one needs a static field, its
    // creation in cctor, a getter and a property line; without the last, Reconcile would pass over
    // it.
    MR_PROPERTY_GET(c, FirstLight);
    MR_PROPERTY_GET(c, HarbourFound);
    MR_PROPERTY_GET(c, LanternLit);
    MR_PROPERTY_GET(c, BridgeCrossed);
    MR_PROPERTY_GET(c, TowerClimbed);
    MR_PROPERTY_GET(c, AllPieces);
    MR_PROPERTY_GET(c, NightWalk);
    MR_PROPERTY_GET(c, LongJourney);
    MR_PROPERTY_GET(c, FirstLightId);
    MR_PROPERTY_GET(c, HarbourFoundId);
    MR_PROPERTY_GET(c, LanternLitId);
    MR_PROPERTY_GET(c, BridgeCrossedId);
    MR_PROPERTY_GET(c, TowerClimbedId);
    MR_PROPERTY_GET(c, AllPiecesId);
    MR_PROPERTY_GET(c, NightWalkId);
    MR_PROPERTY_GET(c, LongJourneyId);
    MR_STATIC_METHOD(c, All, mr::Public);
    MR_STATIC_METHOD(c, Reconcile, mr::Public);
}
