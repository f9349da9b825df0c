// The Game Center provider and its cloud storage: the provider's edge cases as one table over
// the local game-centre service and the cloud store stand-in, a failed upload tried again, cloud
// texts that are neither JSON nor base64, and two runs of the cloud-sync backend on one cloud
// account: the first signs in, unlocks, scores and saves; the second, on a fresh home, signs in,
// loads and merges.
#include "Tests/Game/Online/OnlineTestSupport.h"

#include "Game/App/StringUtil.h"
#include "Game/Online/CloudStorage.h"
#include "Game/Online/GameLeaderboard.h"
#include "Game/Services/CloudSyncController.h"

namespace GameServicesProviderTests
{
using namespace Brelloq;
using OnlineTestSupport::OnlineTest;
using OnlineTestSupport::Recording;
using SaveTestSupport::Text;

// No achievement has an entry, so whatever progress the service holds later was reported by a
// test. The harbour leaderboard is there for the score in the two-run test.
const char* const kState = R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
  "leaderboards": [{"identifier": "harbour", "title": "Harbour"}]})";

class GameServicesProviderTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        UseLocal(kState);
        OpenCloud();
        Listen();
    }
    // Every event of the facade, recorded in order.
    void Listen()
    {
        // The callbacks keep a pointer to the member, not a copy. TakeEvents swaps the contents
        // out and leaves the vector itself in place, so the pointer stays valid for the whole
        // test.
        std::vector<std::string>* target = &events;
        CloudService::add_InitializeCompleted(mr::New<System::Action<>>(mr::FromLambda([target] { target->push_back("initialized"); })));
        CloudService::add_SignedInChanged(
            mr::New<System::Action<bool>>(mr::FromLambda([target](bool in) { target->push_back(in ? "signed in" : "signed out"); })));
        CloudService::add_SignInFailed(mr::New<System::Action<>>(mr::FromLambda([target] { target->push_back("sign-in failed"); })));
        CloudService::add_CloudSaveCompleted(
            mr::New<System::Action<bool>>(mr::FromLambda([target](bool ok) { target->push_back(ok ? "saved true" : "saved false"); })));
        // Kept in a member because removal needs the same callback object that was added; the
        // table takes this one off and puts it back to change the order of the subscribers.
        loadRecorder = mr::New<System::Action<bool>>(mr::FromLambda([target](bool ok) { target->push_back(ok ? "loaded true" : "loaded false"); }));
        CloudService::add_CloudLoadCompleted(loadRecorder);
        CloudService::add_NewCloudValues(mr::New<CloudKeysHandler>(mr::FromLambda([target](mr::Array<mr::String> keys) {
            std::string line = "new values";
            for (int32_t i = 0; i < keys.get_Length(); ++i)
                line += " " + mr::String(keys[i]).ToUtf8();
            target->push_back(line);
        })));
    }
    // Writes into the same list as the facade's events, so a row also checks whether a completion
    // came before or after an event. The tag is held as a pointer and must outlive the callback,
    // as a string literal does.
    mr::Ref<System::Action<bool>> Completion(const char* tag)
    {
        std::vector<std::string>* target = &events;
        return mr::New<System::Action<bool>>(mr::FromLambda([target, tag](bool ok) { target->push_back(std::string(tag) + (ok ? " true" : " false")); }));
    }
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    // Gives "" when the store has no text under the key. The text is copied before
    // CloudKeyValueStoreFree releases it.
    static std::string CloudSave()
    {
        char* text = CloudKeyValueStoreGetString(SaveTexts::SaveKey().ToUtf8().c_str());
        std::string copy = text ? text : "";
        CloudKeyValueStoreFree(text);
        return copy;
    }
    // A data set of another device with one text record, as JSON.
    static std::string OtherDevice(const char* key, const char* value)
    {
        mr::Ref<SaveDataSet> set = mr::New<SaveDataSet>();
        mr::Ref<CloudDataRecord> record = mr::New<CloudDataRecord>(Text(value), mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepHighest));
        set->records->set_Item(Text(key), record);
        return set->ToText().ToUtf8();
    }
    std::vector<std::string> events;
    mr::Ref<System::Action<bool>> loadRecorder;
};

// The rows share one provider and one data set and run in order: the first signs in, and the later
// ones count on being signed in and on the data the earlier ones merged.
TEST_F(GameServicesProviderTest, TheProvidersEdgeCases)
{
    struct Row
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> events;
    };
    const Row rows[] = {
        {"Initialize with sign-in raises its completion after the attempt", [&] { CloudService::Initialize(true, true, false); },
            {"signed in", "initialized"}},
        {"sign-in while signed in, cloud saving on, no automatic load", [&] { CloudService::SignIn(false, Completion("signed")); }, {"signed true"}},
        {"sign-in while signed in with the automatic load", [&] { CloudService::SignIn(true, Completion("signed")); }, {"signed true", "loaded true"}},
        {"with cloud saving off it does not load", [&] {
             // Cloud saving is on again before the loop calls Settle, so this row passes only if
             // SignIn looks at the switch during the call.
             CloudService::set_CloudSaveEnabled(false);
             CloudService::SignIn(true, Completion("signed"));
             CloudService::set_CloudSaveEnabled(true);
         },
            {"signed true"}},
        {"a clean data set uploads nothing", [&] {
             // Clears the flag by hand so the row does not depend on what earlier rows changed.
             // "saved false" then means there was nothing to upload, and no error is logged.
             SaveStore::SetDirty(false);
             CloudService::get_Storage()->Save();
         },
            {"saved false"}},
        {"a JSON cloud text is merged as it is", [&] {
             // The two leading blanks check that a text still counts as JSON when white space
             // comes first. The storage's own uploads are base64.
             CloudKeyValueStoreSetString(SaveTexts::SaveKey().ToUtf8().c_str(), ("  " + OtherDevice("json.key", "from json")).c_str());
             CloudService::get_Storage()->Load();
         },
            {"new values json.key", "loaded true"}},
        {"a second synchronisation while the first's load completes is dropped: one load, one save", [&] {
             mr::Ref<ICloudStorage> storage = CloudService::get_Storage();
             // A subscriber that runs before the synchronisation's own handler asks again.
             mr::Array<mr::Ref<System::Action<bool>>> again = mr::Array<mr::Ref<System::Action<bool>>>::New(1);
             // The callback has to remove itself, but its reference does not exist until it has
             // been made. The one-element array is captured first and filled afterwards, and the
             // lambda reads the reference from it when it runs. It removes itself before it asks
             // again, so it asks only once.
             again[0] = mr::New<System::Action<bool>>(mr::FromLambda([storage, again](bool) {
                 CloudService::remove_CloudLoadCompleted(again[0]);
                 storage->Synchronize();
             }));
             // Callbacks run in the order they were added. Taking the recorder off and adding it
             // after the new callback makes the second request come before "loaded true" is
             // written.
             CloudService::remove_CloudLoadCompleted(loadRecorder);
             CloudService::add_CloudLoadCompleted(again[0]);
             CloudService::add_CloudLoadCompleted(loadRecorder);
             storage->Synchronize();
         },
            {"loaded true", "saved false"}},
        {"an account change replaces the data and announces every key", [&] {
             // OnCloudChange belongs to the concrete storage class, so the interface reference is
             // cast back to it.
             mr::Ref<GameCenterCloudStorage> storage = mr::Cast<GameCenterCloudStorage>(mr::Ref<mr::Object>::FromObject(CloudService::get_Storage().ObjectStart()));
             storage->OnCloudChange(CloudChangeReason::AccountChange, StringUtil::ToBase64(Text(OtherDevice("account.key", "other account"))));
         },
            {"new values account.key"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Events can come during the call or only in Settle. TakeEvents empties the list, so each
        // row sees its own events alone.
        row.act();
        Settle();
        EXPECT_EQ(TakeEvents(), row.events);
    }
    // Shows that the data was replaced and not merged: json.key, merged by an earlier row, is
    // gone, and only the other account's key is announced.
    EXPECT_EQ(SaveStore::GetText(u"account.key"_ms).ToUtf8(), "other account");
    EXPECT_FALSE(SaveStore::Current()->records->ContainsKey(u"json.key"_ms));
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

TEST_F(GameServicesProviderTest, InitializeCompletesOnlyOnceTheSignInAnswered)
{
    UseLocal(R"({"localPlayer": {"playerID": "G:1", "alias": "Wren", "signIn": "refused"}})");
    // With the sign-in's answer held back, the empty list below shows that Initialize does not
    // report completion early.
    kit->HoldCompletions(true);
    CloudService::Initialize(true, true, true);
    Settle();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
    // A second initialisation while the first runs is dropped.
    CloudService::Initialize(true, true, true);
    // The hold is lifted before the release, so a completion that arrives in between is not kept
    // back.
    kit->HoldCompletions(false);
    kit->ReleaseHeldCompletions();
    Settle();
    // A single "initialized" for two calls shows that the second was dropped. A refused sign-in
    // still completes the initialisation, after its own event.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"sign-in failed", "initialized"}));
    EXPECT_FALSE(CloudService::get_IsSignedIn());
    EXPECT_EQ(CloudService::get_ServiceText1().ToUtf8(), "");
}

TEST_F(GameServicesProviderTest, AFailedUploadKeepsTheDirtyFlagAndTheNextSaveUploads)
{
    mr::Ref<SavedInt> score = mr::New<SavedInt>(u"score"_ms, MergeMode::KeepHighest, 0);
    // Setting a value marks the data set dirty; without that, Save would upload nothing.
    score->set_Value(7);
    CloudKeyValueStoreClose(); // the upload fails
    CloudService::get_Storage()->Save();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"saved false"});
    // The flag must survive the failure. If it were cleared here, the next Save would find nothing
    // to do and the 7 would never reach the cloud.
    EXPECT_TRUE(SaveStore::IsDirty());
    OpenCloud();
    CloudService::get_Storage()->Save();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"saved true"});
    EXPECT_FALSE(SaveStore::IsDirty());
    // The upload is base64, so it is decoded before the key is looked for.
    EXPECT_NE(StringUtil::FromBase64(Text(CloudSave())).ToUtf8().find("score"), std::string::npos);
}

TEST_F(GameServicesProviderTest, ACloudTextThatIsNeitherJsonNorBase64IsDroppedWithAWarning)
{
    mr::Ref<SavedText> kept = mr::New<SavedText>(u"kept"_ms, MergeMode::KeepNewest, u"local"_ms);
    // Neither % nor ! belongs to the base64 alphabet, and the text does not start like JSON, so
    // both ways of reading it fail.
    CloudKeyValueStoreSetString(SaveTexts::SaveKey().ToUtf8().c_str(), "not%base64!");
    CloudService::get_Storage()->Load();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"loaded false"});
    mr::Ref<GameCenterCloudStorage> storage = mr::Cast<GameCenterCloudStorage>(mr::Ref<mr::Object>::FromObject(CloudService::get_Storage().ObjectStart()));
    storage->OnCloudChange(CloudChangeReason::ServerChange, u"not%base64!"_ms);
    // A load reports its failure as "loaded false", but a bad change report raises no event at
    // all. Each of the two logs one warning, which makes the 2 below.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
    EXPECT_EQ(CountLogOfType(LogType_Warning), 2);
    EXPECT_EQ(kept->get_Value().ToUtf8(), "local");
}

TEST_F(GameServicesProviderTest, TwoRunsOfTheBackendShareProgressThroughTheCloud)
{
    // One run of the game's start: the controller with the services backend, signed in.
    auto start = [this](std::vector<std::string>& ready) {
        // The backend is handed to the controller, and the Ready callback is added, before Init
        // runs, so a ready signal raised during Init is not lost. The callback keeps a pointer to
        // the caller's vector, which must therefore outlive the backend.
        CloudSyncController::EnsureInstance(false);
        mr::Ref<GameServicesBackend> backend = mr::New<GameServicesBackend>();
        CloudSyncController::LockedSingletonInstance()->backend = backend;
        std::vector<std::string>* target = &ready;
        backend->add_Ready(mr::New<System::Action<>>(mr::FromLambda([target] { target->push_back("ready"); })));
        backend->Init();
        Settle();
        return backend;
    };
    std::vector<std::string> ready;
    mr::Ref<GameServicesBackend> backend = start(ready);
    EXPECT_EQ(ready, std::vector<std::string>{"ready"});
    EXPECT_TRUE(backend->IsSignedIn());
    mr::Ref<SavedInt> best = mr::New<SavedInt>(u"best"_ms, MergeMode::KeepHighest, 0);
    best->set_Value(42);
    CloudSyncController::GetCurrent()->ReportAchievement(AchievementCatalog::get_HarbourFoundId());
    std::vector<std::string> scored;
    mr::New<GameLeaderboard>(u"harbour"_ms)->SubmitScore(42, Recording(scored, "score"));
    Settle();
    // The sync comes after the achievement and score have been answered, so that the cloud text
    // written here belongs to a finished first run.
    CloudSyncController::GetCurrent()->SyncNow();
    Settle();
    EXPECT_EQ(scored, std::vector<std::string>{"score true "});
    EXPECT_EQ(KitRecords(), (std::vector<std::string>{"report achievement brelloq.harbour_found 100", "report score harbour 42"}));
    EXPECT_NE(CloudSave(), "");

    // The second run: a fresh home on the same cloud account, the service as the first run left
    // it, and nothing of the first run's objects or state.
    const LocalGameKitState reported = kit->State();
    harness.DestroyAllObjects();
    harness.Step(0.02f);
    // The callback queue stops and the kit runs dry before the platform goes, so no late
    // completion meets a platform being replaced. The global pointer is cleared before the
    // assignment below destroys the old object, and the queue restarts only once the new one is
    // set.
    GetGameCenterCallbackQueue().Shutdown();
    kit->WaitUntilIdle();
    SetGameCenterPlatform(nullptr);
    platform = std::make_unique<GameCenterPlatform>();
    SetGameCenterPlatform(platform.get());
    GetGameCenterCallbackQueue().Restart();
    SocialTesting::ResetSocialStatics();
    OnlineTestSupport::ResetOnlineStatics();
    // The store is closed while the home folder changes and then opened again. The cloud's content
    // survives this, which is what the second run relies on.
    CloudKeyValueStoreClose();
    UseFolder(m_Folder / "second");
    OpenCloud();
    kit = LocalGameKit::FromState(reported);
    SetGameKitService(kit);
    // These checks come before the sign-in: the default 0 and the locked achievement show that
    // nothing of the first run was left in memory or in the new folder.
    mr::Ref<SavedInt> again = mr::New<SavedInt>(u"best"_ms, MergeMode::KeepHighest, 0);
    EXPECT_EQ(again->get_Value(), 0);
    EXPECT_FALSE(AchievementCatalog::get_HarbourFound()->get_IsUnlocked());
    std::vector<std::string> readyAgain;
    start(readyAgain);
    EXPECT_EQ(readyAgain, std::vector<std::string>{"ready"});
    // The same SavedInt made before the load now gives 42: the cloud's 42 is merged with the local
    // default 0, and KeepHighest takes the larger. The unlock comes by the other way, from the
    // state of the game service.
    EXPECT_EQ(again->get_Value(), 42);
    EXPECT_TRUE(AchievementCatalog::get_HarbourFound()->get_IsUnlocked());
    // The service already holds the achievement at 100, so the second run has nothing to send.
    EXPECT_EQ(KitRecords(), std::vector<std::string>{});
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}
} // namespace GameServicesProviderTests
