// Merging incoming saved data (from the cloud key-value store, or a stored entry read while a data
// set already exists) into the current data set, and replacing the set with incoming data.
#include "Game/Save/SaveStore.h"
#include "Game/Save/SaveValueText.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
// Whether the local text survives against the incoming one in a value mode: strictly greater for
// KeepHighest, strictly smaller for KeepLowest.
template <class T>
bool LocalSurvives(T local, T incoming, bool highest)
{
    return highest ? local > incoming : local < incoming;
}

bool LocalSurvivesByKind(DataKind kind, mr::String localText, mr::String incomingText, bool highest)
{
    switch (kind)
    {
        case DataKind::Bool:
            // Only the incoming text is looked at: the larger (smaller) truth value, ties to it.
            return SaveValueText::ToBool(incomingText) != highest;
        case DataKind::Double:
            return LocalSurvives(SaveValueText::ToDouble(localText), SaveValueText::ToDouble(incomingText), highest);
        case DataKind::Float:
            return LocalSurvives(SaveValueText::ToFloat(localText), SaveValueText::ToFloat(incomingText), highest);
        case DataKind::Int:
            return LocalSurvives(SaveValueText::ToInt(localText), SaveValueText::ToInt(incomingText), highest);
        case DataKind::Text:
            return LocalSurvives(localText.get_Length(), incomingText.get_Length(), highest);
        case DataKind::UInt:
            return LocalSurvives(SaveValueText::ToUInt(localText), SaveValueText::ToUInt(incomingText), highest);
        case DataKind::Long:
            return LocalSurvives(SaveValueText::ToLong(localText), SaveValueText::ToLong(incomingText), highest);
        case DataKind::Decimal:
        {
            const int32_t order = System::Decimal::Compare(SaveValueText::ToDecimal(localText), SaveValueText::ToDecimal(incomingText));
            return highest ? order > 0 : order < 0;
        }
    }
    mr::Throw<System::ArgumentOutOfRangeException>(u"kind"_ms);
}

void WarnSaveMismatch(const char16_t* what, mr::Ref<CloudDataRecord> local, mr::Ref<CloudDataRecord> incoming)
{
    OndrelEngine::Debug::LogWarning(mr::String::Concat(mr::String::Concat(u"Saved record versions differ in their "_ms,
        mr::String::FromUtf16(what, std::char_traits<char16_t>::length(what))), mr::String::Concat(u"; the local one stays: "_ms, local->ToString())));
    (void)incoming;
}
} // namespace

mr::Ref<CloudDataRecord> RecordMerge::Pick(mr::Ref<CloudDataRecord> local, mr::Ref<CloudDataRecord> incoming)
{
    if (local->meta->mode != incoming->meta->mode)
    {
        WarnSaveMismatch(u"merge modes", local, incoming);
        return local;
    }
    if (local->meta->kind != incoming->meta->kind)
    {
        WarnSaveMismatch(u"kinds", local, incoming);
        return local;
    }
    switch (local->meta->mode)
    {
        case MergeMode::KeepNewest:
            return local->meta->timestamp.Ticks() <= incoming->meta->timestamp.Ticks() ? incoming : local;
        case MergeMode::KeepHighest:
        case MergeMode::KeepLowest:
            return LocalSurvivesByKind(local->meta->kind, local->get_Text(), incoming->get_Text(), local->meta->mode == MergeMode::KeepHighest)
                ? local
                : incoming;
    }
    mr::Throw<System::ArgumentOutOfRangeException>(u"mode"_ms);
}

mr::Ref<SaveKeyList> SaveStore::MergeIncoming(mr::String text)
{
    mr::Ref<SaveKeyList> changed;
    try
    {
        // The merge decides every record before it changes one, so a record that does not read
        // leaves the local set as it was.
        changed = Current()->Merge(SaveDataSet::FromText(text));
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Besides texts that do not read: a kind or mode without a member, which the record rule
        // cannot compare.
        mr::Ref<mr::Object> failure(e.Get());
        if (!mr::As<System::FormatException>(failure) && !mr::As<System::OverflowException>(failure) && !mr::As<System::ArgumentOutOfRangeException>(failure))
            throw;
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"Incoming saved data could not be merged; the local data stays: "_ms, e.Get()->get_Message()));
        return mr::New<SaveKeyList>();
    }
    if (changed->get_Count() == 0)
        return changed;
    LoadAll();
    SaveAll();
    return changed;
}

mr::Ref<SaveKeyList> SaveStore::ReplaceWithIncoming(mr::String text)
{
    mr::Ref<SaveDataSet> incoming;
    try
    {
        incoming = SaveDataSet::FromText(text);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        if (!mr::As<System::FormatException>(mr::Ref<mr::Object>(e.Get())))
            throw;
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"Incoming saved data could not be read; the local data stays: "_ms, e.Get()->get_Message()));
        return AllKeys();
    }
    // A registered value the incoming data lacks keeps its current stored form, and is not reset.
    mr::Ref<SaveDataSet> previous = Current();
    mr::Ref<SaveKeyList> kept = mr::New<SaveKeyList>();
    for (auto pair : *Registry().operator->())
    {
        if (incoming->records->ContainsKey(pair.key) || incoming->counters->ContainsKey(pair.key))
            continue;
        mr::Ref<CloudDataRecord> record;
        mr::Ref<CounterRecord> counter;
        if (previous->records->TryGetValue(pair.key, record))
            incoming->records->set_Item(pair.key, record);
        else if (previous->counters->TryGetValue(pair.key, counter))
            incoming->counters->set_Item(pair.key, counter);
        else
            continue;
        kept->Add(pair.key);
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"Incoming saved data lacks the registered value "_ms,
            mr::String::Concat(pair.key, u"; it keeps its current value"_ms)));
    }
    S().current = incoming;
    // Each registered value starts from its default, so that its merge rule does not keep the
    // previous data's value against the incoming one; the default its reset writes is then taken
    // back out of the set, so that the incoming data, not the default, is what the value loads and
    // what is saved.
    for (auto pair : *Registry().operator->())
    {
        if (kept->Contains(pair.key))
            continue;
        mr::Ref<CloudDataRecord> record;
        mr::Ref<CounterRecord> counter;
        mr::String text;
        System::DateTime timestamp;
        mr::Ref<CounterEntryTable> entries;
        if (incoming->records->TryGetValue(pair.key, record))
        {
            text = record->text;
            timestamp = record->meta ? record->meta->timestamp : System::DateTime();
        }
        else if (incoming->counters->TryGetValue(pair.key, counter))
            entries = counter->entries;
        pair.value->Reset();
        if (record)
        {
            record->text = text;
            if (record->meta)
                record->meta->timestamp = timestamp;
        }
        else if (counter)
            counter->entries = entries;
    }
    LoadAll();
    SaveAll();
    return AllKeys();
}
} // namespace Brelloq
