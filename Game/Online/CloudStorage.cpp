/*
 * Moves the saved data between SaveStore and the cloud key-value store and reports each outcome
 * through the shared events. Uploads start in Save; incoming text arrives through Load or the
 * bridge's change handler, is turned into JSON by ReadCloudText and then merged or taken as a
 * replacement. Synchronize chains a load and a save by listening for the load's completion event,
 * so it depends on Load raising that event on every path. The null storage does the local work
 * only and reports false.
 */
#include "Game/Online/CloudStorage.h"

#include "Game/App/StringUtil.h"
#include "Game/Online/CloudService.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace Brelloq
{
namespace
{
// A null list becomes an empty array, so subscribers are handed an array either way.
mr::Array<mr::String> KeyArray(mr::Ref<SaveKeyList> keys)
{
    return keys ? keys->ToArray() : mr::Array<mr::String>::New(0);
}
} // namespace

void GameCenterCloudStorage::ctor(mr::Ref<CloudEvents> cloudEvents)
{
    Base::ctor();
    events = cloudEvents;
    mr::Ref<CloudChangeHandler> handler = mr::New<CloudChangeHandler>(mr::Bind<&GameCenterCloudStorage::OnCloudChange>(mr::Ref<GameCenterCloudStorage>(this)));
    // The old handler has to come off while the static still names it; overwriting the static
    // first would leave both attached and merge each change twice.
    if (S().subscribed)
        CloudSaveBridge::set_ChangeHandler(mr::Remove(CloudSaveBridge::get_ChangeHandler(), S().subscribed));
    S().subscribed = handler;
    CloudSaveBridge::AddChangeHandler(handler);
}

void GameCenterCloudStorage::Save()
{
    SaveStore::SaveAll();
    // The order of the tests matters: the JSON and base64 text is built only when cloud saving is
    // on and the data is dirty, and the flag is cleared only after SetString returned true.
    if (CloudService::get_CloudSaveEnabled() && SaveStore::IsDirty() &&
        CloudSaveBridge::SetString(SaveTexts::SaveKey(), StringUtil::ToBase64(SaveStore::ToJsonText())))
    {
        SaveStore::SetDirty(false);
        events->RaiseCloudSaveCompleted(true);
        return;
    }
    // Nothing to upload, cloud saving off, or an upload that failed: the dirty flag stays as it
    // is, so a failed upload is tried again by the next save.
    events->RaiseCloudSaveCompleted(false);
}

mr::String GameCenterCloudStorage::ReadCloudText(mr::String text)
{
    if (SaveStore::LooksLikeJson(text))
        return text;
    try
    {
        return StringUtil::FromBase64(text);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Only a format error means the text is not base64; any other managed exception goes on to
        // the caller.
        if (!mr::As<System::FormatException>(mr::Ref<mr::Object>(e.Get())))
            throw;
        OndrelEngine::Debug::LogWarning(u"The cloud save is neither JSON nor base64; it is ignored and the local data stays"_ms);
        return nullptr;
    }
}

// Announces changed keys before completion, so during Synchronize the key subscribers have run
// before the follow-up save. A merge that changes nothing skips the key event but still completes
// with true.
void GameCenterCloudStorage::MergeAndNotify(mr::String json)
{
    mr::Ref<SaveKeyList> changed = SaveStore::MergeIncoming(json);
    if (changed && changed->get_Count() > 0)
        events->RaiseNewCloudValues(KeyArray(changed));
    events->RaiseCloudLoadCompleted(true);
}

void GameCenterCloudStorage::Load()
{
    if (!CloudService::get_CloudSaveEnabled())
    {
        events->RaiseCloudLoadCompleted(false);
        return;
    }
    mr::String text = CloudSaveBridge::GetString(SaveTexts::SaveKey());
    if (mr::String::IsNullOrEmpty(text))
    {
        // No cloud copy yet counts as success: there is nothing to merge, and Synchronize goes on
        // to its save.
        events->RaiseCloudLoadCompleted(true);
        return;
    }
    mr::String json = ReadCloudText(text);
    if (!json)
    {
        events->RaiseCloudLoadCompleted(false);
        return;
    }
    MergeAndNotify(json);
}

void GameCenterCloudStorage::Synchronize()
{
    // A call made while a synchronisation is running, for example from an event subscriber, is
    // dropped.
    if (synchronizing)
        return;
    synchronizing = true;
    mr::Ref<GameCenterCloudStorage> self(this);
    // The handler removes itself when the first load completes (whether it succeeded or not).
    mr::Array<mr::Ref<System::Action<bool>>> handler = mr::Array<mr::Ref<System::Action<bool>>>::New(1);
    // The lambda must name its own delegate to unsubscribe it, yet the delegate exists only once
    // the lambda is built; the one-element array is captured first and filled here.
    handler[0] = mr::New<System::Action<bool>>(mr::FromLambda([self, handler](bool) {
        // Removed before Save, so a load started by a save subscriber does not run this handler
        // again.
        self->events->remove_CloudLoadCompleted(handler[0]);
        self->Save();
        self->synchronizing = false;
    }));
    // Added before Load, which raises the completion before it returns.
    events->add_CloudLoadCompleted(handler[0]);
    Load();
}

bool GameCenterCloudStorage::Delete(mr::String key)
{
    return SaveStore::Delete(key);
}

mr::Ref<SaveKeyList> GameCenterCloudStorage::RemoveUnregistered()
{
    return SaveStore::RemoveUnregistered();
}

void GameCenterCloudStorage::DeleteAll()
{
    SaveStore::DeleteAll();
}

void GameCenterCloudStorage::OnCloudChange(CloudChangeReason reason, mr::String text)
{
    mr::String json = ReadCloudText(text);
    // Unreadable text leaves the local data as it is and raises no event.
    if (!json)
        return;
    switch (reason)
    {
    case CloudChangeReason::ServerChange:
    case CloudChangeReason::InitialSync:
        MergeAndNotify(json);
        return;
    case CloudChangeReason::QuotaViolation:
        OndrelEngine::Debug::LogError(u"The cloud save is over the cloud store's quota; the last upload was not kept"_ms);
        return;
    case CloudChangeReason::AccountChange:
        // Unlike a merge, a replacement raises the key event even with no keys and raises no load
        // completion.
        events->RaiseNewCloudValues(KeyArray(SaveStore::ReplaceWithIncoming(json)));
        return;
    }
    mr::Throw<System::ArgumentOutOfRangeException>(u"reason"_ms);
}

void NullCloudStorage::Save()
{
    SaveStore::SaveAll();
    events->RaiseCloudSaveCompleted(false);
}

void NullCloudStorage::Load()
{
    events->RaiseCloudLoadCompleted(false);
}

void NullCloudStorage::Synchronize()
{
    // Load has raised its event by the time it returns, so a plain sequence gives the load result
    // before the save result, as in the other storage.
    Load();
    Save();
}

bool NullCloudStorage::Delete(mr::String key)
{
    return SaveStore::Delete(key);
}

mr::Ref<SaveKeyList> NullCloudStorage::RemoveUnregistered()
{
    return SaveStore::RemoveUnregistered();
}

void NullCloudStorage::DeleteAll()
{
    SaveStore::DeleteAll();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GameCenterCloudStorage, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameCenterCloudStorage");
    c.Implements<Brelloq::ICloudStorage>();
    MR_STATIC_FIELD(c, subscribed, mr::Private);
    MR_FIELD(c, events, mr::Private);
    MR_FIELD(c, synchronizing, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Save, mr::Public).Virtual();
    MR_METHOD(c, Load, mr::Public).Virtual();
    MR_METHOD(c, Synchronize, mr::Public).Virtual();
    MR_METHOD(c, Delete, mr::Public).Virtual();
    MR_METHOD(c, RemoveUnregistered, mr::Public).Virtual();
    MR_METHOD(c, DeleteAll, mr::Public).Virtual();
    // Not virtual: it is the bridge's callback and no part of ICloudStorage.
    MR_METHOD(c, OnCloudChange, mr::Public);
}

MR_DESCRIBE(Brelloq::NullCloudStorage, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "NullCloudStorage");
    c.Implements<Brelloq::ICloudStorage>();
    MR_FIELD(c, events, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Save, mr::Public).Virtual();
    MR_METHOD(c, Load, mr::Public).Virtual();
    MR_METHOD(c, Synchronize, mr::Public).Virtual();
    MR_METHOD(c, Delete, mr::Public).Virtual();
    MR_METHOD(c, RemoveUnregistered, mr::Public).Virtual();
    MR_METHOD(c, DeleteAll, mr::Public).Virtual();
}
