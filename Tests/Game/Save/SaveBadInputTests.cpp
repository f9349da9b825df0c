// Damaged and hostile saved data: stored entries and incoming cloud texts that are cut short, of
// the wrong form or kind, out of range, with keys named twice or with huge device tables. Each
// loads as a defined data set with a warning, the registered values keep working, and nothing
// already stored is lost.
#include <string>
#include <vector>

#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using namespace Brelloq;
using SaveTestSupport::Keys;
using SaveTestSupport::Text;

class SaveBadInputTest : public SaveTestSupport::SaveTest
{
protected:
    int Warnings() { return CountLogOfType(LogType_Warning); }
    int Failures() { return CountLogOfType(LogType_Error) + CountLogOfType(LogType_Exception); }
};

// A data set text with the score record and the coins counter given as JSON members.
std::string SaveSetText(const std::string& records, const std::string& counters)
{
    return "{\"d\":{" + records + "},\"c\":{" + counters + "}}";
}

TEST_F(SaveBadInputTest, DamagedStoredEntriesLoadAsADefinedSetAndTheValuesGoOn)
{
    const std::string good = SaveSetText(R"("score":{"v":"12","m":{"k":3,"o":1}})", R"("coins":{"d":"coins","k":{"dev":{"a":4,"r":-1}}})");
    const std::string goodBase64 = StringUtil::ToBase64(Text(good)).ToUtf8();
    struct Row
    {
        const char* name;
        std::string entry;
        int score;   // what the registered SavedInt "score" (KeepHighest, 0) reads
        int coins;   // and the SavedIntCounter "coins" (default 0)
        bool keptAside; // the whole entry did not read and is kept under the unreadable key
        bool warned;
        const char* storedScore; // the score record's text after the value was raised by one and saved
    };
    const Row rows[] = {
        {"base64 cut by one character", goodBase64.substr(0, goodBase64.size() - 1), 0, 0, true, true, "1"},
        {"base64 cut by four characters", goodBase64.substr(0, goodBase64.size() - 4), 0, 0, true, true, "1"},
        {"JSON that is not a data set", R"({"score":12})", 0, 0, true, true, "1"},
        {"a record without its meta", SaveSetText(R"("score":{"v":"12"})", ""), 0, 0, true, true, "1"},
        {"a timestamp that no date has", SaveSetText(R"("score":{"v":"12","m":{"k":3,"o":0,"t":"-5"}})", ""), 0, 0, true, true, "1"},
        {"a kind without a member", SaveSetText(R"("score":{"v":"12","m":{"k":"Integer","o":1}})", ""), 0, 0, true, true, "1"},
        // The score stored as another kind or with a text that does not read: the value keeps
        // its initial value and the stored record is not overwritten.
        {"the score stored as a text", SaveSetText(R"("score":{"v":"twelve","m":{"k":4,"o":1}})", ""), 0, 0, false, true, "twelve"},
        {"the score with a kind number beyond the kinds", SaveSetText(R"("score":{"v":"12","m":{"k":9,"o":1}})", ""), 0, 0, false, true, "12"},
        {"the score's text not a number", SaveSetText(R"("score":{"v":"1x2","m":{"k":3,"o":1}})", ""), 0, 0, false, true, "1"},
        {"the score beyond 32 bits", SaveSetText(R"("score":{"v":"99999999999","m":{"k":3,"o":1}})", ""), 0, 0, false, true, "1"},
        // Keys named twice: the later one counts.
        {"a key named twice", SaveSetText(R"("score":{"v":"3","m":{"k":3,"o":1}},"score":{"v":"8","m":{"k":3,"o":1}})", ""), 8, 0, false, true, "9"},
        // Counters beyond the float range read as null (0); two huge ones sum beyond every int.
        {"a counter beyond the float range", SaveSetText("", R"("coins":{"d":"coins","k":{"dev":{"a":1e39,"r":0}}})"), 0, 0, false, true, "1"},
        {"huge counters of two devices", SaveSetText("", R"("coins":{"d":"coins","k":{"a":{"a":3e38,"r":0},"b":{"a":3e38,"r":0}}})"), 0,
            2147483647, false, false, "1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        OndrelEngine::PlayerPrefs::DeleteKey(SaveTexts::UnreadableKey());
        StoreEntry(row.entry);
        Restart();
        harness.Log().Clear();
        mr::Ref<SavedInt> score = mr::New<SavedInt>(Text("score"), MergeMode::KeepHighest, 0);
        mr::Ref<SavedIntCounter> coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
        EXPECT_EQ(score->get_Value(), row.score);
        EXPECT_EQ(coins->get_IntValue(), row.coins);
        EXPECT_EQ(Warnings() > 0, row.warned);
        EXPECT_EQ(Failures(), 0);

        // The values go on being set and saved; what did not read is still stored.
        score->set_Value(row.score + 1);
        SaveStore::SaveAll();
        EXPECT_EQ(Failures(), 0);
        EXPECT_EQ(OndrelEngine::PlayerPrefs::GetString(SaveTexts::UnreadableKey()).ToUtf8(), row.keptAside ? row.entry : "");
        Restart();
        SaveStore::EnsureLoaded();
        mr::Ref<CloudDataRecord> stored;
        ASSERT_TRUE(SaveStore::Current()->records->TryGetValue(Text("score"), stored));
        EXPECT_EQ(stored->get_Text().ToUtf8(), row.storedScore);
    }
}

TEST_F(SaveBadInputTest, HostileIncomingCloudTextsLeaveTheLocalDataAsItWas)
{
    mr::Ref<SavedInt> score = mr::New<SavedInt>(Text("score"), MergeMode::KeepHighest, 5);
    mr::Ref<SavedIntCounter> coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    coins->set_IntValue(3);
    SaveStore::SaveAll();
    const std::string before = SaveStore::ToJsonText().ToUtf8();
    const std::string stored = StoredEntry();
    const std::string notBase64Json = StringUtil::ToBase64(Text(SaveSetText("", ""))).ToUtf8();
    // Each is a whole incoming data-set text; all are refused or change nothing.
    const std::string texts[] = {
        notBase64Json, // base64 where JSON is expected
        SaveSetText(R"("score":{"v":"7","m":{"k":3,"o":1}})", "").substr(0, 30), // cut short
        R"({"d":[],"c":"none"})",
        SaveSetText(R"("score":{"v":"seven","m":{"k":3,"o":1}})", ""),
        SaveSetText(R"("score":{"v":"7","m":{"k":3,"o":9}})", ""), // a mode without a member
        SaveSetText(R"("score":{"v":"7","m":{"k":5,"o":1}})", ""), // another kind: the local record stays
        SaveSetText("", R"("coins":{"d":"gems","k":{"x":{"a":100,"r":0}}})"), // another counter's id
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        harness.Log().Clear();
        EXPECT_EQ(Keys(SaveStore::MergeIncoming(Text(text))), std::vector<std::string>{});
        EXPECT_EQ(CountLogOfType(LogType_Exception), 0);
        EXPECT_EQ(SaveStore::ToJsonText().ToUtf8(), before);
        EXPECT_EQ(StoredEntry(), stored);
        EXPECT_EQ(score->get_Value(), 5);
        EXPECT_EQ(coins->get_IntValue(), 3);
    }

    // A record of a kind without a member on both sides cannot be compared: the merge is refused.
    SaveStore::Current()->records->set_Item(Text("odd"), mr::New<CloudDataRecord>(Text("1"), mr::New<RecordMeta>(static_cast<DataKind>(9), MergeMode::KeepHighest)));
    harness.Log().Clear();
    EXPECT_EQ(Keys(SaveStore::MergeIncoming(Text(SaveSetText(R"("odd":{"v":"2","m":{"k":9,"o":1}},"score":{"v":"9","m":{"k":3,"o":1}})", "")))),
        std::vector<std::string>{});
    EXPECT_EQ(score->get_Value(), 5);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(Failures(), 0);
}

// A counter of a million devices reads whole, and the sum is every device's.
TEST_F(SaveBadInputTest, ACounterOfAMillionDevicesLoadsWhole)
{
    constexpr int kDevices = 1'000'000;
    std::string entries;
    entries.reserve(kDevices * 24);
    for (int i = 0; i < kDevices; ++i)
        entries += (i ? ",\"" : "\"") + std::to_string(i) + "\":{\"a\":1,\"r\":0}";
    // Read as the store reads a stored entry, without the preferences file's round trip.
    SaveStore::StaticsStorage().current = SaveDataSet::FromText(Text(SaveSetText("", "\"coins\":{\"d\":\"coins\",\"k\":{" + entries + "}}")));
    SaveStore::StaticsStorage().loaded = true;
    mr::Ref<SavedIntCounter> coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    EXPECT_EQ(coins->get_Entries()->get_Count(), kDevices);
    EXPECT_EQ(coins->get_IntValue(), kDevices);
    EXPECT_EQ(Warnings() + Failures(), 0);
}
} // namespace
