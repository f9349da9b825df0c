/*
 * Turns the application's pause and quit callbacks into one end-of-play sequence. Initialise
 * settles once whether this run reports, and EndPlay reads that answer from the class statics.
 * Both a pause and a quit lead to EndPlay, so it can run several times in one run, and its
 * listeners must allow for that.
 */
#include "Game/App/AppState.h"

#include "Game/App/ReportOutbox.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Services/EventTracker.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void AppState::Initialise()
{
    reportSetting = PrefsUtil::CreateBoolPreference(TextOf(kReportKey), true, true);
    // The stored value must be copied before the next line clears it. On a fresh installation it
    // reads true and this run reports; the second run finds the false written here.
    S().reportThisRun = reportSetting->get_Value();
    reportSetting->set_Value(false);
}

void AppState::OnApplicationQuit()
{
    // Pause listeners are called before the quitting flag goes up, while playEnded listeners
    // already see it set.
    pauseChanged.Invoke(true);
    SetQuitting(true);
    EndPlay();
}

void AppState::OnApplicationPause(bool paused)
{
    pauseChanged.Invoke(paused);
    if (paused)
        EndPlay();
}

void AppState::EndPlay()
{
    if (S().reportThisRun)
    {
        EventTracker::TrackDesign(TextOf(kReportCategory), TextOf(kPlayTimeKey), OndrelEngine::Time::get_time());
        EventTracker::TrackDesign(TextOf(kReportCategory), TextOf(kSceneKey), OndrelEngine::Application::GetActiveSceneName());
    }
    // From here on the steps run in reporting and silent runs alike. The flush follows OnLeave, so
    // whatever that call leaves with the sender can go out in the same flush.
    SceneEntry::OnLeave();
    ReportOutbox::Flush();
    playEnded.Invoke();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AppState, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppState");
    MR_FIELD(c, reportSetting, mr::Private);
    MR_FIELD(c, playEnded, mr::Private);
    MR_FIELD(c, pauseChanged, mr::Private);
    MR_STATIC_FIELD(c, reportThisRun, mr::Private);
    MR_STATIC_FIELD(c, quitting, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, ReportThisRun, mr::Public);
    MR_STATIC_METHOD(c, SetReportThisRun, mr::Public);
    MR_STATIC_METHOD(c, IsQuitting, mr::Public);
    MR_STATIC_METHOD(c, SetQuitting, mr::Public);
    MR_METHOD(c, add_PlayEnded, mr::Public);
    MR_METHOD(c, remove_PlayEnded, mr::Public);
    MR_METHOD(c, add_PauseChanged, mr::Public);
    MR_METHOD(c, remove_PauseChanged, mr::Public);
    MR_METHOD(c, Initialise, mr::Public);
    MR_METHOD(c, OnPersistentAwake, mr::Protected).Virtual();
    MR_METHOD(c, OnApplicationQuit, mr::Private);
    MR_METHOD(c, OnApplicationPause, mr::Private);
    MR_METHOD(c, EndPlay, mr::Public);
    MR_METHOD(c, OnApplicationFocus, mr::Private);
    MR_METHOD(c, OnValidate, mr::Private);
}
