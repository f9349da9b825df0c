// Merging incoming saved data: which version of a record survives by mode and kind, counters by
// device, what is reported and saved, and incoming data that cannot be read.
#include <string>
#include <vector>

#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using namespace Brelloq;
using SaveTestSupport::Keys;
using SaveTestSupport::Text;

// Checks the merge rules at two levels: RecordMerge::Pick directly on pairs of records, and
// SaveStore on whole data sets. Incoming sets are built in memory and printed to JSON, so they
// pass through the same reading step as any incoming text before they meet the store's current
// set. The tests then compare the reported keys, the current set and the saved entry, because a
// merge has to agree in all three. Merging weighs local against incoming data, while replacing
// lets the incoming data win even where the mode would have kept the local value.
mr::Ref<CloudDataRecord> Record(const char* text, DataKind kind, MergeMode mode, int64_t ticks = 0)
{
    mr::Ref<CloudDataRecord> record = mr::New<CloudDataRecord>(Text(text), mr::New<RecordMeta>(kind, mode));
    // The ticks are set explicitly so that comparisons by age depend on the given numbers alone;
    // with the default of 0, two records tie.
    record->meta->timestamp = System::DateTime(ticks);
    return record;
}

class SaveMergeTest : public SaveTestSupport::SaveTest
{
protected:
    // The text of a data set holding one record under "r".
    static mr::String SetWith(mr::Ref<CloudDataRecord> record)
    {
        mr::Ref<SaveDataSet> set = mr::New<SaveDataSet>();
        set->records->set_Item(Text("r"), record);
        return set->ToJson()->Print(false);
    }
};

TEST_F(SaveMergeTest, TheSurvivingRecordFollowsModeAndKind)
{
    struct Row
    {
        const char* name;
        DataKind kind;
        MergeMode mode;
        const char* local;
        int64_t localTicks;
        const char* incoming;
        int64_t incomingTicks;
        const char* survivor;
    };
    // For KeepNewest the ticks decide, and 5 against 5 goes to the incoming record. For the other
    // modes the kind decides how texts compare: numbers by value, and Text by length, so "abc"
    // beats "xy" whatever the letters. The last row needs an unsigned comparison: 4000000000 is
    // beyond a signed 32-bit int and would wrap to a negative number, losing to 3.
    const Row rows[] = {
        {"newest, tie goes to incoming", DataKind::Text, MergeMode::KeepNewest, "old", 5, "new", 5, "new"},
        {"newest, later local stays", DataKind::Text, MergeMode::KeepNewest, "old", 6, "new", 5, "old"},
        {"highest int rises", DataKind::Int, MergeMode::KeepHighest, "5", 0, "7", 0, "7"},
        {"highest int stays", DataKind::Int, MergeMode::KeepHighest, "9", 0, "7", 0, "9"},
        {"longer text stays", DataKind::Text, MergeMode::KeepHighest, "abc", 0, "xy", 0, "abc"},
        {"same length goes to incoming", DataKind::Text, MergeMode::KeepHighest, "ab", 0, "xy", 0, "xy"},
        {"lowest bool, incoming 0 wins", DataKind::Bool, MergeMode::KeepLowest, "1", 0, "0", 0, "0"},
        {"lowest bool, incoming 1 leaves", DataKind::Bool, MergeMode::KeepLowest, "0", 0, "1", 0, "0"},
        {"lowest double", DataKind::Double, MergeMode::KeepLowest, "0.5", 0, "0.25", 0, "0.25"},
        {"highest uint", DataKind::UInt, MergeMode::KeepHighest, "4000000000", 0, "3", 0, "4000000000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        mr::Ref<CloudDataRecord> local = Record(row.local, row.kind, row.mode, row.localTicks);
        mr::Ref<CloudDataRecord> incoming = Record(row.incoming, row.kind, row.mode, row.incomingTicks);
        EXPECT_EQ(RecordMerge::Pick(local, incoming)->get_Text().ToUtf8(), row.survivor);
    }
    // Versions of different modes or kinds keep the local one, with a warning each.
    mr::Ref<CloudDataRecord> local = Record("5", DataKind::Int, MergeMode::KeepHighest);
    // The pointers are compared, not the texts, because the local record itself has to come back.
    EXPECT_EQ(RecordMerge::Pick(local, Record("7", DataKind::Int, MergeMode::KeepLowest)).get(), local.get());
    EXPECT_EQ(RecordMerge::Pick(local, Record("7", DataKind::Long, MergeMode::KeepHighest)).get(), local.get());
    EXPECT_EQ(CountLogOfType(LogType_Warning), 2);
}

TEST_F(SaveMergeTest, MergingReportsWhatChangedAndSavesOnlyThen)
{
    // The records below go straight into the current set without registered values, so the set has
    // to be loaded before it is fetched.
    SaveStore::EnsureLoaded();
    mr::Ref<SaveDataSet> local = SaveStore::Current();
    local->records->set_Item(Text("kept"), Record("1", DataKind::Int, MergeMode::KeepHighest));
    local->records->set_Item(Text("score"), Record("5", DataKind::Int, MergeMode::KeepHighest));
    mr::Ref<CounterRecord> counter = mr::New<CounterRecord>(Text("coins"));
    // An entry keeps what was added and what was removed apart, the removed part as a negative
    // number: this one stands for 3 - 1 = 2.
    counter->entries->set_Item(Text("A"), mr::New<CounterEntry>(3.0f, -1.0f));
    local->counters->set_Item(Text("coins"), counter);

    // Nothing incoming: nothing reported, nothing saved.
    EXPECT_EQ(Keys(SaveStore::MergeIncoming(mr::String::Empty())), std::vector<std::string>{});
    // The local set already holds records that were never saved; an empty merge does not write
    // them out either.
    EXPECT_FALSE(HasEntry());

    mr::Ref<SaveDataSet> incoming = mr::New<SaveDataSet>();
    incoming->records->set_Item(Text("score"), Record("7", DataKind::Int, MergeMode::KeepHighest));
    incoming->records->set_Item(Text("added"), Record("x", DataKind::Text, MergeMode::KeepNewest));
    mr::Ref<CounterRecord> theirs = mr::New<CounterRecord>(Text("coins"));
    theirs->entries->set_Item(Text("A"), mr::New<CounterEntry>(2.0f, -2.0f));
    theirs->entries->set_Item(Text("B"), mr::New<CounterEntry>(4.0f, 0.0f));
    incoming->counters->set_Item(Text("coins"), theirs);
    mr::Ref<CounterRecord> other = mr::New<CounterRecord>(Text("new"));
    incoming->counters->set_Item(Text("new"), other);
    const mr::String text = incoming->ToJson()->Print(false);
    SaveStore::SetDirty(true);

    // Records are reported before counters, each in incoming order. "kept" is absent because the
    // incoming set does not have it, and "new" is reported although its table is empty, since the
    // counter itself was added.
    EXPECT_EQ(Keys(SaveStore::MergeIncoming(text)), (std::vector<std::string>{"score", "added", "coins", "new"}));
    mr::Ref<SaveDataSet> merged = SaveStore::Current();
    EXPECT_EQ(merged->records->get_Item(Text("score"))->get_Text().ToUtf8(), "7");
    EXPECT_EQ(merged->records->get_Item(Text("kept"))->get_Text().ToUtf8(), "1");
    // The two halves of an entry merge separately, each keeping the value further from zero: added
    // is 3 out of 3 and 2, removed is -2 out of -1 and -2. With B's 4 taken over whole, the
    // counter comes to 3 - 2 + 4 = 5.
    mr::Ref<CounterEntry> a = merged->counters->get_Item(Text("coins"))->entries->get_Item(Text("A"));
    EXPECT_EQ(a->added, 3.0f);
    EXPECT_EQ(a->removed, -2.0f);
    EXPECT_EQ(merged->counters->get_Item(Text("coins"))->entries->get_Item(Text("B"))->added, 4.0f);
    EXPECT_TRUE(HasEntry());
    EXPECT_EQ(StoredJson(), SaveStore::ToJsonText().ToUtf8());

    // The same data again changes nothing.
    EXPECT_EQ(Keys(SaveStore::MergeIncoming(text)), std::vector<std::string>{});
    // A counter of another id under the key is an error and no change.
    mr::Ref<SaveDataSet> wrongId = mr::New<SaveDataSet>();
    // The id inside the counter, "other", differs from the key "coins" it is stored under. Adding
    // its 9 would mix two counters.
    mr::Ref<CounterRecord> stranger = mr::New<CounterRecord>(Text("other"));
    stranger->entries->set_Item(Text("C"), mr::New<CounterEntry>(9.0f, 0.0f));
    wrongId->counters->set_Item(Text("coins"), stranger);
    EXPECT_EQ(Keys(SaveStore::MergeIncoming(wrongId->ToJson()->Print(false))), std::vector<std::string>{});
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);

    // A local counter without a table takes the incoming one as its own.
    mr::Ref<CounterRecord> tableless = mr::New<CounterRecord>(Text("gems"));
    tableless->entries = nullptr;
    mr::Ref<CounterRecord> incomingGems = mr::New<CounterRecord>(Text("gems"));
    incomingGems->entries->set_Item(Text("B"), mr::New<CounterEntry>(2.0f, 0.0f));
    EXPECT_TRUE(tableless->MergeFrom(incomingGems));
    // The table is shared, not copied: both counters now point to the same entries, so a later
    // change through one shows in the other.
    EXPECT_EQ(tableless->entries.get(), incomingGems->entries.get());
}

TEST_F(SaveMergeTest, AnUnreadableRecordLeavesTheWholeLocalSetAsItWas)
{
    SaveStore::EnsureLoaded();
    SaveStore::Current()->records->set_Item(Text("a"), Record("1", DataKind::Int, MergeMode::KeepHighest));
    SaveStore::Current()->records->set_Item(Text("b"), Record("1", DataKind::Int, MergeMode::KeepHighest));
    mr::Ref<SaveDataSet> incoming = mr::New<SaveDataSet>();
    // This record is valid and would raise "a" from 1 to 9 on its own. It comes before the
    // unreadable "nine", so the test would catch a merge that applies records one by one and stops
    // halfway.
    incoming->records->set_Item(Text("a"), Record("9", DataKind::Int, MergeMode::KeepHighest));
    incoming->records->set_Item(Text("b"), Record("nine", DataKind::Int, MergeMode::KeepHighest));
    EXPECT_EQ(Keys(SaveStore::MergeIncoming(incoming->ToJson()->Print(false))), std::vector<std::string>{});
    EXPECT_EQ(SaveStore::Current()->records->get_Item(Text("a"))->get_Text().ToUtf8(), "1");
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    EXPECT_FALSE(HasEntry());

    // Texts that are not data sets: a warning, nothing changes.
    for (const char* text : {"{\"x\":1}", "[", "not json at all"})
        EXPECT_EQ(Keys(SaveStore::MergeIncoming(Text(text))), std::vector<std::string>{}) << text;
}

// The data of another account replaces the local data: registered values take the incoming
// values (from their defaults, so a higher local score does not survive), the incoming records
// and counters are saved as they came, and a registered value the incoming data lacks keeps its
// current value.
TEST_F(SaveMergeTest, ReplacingTakesTheIncomingValuesAndKeepsThoseItLacks)
{
    mr::Ref<SavedInt> score = mr::New<SavedInt>(Text("score"), MergeMode::KeepHighest, 40, 0);
    // The arguments after the mode are the current value and the default. The incoming 12 is lower
    // than 90 and would lose under KeepHighest; it wins because replacing starts again from the
    // default 0.
    mr::Ref<SavedInt> best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 90, 0);
    mr::Ref<SavedText> name = mr::New<SavedText>(Text("name"), MergeMode::KeepNewest, Text("local"));
    mr::Ref<SavedIntCounter> coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    coins->set_IntValue(5);
    SaveStore::SaveAll();
    mr::Ref<SaveDataSet> incoming = mr::New<SaveDataSet>();
    incoming->records->set_Item(Text("name"), Record("remote", DataKind::Text, MergeMode::KeepNewest, 77));
    incoming->records->set_Item(Text("best"), Record("12", DataKind::Int, MergeMode::KeepHighest));
    incoming->records->set_Item(Text("extra"), Record("x", DataKind::Text, MergeMode::KeepNewest));
    mr::Ref<CounterRecord> theirs = mr::New<CounterRecord>(Text("coins"));
    theirs->entries->set_Item(Text("other device"), mr::New<CounterEntry>(7.0f, -2.0f));
    incoming->counters->set_Item(Text("coins"), theirs);
    // The incoming records come first, in their order, then "score", which only the local side
    // has, and the counter last.
    EXPECT_EQ(Keys(SaveStore::ReplaceWithIncoming(incoming->ToJson()->Print(false))),
        (std::vector<std::string>{"name", "best", "extra", "score", "coins"}));
    EXPECT_EQ(name->value.ToUtf8(), "remote");
    // The incoming timestamp is kept as it came. A fresh one would make this record look newer
    // than it is in later KeepNewest merges.
    EXPECT_EQ(SaveStore::Current()->records->get_Item(Text("name"))->meta->timestamp.Ticks(), 77);
    EXPECT_EQ(best->value, 12);
    // The total is 7 - 2 = 5 from the other device's entry, which happens to equal the local 5 it
    // replaced. The next line tells the two apart: this device's own part is 0, and a merge would
    // have given 10.
    EXPECT_EQ(coins->get_IntValue(), 5);
    EXPECT_EQ(coins->get_Own()->get_Value(), 0.0f);
    EXPECT_EQ(SaveStore::GetText(Text("extra")).ToUtf8(), "x");
    EXPECT_EQ(score->value, 40);
    // The missing value is also written back into the new current set, so the registered value and
    // the store agree.
    EXPECT_EQ(SaveStore::GetInt(Text("score")), 40);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);

    // What was saved is the incoming data, and reads so after a restart.
    Restart();
    // Created with 0 this time, so 12 can only come from the saved entry. Nothing called SaveAll
    // after the replacement, which therefore saved by itself.
    best = mr::New<SavedInt>(Text("best"), MergeMode::KeepHighest, 0);
    coins = mr::New<SavedIntCounter>(Text("coins"), 0, false);
    EXPECT_EQ(best->value, 12);
    EXPECT_EQ(coins->get_IntValue(), 5);
}
} // namespace
