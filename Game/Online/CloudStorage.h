// The cloud storage objects of the two providers. GameCenterCloudStorage uploads the saved data
// set (base64 of its JSON text) to the cloud key-value store under the save key when it changed,
// downloads and merges the cloud copy (plain JSON is taken as it is), and merges or replaces the
// local data when the store reports a change made elsewhere. NullCloudStorage keeps everything
// on the device. Both report through the facade's events. Main thread.
#pragma once

#include "Game/Online/CloudEvents.h"
#include "Game/Online/IGameServicesProvider.h"
#include "Game/Save/CloudSaveBridge.h"

namespace Brelloq
{
class GameCenterCloudStorage : public mr::Object, public ICloudStorage
{
    MR_CLASS(GameCenterCloudStorage, mr::Object)
public:
    struct Statics
    {
        // The change handler of the storage in use: a storage made for a later provider takes
        // its place, so a change is merged once.
        mr::Ref<CloudChangeHandler> subscribed;
    };
    MR_STATICS(Statics)
public:
    mr::Ref<CloudEvents> events;
    bool synchronizing = false;

    // Subscribes to the cloud store's change reports (in place of an earlier storage).
    void ctor(mr::Ref<CloudEvents> cloudEvents);

    void Save() override;
    void Load() override;
    void Synchronize() override;
    bool Delete(mr::String key) override;
    mr::Ref<SaveKeyList> RemoveUnregistered() override;
    void DeleteAll() override;

    // A change made elsewhere: merged (server change, initial sync), replacing the local data
    // (account change) or only logged (quota); another reason raises ArgumentOutOfRangeException.
    void OnCloudChange(CloudChangeReason reason, mr::String text);

private:
    // The cloud text as JSON: as it is when it looks like JSON, else decoded from base64; null
    // (with the decode warning) when it is neither.
    static mr::String ReadCloudText(mr::String text);
    void MergeAndNotify(mr::String json);
};

class NullCloudStorage : public mr::Object, public ICloudStorage
{
    MR_CLASS(NullCloudStorage, mr::Object)
public:
    mr::Ref<CloudEvents> events;

    void ctor(mr::Ref<CloudEvents> cloudEvents)
    {
        Base::ctor();
        events = cloudEvents;
    }

    void Save() override;
    void Load() override;
    void Synchronize() override;
    bool Delete(mr::String key) override;
    mr::Ref<SaveKeyList> RemoveUnregistered() override;
    void DeleteAll() override;
};
} // namespace Brelloq
