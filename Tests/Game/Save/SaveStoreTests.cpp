// The save store: what a stored preferences entry loads as (absent, plain JSON, base64, garbage,
// not a data set, escaped and older unescaped texts), what a save writes, and the data-set
// operations and stored forms.
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using Brelloq::CloudDataRecord;
using Brelloq::CounterRecord;
using Brelloq::DataKind;
using Brelloq::JsonValue;
using Brelloq::MergeMode;
using Brelloq::RecordMeta;
using Brelloq::SaveStore;
using Brelloq::SaveTexts;
using SaveTestSupport::Keys;
using SaveTestSupport::Text;

// Lists the current set's records as key and text in the table's own order, so comparing the
// result with a vector checks the order too. Restart() nulls the current set, so the store must be
// loaded before this is called.
std::vector<std::pair<std::string, std::string>> RecordTexts()
{
    std::vector<std::pair<std::string, std::string>> texts;
    // operator-> yields the raw pointer behind the reference, and the dereference gives the
    // range-for the table itself.
    for (auto pair : *SaveStore::Current()->records.operator->())
        texts.emplace_back(pair.key.ToUtf8(), pair.value->get_Text().ToUtf8());
    return texts;
}

class SaveStoreTest : public SaveTestSupport::SaveTest
{
};

// Each row starts from cleared keys, stores its entry, restarts so that the load reads the file,
// then checks what was loaded and logged. A second restart shows what the load left in the
// preferences.
TEST_F(SaveStoreTest, StoredEntriesLoadAsTheirFormSays)
{
    const std::string score = R"({"d":{"score":{"v":"12","m":{"k":3,"o":1}}},"c":{}})";
    const std::string base64Score = Brelloq::StringUtil::ToBase64(Text(score)).ToUtf8();
    // Sound base64 around sound JSON, so decoding and parsing both succeed and the refusal must
    // come from the missing data-set members.
    const std::string notADataSet = Brelloq::StringUtil::ToBase64(Text(R"({"x":1})")).ToUtf8();
    struct Row
    {
        const char* name;
        bool stored;
        std::string entry;
        std::vector<std::pair<std::string, std::string>> records;
        // Warnings expected from the load alone. A nonzero count also means that the entry must
        // turn up under UnreadableKey.
        int warnings;
    };
    // In the last row the raw string holds one backslash before "temp". Standard JSON would read
    // that pair as a tab, but the expected text keeps the backslash and the t. The leading spaces
    // of the plain JSON row must not make it count as base64.
    const Row rows[] = {
        {"absent", false, "", {}, 0},
        {"plain JSON", true, "  " + score, {{"score", "12"}}, 0},
        {"base64", true, base64Score, {{"score", "12"}}, 0},
        {"not base64", true, "%%not*base64%%", {}, 1},
        {"not a data set", true, notADataSet, {}, 1},
        {"array", true, "[1,2]", {}, 1},
        {"escaped quote", true, R"({"d":{"q\"k":{"v":"say \"hi\"","m":{"k":4,"o":0,"t":"0"}}},"c":{}})", {{"q\"k", "say \"hi\""}}, 0},
        {"older unescaped backslash, members by name", true,
            R"({"data":{"p":{"value":"C:\temp","meta":{"kind":"Text","mode":"KeepNewest"}}},"counters":{}})", {{"p", "C:\\temp"}}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Preferences outlive a row, since Restart() reads them from the file again. Without these
        // two deletions, a text kept aside for an earlier row could be found by the check of a
        // later one.
        OndrelEngine::PlayerPrefs::DeleteKey(SaveTexts::UnreadableKey());
        OndrelEngine::PlayerPrefs::DeleteKey(SaveTexts::SaveKey());
        if (row.stored)
            StoreEntry(row.entry);
        Restart();
        // Cleared after the restart and just before the load, so the counts below hold what
        // EnsureLoaded logs and nothing from the set-up.
        harness.Log().Clear();
        SaveStore::EnsureLoaded();
        EXPECT_EQ(RecordTexts(), row.records);
        EXPECT_EQ(SaveStore::Current()->counters->get_Count(), 0);
        // Loading by itself does not ask for a save, not even when the entry was unreadable and
        // the set starts empty.
        EXPECT_FALSE(SaveStore::IsDirty());
        EXPECT_EQ(CountLogOfType(LogType_Warning), row.warnings);
        EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Exception), 0);
        // An unreadable entry is kept aside, so the next save does not lose it.
        Restart();
        // Because of the restart, this reads the file: the load itself must have saved the copy.
        // The copy is the entry exactly as stored, so "not a data set" is still in base64 here.
        // Rows without a warning expect an empty string.
        EXPECT_EQ(OndrelEngine::PlayerPrefs::GetString(SaveTexts::UnreadableKey()).ToUtf8(), row.warnings ? row.entry : "");
    }
}

// A sign left unescaped would end a JSON string early or swallow its closing quote, so they are
// placed in record keys, record texts, counter names and device names.
TEST_F(SaveStoreTest, QuotesAndBackslashesInTextsAndKeysSurviveASaveAndARestart)
{
    SaveStore::EnsureLoaded();
    // The last text is four characters long: backslash, quote, backslash, backslash. The second
    // ends in a backslash, which would escape the closing quote if written as it is.
    const std::vector<std::pair<std::string, std::string>> records = {
        {"quote\"key", "a \"quoted\" text"}, {"slash", "ends in \\"}, {"both\\", "\\\"\\\\"}};
    for (const auto& [key, text] : records)
        SaveStore::PutRecord(Text(key), mr::New<CloudDataRecord>(Text(text), mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepNewest)));
    mr::Ref<CounterRecord> counter = mr::New<CounterRecord>(Text("count\"er"));
    counter->entries->set_Item(Text("device\\"), mr::New<Brelloq::CounterEntry>(3.0f, -1.0f));
    // Setting a table item directly does not mark the set dirty. The PutRecord calls above do, and
    // so SaveAll writes the counter along with the records.
    SaveStore::Current()->counters->set_Item(Text("count\"er"), counter);
    SaveStore::SaveAll();

    Restart();
    SaveStore::EnsureLoaded();
    EXPECT_EQ(RecordTexts(), records);
    mr::Ref<CounterRecord> loaded = SaveStore::Current()->counters->get_Item(Text("count\"er"));
    // The name is stored twice, as the table key and as the record's own id. Finding the item
    // proved the first, this proves the second.
    EXPECT_EQ(loaded->id.ToUtf8(), "count\"er");
    EXPECT_EQ(loaded->entries->get_Item(Text("device\\"))->removed, -1.0f);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 0);
}

// The stored text is written straight from the set; it is the text of the set's JSON tree, also
// for escapes, missing parts, empty tables and numbers of every size.
TEST_F(SaveStoreTest, TheStoredTextIsTheTextOfTheSetsTree)
{
    mr::Ref<Brelloq::SaveDataSet> set = mr::New<Brelloq::SaveDataSet>();
    // The empty set comes first, as both writers must agree on tables without members.
    EXPECT_EQ(set->ToText().ToUtf8(), set->ToJson()->Print(false).ToUtf8());
    set->records->set_Item(Text("q\"k\\"), mr::New<CloudDataRecord>(Text("say \"hi\" \\"), mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepNewest)));
    set->records->set_Item(Text("score"), mr::New<CloudDataRecord>(Text("12"), mr::New<RecordMeta>(DataKind::Int, MergeMode::KeepHighest)));
    // A null text and null meta, unlike "odd" below, whose text is present but empty.
    set->records->set_Item(Text("bare"), mr::New<CloudDataRecord>(mr::String(), nullptr));
    // Values outside the named kinds and modes, one negative and both with several digits, so the
    // number writing is tested beyond single digits.
    mr::Ref<RecordMeta> odd = mr::New<RecordMeta>(static_cast<DataKind>(-300), static_cast<MergeMode>(12345));
    set->records->set_Item(Text("odd"), mr::New<CloudDataRecord>(Text(""), odd));
    mr::Ref<CounterRecord> counter = mr::New<CounterRecord>(Text("co\"ins"));
    // Floats are written with 7 significant digits: 1234567.9f becomes 1234568, the form that the
    // texts of the next test use. The entries after it need exponents, and infinity has no digits
    // at all.
    counter->entries->set_Item(Text("dev\\"), mr::New<Brelloq::CounterEntry>(1234567.9f, -0.000123f));
    counter->entries->set_Item(Text("big"), mr::New<Brelloq::CounterEntry>(3.4e38f, -1e-30f));
    counter->entries->set_Item(Text("inf"), mr::New<Brelloq::CounterEntry>(std::numeric_limits<float>::infinity(), 0.0f));
    set->counters->set_Item(Text("coins"), counter);
    mr::Ref<CounterRecord> bare = mr::New<CounterRecord>();
    // A null entry table, to set against "empty" below, which has a table with nothing in it.
    bare->entries = nullptr;
    set->counters->set_Item(Text("bare"), bare);
    set->counters->set_Item(Text("empty"), mr::New<CounterRecord>(Text("empty")));
    EXPECT_EQ(set->ToText().ToUtf8(), set->ToJson()->Print(false).ToUtf8());
}

// Stored texts in the form the store writes are read without the JSON tree: each reads as the
// same text does through the general reader (a leading space sends it there).
TEST_F(SaveStoreTest, TextsInTheWrittenFormReadAsTheGeneralReaderReadsThem)
{
    const std::string texts[] = {
        R"({"d":{},"c":{}})",
        R"({"d":{"score":{"v":"12","m":{"k":3,"o":1}},"name":{"v":"Wren, {of} the [harbour]","m":{"k":4,"o":0,"t":"635397120000000000"}},)"
        R"("when":{"v":"","m":{"k":6,"o":0,"t":"5249186018427387904"}},"odd":{"v":"x","m":{"k":-300,"o":12345,"t":"7"}},"real":{"v":"1","m":{"k":3.0,"o":-0}}},)"
        R"("c":{"coins":{"d":"coins","k":{"dev":{"a":1234568,"r":-0.000123},"big":{"a":3.4E+38,"r":-1E-30}}},"none":{"d":"","k":{}}}})",
        // Forms the general reader alone takes (or refuses), so both give its result.
        R"({"d":{"a":{"v":"1","m":{"k":3.5,"o":1}},"a":{"v":"2","m":{"k":3,"o":1}}},"c":{}})",
        R"({"d":{},"c":{"n":{"d":"n","k":{"x":{"a":1e39,"r":0},"x":{"a":2,"r":Infinity}}}}})",
        R"({"d":{"t":{"v":"1","m":{"k":3,"o":0,"t":"+5"}}},"c":{}})",
        R"({"d":{"t":{"v":1,"m":{"k":"Int","o":"KeepHighest"}}},"c":{},"x":1})",
    };
    // Reads a text and writes the set out again, so two readings can be compared as strings. A
    // refusal becomes its message, which means both readers must also fail in the same way.
    auto read = [](const std::string& text) {
        try
        {
            return Brelloq::SaveDataSet::FromText(Text(text))->ToText().ToUtf8();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            return "error: " + e.Get()->get_Message().ToUtf8();
        }
    };
    for (const std::string& text : texts)
        EXPECT_EQ(read(text), read(" " + text)) << text;
    // The loop would also pass if both readers gave the same error or dropped the same data. These
    // 40 characters run through the "o":1 of the first record, so they prove that it was really
    // read.
    EXPECT_EQ(read(texts[1]).substr(0, 40), texts[1].substr(0, 40));
}

TEST_F(SaveStoreTest, ASaveWritesOnlyWhenTheSetIsDirtyAndStampsOnlyChangedTexts)
{
    SaveStore::EnsureLoaded();
    SaveStore::SaveAll();
    // Nothing is registered and the set is clean, so SaveAll leaves the preferences without an
    // entry.
    EXPECT_FALSE(HasEntry());

    mr::Ref<CloudDataRecord> record = mr::New<CloudDataRecord>(Text("a"), mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepNewest));
    const int64_t created = record->meta->timestamp.Ticks();
    // A new record starts at this fixed date, not at the current time, so a text really changed
    // later counts as newer.
    EXPECT_EQ(created, System::DateTime(2014, 6, 30).Ticks());
    // Setting an equal text must keep the timestamp; otherwise an unchanged value would look newer
    // under KeepNewest.
    record->set_Text(Text("a"));
    EXPECT_EQ(record->meta->timestamp.Ticks(), created);
    record->set_Text(Text("b"));
    // The stamp comes from the running clock, so the test can give just a lower bound.
    EXPECT_GT(record->meta->timestamp.Ticks(), System::DateTime(2020, 1, 1).Ticks());
    const int64_t changed = record->meta->timestamp.Ticks();
    record->set_Text(Text("b"));
    EXPECT_EQ(record->meta->timestamp.Ticks(), changed);

    SaveStore::PutRecord(Text("k"), record);
    EXPECT_TRUE(SaveStore::IsDirty());
    SaveStore::SaveAll();
    EXPECT_EQ(StoredJson(), SaveStore::ToJsonText().ToUtf8());
    // The search stops at the opening quote of the timestamp, whose digits differ from run to run.
    // Kind 4 is Text and mode 0 is KeepNewest.
    EXPECT_NE(StoredJson().find(R"("k":{"v":"b","m":{"k":4,"o":0,"t":")"), std::string::npos) << StoredJson();
    // Any registered value writes the entry, even into a set that was clean.
    OndrelEngine::PlayerPrefs::DeleteKey(SaveTexts::SaveKey());
    // The object is not held here; creating it is what registers it with the store.
    mr::New<Brelloq::SavedInt>(Text("level"), MergeMode::KeepHighest, 3);
    // Clears the flag in case creating the value set it, so the write below can come from the
    // registered value alone.
    SaveStore::SetDirty(false);
    SaveStore::SaveAll();
    EXPECT_TRUE(HasEntry());
    EXPECT_NE(StoredJson().find(R"("level":{"v":"3")"), std::string::npos) << StoredJson();
}

TEST_F(SaveStoreTest, DeletingAndDroppingUnregisteredEntriesLeavesTheDirtyFlag)
{
    SaveStore::EnsureLoaded();
    mr::Ref<Brelloq::SaveDataSet> set = SaveStore::Current();
    // Items go straight into the tables, past PutRecord, which would set the flag this test needs
    // to stay clear.
    set->records->set_Item(Text("x"), mr::New<CloudDataRecord>(Text("1"), mr::New<RecordMeta>(DataKind::Int, MergeMode::KeepHighest)));
    set->records->set_Item(Text("y"), mr::New<CloudDataRecord>(Text("2"), mr::New<RecordMeta>(DataKind::Int, MergeMode::KeepHighest)));
    set->counters->set_Item(Text("x"), mr::New<CounterRecord>(Text("x")));

    EXPECT_FALSE(SaveStore::Delete(Text("unknown")));
    EXPECT_TRUE(SaveStore::Delete(Text("y")));
    EXPECT_FALSE(SaveStore::IsDirty());
    // The record and the counter share the key "x", and AllKeys lists it once for each table.
    EXPECT_EQ(Keys(SaveStore::AllKeys()), (std::vector<std::string>{"x", "x"}));
    // No saved value was created in this test, so neither "x" is registered: both are dropped and
    // both are returned.
    EXPECT_EQ(Keys(SaveStore::RemoveUnregistered()), (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(Keys(SaveStore::AllKeys()), std::vector<std::string>{});
    EXPECT_FALSE(SaveStore::IsDirty());
}

TEST_F(SaveStoreTest, MetaFormsReadKindsByNameTimestampsOptionallyAndKeepUtc)
{
    mr::Ref<RecordMeta> byName = RecordMeta::FromJson(JsonValue::Create(Text(R"({"k":"Int","o":"KeepHighest"})")));
    // The long member names with numbers must equal the short ones with names. Kind 3 is Int, and
    // the fractional mode 1.7 is accepted and reads as KeepHighest.
    mr::Ref<RecordMeta> byNumber = RecordMeta::FromJson(JsonValue::Create(Text(R"({"kind":3,"mode":1.7})")));
    EXPECT_EQ(byName->kind, DataKind::Int);
    EXPECT_TRUE(byName->Equals(byNumber));

    mr::Ref<RecordMeta> untimed = RecordMeta::FromJson(JsonValue::Create(Text(R"({"k":4,"o":0})")));
    EXPECT_EQ(untimed->mode, MergeMode::KeepNewest);
    // A missing timestamp reads as tick 0, not as the 2014 date of a new record, so it is older
    // than any stamped one.
    EXPECT_EQ(untimed->timestamp.Ticks(), 0);

    mr::Ref<RecordMeta> utc = mr::New<RecordMeta>(DataKind::Long, MergeMode::KeepNewest);
    utc->timestamp = System::DateTime(2021, 3, 4, 5, 6, 7, System::DateTimeKind::Utc);
    mr::Ref<RecordMeta> back = RecordMeta::FromJson(JsonValue::Create(utc->ToJson()->Print(false)));
    EXPECT_EQ(back->timestamp.Ticks(), utc->timestamp.Ticks());
    // Equal ticks do not prove an equal kind, so the UTC mark is checked by itself.
    EXPECT_EQ(back->timestamp.Kind(), System::DateTimeKind::Utc);

    // Kind names are case-sensitive: "int" raises an exception and is not replaced by a default
    // kind.
    EXPECT_THROW(RecordMeta::FromJson(JsonValue::Create(Text(R"({"k":"int","o":0})"))), mr::MirrakExceptionWrapper);
}
} // namespace
