/*
 * Reads the identifier from the preferences and creates it there when none is stored.
 */
#include "Game/Services/InstallationId.h"

#include "Game/Prefs/PrefsUtil.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"

namespace Brelloq
{
mr::String InstallationId::Get()
{
    mr::String key = mr::String::FromUtf16(kKey.data(), kKey.size());
    mr::String id = PrefsUtil::GetString(key, u""_ms);
    // A stored empty text counts as missing, so it is replaced and does not come back as the
    // identifier.
    if (mr::String::IsNullOrEmpty(id))
    {
        id = System::Guid::ToString(System::Guid::NewGuid());
        PrefsUtil::SetString(key, id, true);
    }
    return id;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::InstallationId, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "InstallationId");
    MR_STATIC_METHOD(c, Get, mr::Public);
}
