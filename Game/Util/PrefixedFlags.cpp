/*
 * Stores named booleans in the preferences by joining the instance's prefix to the name and
 * passing the full key to PrefsUtil. Reading and writing both use MakeKey, so they cannot disagree
 * about the key.
 */
#include "Game/Util/PrefixedFlags.h"

#include "Game/Prefs/PrefsUtil.h"

namespace Brelloq
{
mr::String PrefixedFlags::MakeKey(mr::String name)
{
    // Prefix "menu" and name "seen" give the key "menu_seen".
    return mr::String::Concat(prefix, u"_"_ms, name);
}

bool PrefixedFlags::GetFlag(mr::String name, bool defaultValue)
{
    return PrefsUtil::GetBool(MakeKey(name), defaultValue);
}

void PrefixedFlags::SetFlag(mr::String name, bool value)
{
    PrefsUtil::SetBool(MakeKey(name), value, true);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PrefixedFlags, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PrefixedFlags");
    MR_FIELD(c, prefix, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MakeKey, mr::Public);
    MR_METHOD(c, GetFlag, mr::Public);
    MR_METHOD(c, SetFlag, mr::Public);
}
