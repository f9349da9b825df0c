/*
 * Picks another behaviour on the same object and sets its enabled flag once, in Start, from the
 * device class.
 */
#include "Game/Behaviours/DeviceClassEnabler.h"

#include "Game/Behaviours/PlatformVisibility.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void DeviceClassEnabler::Start()
{
    // The first enabled-flag behaviour on the object other than this one.
    mr::Ref<OndrelEngine::Behaviour> sibling;
    mr::Array<mr::Ref<OndrelEngine::Behaviour>> found = GetComponents<OndrelEngine::Behaviour>();
    // The search also returns this component, so it is skipped by pointer; the first other one is
    // taken and later ones are left alone.
    for (int32_t i = 0; i < found.get_Length() && !sibling; ++i)
        if (found[i].Get().get() != static_cast<OndrelEngine::Behaviour*>(this))
            sibling = found[i].Get();
    if (!IsLive(sibling))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"DeviceClassEnabler: no behaviour to enable on "_ms, get_name())),
            OndrelEngine::LogContextRef(this));
        return;
    }
    // Equality covers both settings: a non-desktop device with forDesktop off gives false == false
    // and enables the sibling. A mismatch actively disables it.
    sibling->set_enabled(PlatformVisibility::DeviceClassIs(true) == forDesktop);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DeviceClassEnabler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DeviceClassEnabler");
    MR_FIELD(c, forDesktop, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
