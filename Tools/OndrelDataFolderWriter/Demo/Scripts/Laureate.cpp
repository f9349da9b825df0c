/*
 * Makes one timed pass through the game's online services and logs what comes back. Start
 * subscribes to the cloud save and load events; Update counts frames, acts on one of them and
 * looks at the achievement again 30 updates later. Answers arrive in two ways, through request
 * callbacks built by Reporting and through the cloud events, so a log line may come later than the
 * update that caused it.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Laureate.h"

#include <string>

#include "Game/Online/CloudService.h"
#include "Game/Online/GameAchievement.h"
#include "Game/Online/GameLeaderboard.h"
#include "Game/Services/CloudSyncController.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace LaureateDetail
{
void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Null is tested first because the result is dereferenced after it; the error text is read only
// when the value is false.
std::string Answer(mr::Ref<Brelloq::OperationResult<bool>> result)
{
    if (!result)
        return "no answer";
    if (result->get_Value())
        return "done";
    return "refused (" + result->get_Error().ToUtf8() + ")";
}

// The request text is copied into a managed string that the lambda captures by value, so the
// callback can run after the caller's temporary string is gone.
mr::Ref<Brelloq::OperationCallback> Reporting(const std::string& request)
{
    const mr::String what = mr::String::FromUtf8(request.c_str());
    return mr::New<Brelloq::OperationCallback>(
        mr::FromLambda([what](mr::Ref<Brelloq::OperationResult<bool>> result) { Say("Laureate: " + what.ToUtf8() + ": " + Answer(result)); }));
}

std::string AchievementState()
{
    mr::Ref<Brelloq::GameAchievement> harbour = Brelloq::AchievementCatalog::get_HarbourFound();
    return harbour ? harbour->get_PlatformId().ToUtf8() + (harbour->get_IsUnlocked() ? " unlocked" : " locked") : std::string("no achievement");
}
} // namespace LaureateDetail

// The lambdas capture nothing, so these subscriptions do not refer to this component.
void Laureate::Start()
{
    // The facade's events reach every subscriber, made before or after the provider.
    Brelloq::CloudService::add_CloudSaveCompleted(
        mr::New<System::Action<bool>>(mr::FromLambda([](bool saved) { LaureateDetail::Say(std::string("Laureate: cloud save completed, uploaded ") + (saved ? "yes" : "no")); })));
    Brelloq::CloudService::add_CloudLoadCompleted(
        mr::New<System::Action<bool>>(mr::FromLambda([](bool loaded) { LaureateDetail::Say(std::string("Laureate: cloud load completed, read ") + (loaded ? "yes" : "no")); })));
}

void Laureate::Update()
{
    ++m_Updates;
    // With actAfter 60 the requests go out at update 60 and this runs at 90. It also runs when the
    // earlier step found no controller.
    if (m_Updates == actAfter + 30)
    {
        LaureateDetail::Say("Laureate: at update " + std::to_string(m_Updates) + " " + LaureateDetail::AchievementState());
        return;
    }
    if (m_Updates != actAfter)
        return;
    mr::Ref<Brelloq::CloudBackend> backend = Brelloq::CloudSyncController::GetCurrent();
    if (!backend)
    {
        LaureateDetail::Say("Laureate: no cloud-sync controller");
        return;
    }
    const bool signedIn = backend->IsSignedIn();
    mr::Ref<Brelloq::IGameServicesProvider> provider = Brelloq::CloudService::get_Provider();
    LaureateDetail::Say("Laureate: at update " + std::to_string(m_Updates) + " " + provider->get_ServiceName().ToUtf8() + ", signed in " +
        (signedIn ? "yes as " + Brelloq::CloudService::get_ServiceText2().ToUtf8() : std::string("no")) + "; " + LaureateDetail::AchievementState());
    mr::Ref<Brelloq::GameLeaderboard> board = mr::New<Brelloq::GameLeaderboard>(leaderboard);
    if (!signedIn)
    {
        // What the services answer a player who is not signed in: each request refused at once.
        Brelloq::AchievementCatalog::get_HarbourFound()->Unlock(LaureateDetail::Reporting("unlock"));
        board->SubmitScore(score, LaureateDetail::Reporting("score " + std::to_string(score) + " to " + leaderboard.ToUtf8()));
        return;
    }
    // The old best is read and logged before set_Value below. With 120 stored and a score of 90
    // the log says 120, and 120 stays.
    m_Best = mr::New<Brelloq::SavedInt>(u"demo.bestScore"_ms, Brelloq::MergeMode::KeepHighest, 0);
    LaureateDetail::Say("Laureate: best score " + std::to_string(m_Best->get_Value()) + " in the saved progress");
    // This call takes no callback, so the state logged 30 updates later is what shows its effect.
    // An achievement already unlocked is not reported again.
    if (!Brelloq::AchievementCatalog::get_HarbourFound()->get_IsUnlocked())
        backend->ReportAchievement(Brelloq::AchievementCatalog::get_HarbourFoundId());
    board->SubmitScore(score, LaureateDetail::Reporting("score " + std::to_string(score) + " to " + leaderboard.ToUtf8()));
    m_Best->set_Value(score); // kept only when higher
    // Comes last so that the new best score is set before the save is synchronised.
    backend->SyncNow();
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Laureate, c)
{
    using Brelloq::Demo::Laureate;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Laureate");
    MR_FIELD(c, actAfter, mr::Public);
    MR_FIELD(c, leaderboard, mr::Public);
    MR_FIELD(c, score, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Best, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
