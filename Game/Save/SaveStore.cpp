/*
 * Keeps the game's saved values as one data set of records and counters, turns it into compact
 * JSON text and back, and stores that text base64-encoded in PlayerPrefs. Loading runs from the
 * stored text through SaveDataSet::FromText into the current set, and then each registered entry
 * loads itself. Saving runs the other way: the entries save first, and the set is written if it is
 * then dirty. The registry, the current set and the loaded flag are static state shared by the
 * SaveStore methods, including the incoming-data methods in SaveMerge. Entries have to be
 * registered before a load or save for it to reach them. A record that exists on both sides is
 * decided by its merge mode, a counter by merging its entries one by one.
 */
#include "Game/Save/SaveStore.h"

#include <charconv>
#include <string>

#include "Game/App/StringUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
// Field names of the stored form: the primary name is written, both are read.
struct SaveField
{
    // FindSaveField tries this name first, so it wins when an object holds both names.
    const char16_t* primary;
    const char16_t* alternate;
};
// Short names have to be unique only within one object: "d" is the record table in a data set and
// the id in a counter record, "k" the kind in a meta and the entry table in a counter record.
// SaveCanonicalReader and ToText spell the same names out as literals, so a changed primary name
// has to change there too.
constexpr SaveField kSaveRecordsField{u"d", u"data"};
constexpr SaveField kSaveCountersField{u"c", u"counters"};
constexpr SaveField kSaveValueField{u"v", u"value"};
constexpr SaveField kSaveMetaField{u"m", u"meta"};
constexpr SaveField kSaveKindField{u"k", u"kind"};
constexpr SaveField kSaveModeField{u"o", u"mode"};
constexpr SaveField kSaveTimeField{u"t", u"time"};
constexpr SaveField kSaveIdField{u"d", u"id"};
constexpr SaveField kSaveEntriesField{u"k", u"entries"};
constexpr SaveField kSaveAddedField{u"a", u"added"};
constexpr SaveField kSaveRemovedField{u"r", u"removed"};

mr::String SaveText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

mr::String SaveText(const std::string& text)
{
    return mr::String::FromUtf8(text.c_str(), text.size());
}

// The field by either name, or nothing.
mr::Ref<JsonValue> FindSaveField(mr::Ref<JsonValue> json, const SaveField& field)
{
    // A value that is not an object counts as lacking the field, so RequireSaveField reports it as
    // a missing field and not as a wrong type.
    if (!json || json->kind != JsonValueKind::Object)
        return nullptr;
    mr::Ref<JsonValue> found = json->GetField(SaveText(field.primary));
    if (!found)
        found = json->GetField(SaveText(field.alternate));
    return found;
}

// The SaveFormatException thrown here is what LoadFromPreferences catches on a first load, where
// it puts the stored text aside and starts with an empty set.
[[noreturn]] void ThrowMissingSaveField(const char16_t* form, const SaveField& field)
{
    mr::Throw<SaveFormatException>(mr::String::Concat(mr::String::Concat(u"Saved data lacks the field "_ms, SaveText(field.primary)),
        mr::String::Concat(u" of a "_ms, SaveText(form))));
}

mr::Ref<JsonValue> RequireSaveField(mr::Ref<JsonValue> json, const SaveField& field, const char16_t* form)
{
    mr::Ref<JsonValue> found = FindSaveField(json, field);
    if (!found)
        ThrowMissingSaveField(form, field);
    return found;
}

// A kind or mode: a number truncated to 16 bits, or the exact name of a member.
int16_t ReadSaveEnum(mr::Ref<JsonValue> json, std::initializer_list<const char16_t*> names, const char16_t* form)
{
    if (json->kind == JsonValueKind::String)
    {
        const std::u16string_view text = json->text.View();
        // The position in the list becomes the enum value, so each caller has to list the names in
        // the order of the enum's numbers. "KeepHighest" is second in the mode list and reads as
        // 1.
        int16_t index = 0;
        for (const char16_t* name : names)
        {
            if (text == name)
                return index;
            ++index;
        }
        mr::Throw<SaveFormatException>(mr::String::Concat(mr::String::Concat(u"Saved data holds an unknown member "_ms, json->text),
            mr::String::Concat(u" in a "_ms, SaveText(form))));
    }
    // A number is not checked against the members. One without a member passes here and can make
    // RecordMerge::Pick throw ArgumentOutOfRangeException later, which MergeIncoming handles.
    return static_cast<int16_t>(json->get_Integer());
}

// Strings go into the JSON tree already escaped, and the FromJson methods undo this with
// UnescapeSaveText. Both sides have to stay paired, or quotes and backslashes in saved texts
// change on each round trip.
mr::Ref<JsonValue> SaveTextValue(mr::String text)
{
    return JsonValue::CreateString(EscapeSaveText(text));
}

std::string DecimalText(int64_t value)
{
    // A 64-bit number takes at most 20 characters with its sign, so to_chars cannot run out of
    // room and its error code needs no check.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void LogSaveWarning(mr::String message)
{
    OndrelEngine::Debug::LogWarning(message);
}

// A stored timestamp's binary form; one that no date has is a format error of the stored data.
System::DateTime SaveTimestampFromBinary(int64_t binary, mr::String text)
{
    try
    {
        return System::DateTime::FromBinary(binary);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Turned into the format error that the loading code expects for bad stored data.
        // Exceptions of other types pass through unchanged.
        if (!mr::As<System::ArgumentException>(mr::Ref<mr::Object>(e.Get())))
            throw;
        mr::Throw<SaveFormatException>(mr::String::Concat(u"Saved data holds a timestamp that no date has: "_ms, text));
    }
}

// A stored table that names a key twice: the later entry is kept, as a reader of the text would.
void WarnDuplicateSaveKey(mr::String key)
{
    LogSaveWarning(mr::String::Concat(mr::String::Concat(u"Saved data holds the key "_ms, key), u" twice; the later entry is kept"_ms));
}

bool SameSaveText(mr::String a, mr::String b)
{
    // Null equals null but not the empty text, so a record whose text is still null differs from
    // one holding "".
    if (!a || !b)
        return !a && !b;
    return a.View() == b.View();
}
} // namespace

mr::String SaveTexts::SaveKey()
{
    // Names the PlayerPrefs entry and is also the key handed to cloudDelete. With another value
    // here, saves stored under this one would no longer be found.
    return u"brelloqProgress"_ms;
}

mr::String SaveTexts::UnreadableKey()
{
    // A key of its own, so that the next SaveAll, which overwrites the entry under SaveKey, leaves
    // the unreadable copy in place.
    return u"brelloqProgress.unreadable"_ms;
}

mr::String SaveTexts::DeviceIdKey()
{
    return u"brelloqDevice"_ms;
}

// Puts a backslash before each quote and backslash and leaves other characters, control characters
// included, as they are. The text a"b becomes a\"b. A null text, or one with nothing to escape, is
// returned as it came. AppendSaveString applies the same rule while writing and has to change
// together with this.
mr::String EscapeSaveText(mr::String text)
{
    if (!text)
        return text;
    const std::u16string_view view = text.View();
    if (view.find_first_of(u"\"\\") == std::u16string_view::npos)
        return text;
    std::u16string escaped;
    escaped.reserve(view.size() + 8);
    for (char16_t c : view)
    {
        if (c == u'"' || c == u'\\')
            escaped.push_back(u'\\');
        escaped.push_back(c);
    }
    return SaveText(std::u16string_view(escaped));
}

// Reverses EscapeSaveText. A backslash is dropped only before a quote or another backslash, so \n
// stays two characters and a single backslash at the end stays too.
mr::String UnescapeSaveText(mr::String text)
{
    if (!text)
        return text;
    const std::u16string_view view = text.View();
    if (view.find(u'\\') == std::u16string_view::npos)
        return text;
    std::u16string plain;
    plain.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i)
    {
        // Stepping over the backslash lets the next line copy the escaped character, which is then
        // not looked at again. The three characters \\" therefore give \" : the first pair yields
        // one backslash and the quote follows on its own.
        if (view[i] == u'\\' && i + 1 < view.size() && (view[i + 1] == u'"' || view[i + 1] == u'\\'))
            ++i;
        plain.push_back(view[i]);
    }
    return SaveText(std::u16string_view(plain));
}

// ---- RecordMeta

void RecordMeta::ctor(DataKind dataKind, MergeMode mergeMode)
{
    Base::ctor();
    kind = dataKind;
    mode = mergeMode;
    // A record that goes by time starts with a fixed old date, so a default that was never edited
    // loses to a value set later on any device. The other modes do not compare times.
    timestamp = mergeMode == MergeMode::KeepNewest ? System::DateTime(2014, 6, 30) : System::DateTime();
}

bool RecordMeta::Equals(mr::Ref<RecordMeta> other)
{
    if (!other)
        return false;
    if (kind != other->kind || mode != other->mode)
        return false;
    // The time counts only under KeepNewest, where it decides the merge. In the other modes two
    // metas that differ in time alone are equal, so a merge does not report a change for them.
    return mode != MergeMode::KeepNewest || timestamp.Ticks() == other->timestamp.Ticks();
}

mr::String RecordMeta::ToString()
{
    return SaveText("kind " + std::to_string(static_cast<int>(kind)) + ", mode " + std::to_string(static_cast<int>(mode)) + ", ticks "
        + std::to_string(timestamp.Ticks()));
}

mr::Ref<JsonValue> RecordMeta::ToJson()
{
    mr::Ref<JsonValue> json = JsonValue::Create(JsonValueKind::Object);
    json->AddField(SaveText(kSaveKindField.primary), JsonValue::Create(static_cast<int32_t>(kind)));
    json->AddField(SaveText(kSaveModeField.primary), JsonValue::Create(static_cast<int32_t>(mode)));
    // Written as a string of digits because JSON numbers pass through a float here, which cannot
    // hold the 64-bit binary date exactly.
    if (mode == MergeMode::KeepNewest)
        json->AddField(SaveText(kSaveTimeField.primary), JsonValue::CreateString(SaveText(DecimalText(System::DateTime::ToBinary(timestamp)))));
    return json;
}

mr::Ref<RecordMeta> RecordMeta::FromJson(mr::Ref<JsonValue> json)
{
    static constexpr const char16_t* kForm = u"meta";
    mr::Ref<RecordMeta> meta = mr::New<RecordMeta>();
    meta->kind = static_cast<DataKind>(ReadSaveEnum(RequireSaveField(json, kSaveKindField, kForm),
        {u"Bool", u"Double", u"Float", u"Int", u"Text", u"UInt", u"Long", u"Decimal"}, kForm));
    meta->mode = static_cast<MergeMode>(ReadSaveEnum(RequireSaveField(json, kSaveModeField, kForm), {u"KeepNewest", u"KeepHighest", u"KeepLowest"}, kForm));
    // The time is optional, since ToJson leaves it out for modes other than KeepNewest. A time
    // that is not a string is ignored in the same way.
    mr::Ref<JsonValue> time = FindSaveField(json, kSaveTimeField);
    if (time && time->kind == JsonValueKind::String)
    {
        const std::string digits = time->text.ToUtf8();
        int64_t binary = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), binary);
        // The whole string has to be one number. For "12x" from_chars succeeds but stops before
        // the x, and the pointer check rejects it.
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
            mr::Throw<SaveFormatException>(mr::String::Concat(u"Saved data holds an unreadable timestamp "_ms, time->text));
        meta->timestamp = SaveTimestampFromBinary(binary, time->text);
    }
    return meta;
}

// ---- CloudDataRecord

void CloudDataRecord::ctor(mr::String value, mr::Ref<RecordMeta> recordMeta)
{
    Base::ctor();
    meta = recordMeta;
    text = value;
}

// Replaces a null text with the empty one in the record itself, so a mere read can change what
// Equals later answers for this record.
mr::String CloudDataRecord::get_Text()
{
    if (!text)
        text = mr::String::Empty();
    return text;
}

void CloudDataRecord::set_Text(mr::String value)
{
    // Setting the same text again keeps the old timestamp. Otherwise a device that only rewrites
    // its value would look newer and win over a real change made elsewhere.
    if (SameSaveText(text, value))
        return;
    text = value;
    // UTC keeps the times of devices in different time zones comparable, as RecordMerge::Pick
    // compares plain ticks.
    if (meta && meta->mode == MergeMode::KeepNewest)
        meta->timestamp = System::DateTime::get_UtcNow();
}

bool CloudDataRecord::Equals(mr::Ref<CloudDataRecord> other)
{
    if (!other || !SameSaveText(text, other->text))
        return false;
    if (!meta || !other->meta)
        return !meta && !other->meta;
    return meta->Equals(other->meta);
}

mr::String CloudDataRecord::ToString()
{
    return mr::String::Concat(mr::String::Concat(u"text: "_ms, text ? text : u"(none)"_ms),
        mr::String::Concat(u"\nmeta: "_ms, meta ? meta->ToString() : u"(none)"_ms));
}

mr::Ref<JsonValue> CloudDataRecord::ToJson()
{
    mr::Ref<JsonValue> json = JsonValue::Create(JsonValueKind::Object);
    json->AddField(SaveText(kSaveValueField.primary), SaveTextValue(get_Text()));
    // The reader requires a meta, so a record without one is written with a default. That default
    // carries the old start date and loses to a dated KeepNewest record of the same kind.
    json->AddField(SaveText(kSaveMetaField.primary), meta ? meta->ToJson() : mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepNewest)->ToJson());
    return json;
}

mr::Ref<CloudDataRecord> CloudDataRecord::FromJson(mr::Ref<JsonValue> json)
{
    static constexpr const char16_t* kForm = u"record";
    mr::Ref<JsonValue> value = RequireSaveField(json, kSaveValueField, kForm);
    mr::Ref<CloudDataRecord> record = mr::New<CloudDataRecord>();
    record->meta = RecordMeta::FromJson(RequireSaveField(json, kSaveMetaField, kForm));
    // A value that is not a string gives a null text and no error; a missing value or meta field
    // does throw.
    record->text = value->kind == JsonValueKind::String ? UnescapeSaveText(value->text) : mr::String();
    return record;
}

// ---- CounterEntry

void CounterEntry::ctor(float addedSum, float removedSum)
{
    Base::ctor();
    added = addedSum;
    removed = removedSum;
}

// Goes through set_Value so that the sign picks the sum: from zero sums, 3 gives added 3 and
// removed 0, while -2 gives added 0 and removed -2.
void CounterEntry::ctor(float value)
{
    Base::ctor();
    set_Value(value);
}

// The value is added + removed, where removed collects the decreases and is zero or negative. Only
// the difference is booked: with added 5 and removed -2 the value is 3, and setting it to 1 makes
// removed -4. Added thus only rises and removed only falls here, which is what lets MergeFrom
// combine two copies of an entry.
void CounterEntry::set_Value(float value)
{
    const float d = value - (added + removed);
    if (d > 0.0f)
        added += d;
    else
        removed += d;
}

mr::Ref<JsonValue> CounterEntry::ToJson()
{
    mr::Ref<JsonValue> json = JsonValue::Create(JsonValueKind::Object);
    json->AddField(SaveText(kSaveAddedField.primary), added);
    json->AddField(SaveText(kSaveRemovedField.primary), removed);
    return json;
}

mr::Ref<CounterEntry> CounterEntry::FromJson(mr::Ref<JsonValue> json)
{
    static constexpr const char16_t* kForm = u"counter entry";
    mr::Ref<JsonValue> addedJson = RequireSaveField(json, kSaveAddedField, kForm);
    mr::Ref<JsonValue> removedJson = RequireSaveField(json, kSaveRemovedField, kForm);
    return mr::New<CounterEntry>(addedJson->number, removedJson->number);
}

// ---- CounterRecord

void CounterRecord::ctor()
{
    Base::ctor();
    entries = mr::New<CounterEntryTable>();
}

// The call to ctor() creates the entry table, so a counter made with an id can take entries at
// once.
void CounterRecord::ctor(mr::String counterId)
{
    ctor();
    id = counterId;
}

// Returns whether this counter changed. For an entry on both sides the higher added and the lower
// removed win, each on its own: local 5 and -2 with incoming 4 and -3 give 5 and -3, a value of 2.
// Merging the same data twice therefore counts nothing double. Counters of different ids are not
// merged; an error is logged and this one stays as it was.
bool CounterRecord::MergeFrom(mr::Ref<CounterRecord> incoming)
{
    if (!SameSaveText(id, incoming->id))
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(mr::String::Concat(u"Saved counter "_ms, id ? id : u"(none)"_ms),
            mr::String::Concat(u" cannot merge a counter of another id: "_ms, incoming->id ? incoming->id : u"(none)"_ms)));
        return false;
    }
    if (!entries)
    {
        // The table is taken over by reference, so from here on both counters share it. Entries
        // added further down are shared in the same way.
        entries = incoming->entries;
        return true;
    }
    if (!incoming->entries)
        return false;
    bool changed = false;
    for (auto pair : *incoming->entries.operator->())
    {
        mr::Ref<CounterEntry> local;
        if (entries->TryGetValue(pair.key, local))
        {
            if (pair.value->added > local->added)
            {
                local->added = pair.value->added;
                changed = true;
            }
            if (pair.value->removed < local->removed)
            {
                local->removed = pair.value->removed;
                changed = true;
            }
        }
        else
        {
            entries->set_Item(pair.key, pair.value);
            changed = true;
        }
    }
    return changed;
}

mr::Ref<JsonValue> CounterRecord::ToJson()
{
    mr::Ref<JsonValue> json = JsonValue::Create(JsonValueKind::Object);
    json->AddField(SaveText(kSaveIdField.primary), SaveTextValue(id ? id : mr::String::Empty()));
    mr::Ref<JsonValue> table = JsonValue::Create(JsonValueKind::Object);
    // A counter without a table is written with an empty one, because the reader requires the
    // field.
    if (entries)
        for (auto pair : *entries.operator->())
            table->AddField(EscapeSaveText(pair.key), pair.value->ToJson());
    json->AddField(SaveText(kSaveEntriesField.primary), table);
    return json;
}

// Both fields have to be present, but an entry table that is not an object gives a counter without
// entries. When a key repeats, the later entry replaces the earlier one.
mr::Ref<CounterRecord> CounterRecord::FromJson(mr::Ref<JsonValue> json)
{
    static constexpr const char16_t* kForm = u"counter record";
    mr::Ref<JsonValue> idJson = RequireSaveField(json, kSaveIdField, kForm);
    mr::Ref<JsonValue> table = RequireSaveField(json, kSaveEntriesField, kForm);
    mr::Ref<CounterRecord> record = mr::New<CounterRecord>(idJson->kind == JsonValueKind::String ? UnescapeSaveText(idJson->text) : mr::String());
    if (table->kind == JsonValueKind::Object)
        for (int32_t i = 0; i < table->keys->get_Count(); ++i)
            record->entries->set_Item(UnescapeSaveText(table->keys->get_Item(i)), CounterEntry::FromJson(table->values->get_Item(i)));
    return record;
}

// ---- SaveDataSet

void SaveDataSet::ctor()
{
    Base::ctor();
    records = mr::New<RecordTable>();
    counters = mr::New<CounterTable>();
}

namespace
{
// The stored text in the one form ToText writes (no white space, no backslash, the fields in
// their order, numbers the reader takes as finite), read without building the JSON tree. It gives
// the set the general reader would; any other text yields null and the general reader takes it.
class SaveCanonicalReader
{
public:
    // Holds a view and not a copy, so the text has to outlive the reader. FromText uses the reader
    // within one expression while it still holds the string.
    explicit SaveCanonicalReader(std::u16string_view text) : m_Text(text) {}

    mr::Ref<SaveDataSet> Read()
    {
        // Without backslashes there is nothing to unescape, which is why Quoted can take
        // everything up to the next quote as it stands.
        if (m_Text.find(u'\\') != std::u16string_view::npos)
            return nullptr;
        mr::Ref<SaveDataSet> set = mr::New<SaveDataSet>();
        // Each step moves m_At forward, and the first that fails ends the chain, so the steps have
        // to follow the exact order in which ToText writes. The last test refuses text left over
        // after the closing brace. On failure the partly filled set is dropped and FromText starts
        // again with a new one.
        if (!Word(u"{\"d\":{") || !Table([&] { return ReadRecord(set.get()); }) || !Word(u",\"c\":{") ||
            !Table([&] { return ReadCounter(set.get()); }) || !Word(u"}") || m_At != m_Text.size())
            return nullptr;
        return set;
    }

private:
    bool Word(std::u16string_view word)
    {
        // The position moves only on a match, so a caller can try an optional word, such as the
        // time field or a closing brace, and go on from the same place when it is absent.
        if (m_Text.substr(m_At, word.size()) != word)
            return false;
        m_At += word.size();
        return true;
    }
    bool Quoted(std::u16string_view& out)
    {
        if (m_At >= m_Text.size() || m_Text[m_At] != u'"')
            return false;
        const size_t end = m_Text.find(u'"', m_At + 1);
        if (end == std::u16string_view::npos)
            return false;
        out = m_Text.substr(m_At + 1, end - m_At - 1);
        m_At = end + 1;
        return true;
    }
    bool Number(float& value)
    {
        size_t end = m_At;
        // A number ends at a comma or a closing brace, the two characters that can follow one in
        // this form. A space before them stays in the piece handed to ReadNumberText.
        while (end < m_Text.size() && m_Text[end] != u',' && m_Text[end] != u'}')
            ++end;
        if (!JsonValue::ReadNumberText(m_Text.substr(m_At, end - m_At), value))
            return false;
        m_At = end;
        return true;
    }
    // A kind or mode number: a whole number in the 16-bit range reads as it is.
    bool Small(int16_t& value)
    {
        float number = 0.0f;
        if (!Number(number) || number != static_cast<float>(static_cast<int32_t>(number)) || number < -32768.0f || number > 32767.0f)
            return false;
        value = static_cast<int16_t>(number);
        return true;
    }
    // The members of an object whose opening brace has been read, up to its closing one.
    template <class ReadMember>
    bool Table(ReadMember readMember)
    {
        // The empty object is tested before the first member is read. After a comma the loop
        // demands another member, so {...,} is refused.
        if (Word(u"}"))
            return true;
        for (;;)
        {
            if (!readMember())
                return false;
            if (Word(u"}"))
                return true;
            if (!Word(u","))
                return false;
        }
    }
    bool ReadRecord(SaveDataSet* set)
    {
        std::u16string_view key, value, time;
        int16_t kind = 0, mode = 0;
        if (!Quoted(key) || !Word(u":{\"v\":") || !Quoted(value) || !Word(u",\"m\":{\"k\":") || !Small(kind) || !Word(u",\"o\":") || !Small(mode))
            return false;
        mr::Ref<RecordMeta> meta = mr::New<RecordMeta>();
        meta->kind = static_cast<DataKind>(kind);
        meta->mode = static_cast<MergeMode>(mode);
        // ToText writes the time only for KeepNewest, so its absence is normal; where it is
        // present it is read whatever the mode.
        if (Word(u",\"t\":"))
        {
            // No 64-bit number needs more than 20 characters, so the limit of 24 turns away no
            // valid time and keeps the copy inside the buffer.
            if (!Quoted(time) || time.empty() || time.size() > 24)
                return false;
            char digits[24];
            for (size_t i = 0; i < time.size(); ++i)
            {
                // The cast to char would cut a wider character down to its low byte: U+0130 would
                // become 0x30, the digit 0.
                if (time[i] > 0x7F)
                    return false;
                digits[i] = static_cast<char>(time[i]);
            }
            int64_t binary = 0;
            const auto result = std::from_chars(digits, digits + time.size(), binary);
            if (result.ec != std::errc() || result.ptr != digits + time.size())
                return false;
            // A number that no date has throws here and does not fall back to the general reader,
            // which would raise the same error.
            meta->timestamp = SaveTimestampFromBinary(binary, SaveText(time));
        }
        if (!Word(u"}}"))
            return false;
        const mr::String name = SaveText(key);
        // A repeated key is left to the general reader, which warns about it and keeps the later
        // entry.
        if (set->records->ContainsKey(name))
            return false;
        set->records->set_Item(name, mr::New<CloudDataRecord>(SaveText(value), meta));
        return true;
    }
    bool ReadCounter(SaveDataSet* set)
    {
        std::u16string_view key, id;
        if (!Quoted(key) || !Word(u":{\"d\":") || !Quoted(id) || !Word(u",\"k\":{"))
            return false;
        mr::Ref<CounterRecord> counter = mr::New<CounterRecord>(SaveText(id));
        // The plain pointer stays valid because counter holds the table until the end of this
        // method.
        CounterEntryTable* entries = counter->entries.get();
        const bool read = Table([&] {
            std::u16string_view device;
            float added = 0.0f, removed = 0.0f;
            if (!Quoted(device) || !Word(u":{\"a\":") || !Number(added) || !Word(u",\"r\":") || !Number(removed) || !Word(u"}"))
                return false;
            const mr::String name = SaveText(device);
            // Makes the whole text go to the general reader, where the later entry replaces the
            // earlier one.
            if (entries->ContainsKey(name))
                return false;
            entries->set_Item(name, mr::New<CounterEntry>(added, removed));
            return true;
        });
        if (!read || !Word(u"}"))
            return false;
        const mr::String name = SaveText(key);
        if (set->counters->ContainsKey(name))
            return false;
        set->counters->set_Item(name, counter);
        return true;
    }

    std::u16string_view m_Text;
    size_t m_At = 0;
};
} // namespace

// An empty or null text, as when nothing has been saved, gives an empty set and no error.
// Otherwise the fast reader tries first, and a text it does not take goes through the JSON tree,
// which also accepts the long field names, other field orders and escaped characters. A missing
// table throws; a table that is not an object counts as empty.
mr::Ref<SaveDataSet> SaveDataSet::FromText(mr::String text)
{
    static constexpr const char16_t* kForm = u"data set";
    if (mr::String::IsNullOrEmpty(text))
        return mr::New<SaveDataSet>();
    if (mr::Ref<SaveDataSet> canonical = SaveCanonicalReader(text.View()).Read())
        return canonical;
    mr::Ref<SaveDataSet> set = mr::New<SaveDataSet>();
    mr::Ref<JsonValue> json = JsonValue::Create(text);
    mr::Ref<JsonValue> recordTable = RequireSaveField(json, kSaveRecordsField, kForm);
    mr::Ref<JsonValue> counterTable = RequireSaveField(json, kSaveCountersField, kForm);
    if (recordTable->kind == JsonValueKind::Object)
        for (int32_t i = 0; i < recordTable->keys->get_Count(); ++i)
        {
            const mr::String key = UnescapeSaveText(recordTable->keys->get_Item(i));
            if (set->records->ContainsKey(key))
                WarnDuplicateSaveKey(key);
            set->records->set_Item(key, CloudDataRecord::FromJson(recordTable->values->get_Item(i)));
        }
    if (counterTable->kind == JsonValueKind::Object)
        for (int32_t i = 0; i < counterTable->keys->get_Count(); ++i)
        {
            const mr::String key = UnescapeSaveText(counterTable->keys->get_Item(i));
            if (set->counters->ContainsKey(key))
                WarnDuplicateSaveKey(key);
            set->counters->set_Item(key, CounterRecord::FromJson(counterTable->values->get_Item(i)));
        }
    return set;
}

// Builds the same fields in the same order as ToText, but as a tree. SaveStore::ToJsonText goes
// through ToText, so a change to the stored form has to be made in both.
mr::Ref<JsonValue> SaveDataSet::ToJson()
{
    mr::Ref<JsonValue> recordTable = JsonValue::Create(JsonValueKind::Object);
    for (auto pair : *records.operator->())
        recordTable->AddField(EscapeSaveText(pair.key), pair.value->ToJson());
    mr::Ref<JsonValue> counterTable = JsonValue::Create(JsonValueKind::Object);
    for (auto pair : *counters.operator->())
        counterTable->AddField(EscapeSaveText(pair.key), pair.value->ToJson());
    mr::Ref<JsonValue> json = JsonValue::Create(JsonValueKind::Object);
    json->AddField(SaveText(kSaveRecordsField.primary), recordTable);
    json->AddField(SaveText(kSaveCountersField.primary), counterTable);
    return json;
}

namespace
{
// A stored text between quotes, escaped as EscapeSaveText does.
void AppendSaveString(std::u16string& out, mr::String text)
{
    // A null text is written as an empty pair of quotes and so reads back as an empty text.
    out.push_back(u'"');
    if (text)
        for (char16_t c : text.View())
        {
            if (c == u'"' || c == u'\\')
                out.push_back(u'\\');
            out.push_back(c);
        }
    out.push_back(u'"');
}

// The layout has to match what ReadRecord expects to the character. If it drifts, loading still
// works but falls back to the slower general reader.
void AppendSaveMeta(std::u16string& out, RecordMeta* meta)
{
    out.append(u"{\"k\":");
    JsonValue::AppendNumberText(out, static_cast<float>(static_cast<int32_t>(meta->kind)));
    out.append(u",\"o\":");
    JsonValue::AppendNumberText(out, static_cast<float>(static_cast<int32_t>(meta->mode)));
    if (meta->mode == MergeMode::KeepNewest)
    {
        out.append(u",\"t\":\"");
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, System::DateTime::ToBinary(meta->timestamp));
        // Appending by iterators widens each char to a char16_t; the digits and the sign are
        // ASCII, so their values stay the same.
        out.append(digits, written.ptr);
        out.push_back(u'"');
    }
    out.push_back(u'}');
}
} // namespace

mr::String SaveDataSet::ToText()
{
    // One buffer for every save (main thread only); a very large one is given back afterwards.
    static std::u16string s_Buffer;
    std::u16string& out = s_Buffer;
    out.clear();
    out.append(u"{\"d\":{");
    bool first = true;
    for (auto pair : *records.operator->())
    {
        if (!first)
            out.push_back(u',');
        first = false;
        AppendSaveString(out, pair.key);
        out.append(u":{\"v\":");
        AppendSaveString(out, pair.value->get_Text());
        out.append(u",\"m\":");
        if (pair.value->meta)
            AppendSaveMeta(out, pair.value->meta.get());
        else
            AppendSaveMeta(out, mr::New<RecordMeta>(DataKind::Text, MergeMode::KeepNewest).get());
        out.push_back(u'}');
    }
    out.append(u"},\"c\":{");
    first = true;
    for (auto pair : *counters.operator->())
    {
        if (!first)
            out.push_back(u',');
        first = false;
        AppendSaveString(out, pair.key);
        out.append(u":{\"d\":");
        AppendSaveString(out, pair.value->id ? pair.value->id : mr::String::Empty());
        out.append(u",\"k\":{");
        if (pair.value->entries)
        {
            bool firstEntry = true;
            for (auto entry : *pair.value->entries.operator->())
            {
                if (!firstEntry)
                    out.push_back(u',');
                firstEntry = false;
                AppendSaveString(out, entry.key);
                out.append(u":{\"a\":");
                JsonValue::AppendNumberText(out, entry.value->added);
                out.append(u",\"r\":");
                JsonValue::AppendNumberText(out, entry.value->removed);
                out.push_back(u'}');
            }
        }
        // Closes the entry table and then the counter. It stands outside the test for entries, so
        // a counter without a table still comes out as an empty object.
        out.append(u"}}");
    }
    out.append(u"}}");
    mr::String text = SaveText(std::u16string_view(out));
    // Clearing a string keeps its memory, so a buffer with room for more than 1,048,576 characters
    // (2 MiB) is swapped with an empty one to release it.
    if (out.capacity() > (1u << 20))
        std::u16string().swap(out);
    return text;
}

// Returns the keys that changed, records first and then counters. Records and counters new to this
// set are taken from the incoming set by reference, not copied, so later changes to them show in
// both sets.
mr::Ref<SaveKeyList> SaveDataSet::Merge(mr::Ref<SaveDataSet> incoming)
{
    // Every record's survivor is chosen before any record changes, so that a record the rule
    // cannot compare (a text that does not read) leaves this set as it was. A survivor other than
    // the local record is the incoming one.
    mr::Ref<SaveKeyList> changed = mr::New<SaveKeyList>();
    for (auto pair : *incoming->records.operator->())
    {
        mr::Ref<CloudDataRecord> local;
        // An incoming record that wins but equals the local one is not a change. Under
        // KeepHighest, 10 against 10 picks the incoming record, yet the key is not reported. Under
        // KeepNewest the same text with a newer time does count.
        if (records->TryGetValue(pair.key, local) && RecordMerge::Pick(local, pair.value)->Equals(local))
            continue;
        changed->Add(pair.key);
    }
    // Has to run before the counters are merged: the list holds only record keys at this point,
    // and a counter's key would have no record to look up.
    for (int32_t i = 0; i < changed->get_Count(); ++i)
    {
        const mr::String key = changed->get_Item(i);
        records->set_Item(key, incoming->records->get_Item(key));
    }
    for (auto pair : *incoming->counters.operator->())
    {
        mr::Ref<CounterRecord> local;
        if (counters->TryGetValue(pair.key, local))
        {
            if (local->MergeFrom(pair.value))
                changed->Add(pair.key);
        }
        else
        {
            counters->set_Item(pair.key, pair.value);
            changed->Add(pair.key);
        }
    }
    return changed;
}

// ---- SaveStore

mr::Ref<SaveRegistry> SaveStore::Registry()
{
    if (!S().registry)
        S().registry = mr::New<SaveRegistry>();
    return S().registry;
}

// Puts the entry in the registry without loading it. An entry registered after the load gets its
// stored value at the next LoadAll. Registering a key again replaces the earlier entry.
void SaveStore::Register(mr::String key, mr::Ref<ISavedEntry> entry)
{
    Registry()->set_Item(key, entry);
}

// Creates an empty set on first use. This matters for loading: if something asks for the current
// set before the stored entry has been read, LoadFromPreferences finds a set and merges into it
// where it would otherwise install the stored one.
mr::Ref<SaveDataSet> SaveStore::Current()
{
    if (!S().current)
        S().current = mr::New<SaveDataSet>();
    return S().current;
}

void SaveStore::EnsureLoaded()
{
    if (S().loaded)
        return;
    // Set before the load, so that an entry whose Load calls EnsureLoaded again returns at once
    // and does not start a second load.
    S().loaded = true;
    LoadFromPreferences();
}

namespace
{
// Keeps one copy of a stored entry that could not be read, so the next save does not lose it.
void KeepUnreadableSaveEntry(mr::String stored, mr::String reason)
{
    LogSaveWarning(mr::String::Concat(mr::String::Concat(u"Saved progress could not be read ("_ms, reason),
        mr::String::Concat(u"); it is kept under "_ms, SaveTexts::UnreadableKey())));
    // Keeps the text exactly as it was stored, before any base64 decoding. A later unreadable
    // entry replaces this one, as both use the same key.
    OndrelEngine::PlayerPrefs::SetString(SaveTexts::UnreadableKey(), stored);
    OndrelEngine::PlayerPrefs::Save();
}
} // namespace

// With no current set, the stored text becomes the set and the returned list is empty. With one,
// the text is merged in and the list names the keys that changed. A stored entry that cannot be
// decoded, or on a first load cannot be read, is put aside before the game goes on with empty
// data.
mr::Ref<SaveKeyList> SaveStore::LoadFromPreferences()
{
    const mr::String stored = OndrelEngine::PlayerPrefs::GetString(SaveTexts::SaveKey());
    mr::String text = stored;
    // Both plain JSON and base64 are accepted. The two cannot be confused, since neither { nor [
    // is a base64 character. The empty test comes first because LooksLikeJson throws on null.
    if (!mr::String::IsNullOrEmpty(text) && !LooksLikeJson(text))
    {
        try
        {
            text = StringUtil::FromBase64(text);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            if (!mr::As<System::FormatException>(mr::Ref<mr::Object>(e.Get())))
                throw;
            KeepUnreadableSaveEntry(stored, u"not base64"_ms);
            // An empty text reads as an empty set: a first load starts fresh, and a merge changes
            // nothing.
            text = mr::String::Empty();
        }
    }
    if (S().current)
    {
        mr::Ref<SaveKeyList> changed = MergeIncoming(text);
        if (changed->get_Count() > 0)
            LoadAll();
        return changed;
    }
    mr::Ref<SaveDataSet> set;
    try
    {
        set = SaveDataSet::FromText(text);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        if (!mr::As<SaveFormatException>(mr::Ref<mr::Object>(e.Get())))
            throw;
        KeepUnreadableSaveEntry(stored, e.Get()->get_Message());
        set = mr::New<SaveDataSet>();
    }
    // Installed before LoadAll, so that an entry asking for the current set while loading gets
    // this one and not a new empty set.
    S().current = set;
    LoadAll();
    return mr::New<SaveKeyList>();
}

void SaveStore::LoadAll()
{
    for (auto pair : *Registry().operator->())
        pair.value->Load();
}

void SaveStore::SaveAll()
{
    // The entries save first because PutRecord may mark the set dirty while they do. Testing the
    // flag earlier would miss those changes.
    for (auto pair : *Registry().operator->())
        pair.value->Save();
    if (!Current()->isDirty)
        return;
    OndrelEngine::PlayerPrefs::SetString(SaveTexts::SaveKey(), StringUtil::ToBase64(ToJsonText()));
    OndrelEngine::PlayerPrefs::Save();
}

// Resets the registered entries only, but returns every key of the set, including those that no
// entry is registered for.
mr::Ref<SaveKeyList> SaveStore::ResetAll()
{
    for (auto pair : *Registry().operator->())
        pair.value->Reset();
    return AllKeys();
}

void SaveStore::DeleteStoredCopies()
{
    // The cloud delete is a hook that may be unset, in which case only the local entry is removed.
    // The current set in memory is not touched.
    if (cloudDelete)
        cloudDelete(SaveTexts::SaveKey());
    OndrelEngine::PlayerPrefs::DeleteKey(SaveTexts::SaveKey());
    OndrelEngine::PlayerPrefs::Save();
}

// Removes the stored copies, then the values that no entry owns, and finally resets the registered
// ones. Unlike ResetAll, it leaves nothing in the set that is not registered.
void SaveStore::DeleteAll()
{
    DeleteStoredCopies();
    RemoveUnregistered();
    for (auto pair : *Registry().operator->())
        pair.value->Reset();
}

mr::Ref<SaveKeyList> SaveStore::RemoveUnregistered()
{
    mr::Ref<SaveDataSet> set = Current();
    mr::Ref<SaveRegistry> registry = Registry();
    // Keys are gathered first and removed afterwards, so neither table changes while it is being
    // walked. The record list then also takes the counter keys and serves as the result.
    mr::Ref<SaveKeyList> recordKeys = mr::New<SaveKeyList>();
    for (auto pair : *set->records.operator->())
        if (!registry->ContainsKey(pair.key))
            recordKeys->Add(pair.key);
    mr::Ref<SaveKeyList> counterKeys = mr::New<SaveKeyList>();
    for (auto pair : *set->counters.operator->())
        if (!registry->ContainsKey(pair.key))
            counterKeys->Add(pair.key);
    for (int32_t i = 0; i < recordKeys->get_Count(); ++i)
        set->records->Remove(recordKeys->get_Item(i));
    for (int32_t i = 0; i < counterKeys->get_Count(); ++i)
    {
        set->counters->Remove(counterKeys->get_Item(i));
        recordKeys->Add(counterKeys->get_Item(i));
    }
    return recordKeys;
}

// Returns whether something was removed. A counter is looked for only when no record has the key,
// so a key present in both tables needs two calls.
bool SaveStore::Delete(mr::String key)
{
    mr::Ref<SaveDataSet> set = Current();
    if (set->records->Remove(key))
        return true;
    return set->counters->Remove(key);
}

// Lists the record keys and then the counter keys; a key present in both tables appears twice.
mr::Ref<SaveKeyList> SaveStore::AllKeys()
{
    mr::Ref<SaveDataSet> set = Current();
    mr::Ref<SaveKeyList> keys = mr::New<SaveKeyList>();
    for (auto pair : *set->records.operator->())
        keys->Add(pair.key);
    for (auto pair : *set->counters.operator->())
        keys->Add(pair.key);
    return keys;
}

bool SaveStore::IsDirty()
{
    return Current()->isDirty;
}

void SaveStore::SetDirty(bool value)
{
    // The flag belongs to the set and not to the store, so installing another current set also
    // brings in that set's own flag.
    Current()->isDirty = value;
}

mr::String SaveStore::ToJsonText()
{
    return Current()->ToText();
}

// Looks only at the first character that is not white space and does not check that the rest is
// valid JSON. An empty or blank text gives false, and null throws.
bool SaveStore::LooksLikeJson(mr::String text)
{
    if (!text)
        mr::Throw<System::ArgumentNullException>(u"text"_ms);
    const std::u16string_view view = text.View();
    const size_t first = view.find_first_not_of(u" \t\r\n\f\v");
    if (first == std::u16string_view::npos)
        return false;
    return view[first] == u'{' || view[first] == u'[';
}

// A new key is stored directly. For a known key the merge rule decides: under KeepHighest with
// whole numbers, putting 7 over 10 keeps 10 and putting 12 replaces it. Both records need a meta,
// as their modes are compared without a null check.
void SaveStore::PutRecord(mr::String key, mr::Ref<CloudDataRecord> record)
{
    mr::Ref<SaveDataSet> set = Current();
    mr::Ref<CloudDataRecord> existing;
    if (!set->records->TryGetValue(key, existing))
    {
        set->records->set_Item(key, record);
        set->isDirty = true;
        return;
    }
    // A record with another merge mode is ignored without a warning, and an equal one leaves the
    // dirty flag alone, so unchanged values do not cause a write.
    if (existing->meta->mode != record->meta->mode || existing->Equals(record))
        return;
    set->records->set_Item(key, RecordMerge::Pick(existing, record));
    set->isDirty = true;
}

// Swaps in a new set without touching the stored entry, the registered entries or the loaded flag.
// The registered entries keep their values until the next LoadAll or reset.
void SaveStore::InstallEmpty()
{
    S().current = mr::New<SaveDataSet>();
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::DataKind, c)
{
    using K = Brelloq::DataKind;
    // RecordMeta::FromJson has its own list of these names and reads a name as its place in that
    // list, so a new member has to be added there as well. Saves hold the numbers, so existing
    // members have to keep theirs.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DataKind")
        .Value("Bool", K::Bool)
        .Value("Double", K::Double)
        .Value("Float", K::Float)
        .Value("Int", K::Int)
        .Value("Text", K::Text)
        .Value("UInt", K::UInt)
        .Value("Long", K::Long)
        .Value("Decimal", K::Decimal);
}

MR_DESCRIBE_ENUM(Brelloq::MergeMode, c)
{
    using M = Brelloq::MergeMode;
    // As with DataKind, the stored form holds the number, and RecordMeta::FromJson repeats the
    // names in its own list.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MergeMode")
        .Value("KeepNewest", M::KeepNewest)
        .Value("KeepHighest", M::KeepHighest)
        .Value("KeepLowest", M::KeepLowest);
}

MR_DESCRIBE(Brelloq::RecordMeta, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RecordMeta");
    MR_FIELD(c, kind, mr::Private);
    MR_FIELD(c, mode, mr::Private);
    MR_FIELD(c, timestamp, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
}

MR_DESCRIBE(Brelloq::CloudDataRecord, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudDataRecord");
    MR_FIELD(c, text, mr::Private);
    MR_FIELD(c, meta, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
}

MR_DESCRIBE(Brelloq::CounterEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CounterEntry");
    MR_FIELD(c, added, mr::Private);
    MR_FIELD(c, removed, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
}

MR_DESCRIBE(Brelloq::CounterRecord, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CounterRecord");
    MR_FIELD(c, entries, mr::Private);
    MR_FIELD(c, id, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
}

MR_DESCRIBE(Brelloq::SaveDataSet, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SaveDataSet");
    MR_FIELD(c, records, mr::Private);
    MR_FIELD(c, counters, mr::Private);
    MR_FIELD(c, isDirty, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
}

MR_DESCRIBE(Brelloq::SaveFormatException, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SaveFormatException");
}

MR_DESCRIBE(Brelloq::RecordMerge, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RecordMerge");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}

MR_DESCRIBE(Brelloq::ISavedEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ISavedEntry");
    MR_CTOR_SIG(c, ctor, void());
    // SaveAll, LoadAll and ResetAll reach the registered values through these three virtual
    // methods, without knowing the value's type.
    MR_METHOD(c, Save, mr::Public).Virtual();
    MR_METHOD(c, Load, mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::SaveStore, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SaveStore");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, registry, mr::Private);
    MR_STATIC_FIELD(c, current, mr::Private);
}
