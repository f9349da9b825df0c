/*
 * Creates the Game Center platform the first time the social service is asked for and keeps it in
 * one static slot. SocialFront's calls reach it through get_Active and get_Instance, so whichever
 * comes first creates the platform and later ones share it.
 */
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"

#include "Managed/OndrelEngine/GameCenterModule/GameCenterModuleAssembly.h"
#include "Managed/OndrelEngine/GameCenterModule/GameCenterPlatform.h"

namespace OndrelEngine::SocialPlatforms
{
mr::Ref<ISocialService> SocialPlatformSelector::get_Instance()
{
    Statics& s = S();
    // If SelectPlatform throws, the slot stays null and the next call tries again. The check and
    // the store are separate steps, so they depend on the main-thread rule.
    if (!s.instance)
        s.instance = SelectPlatform();
    return s.instance;
}

mr::Ref<ISocialService> SocialPlatformSelector::SelectPlatform()
{
    return mr::Ref<ISocialService>(mr::New<GameCenter::GameCenterPlatform>());
}
} // namespace OndrelEngine::SocialPlatforms

MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialPlatformSelector, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialPlatformSelector").Sealed();
    MR_STATIC_FIELD(c, instance, mr::Private);
    // The null setter leaves Instance read-only.
    c.Property("Instance", c.template Method<&SocialPlatformSelector::get_Instance>("get_Instance", mr::Public).Info(), nullptr);
    MR_STATIC_METHOD(c, SelectPlatform, mr::Private);
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialFront, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    // No fields are listed because SocialFront holds no state; the platform reference lives in the
    // selector.
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialFront").Sealed();
    c.Property("Active", c.template Method<&SocialFront::get_Active>("get_Active", mr::Public).Info(), nullptr);
    MR_STATIC_METHOD(c, GetLocalUser, mr::Public);
    MR_STATIC_METHOD(c, LoadUsers, mr::Public);
    MR_STATIC_METHOD(c, LoadAchievementDescriptions, mr::Public);
    MR_STATIC_METHOD(c, LoadAchievements, mr::Public);
    MR_STATIC_METHOD(c, ReportScore, mr::Public);
    MR_STATIC_METHOD(c, LoadScores, mr::Public);
    MR_STATIC_METHOD(c, ShowAchievementsUI, mr::Public);
    MR_STATIC_METHOD(c, ShowLeaderboardUI, mr::Public);
}
