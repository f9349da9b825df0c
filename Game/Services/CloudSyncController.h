// CloudSyncController and CloudBackend: the one place through which the game reaches values that
// may be synchronised with the player's cloud save, and its achievements. The controller (kept
// across scene loads) owns a backend; everything else asks it for the current one. CloudBackend
// keeps everything on the device in the preferences and answers the platform operations as not
// supported; GameServicesBackend binds the values and achievements to the online services
// (CloudService): sign-in, cloud-bound saved values, achievements, synchronisation, views. The
// controller makes a GameServicesBackend when it wakes. Main thread.
#pragma once

#include "Game/Online/GameAchievement.h"
#include "Game/Singletons/PersistentSingleton.h"
#include "Game/Util/PrefixedFlags.h"
#include "Game/Values/ValueAccessor.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class CloudBackend : public mr::Object
{
    MR_CLASS(CloudBackend, mr::Object)
public:
    struct Statics
    {
        mr::Ref<PrefixedFlags> unlockFlags; // the achievements this device reached
    };
    MR_STATICS(Statics)
public:
    mr::Event<System::Action<>> ready;

    static void cctor();
    void ctor() { Base::ctor(); }

    virtual void add_Ready(mr::Ref<System::Action<>> handler) { ready.Add(handler); }
    virtual void remove_Ready(mr::Ref<System::Action<>> handler) { ready.Remove(handler); }
    // The value kept in the preferences under the key (the flag is the cloud binding's).
    virtual mr::Ref<ValueAccessor<mr::String>> CreateStringValue(mr::String key, mr::String defaultValue, int32_t flag);
    virtual mr::Ref<ValueAccessor<int32_t>> CreateIntValue(mr::String key, int32_t defaultValue, bool flag);
    // Asks for the synced values to be pushed; recorded until the cloud binding exists.
    virtual void SyncNow();
    // Cloud data has arrived: every ready handler.
    void RaiseReady() { ready.Invoke(); }
    // Keeps the achievement as reached on this device, then submits it.
    void ReportAchievement(mr::String id);
    virtual void SubmitAchievement(mr::String id) {}
    // Signs the player in; here: not supported (the callback hears false).
    virtual void SignIn(mr::Ref<System::Action<bool>> callback) { NotSupported(callback); }
    virtual bool IsSignedIn() { return false; }
    // Logs that this platform has no such service; the callback (may be null) hears false.
    void NotSupported(mr::Ref<System::Action<bool>> callback);
    void LogUnavailable();
    virtual bool IsAvailable() { return false; }
    // The platform operations: nothing on the device alone.
    virtual void Init() {}
    virtual void ShowClientView() {}
    virtual void ShowBoard(mr::String board) {}
    virtual void ResubmitAll() {}
    virtual void StopService() {}
    virtual void LogAchievements() {}
};

class GameServicesBackend : public CloudBackend
{
    MR_CLASS(GameServicesBackend, CloudBackend)
public:
    using AchievementList = mr::Array<mr::Ref<GameAchievement>>;
    struct Statics
    {
        AchievementList achievements; // the records the online services report
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    // Takes the services' achievement records, subscribes to the sign-in (ready is raised once, at
    // the first success) and initialises the online services with cloud saving, automatic sign-in
    // and cloud load.
    void Init() override;
    // Saved values that travel with the cloud save: an int flag asks for the highest value to win a
    // merge, a text's flag is its merge mode (0 the newest). Each change is stored at once.
    mr::Ref<ValueAccessor<mr::String>> CreateStringValue(mr::String key, mr::String defaultValue, int32_t flag) override;
    mr::Ref<ValueAccessor<int32_t>> CreateIntValue(mr::String key, int32_t defaultValue, bool flag) override;
    void SyncNow() override;
    void SignIn(mr::Ref<System::Action<bool>> callback) override;
    bool IsSignedIn() override;
    // The record with that platform id, unlocked when not yet; an unknown one is logged. Only
    // while the application plays.
    void SubmitAchievement(mr::String id) override;
    void ShowClientView() override;
    void ShowBoard(mr::String board) override;
    void ResubmitAll() override;
    // A last save of the cloud data before the service stops.
    void StopService() override;
    void LogAchievements() override;
    // Reports the record again when this device keeps it as reached.
    void ResubmitAchievement(mr::Ref<GameAchievement> record);
};

class CloudSyncController : public PersistentSingleton<CloudSyncController>
{
    MR_CLASS(CloudSyncController, PersistentSingleton<CloudSyncController>)
public:
    mr::Ref<CloudBackend> backend;

    void ctor() { Base::ctor(); }
    // Once, when the controller wakes: a new GameServicesBackend, initialised.
    void Initialise();
    void OnPersistentAwake() override { Initialise(); }
    void Start() {}
    // The backend of the one controller, which is made when missing.
    static mr::Ref<CloudBackend> GetCurrent();
    // The start-up's first start operation: the pass over the controller's listeners (recorded).
    static void StartListeners();
    // The start-up's second: the level progression's values, then the scene flow's cloud values.
    static void StartProgress();
    // Unlocks the named achievement: recorded until the game services' achievements exist.
    static void UnlockAchievement(mr::String name);
};
} // namespace Brelloq
