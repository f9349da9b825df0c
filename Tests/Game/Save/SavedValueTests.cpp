// The typed saved values and counters: which loaded values replace the current one under each
// merge mode, the stored texts of each kind, kind mismatches, and counter arithmetic over one and
// two devices.
#include <cmath>
#include <string>

#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using namespace Brelloq;
using SaveTestSupport::Text;

// The tests change stored texts or entries behind a live value's back, then call Load() or a
// getter to see what the value makes of them. Creating a value also creates its record, so the
// helpers below need the value to exist first.
class SavedValueTest : public SaveTestSupport::SaveTest
{
protected:
    static std::string RecordText(const char* key) { return SaveStore::Current()->records->get_Item(Text(key))->get_Text().ToUtf8(); }
    // Writes the field directly and not through set_Text, so the timestamp stays as it was and the
    // typed value learns of the text at its next Load().
    static void StoreText(const char* key, const char* text) { SaveStore::Current()->records->get_Item(Text(key))->text = Text(text); }
};

TEST_F(SavedValueTest, EachMergeModeDecidesWhichLoadedValueReplacesTheCurrentOne)
{
    struct IntRow
    {
        // The three loads run one after another on the same value, which starts at 10, so each
        // result is the starting point of the next.
        MergeMode mode;
        const char* loads[3];
        int32_t after[3];
    };
    // KeepHighest refuses 7 against 10, takes 12, then keeps it. KeepLowest takes 7, refuses 12,
    // then stays at 7. KeepNewest takes whatever is loaded, even when it is smaller.
    const IntRow intRows[] = {
        {MergeMode::KeepNewest, {"7", "12", "3"}, {7, 12, 3}},
        {MergeMode::KeepHighest, {"7", "12", "12"}, {10, 12, 12}},
        {MergeMode::KeepLowest, {"7", "12", "7"}, {7, 7, 7}},
    };
    for (const IntRow& row : intRows)
    {
        SCOPED_TRACE(static_cast<int>(row.mode));
        // A key for each mode, so that no row meets the record or the registration of the row
        // before.
        const std::string key = "int" + std::to_string(static_cast<int>(row.mode));
        mr::Ref<SavedInt> value = mr::New<SavedInt>(Text(key), row.mode, 10);
        for (int i = 0; i < 3; ++i)
        {
            StoreText(key.c_str(), row.loads[i]);
            value->Load();
            EXPECT_EQ(value->value, row.after[i]) << row.loads[i];
        }
    }

    // Texts by length: a different text of the same length never replaces.
    mr::Ref<SavedText> text = mr::New<SavedText>(Text("text"), MergeMode::KeepHighest, Text("ab"));
    // The current text "ab" has 2 characters and "abc" has 3, so it wins. Once "abc" is current,
    // "xyz" ties and "x" is shorter, and neither replaces it.
    EXPECT_TRUE(text->ShouldReplace(Text("abc")));
    text->set_Value(Text("abc"));
    EXPECT_FALSE(text->ShouldReplace(Text("xyz")));
    EXPECT_FALSE(text->ShouldReplace(Text("x")));

    // Truth values: only true rises, only false falls.
    mr::Ref<SavedBool> highest = mr::New<SavedBool>(Text("high"), MergeMode::KeepHighest, false);
    mr::Ref<SavedBool> lowest = mr::New<SavedBool>(Text("low"), MergeMode::KeepLowest, true);
    EXPECT_TRUE(highest->ShouldReplace(true));
    EXPECT_FALSE(lowest->ShouldReplace(true));
    EXPECT_TRUE(lowest->ShouldReplace(false));
    highest->set_Value(true);
    EXPECT_FALSE(highest->ShouldReplace(false));

    // Floats that print alike at 7 significant digits are equal; a NaN never replaces.
    mr::Ref<SavedFloat> real = mr::New<SavedFloat>(Text("float"), MergeMode::KeepHighest, 1.0000001f);
    // Both floats print as 1 at 7 digits, whereas 1.00001 still differs from 1 there.
    EXPECT_FALSE(real->ShouldReplace(1.0000002f));
    EXPECT_TRUE(real->ShouldReplace(1.00001f));
    EXPECT_FALSE(real->ShouldReplace(std::nanf("")));

    // Dates by instant, whatever their kinds.
    mr::Ref<SavedDateTime> date = mr::New<SavedDateTime>(Text("date"), MergeMode::KeepHighest, System::DateTime(2020, 1, 1, 0, 0, 0, System::DateTimeKind::Utc));
    EXPECT_TRUE(date->ShouldReplace(System::DateTime(2020, 1, 2)));
    EXPECT_FALSE(date->ShouldReplace(System::DateTime(2019, 12, 31, 0, 0, 0, System::DateTimeKind::Utc)));
    date->set_Value(System::DateTime(2021, 5, 6, 7, 8, 9, System::DateTimeKind::Utc));
    SaveStore::SaveAll();
    // The expected date is built without a kind, which is enough because ticks ignore it. The UTC
    // mark is checked on the next line.
    EXPECT_EQ(SaveStore::GetDateTime(Text("date")).Ticks(), System::DateTime(2021, 5, 6, 7, 8, 9).Ticks());
    EXPECT_EQ(SaveStore::GetDateTime(Text("date")).Kind(), System::DateTimeKind::Utc);

    // Reset restores the default over the rule and writes it.
    mr::Ref<SavedInt> score = mr::New<SavedInt>(Text("score"), MergeMode::KeepHighest, 50, 5);
    // The value is 50 and the default 5. KeepHighest would refuse 5, so Reset has to assign it
    // past the rule, and the record shows it without a SaveAll.
    score->Reset();
    EXPECT_EQ(score->value, 5);
    EXPECT_EQ(RecordText("score"), "5");

    // A second value on one key takes the first one's place in the registry.
    mr::Ref<SavedInt> second = mr::New<SavedInt>(Text("score"), MergeMode::KeepHighest, 1);
    // The registry holds entries by their interface, so the cast is needed to compare the same
    // address. The replacement gives no warning.
    EXPECT_EQ(SaveStore::Registry()->get_Item(Text("score")).get(), static_cast<ISavedEntry*>(second.get()));
    EXPECT_EQ(CountLogOfType(LogType_Warning), 0);
}

TEST_F(SavedValueTest, StoredTextsReadByKindAndMismatchesAreCaught)
{
    mr::Ref<SavedBool> flag = mr::New<SavedBool>(Text("flag"), MergeMode::KeepNewest, true);
    // Creation stores "True" while Save() stores "1". Both spellings occur in records, so the
    // reader must take both.
    EXPECT_EQ(RecordText("flag"), "True");
    EXPECT_TRUE(SaveStore::GetBool(Text("flag")));
    flag->Save();
    EXPECT_EQ(RecordText("flag"), "1");
    EXPECT_TRUE(SaveStore::GetBool(Text("flag")));
    // As a number, "2" reads as false just like "0". Words are matched without regard to case or
    // surrounding spaces, but an unknown word such as "yes" raises an exception.
    for (const char* text : {"2", "0", " false ", "FALSE"})
    {
        StoreText("flag", text);
        EXPECT_FALSE(SaveStore::GetBool(Text("flag"))) << text;
    }
    StoreText("flag", "yes");
    EXPECT_THROW(SaveStore::GetBool(Text("flag")), mr::MirrakExceptionWrapper);

    mr::New<SavedInt>(Text("int"), MergeMode::KeepNewest, -3);
    // Above the largest int32_t, 2147483647, so reading it back through a signed type would fail.
    mr::New<SavedUInt>(Text("uint"), MergeMode::KeepNewest, 4000000000u);
    EXPECT_EQ(SaveStore::GetUInt(Text("uint")), 4000000000u);
    EXPECT_EQ(SaveStore::GetUInt(Text("int")), 0u);
    // Asked twice on purpose: a uint read of another kind gives 0 and warns, but the warning count
    // below must stay at 1.
    EXPECT_EQ(SaveStore::GetUInt(Text("int")), 0u);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    try
    {
        // The other way round is strict: reading a uint record as an int raises an error and does
        // not give 0.
        SaveStore::GetInt(Text("uint"));
        ADD_FAILURE() << "no mismatch raised";
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // The wrapper can carry any managed exception, so the cast checks that this one is the
        // kind mismatch. It gives null for another type, which fails the check.
        EXPECT_TRUE(mr::As<SavedKindMismatchError>(mr::Ref<mr::Object>(e.Get())));
    }
    // Setting by key needs an existing record; it does not create one.
    EXPECT_THROW(SaveStore::SetInt(Text("missing"), 1), mr::MirrakExceptionWrapper);

    // Numbers are written in the culture-independent shortest form and read back exactly.
    mr::New<SavedDouble>(Text("double"), MergeMode::KeepNewest, 0.1);
    mr::New<SavedLong>(Text("long"), MergeMode::KeepNewest, INT64_MIN);
    EXPECT_EQ(RecordText("double"), "0.1");
    EXPECT_EQ(SaveStore::GetLong(Text("long")), INT64_MIN);
}

TEST_F(SavedValueTest, TheFirstCounterOfAnEmptyStoreMakesOnlyItsOwnRecord)
{
    // The arguments after the key are the default and whether negatives are allowed. With no
    // contributions yet, the value is the default, 10.
    mr::Ref<SavedFloatCounter> counter = mr::New<SavedFloatCounter>(Text("coins"), 10.0f, false);
    EXPECT_EQ(counter->get_Value(), 10.0f);
    EXPECT_EQ(SaveStore::Current()->records->get_Count(), 0);
    EXPECT_EQ(SaveStore::Current()->counters->get_Count(), 1);
    EXPECT_TRUE(SaveStore::IsDirty());
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error) + CountLogOfType(LogType_Exception), 0);
}

TEST_F(SavedValueTest, CountersSumOwnAndOtherDevicesContributions)
{
    mr::Ref<SavedFloatCounter> counter = mr::New<SavedFloatCounter>(Text("coins"), 10.0f, false);
    // A set is stored as a difference: 15 - 10 adds 5. Going down to 12 then puts -3 into removed
    // and leaves added alone, so the value is 10 + 5 - 3 = 12.
    counter->set_Value(15.0f);
    EXPECT_EQ(counter->own->added, 5.0f);
    EXPECT_EQ(counter->own->removed, 0.0f);
    counter->set_Value(12.0f);
    EXPECT_EQ(counter->own->added, 5.0f);
    EXPECT_EQ(counter->own->removed, -3.0f);
    EXPECT_EQ(counter->get_AddedTotal(), 5.0f);
    EXPECT_EQ(counter->get_RemovedTotal(), -3.0f);
    EXPECT_EQ(counter->get_Value(), 12.0f);

    // Two devices: (3, 0) and (4, -1) read default + 6 on both.
    mr::Ref<CounterEntryTable> table = mr::New<CounterEntryTable>();
    table->set_Item(SavedCounter::DeviceId(), mr::New<CounterEntry>(3.0f, 0.0f));
    table->set_Item(Text("other-device"), mr::New<CounterEntry>(4.0f, -1.0f));
    SaveStore::SetCounterEntries(Text("coins"), table);
    // Load() makes the counter take up the new table, including its own entry in it. The value is
    // then 10 + 3 + 4 - 1 = 16.
    counter->Load();
    EXPECT_EQ(counter->get_Value(), 16.0f);
    EXPECT_EQ(counter->get_AddedTotal(), 7.0f);
    // The rise from 16 to 20 is 4, which takes this device's added from 3 to 7.
    counter->set_Value(20.0f); // only this device's entry moves
    EXPECT_EQ(counter->own->added, 7.0f);
    EXPECT_EQ(table->get_Item(Text("other-device"))->added, 4.0f);

    // Negatives not allowed: a negative set means 0, and a stored negative sum reads 0 and is repaired.
    mr::Ref<SavedFloatCounter> lives = mr::New<SavedFloatCounter>(Text("lives"), 0.0f, false);
    lives->set_Value(-4.0f);
    EXPECT_EQ(lives->get_Value(), 0.0f);
    EXPECT_EQ(lives->own->added + lives->own->removed, 0.0f);
    // Forces a sum of -2 past set_Value. The getter has a side effect here: it reads 0 and raises
    // added to 2, so the entry sums to 0 again.
    lives->own->removed = -2.0f;
    EXPECT_EQ(lives->get_Value(), 0.0f);
    EXPECT_EQ(lives->own->added, 2.0f);

    mr::Ref<SavedIntCounter> steps = mr::New<SavedIntCounter>(Text("steps"), 0, true);
    steps->set_Value(2.9f);
    EXPECT_EQ(steps->get_IntValue(), 2);
    steps->set_Value(-2.9f);
    EXPECT_EQ(steps->get_IntValue(), -2);
    // The entry keeps the fractions: going from 2.9 to -2.9 removes 5.8, and cutting toward zero
    // gives -5. Had whole numbers been stored, it would be -4.
    EXPECT_EQ(steps->get_IntRemovedTotal(), -5);

    // The stored form keeps every device's entry across a restart.
    SaveStore::SaveAll();
    Restart();
    // The default is passed again because the stored counter holds only contributions: 10 + 7 + 4
    // - 1 = 20.
    mr::Ref<SavedFloatCounter> again = mr::New<SavedFloatCounter>(Text("coins"), 10.0f, false);
    EXPECT_EQ(again->get_Value(), 20.0f);
}

TEST_F(SavedValueTest, TheDeviceIdLastsAsLongAsThePreferences)
{
    const std::string first = SavedCounter::DeviceId().ToUtf8();
    // 32 lower-case hex digits and 4 hyphens, the usual text form of a GUID.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef-"), std::string::npos) << first;
    Restart();
    // Restart() cleared the cached id, so an equal one must have come from the preferences file.
    EXPECT_EQ(SavedCounter::DeviceId().ToUtf8(), first);
    OndrelEngine::PlayerPrefs::DeleteKey(SaveTexts::DeviceIdKey());
    // The deletion has to reach the file before the restart reads it, or the old id would come
    // back.
    OndrelEngine::PlayerPrefs::Save();
    Restart();
    EXPECT_NE(SavedCounter::DeviceId().ToUtf8(), first);
}
} // namespace
