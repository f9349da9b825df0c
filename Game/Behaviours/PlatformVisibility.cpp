/*
 * Decides at start whether its object is shown, then switches the listed behaviours and the game
 * object to match. Start may first extend the platform list; Refresh then asks ShouldShow and
 * applies the answer. The decision is not repeated by itself, so a later change of settings needs
 * another Refresh call, and Refresh(false) hides without asking.
 */
#include "Game/Behaviours/PlatformVisibility.h"

#include "Game/Config/GameConfig.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"

namespace Brelloq
{
void PlatformVisibility::ctor()
{
    platforms = mr::New<PlatformList>();
    behaviours = mr::Array<mr::Ref<OndrelEngine::Behaviour>>::New(0);
    Base::ctor();
}

void PlatformVisibility::Start()
{
    if (addFixedPlatforms)
    {
        OndrelEngine::Debug::LogError(u"PlatformVisibility: addFixedPlatforms appends the four fixed platforms; list them in platforms instead"_ms,
            mr::Ref<OndrelEngine::Object>(this));
        if (!platforms)
            platforms = mr::New<PlatformList>();
        // ShouldShow only tests for membership, so a platform that is already listed can be added
        // again without effect.
        for (int32_t platform : kFixedPlatforms)
            platforms->Add(platform);
    }
    Refresh(true);
}

void PlatformVisibility::Refresh(bool evaluate)
{
    const bool visible = evaluate && ShouldShow();
    int32_t empty = 0;
    if (behaviours)
    {
        for (int32_t i = 0; i < behaviours.get_Length(); ++i)
        {
            mr::Ref<OndrelEngine::Behaviour> behaviour = behaviours[i];
            if (!IsLive(behaviour))
            {
                ++empty;
                continue;
            }
            behaviour->set_enabled(visible);
        }
    }
    if (empty > 0)
        OndrelEngine::Debug::LogWarning(mr::String::Format(u"PlatformVisibility: {0} empty entries of behaviours skipped on {1}"_ms, empty,
                                            ObjectUtil::GetObjectPath(get_transform())),
            mr::Ref<OndrelEngine::Object>(this));
    get_gameObject()->SetActive(visible);
}

// The device switches come first and settle the answer alone: desktopOnly wins if both are set,
// and neither the list nor the hide flags are then looked at.
bool PlatformVisibility::ShouldShow()
{
    if (desktopOnly)
        return DeviceClassIs(true);
    if (mobileOnly)
        return DeviceClassIs(false);
    bool listed = false;
    if (platforms)
        listed = platforms->Contains(GameUtil::GetPlatform()) || platforms->Contains(OndrelEngine::Application::get_platform());
    // A non-zero listMode shows the object on listed platforms, and zero hides it there. With an
    // empty list, zero gives visible everywhere and non-zero gives hidden everywhere, before the
    // flags below.
    bool visible = listMode != 0 ? listed : !listed;
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    // The two hide flags can only take visibility away, and without a config they have no effect.
    if (config && config->releaseMode)
        visible = visible && !hideInRelease;
    if (config && config->restrictedMode)
        visible = visible && !hideInRestrictedMode;
    return visible;
}

// With false, this accepts every device type other than desktop, not only handheld ones.
bool PlatformVisibility::DeviceClassIs(bool desktop)
{
    return (OndrelEngine::SystemInfo::get_deviceType() == kDesktopDeviceType) == desktop;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PlatformVisibility, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlatformVisibility");
    MR_FIELD(c, listMode, mr::Public);
    MR_FIELD(c, addFixedPlatforms, mr::Public);
    MR_FIELD(c, platforms, mr::Public);
    MR_FIELD(c, hideInRelease, mr::Public);
    MR_FIELD(c, desktopOnly, mr::Public);
    MR_FIELD(c, mobileOnly, mr::Public);
    MR_FIELD(c, unusedFlag, mr::Public);
    MR_FIELD(c, hideInRestrictedMode, mr::Public);
    MR_FIELD(c, behaviours, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Refresh, mr::Public);
    MR_METHOD(c, ShouldShow, mr::Public);
    MR_STATIC_METHOD(c, DeviceClassIs, mr::Public);
}
