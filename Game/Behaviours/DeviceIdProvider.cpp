/*
 * Keeps a generated identifier in a string preference and offers two fixed sound cues. The
 * preference object is shared static state: StoredId runs Init when it is missing, and Init calls
 * NewId when the stored text is empty. GetDeviceId does not use this value; it asks UserIdentity.
 */
#include "Game/Behaviours/DeviceIdProvider.h"

#include "Game/Analytics/UserIdentity.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"

namespace Brelloq
{
void DeviceIdProvider::Init()
{
    Statics& statics = S();
    statics.storedId = PrefsUtil::CreateStringPreference(TextOf(kStoredIdKey), u""_ms, true);
    // An identifier already stored is kept; only an empty one is replaced.
    if (mr::String::IsNullOrEmpty(statics.storedId->get_Value()))
        NewId();
}

void DeviceIdProvider::NewId()
{
    Statics& statics = S();
    // NewId can be called before Init, so it creates the preference itself if needed. It then
    // overwrites whatever identifier was stored.
    if (!statics.storedId)
        statics.storedId = PrefsUtil::CreateStringPreference(TextOf(kStoredIdKey), u""_ms, true);
    statics.storedId->set_Value(System::Guid::ToString(System::Guid::NewGuid(), TextOf(kIdFormat)));
}

mr::String DeviceIdProvider::StoredId()
{
    if (!S().storedId)
        Init();
    return S().storedId->get_Value();
}

mr::String DeviceIdProvider::GetDeviceId()
{
    return UserIdentity::DeviceUserId();
}

void DeviceIdProvider::PlaySound2()
{
    AudioCueManager::PlayCueGuarded(2);
}

void DeviceIdProvider::PlaySound3()
{
    AudioCueManager::PlayCueGuarded(3);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DeviceIdProvider, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DeviceIdProvider");
    MR_STATIC_FIELD(c, storedId, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Init, mr::Public);
    MR_STATIC_METHOD(c, NewId, mr::Public);
    MR_STATIC_METHOD(c, GetDeviceId, mr::Public);
    MR_STATIC_METHOD(c, StoredId, mr::Public);
    MR_STATIC_METHOD(c, PlaySound2, mr::Public);
    MR_STATIC_METHOD(c, PlaySound3, mr::Public);
}
