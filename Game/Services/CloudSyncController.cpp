/*
 * Carries the game's achievements and synced values to CloudService, with a device-only base class
 * behind the same interface. CloudSyncController builds a GameServicesBackend on waking, and
 * callers reach it through GetCurrent. ReportAchievement marks an id in this device's flags and
 * then submits it to the matching service record; ResubmitAll replays the marked ones later.
 * Synced values are accessors whose two closures share one saved object. Init must run before an
 * achievement can be matched, since it fills the record list.
 */
#include "Game/Services/CloudSyncController.h"

#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Online/CloudService.h"
#include "Game/Save/SavedValues.h"
#include "Game/Util/CallRecord.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void CloudBackend::cctor()
{
    StaticsStorage().unlockFlags = mr::New<PrefixedFlags>(u"achievement_unlocked"_ms);
}

// The flag is set before the submission, so an achievement that SubmitAchievement can't match yet,
// for instance before Init, stays marked and ResubmitAll can send it again.
void CloudBackend::ReportAchievement(mr::String id)
{
    S().unlockFlags->SetFlag(id, true);
    SubmitAchievement(id);
}

void CloudBackend::NotSupported(mr::Ref<System::Action<bool>> callback)
{
    OndrelEngine::Debug::LogError(mr::String::Concat(u"Cloud services are not supported on the platform "_ms,
        mr::String::FromUtf8(std::to_string(OndrelEngine::Application::get_platform()).c_str())));
    if (callback)
        callback->Invoke(false);
}

void CloudBackend::LogUnavailable()
{
    OndrelEngine::Debug::Log(u"Cloud services are unavailable"_ms);
}

// The records are taken and the handler is added before Initialize, so that a sign-in signalled
// during that call finds both in place.
void GameServicesBackend::Init()
{
    S().achievements = AchievementCatalog::All();
    mr::Ref<GameServicesBackend> self(this);
    // A one-element array as the closure's done flag: ready goes out at the first success only.
    mr::Array<bool> done = mr::Array<bool>::New(1);
    // The closure holds self, which keeps this backend alive as long as the handler stays
    // subscribed. Signals of false, true, false, true raise ready once, at the second.
    CloudService::add_SignedInChanged(mr::New<System::Action<bool>>(mr::FromLambda([self, done](bool signedIn) {
        if (!signedIn || done[0])
            return;
        // Set before the handlers run, so a further sign-in signal caused by one of them is
        // ignored.
        done[0] = true;
        self->RaiseReady();
    })));
    CloudService::Initialize(true, true, true);
}

void GameServicesBackend::SyncNow()
{
    CloudService::Synchronize();
}

void GameServicesBackend::SignIn(mr::Ref<System::Action<bool>> callback)
{
    CloudService::SignIn(true, callback);
}

bool GameServicesBackend::IsSignedIn()
{
    return CloudService::get_IsSignedIn();
}

// The first record with the id settles the call, and one already unlocked is left as it is. Null
// entries are passed over. The error is reached when nothing matches, which includes a null list.
void GameServicesBackend::SubmitAchievement(mr::String id)
{
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    AchievementList all = S().achievements;
    for (int32_t i = 0; all && i < all.get_Length(); ++i)
    {
        mr::Ref<GameAchievement> achievement = all[i];
        if (achievement && mr::String::Equals(achievement->get_PlatformId(), id))
        {
            if (!achievement->get_IsUnlocked())
                achievement->Unlock(nullptr);
            return;
        }
    }
    OndrelEngine::Debug::LogError(mr::String::Concat(u"No achievement is known by the identifier "_ms, id));
}

void GameServicesBackend::ShowClientView()
{
    CloudService::get_Achievements()->ShowOverlay();
}

void GameServicesBackend::ShowBoard(mr::String board)
{
    CloudService::get_Leaderboards()->Show(board);
}

void GameServicesBackend::ResubmitAll()
{
    AchievementList all = S().achievements;
    for (int32_t i = 0; all && i < all.get_Length(); ++i)
        ResubmitAchievement(all[i]);
}

// A marked record goes through ReportAchievement again, which rewrites the flag as true and looks
// the record up by id. CloudBackend::S() is spelled out because this class has statics of its own,
// which hold the record list and not the flags.
void GameServicesBackend::ResubmitAchievement(mr::Ref<GameAchievement> record)
{
    if (record && CloudBackend::S().unlockFlags->GetFlag(record->get_PlatformId(), false))
        ReportAchievement(record->get_PlatformId());
}

void GameServicesBackend::StopService()
{
    if (mr::Ref<ICloudStorage> storage = CloudService::get_Storage())
        storage->Save();
}

void GameServicesBackend::LogAchievements()
{
    // The completed state comes from the record, not from this device's flags, so an achievement
    // marked here but not unlocked there shows as not completed.
    AchievementList all = S().achievements;
    for (int32_t i = 0; all && i < all.get_Length(); ++i)
        if (mr::Ref<GameAchievement> record = all[i])
            OndrelEngine::Debug::Log(mr::String::Format(u"Achievement {0}: completed {1}"_ms, record->get_PlatformId(), record->get_IsUnlocked()));
}

mr::Ref<ValueAccessor<mr::String>> GameServicesBackend::CreateStringValue(mr::String key, mr::String defaultValue, int32_t flag)
{
    // Both closures hold this one object, so getter and setter work on the same saved value. The
    // flag is cast unchecked and must be a MergeMode number.
    mr::Ref<SavedText> saved = mr::New<SavedText>(key, static_cast<MergeMode>(flag), defaultValue);
    return mr::New<ValueAccessor<mr::String>>(mr::New<System::Func<mr::String>>(mr::FromLambda([saved]() { return saved->get_Value(); })),
        mr::New<System::Action<mr::String>>(mr::FromLambda([saved](mr::String value) {
            saved->set_Value(value);
            SaveStore::SaveAll();
        })));
}

mr::Ref<ValueAccessor<int32_t>> GameServicesBackend::CreateIntValue(mr::String key, int32_t defaultValue, bool flag)
{
    // With KeepHighest, 12 on the device against 9 in the cloud stays 12; KeepNewest goes by which
    // is newer.
    mr::Ref<SavedInt> saved = mr::New<SavedInt>(key, flag ? MergeMode::KeepHighest : MergeMode::KeepNewest, defaultValue);
    return mr::New<ValueAccessor<int32_t>>(mr::New<System::Func<int32_t>>(mr::FromLambda([saved]() { return saved->get_Value(); })),
        mr::New<System::Action<int32_t>>(mr::FromLambda([saved](int32_t value) {
            saved->set_Value(value);
            SaveStore::SaveAll();
        })));
}

mr::Ref<ValueAccessor<mr::String>> CloudBackend::CreateStringValue(mr::String key, mr::String defaultValue, int32_t flag)
{
    // The flag is unused: a value held in the preferences alone has nothing to merge with.
    return PrefsUtil::CreateStringPreference(key, defaultValue, true);
}

mr::Ref<ValueAccessor<int32_t>> CloudBackend::CreateIntValue(mr::String key, int32_t defaultValue, bool flag)
{
    return PrefsUtil::CreateIntPreference(key, defaultValue, true);
}

void CloudBackend::SyncNow()
{
    CallRecord::Add(u"CloudBackend.SyncNow");
}

void CloudSyncController::Initialise()
{
    // The field is set before Init, so code that Init sets off can find the backend there. A
    // second call would replace it and leave handlers added to ready on the old one.
    backend = mr::New<GameServicesBackend>();
    backend->Init();
}

mr::Ref<CloudBackend> CloudSyncController::GetCurrent()
{
    mr::Ref<CloudSyncController> controller = LockedSingletonInstance();
    // Null without a controller, or while its backend isn't made yet, so callers test the result.
    return controller ? controller->backend : nullptr;
}

void CloudSyncController::StartListeners()
{
    CallRecord::Add(u"CloudSyncController.StartListeners");
}

void CloudSyncController::StartProgress()
{
    CallRecord::Add(u"CloudSyncController.StartProgress");
    LevelGroup::InitProgress();
}

void CloudSyncController::UnlockAchievement(mr::String name)
{
    CallRecord::Add(mr::String::Concat(u"CloudSyncController.UnlockAchievement "_ms, name));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CloudBackend, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudBackend");
    MR_STATIC_FIELD(c, unlockFlags, mr::Private);
    MR_FIELD(c, ready, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Ready, mr::Public).Virtual();
    MR_METHOD(c, remove_Ready, mr::Public).Virtual();
    MR_METHOD(c, CreateStringValue, mr::Public).Virtual();
    MR_METHOD(c, CreateIntValue, mr::Public).Virtual();
    MR_METHOD(c, SyncNow, mr::Public).Virtual();
    MR_METHOD(c, RaiseReady, mr::Public);
    MR_METHOD(c, ReportAchievement, mr::Public);
    MR_METHOD(c, SubmitAchievement, mr::Public).Virtual();
    MR_METHOD(c, SignIn, mr::Public).Virtual();
    MR_METHOD(c, IsSignedIn, mr::Public).Virtual();
    MR_METHOD(c, NotSupported, mr::Public);
    MR_METHOD(c, LogUnavailable, mr::Public);
    MR_METHOD(c, IsAvailable, mr::Public).Virtual();
    MR_METHOD(c, Init, mr::Public).Virtual();
    MR_METHOD(c, ShowClientView, mr::Public).Virtual();
    MR_METHOD(c, ShowBoard, mr::Public).Virtual();
    MR_METHOD(c, ResubmitAll, mr::Public).Virtual();
    MR_METHOD(c, StopService, mr::Public).Virtual();
    MR_METHOD(c, LogAchievements, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::GameServicesBackend, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameServicesBackend");
    MR_STATIC_FIELD(c, achievements, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Init, mr::Public).Virtual();
    MR_METHOD(c, CreateStringValue, mr::Public).Virtual();
    MR_METHOD(c, CreateIntValue, mr::Public).Virtual();
    MR_METHOD(c, SyncNow, mr::Public).Virtual();
    MR_METHOD(c, SignIn, mr::Public).Virtual();
    MR_METHOD(c, IsSignedIn, mr::Public).Virtual();
    MR_METHOD(c, SubmitAchievement, mr::Public).Virtual();
    MR_METHOD(c, ShowClientView, mr::Public).Virtual();
    MR_METHOD(c, ShowBoard, mr::Public).Virtual();
    MR_METHOD(c, ResubmitAll, mr::Public).Virtual();
    MR_METHOD(c, StopService, mr::Public).Virtual();
    MR_METHOD(c, LogAchievements, mr::Public).Virtual();
    MR_METHOD(c, ResubmitAchievement, mr::Public);
}

MR_DESCRIBE(Brelloq::CloudSyncController, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudSyncController");
    MR_FIELD(c, backend, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialise, mr::Public);
    // The one virtual method in this table; it is the waking hook that runs Initialise.
    MR_METHOD(c, OnPersistentAwake, mr::Protected).Virtual();
    MR_METHOD(c, Start, mr::Private);
    MR_STATIC_METHOD(c, GetCurrent, mr::Public);
    MR_STATIC_METHOD(c, StartListeners, mr::Public);
    MR_STATIC_METHOD(c, StartProgress, mr::Public);
    MR_STATIC_METHOD(c, UnlockAchievement, mr::Public);
}
