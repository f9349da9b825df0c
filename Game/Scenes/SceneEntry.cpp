/*
 * Runs the game's scene flow from one entry to the next. Load makes an entry current and starts a
 * task that waits for the activity indicator and asks the engine for the scene; OnSceneStarted
 * then begins the current entry, and a delayed EndLoading ends the loading state and hands
 * interaction back. Complete stores the played flag, locks interaction and, after a delay, goes on
 * to the next level or closes the chapter. The class-wide statics carry the state between these
 * steps, so isLoading, current and holdsTransitionLock must change together. Ids built by Init tie
 * entries to the stored progress, so Init has to run before anything looks an entry up.
 */
#include "Game/Scenes/SceneEntry.h"

#include <cmath>
#include <limits>

#include "Game/App/AppFlowManager.h"
#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Config/GameConfig.h"
#include "Game/Guide/StepList.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Services/EventTracker.h"
#include "Game/Tasks/Task.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
namespace
{
// A null detail is logged as empty text, so callers may pass an id that Init has not built yet.
void LogInfo(std::u16string_view text, mr::String detail)
{
    OndrelEngine::Debug::Log(mr::String::Concat(TextOf(text), detail ? detail : u""_ms));
}

void LogError(std::u16string_view text, mr::String detail)
{
    OndrelEngine::Debug::LogError(mr::String::Concat(TextOf(text), detail ? detail : u""_ms));
}

} // namespace

void SceneEntry::cctor()
{
    Statics& statics = StaticsStorage();
    statics.lastPlayedLocal = PrefsUtil::CreateStringPreference(TextOf(kLastPlayedKey), u""_ms, true);
    statics.useCloudLastPlayed = false;
    // The event starts with a handler that does nothing, so it holds one before the first
    // subscriber arrives.
    statics.currentChanged.Set(mr::New<Handler>(mr::FromLambda([](mr::Ref<SceneEntry>) {})));
    statics.resumeExcludedIds = mr::Array<mr::String>::New(2);
    // These are complete ids in the form Init builds, compared as whole strings: a change to the
    // id format, to a scene name or to the place of these entries in the catalogue stops them from
    // matching.
    statics.resumeExcludedIds[0] = TextOf(kExcludedIdA);
    statics.resumeExcludedIds[1] = TextOf(kExcludedIdB);
    statics.menuSceneNames = mr::Array<mr::String>::New(2);
    // The order matters here: Complete reads slot 0 by position to skip its delay for that scene.
    statics.menuSceneNames[0] = TextOf(kMenuSceneA);
    statics.menuSceneNames[1] = TextOf(kMenuSceneB);
}

void SceneEntry::ctor()
{
    Base::ctor();
    notes = mr::New<TextList>();
    // Zero would be a valid start time, so a new entry needs the negative mark, or Complete would
    // take it for a running one.
    startTime = kNotRunning;
    steps = mr::New<StepList>();
}

void SceneEntry::Init()
{
    // A live scene reference overrides the stored name; without one the serialized name stays in
    // use.
    if (IsLive(sceneRef))
        sceneName = sceneRef->get_name();
    if (!chapter)
        return;
    // IndexOf finds the first match, so an entry listed twice in its chapter gets the first place
    // both times. -1 means the chapter does not list it.
    indexInChapter = chapter->levels ? chapter->levels->IndexOf(mr::Ref<SceneEntry>(this)) : -1;
    // Chapter 1, place 2 and scene "Cave" give "01.2.Cave": the chapter has at least two digits,
    // the place has no padding. The id is the key of the played flag and the value of the last
    // played preference, so moving or renaming a level detaches it from progress stored earlier.
    id = mr::String::Concat(mr::String::Format(mr::String::Concat(u"{0:"_ms, TextOf(kChapterFormat), u"}"_ms), chapter->index), u"."_ms,
        mr::String::Format(u"{0}"_ms, indexInChapter), mr::String::Concat(u"."_ms, sceneName ? sceneName : u""_ms));
}

void SceneEntry::InitCloud()
{
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent();
    if (!backend)
        return;
    Statics& statics = S();
    statics.lastPlayedCloud = backend->CreateStringValue(TextOf(kLastPlayedKey), u""_ms, 0);
    statics.playedFlags = mr::New<PrefixedFlags>(TextOf(kPlayedFlagsPrefix));
    // Subscribed last, so that the cloud value and the flags exist by the time OnCloudDataReady
    // uses them.
    backend->add_Ready(mr::New<System::Action<>>(mr::FromLambda([]() { OnCloudDataReady(); })));
}

// Creates the flags on first use, since InitCloud returns early without a backend or outside play
// mode, and completion must be recorded on the device all the same.
mr::Ref<PrefixedFlags> SceneEntry::PlayedFlags()
{
    Statics& statics = S();
    if (!statics.playedFlags)
        statics.playedFlags = mr::New<PrefixedFlags>(TextOf(kPlayedFlagsPrefix));
    return statics.playedFlags;
}

// The refusals come before any state changes, so a refused call leaves the running flow as it was.
void SceneEntry::Load()
{
    Statics& statics = S();
    if (statics.isLoading)
    {
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"SceneEntry: a scene is loading already; not loading "_ms, id ? id : u""_ms));
        return;
    }
    if (mr::String::IsNullOrEmpty(sceneName))
    {
        LogError(u"SceneEntry: the entry names no scene: ", id);
        return;
    }
    if (GameUtil::GetActiveSceneName() == sceneName)
    {
        LogError(u"SceneEntry: the scene is the active scene already: ", sceneName);
        return;
    }
    // Compares object identity, not ids: another entry object with an equal id would pass this
    // check.
    if (statics.current.ObjectStart() == static_cast<mr::Object*>(this))
    {
        LogInfo(u"SceneEntry: the entry is current already: ", id);
        return;
    }
    // Kept for the routine, which puts it back when the engine refuses the scene.
    mr::Ref<SceneEntry> previous = statics.current;
    statics.current = mr::Ref<SceneEntry>(this);
    // Set before the task is made, so a second Load is refused even while the routine still waits
    // for the indicator.
    statics.isLoading = true;
    mr::New<Task>(LoadSceneRoutine(mr::Ref<SceneEntry>(this), previous), false, true);
}

mr::Enumerator SceneEntry::LoadSceneRoutine(mr::Ref<SceneEntry> entry, mr::Ref<SceneEntry> previous)
{
    if (ActivationIndicator::SingletonExists())
    {
        mr::Ref<GameBehaviourBase> indicator = ActivationIndicator::LockedSingletonInstance()->indicator;
        if (IsLive(indicator))
        {
            indicator->Trigger(nullptr);
            // The indicator can be destroyed while the routine is suspended, so its liveness is
            // tested again at each resume before it is asked whether it runs.
            while (IsLive(indicator) && indicator->get_IsRunning())
                co_yield nullptr;
        }
        else
            OndrelEngine::Debug::LogError(u"SceneEntry: the activity indicator has no indicator behaviour; loading at once"_ms);
    }
    mr::Ref<OndrelEngine::AsyncOperation> operation =
        OndrelEngine::SceneManagement::SceneManager::LoadSceneAsync(entry->sceneName, OndrelEngine::SceneManagement::LoadSceneMode::Single);
    if (!operation)
    {
        // The engine refused the scene (it is not in the build): the flow must not stay loading,
        // or every later load would be refused.
        LogError(u"SceneEntry: the engine cannot load the scene ", entry->sceneName);
        Statics& statics = S();
        statics.isLoading = false;
        // With the failed entry still current, a second attempt at it would stop at Load's check
        // for the current entry.
        statics.current = previous;
        // No entry will begin after a refused load, so EndLoading will not come to return the lock
        // that Complete took; it is returned here.
        if (statics.holdsTransitionLock)
        {
            statics.holdsTransitionLock = false;
            SetInteractionEnabled(true);
        }
        co_return;
    }
    OndrelEngine::Resources::UnloadUnusedAssets();
    // The routine does not wait for the operation to finish, so handlers hear of the new entry
    // while its scene may still be loading. isLoading stays true past this point, until
    // EndLoading.
    RaiseCurrentChanged();
}

// Begins whichever entry is current; with none set, for example when a scene was started without
// Load, nothing happens.
void SceneEntry::OnSceneStarted()
{
    if (mr::Ref<SceneEntry> entry = S().current)
        entry->Begin();
}

float SceneEntry::StartDelay()
{
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    const float delay = config ? config->sceneStartDelay : 0.5f;
    // Every comparison with NaN is false, so the sign test alone would let NaN through to the
    // task's delay.
    return std::isnan(delay) || delay < 0.0f ? 0.0f : delay;
}

void SceneEntry::Begin()
{
    // This lock belongs to Begin and is paired with the first release in EndLoading, separate from
    // the one Complete may hold.
    SetInteractionEnabled(false);
    Task::Create(mr::New<System::Action<>>(mr::Bind<&SceneEntry::EndLoading>(mr::Ref<SceneEntry>(this))), false, StartDelay());
    if (WasPlayed() && !IsMenuEntry(mr::Ref<SceneEntry>(this)))
        EventTracker::TrackEntryBegin(mr::Ref<SceneEntry>(this));
    // The menu and chapter scenes are left out, so passing through them does not replace the level
    // the player would continue with.
    if (!IsExcludedFromResume(id))
        RememberAsLastPlayed();
    // From here on the entry counts as running: Complete accepts it and GetElapsedSeconds measures
    // from this moment.
    startTime = OndrelEngine::Time::get_time();
}

void SceneEntry::EndLoading()
{
    Statics& statics = S();
    statics.isLoading = false;
    // Returns the lock taken by Begin. After a Complete two are outstanding, its own and Begin's,
    // so the branch below returns the second; an entry opened from a menu without Complete has
    // just the one.
    SetInteractionEnabled(true);
    if (statics.holdsTransitionLock)
    {
        statics.holdsTransitionLock = false;
        SetInteractionEnabled(true);
    }
}

void SceneEntry::CompleteCurrent()
{
    if (mr::Ref<SceneEntry> entry = S().current)
        entry->Complete();
    else
        OndrelEngine::Debug::LogError(u"SceneEntry: there is no current entry to complete"_ms);
}

void SceneEntry::Complete()
{
    // -1 marks an entry that is not running; an entry begun at game time 0 is running.
    if (startTime < 0.0f)
        return;
    // Must run before the two lines below: the flag set there would make WasPlayed true, and the
    // reset of startTime would spoil the elapsed time. Outside debug builds only the first
    // completion is reported.
    if (!IsMenuEntry(mr::Ref<SceneEntry>(this)) && (!WasPlayed() || GameConfig::IsDebugBuild()))
        EventTracker::TrackEntryComplete(mr::Ref<SceneEntry>(this), GetElapsedSeconds());
    // Makes a repeated Complete return at the top, so one run cannot schedule two moves to the
    // next level.
    startTime = kNotRunning;
    PlayedFlags()->SetFlag(id, true);
    Statics& statics = S();
    // Taken at most once, because EndLoading and the failed load each give back a single lock for
    // this flag.
    if (!statics.holdsTransitionLock)
    {
        statics.holdsTransitionLock = true;
        SetInteractionEnabled(false);
    }
    mr::Ref<SceneEntry> current = statics.current;
    // Leaving the first menu scene goes on without a pause; other scenes, the chapter scene
    // included, wait for the configured delay.
    const float delay = current && current->sceneName == statics.menuSceneNames[0] ? 0.0f : StartDelay();
    Task::Create(mr::New<System::Action<>>(mr::Bind<&SceneEntry::PlayNextNow>(mr::Ref<SceneEntry>(this))), false, delay);
}

void SceneEntry::PlayNext()
{
    if (!chapter || !chapter->levels)
    {
        LogError(u"SceneEntry: the entry has no chapter to go on in: ", id);
        return;
    }
    const int32_t next = indexInChapter + 1;
    // In a chapter of three levels, place 2 gives next = 3, which is past the end, so the chapter
    // is completed. A place of -1 gives 0, the chapter's first level.
    if (next >= chapter->levels->get_Count())
    {
        LevelGroup::CompleteGroup(chapter);
        return;
    }
    if (mr::Ref<SceneEntry> entry = chapter->levels->get_Item(next))
        entry->Load();
}

// Falls back to the first level of group 1 when no id is stored or when the stored id no longer
// matches an entry in the catalogue.
void SceneEntry::ContinueOrStart()
{
    if (mr::Ref<SceneEntry> entry = FindLastPlayed())
        entry->Load();
    else
        LevelGroup::OpenGroup(1);
}

void SceneEntry::LeaveToMenu()
{
    // Reported first, because opening the hub makes another entry current and the report reads the
    // current one.
    ReportLeave();
    LevelGroup::OpenGroup(0);
}

void SceneEntry::ReportLeave()
{
    mr::Ref<SceneEntry> current = S().current;
    if (!current)
        return;
    // Leaving the first entry is reported with the name of the top screen, as there is no level to
    // name; other entries are reported only until they have been completed once.
    if (current == GetFirstEntry())
    {
        mr::Ref<UiScreenManager> top = UiScreenManager::Top();
        mr::String name = IsLive(top) ? top->get_gameObject()->get_name() : TextOf(kNoScreenName);
        EventTracker::TrackEvent(TextOf(EventTracker::kEntryCategory), TextOf(EventTracker::kLeaveAction), name);
        return;
    }
    if (!current->WasPlayed())
        EventTracker::TrackEntryLeave(current);
}

void SceneEntry::OnCloudDataReady()
{
    Statics& statics = S();
    // Set first, so that the lookups below read the cloud's last played id instead of the
    // device's.
    statics.useCloudLastPlayed = true;
    LevelGroup::MergeCloudProgress();
    mr::Ref<SceneEntry> current = statics.current;
    if (!current)
        return;
    if (current->id == GetLastPlayedId())
        return;
    // The limit is checked after rounding: 4.5 seconds round to 4 and still allow the move, 4.6
    // round to 5 and do not. An entry that has not begun has a start time of -1, so its elapsed
    // time is the game time plus one second.
    if (current->GetElapsedSeconds() > kCloudMoveSeconds)
        return;
    // An empty cloud value or an id unknown to this catalogue gives null, and the player stays
    // where they are.
    mr::Ref<SceneEntry> last = FindLastPlayed();
    if (!last)
        return;
    LogInfo(u"SceneEntry: cloud data names another last played entry; moving to ", last->id);
    // Load refuses while this is set, which it still is until EndLoading has run for the current
    // entry; Load sets it again when it goes ahead.
    statics.isLoading = false;
    last->Load();
}

void SceneEntry::RaiseCurrentChanged()
{
    Statics& statics = S();
    if (statics.current)
        statics.currentChanged.Invoke(statics.current);
}

mr::Ref<SceneEntry> SceneEntry::GetFirstEntry()
{
    mr::Ref<LevelGroup::GroupList> groups = LevelGroup::Groups();
    if (!groups || groups->get_Count() == 0)
        return nullptr;
    return LevelGroup::FirstLevel(groups->get_Item(0));
}

mr::String SceneEntry::GetFirstEntryId()
{
    mr::Ref<SceneEntry> first = GetFirstEntry();
    return first ? first->id : nullptr;
}

bool SceneEntry::IsMenuScene(mr::String name)
{
    mr::Array<mr::String> names = S().menuSceneNames;
    for (int32_t i = 0; i < names.get_Length(); ++i)
        if (names[i] == name)
            return true;
    return false;
}

bool SceneEntry::IsMenuEntry(mr::Ref<SceneEntry> entry)
{
    // The first entry counts as a menu whatever its scene is called. Without a catalogue
    // GetFirstEntry is null, and the scene name alone decides.
    return entry && (entry == GetFirstEntry() || IsMenuScene(entry->sceneName));
}

bool SceneEntry::IsAtMenuPoint()
{
    mr::Ref<SceneEntry> current = S().current;
    return current && (IsMenuEntry(current) || IsFirstBuildSceneActive());
}

bool SceneEntry::IsFirstBuildSceneActive()
{
    return OndrelEngine::SceneManagement::SceneManager::GetActiveScene().get_buildIndex() == 0;
}

bool SceneEntry::WasPlayed()
{
    // An entry without an id, such as one with no chapter, counts as not played instead of
    // querying a flag with an empty name.
    return !mr::String::IsNullOrEmpty(id) && PlayedFlags()->GetFlag(id, false);
}

bool SceneEntry::IsExcludedFromResume(mr::String entryId)
{
    mr::Array<mr::String> ids = S().resumeExcludedIds;
    for (int32_t i = 0; i < ids.get_Length(); ++i)
        if (ids[i] == entryId)
            return true;
    return false;
}

void SceneEntry::RememberAsLastPlayed()
{
    Statics& statics = S();
    statics.lastPlayedLocal->set_Value(id);
    // Before the cloud data has arrived only the device value is written, so an early start cannot
    // overwrite the last played id that the cloud is about to deliver.
    if (statics.useCloudLastPlayed && statics.lastPlayedCloud)
    {
        statics.lastPlayedCloud->set_Value(id);
        if (mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent())
            backend->SyncNow();
    }
}

mr::String SceneEntry::GetLastPlayedId()
{
    Statics& statics = S();
    // Once the cloud is in use its value is returned even when empty; the device value is not a
    // fallback then.
    if (statics.useCloudLastPlayed && statics.lastPlayedCloud)
        return statics.lastPlayedCloud->get_Value();
    return statics.lastPlayedLocal->get_Value();
}

bool SceneEntry::HasId(mr::String text)
{
    return id == text;
}

mr::Ref<SceneEntry> SceneEntry::FindLastPlayed()
{
    mr::String last = GetLastPlayedId();
    if (mr::String::IsNullOrEmpty(last))
        return nullptr;
    // The null test in the predicate matters because FindEntry hands over list items unchecked.
    return FindEntry(mr::New<Predicate>(mr::FromLambda([last](mr::Ref<SceneEntry> entry) { return entry && entry->HasId(last); })));
}

// Walks the groups in catalogue order and stops at the first match, so of two entries that satisfy
// the predicate the earlier one wins.
mr::Ref<SceneEntry> SceneEntry::FindEntry(mr::Ref<Predicate> predicate)
{
    for (mr::Ref<SceneEntry> entry : mr::Foreach(LevelGroup::GetAllEntries()))
        if (predicate->Invoke(entry))
            return entry;
    return nullptr;
}

int32_t SceneEntry::GetElapsedSeconds()
{
    // Clamped in floating point first: converting an out-of-range float to an int is undefined.
    double seconds = static_cast<double>(OndrelEngine::Time::get_time()) - static_cast<double>(startTime);
    // NaN is tested by name because it would pass both range checks and reach the integer
    // conversion.
    if (std::isnan(seconds) || seconds < 0.0)
        seconds = 0.0;
    // Done in double, which holds 2147483647 exactly; a float would round that limit up to
    // 2147483648, already outside the integer range.
    if (seconds > static_cast<double>(std::numeric_limits<int32_t>::max()))
        seconds = static_cast<double>(std::numeric_limits<int32_t>::max());
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(seconds)); // the default rounding: halves to even
}

void SceneEntry::SetInteractionEnabled(bool enabled)
{
    AppFlowManager::SetInteractionEnabled(enabled);
}

void SceneEntry::LogFailureA()
{
    OndrelEngine::Debug::LogError(u"SceneEntry: the level data could not be read"_ms);
}

void SceneEntry::LogFailureB()
{
    OndrelEngine::Debug::LogError(u"SceneEntry: the level data could not be written"_ms);
}

mr::String SceneEntry::ToText()
{
    // The non-empty notes, one a line, with the escaped line breaks they carry made real.
    mr::String text = u""_ms;
    for (mr::String note : mr::Foreach(notes))
        if (!mr::String::IsNullOrEmpty(note))
            text = mr::String::Concat(text, mr::String::IsNullOrEmpty(text) ? u""_ms : u"\n"_ms, note);
    return text.Replace(u"\\n"_ms, u"\n"_ms);
}
} // namespace Brelloq

// Describes the class to the managed runtime. The fields marked as not serialized are set while
// the game runs: Init builds id and indexInChapter, and the constructor and Begin set startTime.
// The scene name, scene reference, notes and steps are the entry's stored data, so renaming one of
// them here affects existing assets.
MR_DESCRIBE(Brelloq::SceneEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneEntry").Serializable();
    MR_FIELD(c, id, mr::Public).NonSerialized();
    MR_FIELD(c, sceneName, mr::Public);
    MR_FIELD(c, chapter, mr::Public).NonSerialized();
    MR_FIELD(c, indexInChapter, mr::Public).NonSerialized();
    MR_FIELD(c, sceneRef, mr::Public);
    MR_FIELD(c, notes, mr::Public);
    MR_FIELD(c, startTime, mr::Public).NonSerialized();
    MR_FIELD(c, steps, mr::Public);
    MR_STATIC_FIELD(c, current, mr::Private);
    MR_STATIC_FIELD(c, lastPlayedLocal, mr::Private);
    MR_STATIC_FIELD(c, useCloudLastPlayed, mr::Private);
    MR_STATIC_FIELD(c, currentChanged, mr::Private);
    MR_STATIC_FIELD(c, resumeExcludedIds, mr::Private);
    MR_STATIC_FIELD(c, menuSceneNames, mr::Private);
    MR_STATIC_FIELD(c, isLoading, mr::Private);
    MR_STATIC_FIELD(c, lastPlayedCloud, mr::Private);
    MR_STATIC_FIELD(c, playedFlags, mr::Private);
    MR_STATIC_FIELD(c, holdsTransitionLock, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Init, mr::Public);
    MR_STATIC_METHOD(c, InitCloud, mr::Public);
    MR_METHOD(c, Load, mr::Public);
    MR_STATIC_METHOD(c, OnSceneStarted, mr::Public);
    MR_METHOD(c, Begin, mr::Public);
    MR_STATIC_METHOD(c, CompleteCurrent, mr::Public);
    MR_METHOD(c, Complete, mr::Public);
    MR_METHOD(c, PlayNext, mr::Public);
    MR_STATIC_METHOD(c, ContinueOrStart, mr::Public);
    MR_STATIC_METHOD(c, LeaveToMenu, mr::Public);
    MR_STATIC_METHOD(c, OnLeave, mr::Public);
    MR_STATIC_METHOD(c, ReportLeave, mr::Public);
    MR_STATIC_METHOD(c, OnCloudDataReady, mr::Public);
    MR_PROPERTY(c, Current);
    MR_PROPERTY(c, IsLoading);
    MR_STATIC_METHOD(c, add_CurrentChanged, mr::Public);
    MR_STATIC_METHOD(c, remove_CurrentChanged, mr::Public);
    MR_STATIC_METHOD(c, RaiseCurrentChanged, mr::Public);
    MR_STATIC_METHOD(c, GetFirstEntry, mr::Public);
    MR_STATIC_METHOD(c, GetFirstEntryId, mr::Public);
    MR_STATIC_METHOD(c, IsMenuScene, mr::Public);
    MR_STATIC_METHOD(c, IsMenuEntry, mr::Public);
    MR_STATIC_METHOD(c, IsAtMenuPoint, mr::Public);
    MR_STATIC_METHOD(c, IsFirstBuildSceneActive, mr::Public);
    MR_METHOD(c, WasPlayed, mr::Public);
    MR_STATIC_METHOD(c, IsExcludedFromResume, mr::Public);
    MR_METHOD(c, RememberAsLastPlayed, mr::Public);
    MR_STATIC_METHOD(c, GetLastPlayedId, mr::Public);
    MR_STATIC_METHOD(c, FindLastPlayed, mr::Public);
    MR_STATIC_METHOD(c, FindEntry, mr::Public);
    MR_METHOD(c, GetElapsedSeconds, mr::Public);
    MR_STATIC_METHOD(c, SetInteractionEnabled, mr::Public);
    MR_STATIC_METHOD(c, LogFailureA, mr::Public);
    MR_STATIC_METHOD(c, LogFailureB, mr::Public);
    MR_METHOD(c, ToText, mr::Public);
    MR_METHOD(c, EndLoading, mr::Private);
    MR_METHOD(c, PlayNextNow, mr::Private);
}
