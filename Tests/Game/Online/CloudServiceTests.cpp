// The online-service facade and the provider base: subscriptions before the provider exists, the
// events' add and remove rules, a provider made after the first was destroyed still reaching the
// subscribers, the automatic cloud load's interval, and the one provider instance (found, with
// duplicates destroyed, or made on a hidden object named after the type).
#include "Tests/Game/Online/OnlineTestSupport.h"

namespace CloudServiceTests
{
using namespace Brelloq;
using OnlineTestSupport::OnlineTest;
using OnlineTestSupport::ResetOnlineStatics;
using GameTestSupport::NativeOf;

class CloudServiceTest : public OnlineTest
{
protected:
    // A callback(bool) that appends "<tag> <flag>".
    mr::Ref<System::Action<bool>> Flag(const char* tag)
    {
        std::vector<std::string>* target = &heard;
        return mr::New<System::Action<bool>>(mr::FromLambda([target, tag](bool flag) { target->push_back(std::string(tag) + (flag ? " true" : " false")); }));
    }
    static std::string NameOf(mr::Ref<OndrelEngine::Component> component)
    {
        return static_cast<Component*>(NativeOf(component))->GetGameObject()->GetName();
    }
    std::vector<std::string> heard;
};

TEST_F(CloudServiceTest, ACallbackAddedBeforeTheProviderExistedHearsItsLaterLoad)
{
    CloudService::add_CloudLoadCompleted(Flag("loaded"));
    EXPECT_EQ(OndrelEngine::Object::FindObjectsOfType<GameCenterProvider>().get_Length(), 0);
    OpenCloud();
    CloudService::get_Storage()->Load();
    EXPECT_EQ(heard, std::vector<std::string>{"loaded true"});
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

TEST_F(CloudServiceTest, AddingAndRemovingFollowTheDelegateRules)
{
    mr::Ref<CloudEvents> events = mr::New<CloudEvents>();
    mr::Ref<System::Action<bool>> a = Flag("a");
    mr::Ref<System::Action<bool>> b = Flag("b");
    struct Row
    {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> raised;
    };
    const Row rows[] = {
        {"an empty slot raises nothing", [] {}, {}},
        {"removing a callback never added", [&] { events->remove_CloudSaveCompleted(a); }, {}},
        {"one callback", [&] { events->add_CloudSaveCompleted(a); }, {"a true"}},
        {"the same callback again runs twice, in order with another", [&] {
             events->add_CloudSaveCompleted(b);
             events->add_CloudSaveCompleted(a);
         },
            {"a true", "b true", "a true"}},
        {"removing an absent one changes nothing", [&] { events->remove_CloudSaveCompleted(Flag("c")); }, {"a true", "b true", "a true"}},
        {"one removal leaves one", [&] { events->remove_CloudSaveCompleted(a); }, {"a true", "b true"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.change();
        heard.clear();
        events->RaiseCloudSaveCompleted(true);
        EXPECT_EQ(heard, row.raised);
    }
}

// A provider made after the first was destroyed raises through the same events, so subscribers
// made once keep hearing it.
TEST_F(CloudServiceTest, AProviderMadeAfterTheFirstWasDestroyedReachesTheSubscribers)
{
    CloudService::add_CloudLoadCompleted(Flag("loaded"));
    mr::Ref<IGameServicesProvider> first = CloudService::get_Provider();
    mr::Ref<GameCenterProvider> firstProvider = GameCenterProvider::Instance();
    harness.Destroy(*static_cast<Component*>(NativeOf(firstProvider))->GetGameObject());
    harness.Step(0.02f);
    mr::Ref<IGameServicesProvider> second = CloudService::get_Provider();
    ASSERT_NE(second.ObjectStart(), first.ObjectStart());
    CloudService::set_CloudSaveEnabled(false);
    CloudService::get_Storage()->Load();
    EXPECT_EQ(heard, std::vector<std::string>{"loaded false"});

    // Only the storage in use hears the cloud store's change reports: a change merges once.
    CloudService::set_CloudSaveEnabled(true);
    heard.clear();
    mr::Ref<SaveDataSet> other = mr::New<SaveDataSet>();
    other->records->set_Item(u"elsewhere"_ms, mr::New<CloudDataRecord>(u"7"_ms, mr::New<RecordMeta>(DataKind::Int, MergeMode::KeepHighest)));
    CloudSaveBridge::get_ChangeHandler()->Invoke(CloudChangeReason::ServerChange, other->ToText());
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded true"}));
    EXPECT_EQ(SaveStore::GetInt(u"elsewhere"_ms), 7);
}

TEST_F(CloudServiceTest, TheAutomaticLoadFollowsTheInterval)
{
    harness.UseTimeManager();
    struct Row
    {
        int32_t interval;
        int updates;
        std::vector<int> loadsAt; // the updates that loaded (0 is the first, in the provider's first frame)
    };
    const Row rows[] = {
        {0, 4000, {}},
        {30, 3700, {1800, 3601}},
        {-1, 5, {0, 1, 2, 3, 4, 5}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.interval);
        ResetOnlineStatics();
        CloudService::set_AutoInterval(row.interval);
        std::vector<int> loadsAt;
        int update = 0;
        int* at = &update;
        std::vector<int>* loads = &loadsAt;
        CloudService::add_CloudLoadCompleted(mr::New<System::Action<bool>>(mr::FromLambda([at, loads](bool) { loads->push_back(*at); })));
        CloudService::set_CloudSaveEnabled(false); // each load only reports
        CloudService::get_Provider(); // made now: its start and first update come in the next step
        for (update = 0; update < 1; ++update)
            harness.Step(1.0f / 60.0f);
        for (update = 1; update <= row.updates; ++update)
            harness.Step(1.0f / 60.0f);
        ASSERT_EQ(loadsAt.size(), row.loadsAt.size());
        for (size_t i = 0; i < loadsAt.size(); ++i)
            EXPECT_NEAR(loadsAt[i], row.loadsAt[i], 2) << i;
        harness.DestroyAllObjects();
        harness.Step(0.02f);
    }
}

TEST_F(CloudServiceTest, InstanceKeepsTheFirstLoadedProviderAndDestroysTheOthers)
{
    GameObject& first = harness.NewGameObject("first");
    GameObject& second = harness.NewGameObject("second");
    harness.AddScript<GameCenterProvider>(first);
    harness.AddScript<GameCenterProvider>(second);
    mr::Array<mr::Ref<GameCenterProvider>> loaded = OndrelEngine::Object::FindObjectsOfType<GameCenterProvider>();
    ASSERT_EQ(loaded.get_Length(), 2);
    mr::Ref<GameCenterProvider> kept = GameCenterProvider::Instance();
    EXPECT_EQ(kept, loaded[0].Get());
    harness.Step(0.02f); // the destruction takes effect
    EXPECT_EQ(OndrelEngine::Object::FindObjectsOfType<GameCenterProvider>().get_Length(), 1);
    // The destroyed one cleared the stored instance: the next call looks again and finds the
    // survivor.
    EXPECT_EQ(GameCenterProvider::Instance(), kept);
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

TEST_F(CloudServiceTest, WithoutOneInstanceMakesAHiddenProviderNamedAfterItsType)
{
    mr::Ref<GameCenterProvider> made = GameCenterProvider::Instance();
    ASSERT_TRUE(made);
    EXPECT_NE(NameOf(made).find("Brelloq.GameCenterProvider"), std::string::npos) << NameOf(made);
    EXPECT_EQ(static_cast<Component*>(NativeOf(made))->GetGameObject()->GetHideFlags(), 61u);
    EXPECT_EQ(GameCenterProvider::Instance(), made);
    EXPECT_EQ(made->get_ServiceName().ToUtf8(), "Game Center");
    // The definitions: the catalogue's eight achievements by property name.
    mr::Array<mr::Ref<GameAchievement>> definitions = GameCenterProvider::GetAllDefinitions();
    EXPECT_EQ(definitions.get_Length(), 8);
}
} // namespace CloudServiceTests
