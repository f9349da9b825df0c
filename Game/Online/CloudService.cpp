/*
 * Builds the class-wide state and gives out the provider with the shared events object attached.
 * The header's forwarding calls reach the provider through get_Provider, so the first of them to
 * run also triggers the handover. setUpProvider remembers which provider already holds the events,
 * which leaves later calls with one comparison. The description at the end registers the members
 * with the managed runtime.
 */
#include "Game/Online/CloudService.h"

#include "Game/Online/GameCenterProvider.h"

namespace Brelloq
{
void CloudService::cctor()
{
    Statics& s = StaticsStorage();
    s.events = mr::New<CloudEvents>();
    s.achievements = mr::New<AchievementService>();
    s.leaderboards = mr::New<LeaderboardService>();
    s.autoInterval = 0;
    // Null matches no provider, so the next get_Provider hands over the events object made above.
    // ResetForTesting relies on this: a provider that outlives the reset would otherwise go on
    // raising through the old object.
    s.setUpProvider = nullptr;
}

mr::Ref<IGameServicesProvider> CloudService::get_Provider()
{
    Statics& s = S();
    mr::Ref<GameCenterProvider> provider = GameCenterProvider::Instance();
    // A provider that replaced a destroyed one is handed the same events object, so that what it
    // raises reaches the subscribers.
    if (s.setUpProvider.ObjectStart() != provider.ObjectStart())
    {
        provider->SetupEvents(s.events);
        // Recorded only after SetupEvents returned; if that call throws, the next get_Provider
        // tries the handover again.
        s.setUpProvider = mr::Ref<mr::Object>(provider);
    }
    return mr::Ref<IGameServicesProvider>(provider);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CloudService, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudService");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, events, mr::Private);
    MR_STATIC_FIELD(c, autoInterval, mr::Private);
    MR_STATIC_FIELD(c, setUpProvider, mr::Private);
    MR_STATIC_FIELD(c, achievements, mr::Private);
    MR_STATIC_FIELD(c, leaderboards, mr::Private);
    MR_PROPERTY_GET(c, Provider);
    MR_PROPERTY_GET(c, Events);
    MR_STATIC_METHOD(c, add_InitializeCompleted, mr::Public);
    MR_STATIC_METHOD(c, remove_InitializeCompleted, mr::Public);
    MR_STATIC_METHOD(c, add_SignedInChanged, mr::Public);
    MR_STATIC_METHOD(c, remove_SignedInChanged, mr::Public);
    MR_STATIC_METHOD(c, add_SignInFailed, mr::Public);
    MR_STATIC_METHOD(c, remove_SignInFailed, mr::Public);
    MR_STATIC_METHOD(c, add_PlayerImageChanged, mr::Public);
    MR_STATIC_METHOD(c, remove_PlayerImageChanged, mr::Public);
    MR_STATIC_METHOD(c, add_CloudSaveCompleted, mr::Public);
    MR_STATIC_METHOD(c, remove_CloudSaveCompleted, mr::Public);
    MR_STATIC_METHOD(c, add_CloudLoadCompleted, mr::Public);
    MR_STATIC_METHOD(c, remove_CloudLoadCompleted, mr::Public);
    MR_STATIC_METHOD(c, add_NewCloudValues, mr::Public);
    MR_STATIC_METHOD(c, remove_NewCloudValues, mr::Public);
    MR_PROPERTY_GET(c, ServiceText1);
    MR_PROPERTY_GET(c, ServiceText2);
    MR_PROPERTY_GET(c, ServiceText3);
    MR_PROPERTY_GET(c, PlayerImage);
    MR_PROPERTY_GET(c, IsSignedIn);
    // CloudSaveEnabled and AutoInterval have setters in the header, hence MR_PROPERTY; the others
    // are read-only.
    MR_PROPERTY(c, CloudSaveEnabled);
    MR_PROPERTY_GET(c, Storage);
    MR_STATIC_METHOD(c, Initialize, mr::Public);
    MR_STATIC_METHOD(c, SignIn, mr::Public);
    MR_STATIC_METHOD(c, SignOut, mr::Public);
    MR_STATIC_METHOD(c, LoadUsers, mr::Public);
    MR_STATIC_METHOD(c, Synchronize, mr::Public);
    MR_PROPERTY(c, AutoInterval);
    MR_PROPERTY_GET(c, Achievements);
    MR_PROPERTY_GET(c, Leaderboards);
}
