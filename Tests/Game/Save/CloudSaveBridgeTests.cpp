// The cloud bridge: what an external-change message passes on, and two simulated devices that
// share one cloud account, merging counters and a highest score through the real native message
// queue and the cloud store stand-in.
#include <string>
#include <vector>

#include "Game/Save/CloudSaveBridge.h"
#include "Platform/CloudStore/CloudKeyValueStore.h"
#include "PlatformDependent/iPhonePlayer/NativeMessages.h"
#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using namespace Brelloq;
using SaveTestSupport::Text;

// Exercises the path a cloud change takes to the game: raw message texts go straight into
// ExternalChange, and a second test runs the whole exchange from the cloud store through the
// native message queue to the change handler and SaveStore's merge. The fixture's handler turns
// each call into a string in this vector, which the message test clears and compares row by row.
// The handler, the message sink and the open cloud store are shared state that outlives a test
// object, so the fixture installs its handler before a test and takes all three down after it.
std::vector<std::string> g_CloudChanges;

class CloudSaveBridgeTest : public SaveTestSupport::SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        g_CloudChanges.clear();
        CloudSaveBridge::StaticsStorage().changeHandler = mr::New<CloudChangeHandler>(mr::FromLambda(
            [](CloudChangeReason reason, mr::String value) { g_CloudChanges.push_back(std::to_string(static_cast<int>(reason)) + " " + value.ToUtf8()); }));
    }
    void TearDown() override
    {
        // The exchange test installs a handler that refers to a local of its body, which no longer
        // exists once TearDown runs, so the static must be emptied here. The sink goes before the
        // store it belongs to is closed.
        CloudSaveBridge::StaticsStorage().changeHandler = nullptr;
        CloudKeyValueStore::SetMessageSink(nullptr, nullptr);
        CloudKeyValueStoreClose();
        SaveTest::TearDown();
    }
    static std::string SaveKey() { return SaveTexts::SaveKey().ToUtf8(); }
};

TEST_F(CloudSaveBridgeTest, OnlyTheSaveKeysTextIsPassedOn)
{
    mr::Ref<CloudSaveBridge> bridge = CloudSaveBridge::CreateCallbackObject();
    const std::string key = SaveKey();
    struct Row
    {
        std::string message;
        std::vector<std::string> passed;
        int warnings;
    };
    // A message is a reason, then entries of the form key.text, each after a bar. In the second
    // row the entry for "other" is skipped and only "0 WFla" comes through. A reason may be a
    // number or a name, and a number such as 7 is passed on unchanged. Entries for other keys, a
    // key that merely starts with the save key, and an empty text are dropped silently. A save key
    // without a dot costs one warning but does not stop the next entry; a reason that does not
    // read stops the message.
    const Row rows[] = {
        {"1|" + key + ".QUJD", {"1 QUJD"}, 0},
        {"0|other.QUJD|" + key + ".WFla", {"0 WFla"}, 0},
        {"InitialSync|" + key + ".QUJD", {"1 QUJD"}, 0},
        {"7|" + key + ".QUJD", {"7 QUJD"}, 0},
        {"1|another.QUJD", {}, 0},
        {"2", {}, 0},
        {"0|" + key + "2.QUJD", {}, 0},
        {"0|" + key + "|" + key + ".QUJD", {"0 QUJD"}, 1},
        {"0|" + key + ".", {}, 0},
        {"0||", {}, 0},
        {"", {}, 1},
        {"x|" + key + ".QUJD", {}, 1},
        {"|" + key + ".QUJD", {}, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        g_CloudChanges.clear();
        harness.Log().Clear();
        bridge->ExternalChange(Text(row.message));
        EXPECT_EQ(g_CloudChanges, row.passed);
        EXPECT_EQ(CountLogOfType(LogType_Warning), row.warnings);
        EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Exception), 0);
    }
}

TEST_F(CloudSaveBridgeTest, TwoDevicesShareACounterAndTheHigherScoreThroughTheCloud)
{
    const std::string cloud = m_Folder / "cloud";
    const std::string deviceA = m_Folder / "deviceA";
    const std::string deviceB = m_Folder / "deviceB";
    auto openCloud = [&cloud]() {
        ASSERT_TRUE(CloudKeyValueStoreOpen(cloud.c_str(), "player"));
        CloudKeyValueStore::SetMessageSink(&SendMessageFromNative, CloudSaveBridge::CallbackObjectName().ToUtf8().c_str());
    };
    // The cloud carries the stored entry as it is, in base64, while MergeIncoming takes the JSON
    // text, so merge has to decode first.
    auto upload = []() { EXPECT_TRUE(CloudSaveBridge::SetString(SaveTexts::SaveKey(), Text(StoredEntry()))); };
    auto merge = [](mr::String base64) { return SaveStore::MergeIncoming(StringUtil::FromBase64(base64)); };

    // Both devices play offline.
    UseFolder(deviceA);
    openCloud();
    mr::Ref<SavedIntCounter> coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    mr::Ref<SavedInt> best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 0);
    coins->set_IntValue(3);
    best->set_Value(90);
    SaveStore::SaveAll();
    const std::string uploadedByA = StoredEntry();

    UseFolder(deviceB);
    openCloud();
    // Saved values belong to the store that was loaded when they were created, so they are made
    // anew after each change of folder.
    coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 0);
    coins->set_IntValue(4);
    best->set_Value(70);
    SaveStore::SaveAll();
    CloudSaveBridge::CreateCallbackObject();
    CloudSaveBridge::StaticsStorage().changeHandler = mr::New<CloudChangeHandler>(mr::FromLambda([&merge](CloudChangeReason reason, mr::String value) {
        EXPECT_EQ(reason, CloudChangeReason::ServerChange);
        EXPECT_FALSE(SaveTestSupport::Keys(merge(value)).empty());
    }));

    // A uploads; B hears of it through the native message queue and merges, then uploads.
    ASSERT_TRUE(CloudKeyValueStore::ApplyRemoteChange(CloudKeyValueStore::kServerChange, {{SaveKey(), uploadedByA}}));
    DeliverNativeMessages(GetNativeMessageQueue());
    // Each device counts under its own entry, so the merge gives 4 + 3 = 7 coins, while the score
    // takes the larger of 70 and 90.
    EXPECT_EQ(coins->get_IntValue(), 7);
    EXPECT_EQ(best->get_Value(), 90);
    upload();

    // After a restart of each, both read the sum and the higher score.
    UseFolder(deviceB);
    // No SaveAll ran after the merge, so reading 7 here shows that merging saved its result by
    // itself.
    coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 0);
    EXPECT_EQ(coins->get_IntValue(), 7);
    EXPECT_EQ(best->get_Value(), 90);

    UseFolder(deviceA);
    openCloud();
    coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 0);
    // Opening the cloud store changes no local data; A still has its own 3 until it merges.
    EXPECT_EQ(coins->get_IntValue(), 3);
    merge(CloudSaveBridge::GetString(SaveTexts::SaveKey())); // the initial sync
    // The text from the cloud also holds A's own 3. Because counters merge by device, that entry
    // is matched with the local one and not added again: the result is 7, not 10.
    EXPECT_EQ(coins->get_IntValue(), 7);
    UseFolder(deviceA);
    coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 0);
    EXPECT_EQ(coins->get_IntValue(), 7);
    EXPECT_EQ(best->get_Value(), 90);
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error) + CountLogOfType(LogType_Exception), 0);
}
} // namespace
