// CloudSyncController and CloudBackend: the one place through which the game reaches values that
// may be synchronised with the player's cloud save. Here the least the start-up and the scene flow
// need: the controller (kept across scene loads) with its backend, the backend's values kept on
// the device (preference-backed texts and ints), its ready event (cloud data has arrived), its
// synchronisation request and achievement report, and the controller's two start operations; and
// GameServicesBackend, the backend over the online services (CloudService): sign-in, the
// achievements, synchronisation. The controller still makes the base backend; the cloud-bound
// values and the debug panel come with the game services. Main thread.
#pragma once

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
};

class GameServicesBackend : public CloudBackend
{
    MR_CLASS(GameServicesBackend, CloudBackend)
public:
    void ctor() { Base::ctor(); }
    // Subscribes to the sign-in (ready is raised once, at the first success) and initialises the
    // online services with cloud saving, automatic sign-in and cloud load.
    void Init();
    void SyncNow() override;
    void SignIn(mr::Ref<System::Action<bool>> callback) override;
    bool IsSignedIn() override;
    // The catalogue's achievement with that platform id, unlocked when not yet; an unknown one
    // is logged. Only while the application plays.
    void SubmitAchievement(mr::String id) override;
    void ShowClientView();
    void ShowBoard(mr::String board);
};

class CloudSyncController : public PersistentSingleton<CloudSyncController>
{
    MR_CLASS(CloudSyncController, PersistentSingleton<CloudSyncController>)
public:
    mr::Ref<CloudBackend> backend;

    void ctor()
    {
        backend = mr::New<CloudBackend>();
        Base::ctor();
    }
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
