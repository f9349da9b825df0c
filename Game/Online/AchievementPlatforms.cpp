/*
 * Carries achievement and score requests from the service objects to the platforms held by
 * GameServicesRegistry, and the outcomes back through completions. The Game Center classes refuse
 * a report with an empty identifier or no signed-in user before anything is sent. An achievement
 * report then parks its completion in a static slot shared by reports of its kind, which Answer
 * empties, while a score report keeps its completion in its own callback. The null classes answer
 * at once from the arguments or the local catalog. The descriptions at the end register the
 * interfaces and classes with the managed runtime.
 */
#include "Game/Online/AchievementPlatforms.h"

#include <cstdio>

#include "Game/Services/GameServicesRegistry.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/GameCenterModule/GameCenterPlatform.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace Brelloq
{
namespace
{
namespace social = OndrelEngine::SocialPlatforms;
namespace gc = OndrelEngine::SocialPlatforms::GameCenter;
using Texts = AchievementTexts;

// A missing local user counts as signed out. The state is asked anew on each call, so a sign-out
// between two requests is noticed by the second.
bool SignedIn()
{
    mr::Ref<social::ISocialLocalUser> user = social::SocialFront::GetLocalUser();
    return user && user->get_authenticated();
}

// The active platform is held through an interface, so the reference is first taken back to the
// start of its object and then cast to the concrete class, whose ReportProgress is what Report
// calls.
mr::Ref<gc::GameCenterPlatform> Platform()
{
    return mr::Cast<gc::GameCenterPlatform>(mr::Ref<mr::Object>::FromObject(social::SocialFront::get_Active().ObjectStart()));
}

// Null and zero length count alike; null is tested first so that no length is read from it.
bool IsEmpty(mr::String text)
{
    return !text || text.get_Length() == 0;
}

// The words are verbs because they complete two sentences: "was given to unlock" and "could not
// unlock the achievement". The last return covers a value outside the enum.
const char* KindWord(GameCenterAchievements::Kind kind)
{
    switch (kind)
    {
    case GameCenterAchievements::Kind::Unlock:
        return "unlock";
    case GameCenterAchievements::Kind::Reveal:
        return "reveal";
    case GameCenterAchievements::Kind::Increment:
        return "increment";
    }
    return "report";
}

// Returns a reference into the statics, not a copy, so that Add and Remove at the callers change
// the shared slot. Unlock leaves the switch and takes the last return, as would a value outside
// the enum, so each path yields a slot.
mr::Event<System::Action<bool>>& Slot(GameCenterAchievements::Kind kind)
{
    GameCenterAchievements::Statics& s = GameCenterAchievements::S();
    switch (kind)
    {
    case GameCenterAchievements::Kind::Reveal:
        return s.revealHandlers;
    case GameCenterAchievements::Kind::Increment:
        return s.incrementHandlers;
    case GameCenterAchievements::Kind::Unlock:
        break;
    }
    return s.unlockHandlers;
}

std::string NoIdentifier(const char* what)
{
    return std::string("No achievement identifier was given to ") + what;
}

// The service objects pass an empty internal id, so their text names the platform id alone. With
// internal id "win" and platform id "p1" it ends in "achievement win (p1)".
std::string NotSignedIn(mr::String platformId, mr::String internalId)
{
    if (IsEmpty(internalId))
        return "Not signed in to Game Center: " + Texts::Utf8(platformId);
    return "Not signed in to Game Center: achievement " + Texts::Utf8(internalId) + " (" + Texts::Utf8(platformId) + ")";
}

// The argument opens the sentence, so callers pass it capitalised: "Loading scores" becomes
// "Loading scores is not supported without a game services platform".
void NotSupported(const char* what)
{
    OndrelEngine::Debug::LogWarning(Texts::Text(std::string(what) + " is not supported without a game services platform"));
}
} // namespace

// A null error is replaced by the empty string, so the result is not built with null. A caller
// that does not care about the outcome may pass a null completion.
void AchievementTexts::Complete(mr::Ref<OperationCallback> completion, bool success, mr::String error)
{
    if (completion)
        completion->Invoke(mr::New<OperationResult<bool>>(success, error ? error : mr::String::Empty()));
}

// ---- Game Center ----

void GameCenterAchievements::Report(Kind kind, mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent)
{
    // The identifier is tested before the sign-in, so a request that fails both is told about the
    // identifier. Either refusal completes before Report returns and adds nothing to the slot.
    if (IsEmpty(platformId))
    {
        Texts::Complete(completion, false, Texts::Text(NoIdentifier(KindWord(kind))));
        return;
    }
    if (!SignedIn())
    {
        Texts::Complete(completion, false, Texts::Text(NotSignedIn(platformId, internalId)));
        return;
    }
    // The handler stays in its kind's slot until an answer of that kind arrives; it then reports
    // to its own caller.
    Slot(kind).Add(mr::New<System::Action<bool>>(mr::FromLambda([kind, platformId, internalId, completion](bool success) {
        if (success)
        {
            Texts::Complete(completion, true, mr::String::Empty());
            return;
        }
        // For an increment of platform id "p1" with internal id "win" this gives "Game Center
        // could not increment the achievement p1 (win)".
        std::string error = std::string("Game Center could not ") + KindWord(kind) + " the achievement " + Texts::Utf8(platformId);
        if (!IsEmpty(internalId))
            error += " (" + Texts::Utf8(internalId) + ")";
        Texts::Complete(completion, false, Texts::Text(error));
    })));
    // The handler has to be in its slot before the report goes out: an answer that finds the slot
    // empty is dropped, and the completion would be left waiting for a later answer of the kind.
    // The callback carries the kind alone, since Answer looks up the waiting handlers itself.
    Platform()->ReportProgress(platformId, percent, mr::New<System::Action<bool>>(mr::FromLambda([kind](bool success) { Answer(kind, success); })));
}

// An answer is matched by kind, not by achievement. If two unlocks are pending when the first
// answer comes, both handlers run with its success value, and the second answer finds the slot
// empty and returns at the null test.
void GameCenterAchievements::Answer(Kind kind, bool success)
{
    mr::Event<System::Action<bool>>& slot = Slot(kind);
    // This takes the combined delegate as it stands now. A handler added later makes a new
    // combined delegate in the slot and does not join the one held here.
    mr::Ref<System::Action<bool>> handlers = slot.Get();
    if (!handlers)
        return;
    // Each handler leaves the slot as it answers; handlers added while they run wait for the next.
    slot.Remove(handlers);
    handlers->Invoke(success);
}

// The slots are static and outlive the platform objects, so handlers left by one test would
// otherwise run on an answer in the next. The completions of forgotten handlers are not called.
void GameCenterAchievements::ResetForTesting()
{
    Statics& s = StaticsStorage();
    s.unlockHandlers.Set(nullptr);
    s.revealHandlers.Set(nullptr);
    s.incrementHandlers.Set(nullptr);
}

// Unlocking is a progress report of the full 100 percent.
void GameCenterAchievements::Unlock(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId)
{
    Report(Kind::Unlock, platformId, completion, internalId, 100.0);
}

// A report of 0 percent is the social platform's way to reveal a hidden achievement without giving
// it any progress.
void GameCenterAchievements::Reveal(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId)
{
    Report(Kind::Reveal, platformId, completion, internalId, 0.0);
}

// The percentage is passed on as given, with no limits applied here; AchievementService turns 0
// into Reveal and 100 or more into Unlock before it gets this far.
void GameCenterAchievements::Increment(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent)
{
    Report(Kind::Increment, platformId, completion, internalId, percent);
}

void GameCenterAchievements::ShowOverlay()
{
    if (SignedIn())
        social::SocialFront::ShowAchievementsUI();
}

// When nobody is signed in the request is dropped and the callback is not called, so a caller must
// not depend on an answer. LoadStates keeps the same rule.
void GameCenterAchievements::LoadDescriptions(mr::Ref<social::DescriptionsCallback> callback)
{
    if (SignedIn())
        social::SocialFront::LoadAchievementDescriptions(callback);
}

void GameCenterAchievements::LoadStates(mr::Ref<social::AchievementsCallback> callback)
{
    if (SignedIn())
        social::SocialFront::LoadAchievements(callback);
}

void GameCenterLeaderboards::SubmitScore(mr::String platformId, int64_t score, mr::Ref<OperationCallback> completion, mr::String internalId)
{
    // Same order of tests as for achievements: identifier first, then sign-in, each refusal
    // completing before the method returns.
    if (IsEmpty(platformId))
    {
        Texts::Complete(completion, false, Texts::Text("No leaderboard identifier was given for " + Texts::Utf8(internalId)));
        return;
    }
    if (!SignedIn())
    {
        Texts::Complete(completion, false,
            Texts::Text("Not signed in to Game Center: leaderboard " + Texts::Utf8(internalId) + " (" + Texts::Utf8(platformId) + ")"));
        return;
    }
    // The callback captures its own completion and uses no shared slot, so two scores submitted in
    // a row each report to their own caller, whichever answer comes first.
    social::SocialFront::ReportScore(score, platformId, mr::New<social::SuccessCallback>(mr::FromLambda([completion, score, internalId, platformId](bool success) {
        if (success)
        {
            Texts::Complete(completion, true, mr::String::Empty());
            return;
        }
        Texts::Complete(completion, false,
            Texts::Text("Game Center could not submit the score " + std::to_string(score) + " to leaderboard " + Texts::Utf8(internalId) + " (" +
                Texts::Utf8(platformId) + ")"));
    })));
}

void GameCenterLeaderboards::Show(mr::String platformId, mr::String internalId)
{
    if (!SignedIn())
        return;
    // Without an identifier the general leaderboard screen opens; with one, that leaderboard opens
    // on its all-time scores.
    if (IsEmpty(platformId))
        social::SocialFront::ShowLeaderboardUI();
    else
        gc::GameCenterPlatform::ShowSpecificLeaderboardUI(platformId, social::LeaderboardTimeScope::AllTime);
}

void GameCenterLeaderboards::LoadScores(mr::String platformId, mr::Ref<social::ScoresCallback> callback)
{
    social::SocialFront::LoadScores(platformId, callback);
}

// ---- Without game services ----

void NullAchievements::Unlock(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId)
{
    // Success and error text come from the same test, so the result is either a success with an
    // empty text or a failure with a reason. A given identifier is enough to succeed: nothing is
    // stored and no sign-in is asked for. Reveal and Increment work the same way.
    Texts::Complete(completion, !IsEmpty(platformId), IsEmpty(platformId) ? Texts::Text(NoIdentifier("unlock")) : mr::String::Empty());
}

void NullAchievements::Reveal(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId)
{
    Texts::Complete(completion, !IsEmpty(platformId), IsEmpty(platformId) ? Texts::Text(NoIdentifier("reveal")) : mr::String::Empty());
}

void NullAchievements::Increment(mr::String platformId, mr::Ref<OperationCallback> completion, mr::String internalId, double percent)
{
    // The percentage plays no part in the result.
    Texts::Complete(completion, !IsEmpty(platformId), IsEmpty(platformId) ? Texts::Text(NoIdentifier("increment")) : mr::String::Empty());
}

void NullAchievements::ShowOverlay()
{
    NotSupported("The achievements overlay");
}

void NullAchievements::LoadDescriptions(mr::Ref<social::DescriptionsCallback> callback)
{
    // One description is built per catalog entry, in catalog order. The internal id serves as the
    // title, so "win" yields the texts "Achieved: win" and "Not yet achieved: win", and a plain
    // white texture stands in for the picture.
    mr::Array<mr::Ref<GameAchievement>> all = AchievementCatalog::All();
    social::DescriptionArray descriptions = social::DescriptionArray::New(all.get_Length());
    for (int32_t i = 0; i < all.get_Length(); ++i)
    {
        mr::Ref<GameAchievement> achievement = all[i];
        mr::String title = achievement->internalId;
        descriptions[i] = mr::New<social::SocialAchievementDescription>(achievement->platformId, title, OndrelEngine::Texture2D::get_whiteTexture(),
            mr::String::Concat(u"Achieved: "_ms, title), mr::String::Concat(u"Not yet achieved: "_ms, title), false, 0);
    }
    if (callback)
        callback->Invoke(descriptions);
}

void NullAchievements::LoadStates(mr::Ref<social::AchievementsCallback> callback)
{
    mr::Array<mr::Ref<GameAchievement>> all = AchievementCatalog::All();
    social::AchievementArray states = social::AchievementArray::New(all.get_Length());
    for (int32_t i = 0; i < all.get_Length(); ++i)
    {
        mr::Ref<GameAchievement> achievement = all[i];
        // Progress and unlock state are those of the catalog object at this moment. The date is
        // the time of this call for locked and unlocked entries alike, so it does not tell when an
        // achievement was earned.
        states[i] = mr::New<social::SocialAchievement>(achievement->platformId, achievement->progress, achievement->isUnlocked, false, System::DateTime::get_Now());
    }
    if (callback)
        callback->Invoke(states);
}

void NullLeaderboards::SubmitScore(mr::String platformId, int64_t score, mr::Ref<OperationCallback> completion, mr::String internalId)
{
    // As with the null achievements, a given identifier alone makes a success; the score is not
    // kept.
    Texts::Complete(completion, !IsEmpty(platformId),
        IsEmpty(platformId) ? Texts::Text("No leaderboard identifier was given for " + Texts::Utf8(internalId)) : mr::String::Empty());
}

void NullLeaderboards::Show(mr::String platformId, mr::String internalId)
{
    NotSupported("The leaderboard screen");
}

void NullLeaderboards::LoadScores(mr::String platformId, mr::Ref<social::ScoresCallback> callback)
{
    NotSupported("Loading scores");
    // An empty array rather than null lets the callback loop over the result as usual, and a
    // caller waiting for scores still gets its answer.
    if (callback)
        callback->Invoke(social::ScoreArray::New(0));
}

// ---- The facade's service objects ----

void AchievementService::Unlock(mr::String id, mr::Ref<OperationCallback> completion)
{
    // The registry is asked on each call instead of the platform being kept, so a change of
    // platform there takes effect with the next request. The empty internal id makes error texts
    // name the platform id only.
    GameServicesRegistry::get_Achievements()->Unlock(id, completion, mr::String::Empty());
}

void AchievementService::Reveal(mr::String id, mr::Ref<OperationCallback> completion)
{
    GameServicesRegistry::get_Achievements()->Reveal(id, completion, mr::String::Empty());
}

void AchievementService::Increment(mr::String id, mr::Ref<OperationCallback> completion, double percent)
{
    // The exception leaves before any request is made, so the completion is not called in this
    // case.
    if (percent < 0.0)
        mr::Throw<System::ArgumentException>(u"The progress of an achievement cannot be negative"_ms);
    // The two ends have requests of their own and the rest goes on with its percentage: 40 is sent
    // as an increment of 40, while 150 becomes an unlock, which Game Center receives as 100.
    if (percent == 0.0)
        Reveal(id, completion);
    else if (percent >= 100.0)
        Unlock(id, completion);
    else
        GameServicesRegistry::get_Achievements()->Increment(id, completion, mr::String::Empty(), percent);
}

void AchievementService::Increment(mr::String id, mr::Ref<OperationCallback> completion, double current, double total)
{
    // Floating-point division by zero raises nothing: 5 out of 0 would give infinity, pass the
    // test for 100 and unlock the achievement. The error is also logged because the completion may
    // be null.
    if (total == 0.0)
    {
        const mr::String error = Texts::Text("Achievement " + Texts::Utf8(id) + ": a progress out of a total of 0 is no percentage; nothing is reported");
        OndrelEngine::Debug::LogError(error);
        Texts::Complete(completion, false, error);
        return;
    }
    // 3 out of 12 gives 25 and is sent as an increment, 12 out of 12 gives 100 and unlocks, and -3
    // out of 12 gives -25 and raises the exception. Three arguments select the percentage
    // overload.
    Increment(id, completion, current / total * 100.0);
}

void AchievementService::ShowOverlay()
{
    GameServicesRegistry::get_Achievements()->ShowOverlay();
}

void AchievementService::LoadDescriptions(mr::Ref<social::DescriptionsCallback> callback)
{
    GameServicesRegistry::get_Achievements()->LoadDescriptions(callback);
}

void AchievementService::LoadStates(mr::Ref<social::AchievementsCallback> callback)
{
    GameServicesRegistry::get_Achievements()->LoadStates(callback);
}

void LeaderboardService::SubmitScore(mr::String id, int64_t score, mr::Ref<OperationCallback> completion)
{
    GameServicesRegistry::get_Leaderboards()->SubmitScore(id, score, completion, mr::String::Empty());
}

void LeaderboardService::Show(mr::String id)
{
    // An empty id is passed on unchecked; the Game Center platform answers it with the general
    // leaderboard screen.
    GameServicesRegistry::get_Leaderboards()->Show(id, mr::String::Empty());
}

void LeaderboardService::LoadScores(mr::String id, mr::Ref<social::ScoresCallback> callback)
{
    GameServicesRegistry::get_Leaderboards()->LoadScores(id, callback);
}
} // namespace Brelloq

// The descriptions stand outside the namespace, hence the full names. An interface lists its
// methods but no constructor, and a method added to it needs an entry here and in each class that
// implements it.
MR_DESCRIBE_INTERFACE(Brelloq::IAchievementPlatform, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IAchievementPlatform");
    MR_METHOD(c, Unlock, mr::Public).Virtual();
    MR_METHOD(c, Reveal, mr::Public).Virtual();
    MR_METHOD(c, Increment, mr::Public).Virtual();
    MR_METHOD(c, ShowOverlay, mr::Public).Virtual();
    MR_METHOD(c, LoadDescriptions, mr::Public).Virtual();
    MR_METHOD(c, LoadStates, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(Brelloq::ILeaderboardPlatform, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ILeaderboardPlatform");
    MR_METHOD(c, SubmitScore, mr::Public).Virtual();
    MR_METHOD(c, Show, mr::Public).Virtual();
    MR_METHOD(c, LoadScores, mr::Public).Virtual();
}

// Expands to the whole description of one achievement platform class. The name is a separate
// argument because the type is given with its namespace. Each line but the last must end in a
// backslash, and a line comment inside would swallow the lines after it.
#define BRELLOQ_DESCRIBE_ACHIEVEMENT_PLATFORM(T, NAME)                                                                                               \
    MR_DESCRIBE(T, c)                                                                                                                                \
    {                                                                                                                                                \
        c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, NAME);                                                                               \
        c.Implements<Brelloq::IAchievementPlatform>();                                                                                               \
        MR_CTOR(c, ctor);                                                                                                                            \
        MR_METHOD(c, Unlock, mr::Public).Virtual();                                                                                                  \
        MR_METHOD(c, Reveal, mr::Public).Virtual();                                                                                                  \
        MR_METHOD(c, Increment, mr::Public).Virtual();                                                                                               \
        MR_METHOD(c, ShowOverlay, mr::Public).Virtual();                                                                                             \
        MR_METHOD(c, LoadDescriptions, mr::Public).Virtual();                                                                                        \
        MR_METHOD(c, LoadStates, mr::Public).Virtual();                                                                                              \
    }
#define BRELLOQ_DESCRIBE_LEADERBOARD_PLATFORM(T, NAME)                                                                                               \
    MR_DESCRIBE(T, c)                                                                                                                                \
    {                                                                                                                                                \
        c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, NAME);                                                                               \
        c.Implements<Brelloq::ILeaderboardPlatform>();                                                                                               \
        MR_CTOR(c, ctor);                                                                                                                            \
        MR_METHOD(c, SubmitScore, mr::Public).Virtual();                                                                                             \
        MR_METHOD(c, Show, mr::Public).Virtual();                                                                                                    \
        MR_METHOD(c, LoadScores, mr::Public).Virtual();                                                                                              \
    }

// GameCenterAchievements is not in this list, because the macro has no entries for static fields.
BRELLOQ_DESCRIBE_ACHIEVEMENT_PLATFORM(Brelloq::NullAchievements, "NullAchievements")
BRELLOQ_DESCRIBE_LEADERBOARD_PLATFORM(Brelloq::GameCenterLeaderboards, "GameCenterLeaderboards")
BRELLOQ_DESCRIBE_LEADERBOARD_PLATFORM(Brelloq::NullLeaderboards, "NullLeaderboards")

MR_DESCRIBE(Brelloq::GameCenterAchievements, c)
{
    // Written out to add the three handler slots; the other entries repeat the macro's list and
    // must be kept in step with it.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameCenterAchievements");
    c.Implements<Brelloq::IAchievementPlatform>();
    MR_STATIC_FIELD(c, unlockHandlers, mr::Private);
    MR_STATIC_FIELD(c, revealHandlers, mr::Private);
    MR_STATIC_FIELD(c, incrementHandlers, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Unlock, mr::Public).Virtual();
    MR_METHOD(c, Reveal, mr::Public).Virtual();
    MR_METHOD(c, Increment, mr::Public).Virtual();
    MR_METHOD(c, ShowOverlay, mr::Public).Virtual();
    MR_METHOD(c, LoadDescriptions, mr::Public).Virtual();
    MR_METHOD(c, LoadStates, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::AchievementService, c)
{
    using A = Brelloq::AchievementService;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AchievementService");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Unlock, mr::Public);
    MR_METHOD(c, Reveal, mr::Public);
    // Increment is overloaded, so its bare address would be ambiguous; the cast to the exact
    // signature picks one. Both are registered under the same name and differ by their parameters.
    c.Method<static_cast<void (A::*)(mr::String, mr::Ref<Brelloq::OperationCallback>, double)>(&A::Increment)>("Increment", mr::Public);
    c.Method<static_cast<void (A::*)(mr::String, mr::Ref<Brelloq::OperationCallback>, double, double)>(&A::Increment)>("Increment", mr::Public);
    MR_METHOD(c, ShowOverlay, mr::Public);
    MR_METHOD(c, LoadDescriptions, mr::Public);
    MR_METHOD(c, LoadStates, mr::Public);
}

MR_DESCRIBE(Brelloq::LeaderboardService, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LeaderboardService");
    MR_CTOR(c, ctor);
    MR_METHOD(c, SubmitScore, mr::Public);
    MR_METHOD(c, Show, mr::Public);
    MR_METHOD(c, LoadScores, mr::Public);
}
