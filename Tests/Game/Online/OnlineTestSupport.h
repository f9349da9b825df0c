// What the online-service tests share: the save tests' world (a real preferences file in a
// temporary library folder) with the engine's Game Center platform answering from the local
// game-centre service's JSON state (or absent), the Game Center module's real managed side, the
// cloud key-value store stand-in in a folder of the test, and the online layer's class-wide state
// put back as a new run has it. Settle lets the kit run and pumps the Game Center queue (one
// answer per pump, as one per frame) until nothing is left. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Game/Online/AchievementPlatforms.h"
#include "Game/Online/CloudStorage.h"
#include "Game/Online/CloudService.h"
#include "Game/Online/ConnectivityProbe.h"
#include "Game/Online/GameCenterProvider.h"
#include "Game/Save/CloudSaveBridge.h"
#include "Game/Services/GameServicesRegistry.h"
#include "Platform/CloudStore/CloudKeyValueStore.h"
#include "Platform/GameKit/LocalGameKit.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterCallbacks.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Tests/Game/Save/SaveTestSupport.h"
#include "Tests/Managed/OndrelEngine/GameCenterModule/SocialTestSupport.h"

namespace OnlineTestSupport
{
inline UIViewController*& RootController()
{
    static UIViewController* root = nullptr;
    return root;
}

// The online layer's class-wide state as a new run has it.
inline void ResetOnlineStatics()
{
    // Each class's static constructor has run first, so a later first use does not run it again
    // over what a test set.
    Brelloq::CloudService::S();
    Brelloq::CloudService::ResetForTesting();
    Brelloq::GameServicesRegistry::S();
    Brelloq::GameServicesRegistry::cctor();
    Brelloq::GameCenterAchievements::ResetForTesting();
    Brelloq::AchievementCatalog::S();
    Brelloq::AchievementCatalog::ResetForTesting();
    Brelloq::ConnectivityProbe::S();
    Brelloq::ServiceProviderBase<Brelloq::GameCenterProvider>::StaticsStorage().instance = nullptr;
    Brelloq::ServiceProviderBase<Brelloq::NullGameServicesProvider>::StaticsStorage().instance = nullptr;
    Brelloq::ConnectivityProbe::ResetForTesting();
    Brelloq::CloudSaveBridge::Statics& bridge = Brelloq::CloudSaveBridge::StaticsStorage();
    bridge.changeHandler = nullptr;
    Brelloq::GameCenterCloudStorage::S().subscribed = nullptr;
    bridge.initialised = 0;
    bridge.available = 0;
}

// A recorded result of an online request: "<tag> true|false <error>".
inline mr::Ref<Brelloq::OperationCallback> Recording(std::vector<std::string>& into, const char* tag)
{
    std::vector<std::string>* target = &into;
    return mr::New<Brelloq::OperationCallback>(mr::FromLambda([target, tag](mr::Ref<Brelloq::OperationResult<bool>> result) {
        target->push_back(std::string(tag) + (result->get_Value() ? " true " : " false ") + result->get_Error().ToUtf8());
    }));
}

class OnlineTest : public SaveTestSupport::SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        GameCenter::SetManagedAssemblyForTesting(nullptr);
        GetGameCenterCallbackQueue().Restart();
        platform = std::make_unique<GameCenterPlatform>();
        SetGameCenterPlatform(platform.get());
        root = MakeNSRef<UIViewController>();
        RootController() = root.Get();
        platform->Host().rootViewController = +[]() { return RootController(); };
        platform->Host().applyApplicationFocus = +[](bool) {};
        SetGameKitService(nullptr);
        SocialTesting::ResetSocialStatics();
        ResetOnlineStatics();
    }
    void TearDown() override
    {
        GetGameCenterCallbackQueue().Shutdown();
        if (kit)
            kit->WaitUntilIdle();
        SetGameKitService(nullptr);
        kit.reset();
        CloudKeyValueStoreClose();
        ResetOnlineStatics();
        SocialTesting::ResetSocialStatics();
        harness.DestroyAllObjects();
        SetGameCenterPlatform(nullptr);
        platform.reset();
        RootController() = nullptr;
        root.Reset();
        GetGameCenterCallbackQueue().Restart();
        SaveTest::TearDown();
    }

    // The local service from a state text (which must read without problems).
    void UseLocal(const std::string& state)
    {
        std::vector<std::string> problems;
        LocalGameKitState parsed = ReadLocalGameKitState(state.data(), state.size(), problems);
        EXPECT_TRUE(problems.empty()) << (problems.empty() ? std::string() : problems.front());
        kit = LocalGameKit::FromState(std::move(parsed));
        SetGameKitService(kit);
    }
    // The cloud key-value store stand-in, on an account in the test's folder (or `folder`).
    void OpenCloud(const std::string& folder = std::string())
    {
        const std::string path = folder.empty() ? std::string(m_Folder / "cloud") : folder;
        ASSERT_TRUE(CloudKeyValueStoreOpen(path.c_str(), "player"));
    }

    // Lets the kit answer and pumps the queue until nothing is left; the pumps it took.
    int Settle()
    {
        GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
        int pumps = 0;
        for (; pumps < 1000; ++pumps)
        {
            if (kit)
                kit->WaitUntilIdle();
            if (queue.GetQueuedCount() == 0 && queue.GetPostedCount() == 0)
                break;
            DispatchQueuedGameCenterCallback();
        }
        return pumps;
    }
    // What reached the kit since the last take.
    std::vector<std::string> KitRecords() { return kit ? kit->TakeRecords() : std::vector<std::string>{}; }

    // Signs the local player in through the social front (the state must sign in silently).
    void SignInLocally()
    {
        std::vector<std::string> heard;
        std::vector<std::string>* target = &heard;
        OndrelEngine::SocialPlatforms::SocialFront::GetLocalUser()->Authenticate(
            mr::New<OndrelEngine::SocialPlatforms::SuccessCallback>(mr::FromLambda([target](bool ok) { target->push_back(ok ? "in" : "out"); })));
        Settle();
        ASSERT_EQ(heard, std::vector<std::string>{"in"});
    }

    std::unique_ptr<GameCenterPlatform> platform;
    std::shared_ptr<LocalGameKit> kit;
    NSRef<UIViewController> root;
};
} // namespace OnlineTestSupport
